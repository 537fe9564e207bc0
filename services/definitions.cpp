// The definition classes: their constants and the raw codes the constants name.
#include "definitions.h"

#include <iterator>

extern "C" {
// Definitions of the exported translation tables. As globals they are zero until registration
// writes them. Each size must equal the number of constants in its class's row; makeClass checks
// this for every row it builds.
int mBatteryType[5];
int mBootType[4];
int mSecureBootType[2];
int mHardwareRevision[11];
int mGPSType[2];
int mGSMType[2];
int mLEDType[5];
int mReaderType[9];
int mWakeupType[13];
int mWIFIType[8];
int mKeyboardType[9];
int mDeviceIDType[6];
}

namespace services {

namespace {

constexpr const char* kBatteryConstants[] = {"UNKNOWN", "LIPOLI", "LIION", "NICD", "NIMH"};
// Each row is {raw code, element}. Element 0 (UNKNOWN) has no row, so it is reached only through
// the hasUnknown fallback of toJavaConstant.
constexpr RawCode kBatteryCodes[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};

constexpr const char* kBootConstants[] = {"UNKNOWN", "RESET", "FACTORY_RESET", "ENTERPRISE_RESET"};
constexpr RawCode kBootCodes[] = {{1, 1}, {2, 2}, {3, 3}};

// Read only; no raw codes.
constexpr const char* kSecureBootConstants[] = {"DISABLED", "ENABLED"};

constexpr const char* kHardwareRevisionConstants[] = {"UNKNOWN", "ES0", "ES1", "ES2", "ES3", "ES4",
                                                      "ES5",     "ES6", "ES7", "ES8", "ES9"};
// Raw revisions start at 0, so element = raw + 1; for example, raw 4 names ES4 at element 5. Raw
// 10 or above has no row and answers the UNKNOWN value.
constexpr RawCode kHardwareRevisionCodes[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5},
                                              {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}};

constexpr const char* kGPSConstants[] = {"UNKNOWN", "UBLOX"};
// Only raw 3 names UBLOX; raw 1 or 2 answers UNKNOWN.
constexpr RawCode kGPSCodes[] = {{3, 1}};

constexpr const char* kGSMConstants[] = {"UNKNOWN", "PH8"};
constexpr RawCode kGSMCodes[] = {{1, 1}};

constexpr const char* kLEDConstants[] = {"UNKNOWN", "GOODREAD", "GLOW_MARK", "NOTIFICATION",
                                         "IN_PROGRESS"};
// Raw codes 0 to 3 name elements 1 to 4. UNKNOWN has no raw code, so toRawCode answers this
// class's noRawCode of 4 for it.
constexpr RawCode kLEDCodes[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}};

constexpr const char* kReaderConstants[] = {"UNKNOWN",     "QUARZO",     "SE4500",
                                            "QUARZO2",     "FERROX",     "QUARZO_RED",
                                            "QUARZO2_RED", "QUARZO2_CV", "ZIRRA"};
// Raw codes 15 and 240 both name element 8 (ZIRRA). toJavaConstant maps either one to it, but
// toRawCode answers 15, because that row comes first.
constexpr RawCode kReaderCodes[] = {{6, 1},  {4, 2},  {7, 3},  {8, 4},  {9, 5},
                                    {10, 6}, {18, 7}, {15, 8}, {240, 8}};

constexpr const char* kWakeupConstants[] = {
        "UNKNOWN",       "POWER_KEY",   "RTC_ALARM",    "POWER_IN", "TRIG_LEFT",
        "TRIG_RIGHT",    "TRIG_PISTOL", "TRIG_FRONT",   "WIFI",     "WWAN",
        "ACCELEROMETER", "TOUCH",       "TRIG_AUTOSCAN"};
// Raw codes equal their elements; for example, raw 5 names TRIG_RIGHT. Raw 0 or above 12 answers
// UNKNOWN.
constexpr RawCode kWakeupCodes[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4},   {5, 5},   {6, 6},
                                    {7, 7}, {8, 8}, {9, 9}, {10, 10}, {11, 11}, {12, 12}};

constexpr const char* kWIFIConstants[] = {"UNKNOWN",          "WL127X",           "WL128X",
                                          "WL18XX_OLD",       "WL18XX_SISO",      "WL18XX_MIMO",
                                          "WL18XX_MIMO_LYRA", "WL18XX_MIMO_RIGEL"};
// Raw 9 names element 7 (WL18XX_MIMO_RIGEL). Raw 7 and 8 have no row and answer UNKNOWN.
constexpr RawCode kWIFICodes[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {9, 7}};

constexpr const char* kKeyboardConstants[] = {"UNKNOWN",
                                              "LYRA_FULLALPHA",
                                              "LYRA_ALPHA",
                                              "LYRA_NUMERIC",
                                              "RIGEL_FULLALPHA",
                                              "RIGEL_NUMERIC_F1F5",
                                              "RIGEL_NUMERIC_F1F11",
                                              "LYRA_FULLALPHA_TERMINAL",
                                              "LYRA_ALPHA_TERMINAL"};
// Raw codes start at 2 (element = raw - 1), so raw 1 answers UNKNOWN.
constexpr RawCode kKeyboardCodes[] = {{2, 1}, {3, 2}, {4, 3}, {5, 4},
                                      {6, 5}, {7, 6}, {8, 7}, {9, 8}};

// The device model has no UNKNOWN constant.
constexpr const char* kDeviceIDConstants[] = {"DENEB", "VEGA",   "LYRA",
                                              "RIGEL", "ALTAIR", "SPICA_TABLET_VEGA"};
// Raw -2 names element 5. With hasUnknown false, any raw code outside these six answers -1.
constexpr RawCode kDeviceIDCodes[] = {{12, 0}, {13, 1}, {14, 2}, {15, 3}, {17, 4}, {-2, 5}};

// The array references let N, M and C be deduced, so no count is written by hand. The defaults
// give the common case: element 0 is UNKNOWN, and a constant without a raw code answers -1.
template <size_t N, size_t M, size_t C>
constexpr DefinitionClass makeClass(Definition id, const char* className,
                                    const char* const (&constants)[N], int (&table)[M],
                                    const RawCode (&codes)[C], bool hasUnknown = true,
                                    int noRawCode = -1) {
    // Ensures the exported table has exactly one slot per constant, so readDefinitionConstants
    // never writes past it.
    static_assert(N == M, "one table element per constant");
    return {id, className, constants, N, table, codes, C, hasUnknown, noRawCode};
}

} // namespace

// Raw codes that have no row answer the UNKNOWN constant; Java constants without a raw code
// answer -1, LED constants 4 (an id no LED has).
constexpr DefinitionClass kDefinitionClasses[kDefinitionCount] = {
        makeClass(Definition::Battery, "com/corvane/definitions/Battery", kBatteryConstants,
                  mBatteryType, kBatteryCodes),
        makeClass(Definition::Boot, "com/corvane/definitions/Boot", kBootConstants, mBootType,
                  kBootCodes),
        {Definition::SecureBoot, "com/corvane/definitions/SecureBoot", kSecureBootConstants,
         std::size(kSecureBootConstants), mSecureBootType, nullptr, 0, false, -1},
        makeClass(Definition::HardwareRevision, "com/corvane/definitions/HardwareRevision",
                  kHardwareRevisionConstants, mHardwareRevision, kHardwareRevisionCodes),
        makeClass(Definition::GPS, "com/corvane/definitions/GPS", kGPSConstants, mGPSType,
                  kGPSCodes),
        makeClass(Definition::GSM, "com/corvane/definitions/GSM", kGSMConstants, mGSMType,
                  kGSMCodes),
        makeClass(Definition::LED, "com/corvane/definitions/LED", kLEDConstants, mLEDType,
                  kLEDCodes, true, 4),
        makeClass(Definition::Reader, "com/corvane/definitions/Reader", kReaderConstants,
                  mReaderType, kReaderCodes),
        makeClass(Definition::Wakeup, "com/corvane/definitions/Wakeup", kWakeupConstants,
                  mWakeupType, kWakeupCodes),
        makeClass(Definition::WIFI, "com/corvane/definitions/WIFI", kWIFIConstants, mWIFIType,
                  kWIFICodes),
        makeClass(Definition::Keyboard, "com/corvane/definitions/Keyboard", kKeyboardConstants,
                  mKeyboardType, kKeyboardCodes),
        makeClass(Definition::DeviceID, "com/corvane/definitions/DeviceID", kDeviceIDConstants,
                  mDeviceIDType, kDeviceIDCodes, false),
};

// definitionClass indexes rows by the enum's value. This compile-time check catches any row
// inserted out of order.
constexpr bool inDefinitionOrder() {
    for (size_t i = 0; i < kDefinitionCount; ++i) {
        if (kDefinitionClasses[i].id != static_cast<Definition>(i)) return false;
    }
    return true;
}
static_assert(inDefinitionOrder(), "rows in the order of Definition");

// The id must be a Definition enumerator. Its value is the row index, which inDefinitionOrder
// guarantees.
const DefinitionClass& definitionClass(Definition id) {
    return kDefinitionClasses[static_cast<size_t>(id)];
}

// Scans the raw-code rows in order and returns the table value of the first row's element whose
// raw code matches. For example, Reader raw 18 returns mReaderType[7]. The answer is whatever
// registration read, which is zero for a class that was not found.
int toJavaConstant(Definition id, int raw) {
    const DefinitionClass& c = definitionClass(id);
    for (size_t i = 0; i < c.rawCodeCount; ++i) {
        if (c.rawCodes[i].raw == raw) return c.table[c.rawCodes[i].element];
    }
    // SecureBoot has no rows and no UNKNOWN, so it always answers -1 here.
    return c.hasUnknown ? c.table[0] : -1;
}

// Scans rows in row order, not by value, so when two constants share a Java value the earlier row
// wins. If the class was not found, all values are zero: value 0 matches the first row (raw 1 for
// Wakeup), and any other value answers noRawCode.
int toRawCode(Definition id, int value, const int* values, const bool* known) {
    const DefinitionClass& c = definitionClass(id);
    for (size_t i = 0; i < c.rawCodeCount; ++i) {
        const int element = c.rawCodes[i].element;
        if ((known == nullptr || known[element]) && values[element] == value) {
            return c.rawCodes[i].raw;
        }
    }
    // -1 for every class except LED, which answers 4.
    return c.noRawCode;
}

// Uses the table filled at registration and treats every element as read, even for a class that
// was not found.
int toRawCode(Definition id, int value) {
    return toRawCode(id, value, definitionClass(id).table, nullptr);
}

} // namespace services
