// Reading "Metadata.xml": tinyxml2 loads it from the in-memory file layer's XML side (opened as
// "Nothing") through a stdio stream of our own, since its LoadFile(name) would open a real file.
#include <limits.h>
#include <stdio.h>
#include <string.h>

#include <new>

#include "HighUpdateInterface/custom_heap_file.h"
#include "HighUpdateInterface/high_update_interface.h"

using tinyxml2::XMLElement;

namespace {

constexpr char kMetadataName[] = "Metadata.xml";

// The count is capped at INT_MAX because Custom_Heap_Fread takes an int. With an element size of 1
// its result is the byte count, and 0 tells stdio the end is reached.
ssize_t streamRead(void* cookie, char* buffer, size_t size) {
    const int count = size < INT_MAX ? static_cast<int>(size) : INT_MAX;
    return Custom_Heap_Fread(buffer, 1, count, static_cast<_custom_heap_file*>(cookie));
}

// fopencookie expects the new position written back into *offset; a seek the XML side rejects
// becomes -1.
int streamSeek(void* cookie, off64_t* offset, int origin) {
    auto* file = static_cast<_custom_heap_file*>(cookie);
    if (Tiny_XML_Custom_Heap_Fseek(file, *offset, origin) != 0) return -1;
    *offset = Tiny_XML_Custom_Heap_Ftell(file);
    return 0;
}

// Called by fclose, so the heap file is closed exactly once, together with its stream.
int streamClose(void* cookie) {
    return Tiny_XML_Custom_Heap_Fclose(static_cast<_custom_heap_file*>(cookie));
}

// Loads the XML side's buffer into `document`; true when it parsed.
bool loadDocument(tinyxml2::XMLDocument& document) {
    // The 'b' makes the heap file binary, which end seeks and tell need; tinyxml2's
    // LoadFile(FILE*) seeks to the end to measure the length before it reads.
    _custom_heap_file* file = Tiny_XML_Custom_Heap_Fopen("Nothing", "rb");
    if (file == nullptr) return false;
    const cookie_io_functions_t functions = {streamRead, nullptr, streamSeek, streamClose};
    FILE* stream = fopencookie(file, "rb", functions);
    if (stream == nullptr) {
        // No stream owns the heap file yet, so it is closed here.
        Tiny_XML_Custom_Heap_Fclose(file);
        return false;
    }
    bool loaded = false;
    // An allocation failure inside tinyxml2 is caught and the half-built tree is cleared; `loaded`
    // stays false.
    try {
        loaded = document.LoadFile(stream) == tinyxml2::XML_SUCCESS;
    } catch (const std::bad_alloc&) {
        document.Clear();
    }
    fclose(stream);
    return loaded;
}

bool hasChildren(const XMLElement* element, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (element->FirstChildElement(name) == nullptr) return false;
    }
    return true;
}

const char* childText(const XMLElement* element, const char* name) {
    const XMLElement* child = element->FirstChildElement(name);
    return child != nullptr ? child->GetText() : nullptr;
}

bool isSupportedVersion(const XMLElement* version) {
    const char* text = version != nullptr ? version->GetText() : nullptr;
    return text != nullptr && (strcmp(text, "1.0.0.0") == 0 || strcmp(text, "2.0.0.0") == 0);
}

// One Action element into `action`: its name and parameters; 1, or -1.
int parseAction(const XMLElement* element, CMetadataAction* action) {
    // A missing ConditionAction fails the action, but one without text leaves `name` null, which
    // isUpdate rejects. Parameter elements with no string child or no text are skipped; only a
    // failed copy gives -1.
    const XMLElement* name = element->FirstChildElement("ConditionAction");
    if (name == nullptr) return -1;
    action->name = name->GetText();
    for (const XMLElement* params = element->FirstChildElement("ConditionActionParams");
         params != nullptr; params = params->NextSiblingElement("ConditionActionParams")) {
        const char* text = childText(params, "string");
        if (text != nullptr && action->AddParams(text) != 1) return -1;
    }
    return 1;
}

} // namespace

// A missing Metadata.xml, text that doesn't parse, or no Metadata root all return 1 with no rules,
// so ApplyRules later answers -7. The entry's buffer stays owned by mFiles. The XML side only
// borrows it in mode 0, not the empty-write mode 1, and it is cleared right after the load. The
// document is a member because the condition, action-name, version and file-type texts point into
// it.
int CHightUpdateInterface::ParseMetadata() {
    const CUnzippedFiles* metadata = nullptr;
    for (const auto& file : mFiles) {
        if (file->name == kMetadataName) {
            metadata = file.get();
            break;
        }
    }
    if (metadata == nullptr) return 1; // no rules
    Tiny_XML_Custom_Heap_Set_Buffer(reinterpret_cast<char*>(metadata->data.get()), metadata->size,
                                    0);
    const bool loaded = loadDocument(mDocument);
    Tiny_XML_Custom_Heap_Buffer_Clear();
    if (!loaded) return 1;
    const XMLElement* root = mDocument.FirstChildElement("Metadata");
    if (root == nullptr) return 1;

    const XMLElement* rules = root->FirstChildElement("MetadataRule");
    const XMLElement* files = root->FirstChildElement("MetadataFiles");
    // The version is checked before any rule or file is read; an unsupported one gives -1, which
    // LoadPackageBuffer turns into -4.
    if (!isSupportedVersion(root->FirstChildElement("SupportedVersion"))) return -1;
    int result = 1;
    if (rules != nullptr) result = parseRules(rules);
    if (result == 1 && files != nullptr) result = parseFiles(files);
    return result;
}

// Each Rule gets a record even without Conditions. In that case the `continue` also skips its
// Actions, so the rule has neither, and CheckRules marks it matched. A condition missing any of
// its three children is dropped silently, while a failed action fails the whole parse.
int CHightUpdateInterface::parseRules(const XMLElement* metadataRule) {
    for (const XMLElement* element = metadataRule->FirstChildElement("Rule"); element != nullptr;
         element = element->NextSiblingElement("Rule")) {
        CMetadataRule* rule = NewRule();
        if (rule == nullptr) return -1;
        const XMLElement* conditions = element->FirstChildElement("Conditions");
        if (conditions == nullptr) continue;
        for (const XMLElement* c = conditions->FirstChildElement("Condition"); c != nullptr;
             c = c->NextSiblingElement("Condition")) {
            if (!hasChildren(c, {"Statement", "Operation", "Value"})) continue;
            CMetadataCondition* condition = rule->NewCondition();
            if (condition == nullptr) return -1;
            condition->statement = childText(c, "Statement");
            condition->operation = childText(c, "Operation");
            condition->value = childText(c, "Value");
        }
        const XMLElement* actions = element->FirstChildElement("Actions");
        if (actions == nullptr) continue;
        for (const XMLElement* a = actions->FirstChildElement("Action"); a != nullptr;
             a = a->NextSiblingElement("Action")) {
            CMetadataAction* action = rule->NewAction();
            if (action == nullptr || parseAction(a, action) != 1) return -1;
        }
    }
    return 1;
}

// Each PackFiles must carry Name, Version and FileType and must name an extracted entry, otherwise
// -1. The first entry with that name gets the texts, and a later PackFiles naming it again
// overwrites them.
int CHightUpdateInterface::parseFiles(const XMLElement* metadataFiles) {
    for (const XMLElement* pack = metadataFiles->FirstChildElement("PackFiles"); pack != nullptr;
         pack = pack->NextSiblingElement("PackFiles")) {
        const char* name = childText(pack, "Name");
        if (!hasChildren(pack, {"Name", "Version", "FileType"}) || name == nullptr) return -1;
        CUnzippedFiles* match = nullptr;
        for (const auto& file : mFiles) {
            if (file->name == name) {
                match = file.get();
                break;
            }
        }
        if (match == nullptr) return -1;
        match->Version = childText(pack, "Version");
        match->FileType = childText(pack, "FileType");
    }
    return 1;
}
