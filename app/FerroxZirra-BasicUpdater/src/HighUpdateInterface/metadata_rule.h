// The records of an update package: extracted entries and the rules of "Metadata.xml". Texts
// point into the parsed document, which outlives them; action parameters are owned copies, so
// their quotes are removed without writing into the document.
#pragma once

#include <stdint.h>
#include <stdlib.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cv/export.h"

// The package layer's allocator: plain malloc, realloc and free.
extern "C" {
CV_EXPORT void* HUI_Malloc(unsigned size);
CV_EXPORT void* HUI_Realloc(void* pointer, unsigned size);
CV_EXPORT void HUI_Free(void* pointer);
}

struct HuiFree {
    void operator()(void* pointer) const { HUI_Free(pointer); }
};
using HuiBuffer = std::unique_ptr<unsigned char, HuiFree>;
using HuiText = std::unique_ptr<char[], HuiFree>;

// A new, empty record appended to `list`; null (nothing appended) when memory runs out.
template <class T>
T* appendNew(std::vector<std::unique_ptr<T>>& list) {
    try {
        list.push_back(std::make_unique<T>());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return list.back().get();
}

// File types of the package and of the session's status records.
constexpr unsigned char kFileTypeUpdater = 1;
constexpr unsigned char kFileTypeUnknown = 255;

// One extracted package entry.
struct CUnzippedFiles {
    int32_t size = 0;
    std::string name; // as stored in the archive, compared byte for byte
    HuiBuffer data;   // exactly `size` bytes
    const char* Version = nullptr;
    const char* FileType = nullptr;

    // The FileType text as the session's file type: a named type, a number from 101 to 109
    // written in digits only, else kFileTypeUnknown.
    unsigned char GetUpdaterFileType() const;
};

struct CMetadataCondition {
    const char* statement = nullptr;
    const char* operation = nullptr;
    const char* value = nullptr;
};

struct CMetadataAction {
    const char* name = nullptr;
    std::vector<HuiText> params; // zero-terminated copies

    // Appends one parameter; -1 when memory runs out.
    int AddParams(const char* text);
    bool isUpdate() const; // an "Update" action with at least one parameter
};

struct CMetadataRule {
    std::vector<std::unique_ptr<CMetadataCondition>> conditions;
    std::vector<std::unique_ptr<CMetadataAction>> actions;
    int32_t matched = 0; // set by the rule check, never cleared

    // A new empty record appended to the rule; null (nothing appended) when memory runs out.
    CMetadataCondition* NewCondition() { return appendNew(conditions); }
    CMetadataAction* NewAction() { return appendNew(actions); }
};

namespace fz {

// Operations of a condition.
enum ConditionOperation {
    kOpNone = 0,
    kOpLess,
    kOpLessEqual,
    kOpGreater,
    kOpGreaterEqual,
    kOpEqual
};

ConditionOperation operationOf(const char* text);
// The DeviceParams number of a statement text; 0 for none.
int statementParam(const char* text);

// Every digit of `text` read as one decimal number; false without text, for more than 127
// characters, without a digit, or past 2147483647.
bool TryGetNumberFromParamString(const char* text, int32_t* number);
// `text` without one leading and one trailing double quote.
void GetStringWithoutStartAndEndQuote(const char* text, const char** start, size_t* length);
bool IsEqualStrings(const char* a, const char* b);
bool CheckCondition(const char* device, ConditionOperation operation, const char* value);

} // namespace fz
