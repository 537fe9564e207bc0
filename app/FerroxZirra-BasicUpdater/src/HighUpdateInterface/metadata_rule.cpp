/*
 * Turns a package entry's FileType text into the session's file type and keeps Action parameters
 * as owned copies without their outer quotes; isUpdate picks out the actions whose first parameter
 * names an entry to send.
 */
#include "HighUpdateInterface/metadata_rule.h"

#include <string.h>

#include <new>

namespace {

struct NamedType {
    const char* text;
    unsigned char type;
};

constexpr NamedType kFileTypes[] = {
        {"Bootloader", 0}, {"Updater", 1}, {"Application", 2}, {"Configuration", 3},
        {"Launcher", 4},   {"Cpld", 5},    {"Motor", 6},
};

// Numbered file types, written in digits only.
constexpr int32_t kFirstNumberedType = 101;
constexpr int32_t kLastNumberedType = 109;

// Needed because TryGetNumberFromParamString skips non-digits: without this check "v105" would
// read as 105 and pass. An empty text fails here.
bool digitsOnly(const char* text) {
    if (*text == '\0') return false;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') return false;
    }
    return true;
}

} // namespace

// Examples: "Motor" gives 6 and "105" gives 105, while "110" and "v105" give kFileTypeUnknown.
unsigned char CUnzippedFiles::GetUpdaterFileType() const {
    if (FileType == nullptr) return kFileTypeUnknown;
    for (const NamedType& named : kFileTypes) {
        if (strcmp(FileType, named.text) == 0) return named.type;
    }
    int32_t number = 0;
    if (digitsOnly(FileType) && fz::TryGetNumberFromParamString(FileType, &number) &&
        number >= kFirstNumberedType && number <= kLastNumberedType) {
        return static_cast<unsigned char>(number);
    }
    return kFileTypeUnknown;
}

// Example: '"fw.bin"' gives fw.bin, and a lone '"' loses it as the trailing quote, leaving an
// empty copy. If push_back fails, HuiText frees the copy.
int CMetadataAction::AddParams(const char* text) {
    // One trailing, then one leading double quote is left out.
    size_t length = strlen(text);
    if (length > 0 && text[length - 1] == '"') --length;
    const char* start = text;
    if (length > 0 && *start == '"') {
        ++start;
        --length;
    }
    HuiText copy(static_cast<char*>(HUI_Malloc(static_cast<unsigned>(length) + 1)));
    if (copy == nullptr) return -1;
    memcpy(copy.get(), start, length);
    copy[length] = '\0';
    try {
        params.push_back(std::move(copy));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 1;
}

bool CMetadataAction::isUpdate() const {
    return name != nullptr && strcmp(name, "Update") == 0 && !params.empty();
}
