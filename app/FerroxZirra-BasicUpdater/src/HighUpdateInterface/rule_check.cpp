// Checking the rules against the engine's parameters and applying the rules that hold.
#include <string.h>

#include "HighUpdateInterface/high_update_interface.h"

namespace {

struct Named {
    const char* text;
    int number;
};

// Statement texts must match exactly; any other text yields 0, which CheckRules still passes to
// the session as the parameter.
constexpr Named kStatements[] = {
        {"FamilyName", FamilyName},
        {"ModelName", ModelName},
        {"SwAppVersion", SwAppVersion},
        {"PCBSerialNumber", PCBSerialNumber},
        {"ModelSerialNumeber", ModelSerialNumeber},
        {"ManufacturingDeta", ManufacturingDeta},
        {"LastServiceDate", LastServiceDate},
        {"BootloaderName", BootloaderName},
        {"BootloaderVersion", BootloaderVersion},
        {"CompatibilityID", CompatibilityID},
};

constexpr Named kOperations[] = {
        {"<", fz::kOpLess},          {"<=", fz::kOpLessEqual}, {">", fz::kOpGreater},
        {">=", fz::kOpGreaterEqual}, {"==", fz::kOpEqual},
};

// The first exact match wins; null or unknown text gives 0, so an unknown operation becomes
// kOpNone.
int lookUp(const Named* table, size_t count, const char* text) {
    if (text == nullptr) return 0;
    for (size_t i = 0; i < count; ++i) {
        if (strcmp(text, table[i].text) == 0) return table[i].number;
    }
    return 0;
}

constexpr size_t kMaxNumberText = 127;
// The device parameter buffer of a condition.
constexpr int kDeviceTextSize = 20;
constexpr int kHookAttempts = 5;

} // namespace

namespace fz {

ConditionOperation operationOf(const char* text) {
    return static_cast<ConditionOperation>(
            lookUp(kOperations, sizeof(kOperations) / sizeof(kOperations[0]), text));
}

int statementParam(const char* text) {
    return lookUp(kStatements, sizeof(kStatements) / sizeof(kStatements[0]), text);
}

// Non-digits are skipped, so "v1.2.3" gives 123 and "2.10" gives 210. The 64-bit value is checked
// after each digit, so "9999999999" fails at its tenth digit instead of wrapping.
bool TryGetNumberFromParamString(const char* text, int32_t* number) {
    if (text == nullptr || strlen(text) > kMaxNumberText) return false;
    int64_t value = 0;
    bool digits = false;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') continue;
        value = value * 10 + (*text - '0');
        if (value > INT32_MAX) return false;
        digits = true;
    }
    if (!digits) return false;
    *number = static_cast<int32_t>(value);
    return true;
}

// The leading quote is removed first, so a lone '"' and '""' both end with length 0.
void GetStringWithoutStartAndEndQuote(const char* text, const char** start, size_t* length) {
    *start = text;
    *length = strlen(text);
    if (*length > 0 && **start == '"') {
        ++*start;
        --*length;
    }
    if (*length > 0 && (*start)[*length - 1] == '"') --*length;
}

// An exact match always counts, even between two empty texts. Otherwise the unquoted parts must be
// non-empty and equal, so '"ABC"' equals 'ABC' but '""' does not equal '"'.
bool IsEqualStrings(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return false;
    if (strcmp(a, b) == 0) return true;
    const char* aStart = nullptr;
    const char* bStart = nullptr;
    size_t aLength = 0;
    size_t bLength = 0;
    GetStringWithoutStartAndEndQuote(a, &aStart, &aLength);
    GetStringWithoutStartAndEndQuote(b, &bStart, &bLength);
    return aLength != 0 && aLength == bLength && memcmp(aStart, bStart, aLength) == 0;
}

// Only == compares texts; the other operations compare the digits as numbers. Example: device
// "1.4.2" < value "1.10.0" reads as 142 < 1100 and holds. A side without digits fails every
// ordering.
bool CheckCondition(const char* device, ConditionOperation operation, const char* value) {
    if (operation == kOpEqual) return IsEqualStrings(device, value);
    if (operation == kOpNone) return false;
    int32_t left = 0;
    int32_t right = 0;
    if (!TryGetNumberFromParamString(device, &left) ||
        !TryGetNumberFromParamString(value, &right)) {
        return false;
    }
    switch (operation) {
        case kOpLess:
            return left < right;
        case kOpLessEqual:
            return left <= right;
        case kOpGreater:
            return left > right;
        case kOpGreaterEqual:
            return left >= right;
        default:
            return false;
    }
}

} // namespace fz

// A rule matches when every one of its conditions holds, so a rule without conditions always
// matches. Rules are not exclusive: every rule that holds is marked.
int CHightUpdateInterface::CheckRules() {
    ILowUpdateInterface* session = initialisedSession();
    if (session == nullptr) return -1;
    // In recovery mode no condition is read.
    if (session->IsRecoveryModeOn() != 0) {
        // No application runs to answer: the first rule is applied, whatever it asks.
        if (!mRules.empty()) mRules.front()->matched = 1;
        return 1;
    }
    for (const auto& rule : mRules) {
        bool holds = true;
        for (const auto& condition : rule->conditions) {
            char device[kDeviceTextSize] = {};
            const auto param = static_cast<DeviceParams>(fz::statementParam(condition->statement));
            holds = session->GetDeviceParam(param, device, kDeviceTextSize) >= 1;
            // The session may fill all 20 bytes, so the last one is forced to a terminator; an
            // answer below 1 already failed the condition.
            device[kDeviceTextSize - 1] = '\0';
            holds = holds && fz::CheckCondition(device, fz::operationOf(condition->operation),
                                                condition->value);
            if (!holds) break;
        }
        if (holds) rule->matched = 1;
    }
    return 1;
}

// Matched rules are applied in order. The device is hooked only once, so later rules go straight
// to their transfers. mSession is the session CheckRules initialised.
int CHightUpdateInterface::ApplyRules() {
    int matched = 0;
    for (const auto& rule : mRules)
        matched += rule->matched;
    if (matched == 0) return -7;

    int result = 1;
    const CUnzippedFiles* updater = nullptr;
    bool hooked = false;
    int attempts = kHookAttempts;
    for (const auto& rule : mRules) {
        if (!rule->matched) continue;
        for (const auto& action : rule->actions) {
            // The updater is the first Updater-typed entry named by an Update action of any
            // matched rule so far; once found, later rules don't search again.
            if (updater != nullptr) break;
            if (!action->isUpdate()) continue;
            for (const auto& file : mFiles) {
                if (file->name == action->params.front().get() &&
                    file->GetUpdaterFileType() == kFileTypeUpdater) {
                    updater = file.get();
                    break;
                }
            }
        }
        while (!hooked && result == 1) {
            mSession->RestartDevice();
            if (mSession->TryBootloaderFlooding() == 1) {
                if (updater != nullptr) {
                    if (mSession->TransferFile(updater->data.get(), updater->size,
                                               kFileTypeUpdater) != 1) {
                        result = -1;
                    } else if (mSession->ExecuteFile(kFileTypeUpdater) != 1) {
                        result = -2;
                    }
                }
                hooked = result == 1;
            } else if (--attempts == 0) {
                result = -3;
            }
        }
        if (result != 1) break;
        for (const auto& action : rule->actions) {
            if (result != 1) break;
            if (!action->isUpdate()) continue;
            for (const auto& file : mFiles) {
                // The updater is never sent a second time. Every other entry named by an Update
                // action's first parameter is sent with its own file type. A failed transfer sets
                // -1, but that action's remaining entries are still sent.
                if (file.get() == updater || file->name != action->params.front().get()) continue;
                if (mSession->TransferFile(file->data.get(), file->size,
                                           file->GetUpdaterFileType()) != 1) {
                    result = -1;
                }
            }
        }
    }
    return result;
}
