/*
 * Checks that the definition class table names the Java definition classes and their constants in
 * registration order. It also tests translation between raw codes and Java constant values in both
 * directions. The exported tables are process-wide state. fillTables writes into every element a
 * value made from its class and element index, so a result can be traced back to the element it
 * came from. elementOf turns a constant name into that index through kJavaClasses.
 */
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "definitions.h"

namespace {

using services::Definition;
using services::definitionClass;
using services::kDefinitionClasses;
using services::toJavaConstant;
using services::toRawCode;

// The Java definition classes and their constants, in table element order.
const std::map<Definition, std::pair<std::string, std::vector<std::string>>> kJavaClasses = {
        {Definition::Battery, {"Battery", {"UNKNOWN", "LIPOLI", "LIION", "NICD", "NIMH"}}},
        {Definition::Boot, {"Boot", {"UNKNOWN", "RESET", "FACTORY_RESET", "ENTERPRISE_RESET"}}},
        {Definition::SecureBoot, {"SecureBoot", {"DISABLED", "ENABLED"}}},
        {Definition::HardwareRevision,
         {"HardwareRevision",
          {"UNKNOWN", "ES0", "ES1", "ES2", "ES3", "ES4", "ES5", "ES6", "ES7", "ES8", "ES9"}}},
        {Definition::GPS, {"GPS", {"UNKNOWN", "UBLOX"}}},
        {Definition::GSM, {"GSM", {"UNKNOWN", "PH8"}}},
        {Definition::LED,
         {"LED", {"UNKNOWN", "GOODREAD", "GLOW_MARK", "NOTIFICATION", "IN_PROGRESS"}}},
        {Definition::Reader,
         {"Reader",
          {"UNKNOWN", "QUARZO", "SE4500", "QUARZO2", "FERROX", "QUARZO_RED", "QUARZO2_RED",
           "QUARZO2_CV", "ZIRRA"}}},
        {Definition::Wakeup,
         {"Wakeup",
          {"UNKNOWN", "POWER_KEY", "RTC_ALARM", "POWER_IN", "TRIG_LEFT", "TRIG_RIGHT",
           "TRIG_PISTOL", "TRIG_FRONT", "WIFI", "WWAN", "ACCELEROMETER", "TOUCH",
           "TRIG_AUTOSCAN"}}},
        {Definition::WIFI,
         {"WIFI",
          {"UNKNOWN", "WL127X", "WL128X", "WL18XX_OLD", "WL18XX_SISO", "WL18XX_MIMO",
           "WL18XX_MIMO_LYRA", "WL18XX_MIMO_RIGEL"}}},
        {Definition::Keyboard,
         {"Keyboard",
          {"UNKNOWN", "LYRA_FULLALPHA", "LYRA_ALPHA", "LYRA_NUMERIC", "RIGEL_FULLALPHA",
           "RIGEL_NUMERIC_F1F5", "RIGEL_NUMERIC_F1F11", "LYRA_FULLALPHA_TERMINAL",
           "LYRA_ALPHA_TERMINAL"}}},
        {Definition::DeviceID,
         {"DeviceID", {"DENEB", "VEGA", "LYRA", "RIGEL", "ALTAIR", "SPICA_TABLET_VEGA"}}},
};

// Java value given to a constant in these tests: neither a raw code nor an element index.
int javaValue(Definition id, size_t element) {
    // Example: element 3 of a class whose id casts to k gets 5000 + 100k + 21. No class has more
    // than 13 elements, so the element part stays below 100, and classes whose ids cast to
    // different numbers never share a value. Every value is at least 5000, above every raw code
    // below (the largest is 4096) and every index, so a result that is a raw code or an index
    // cannot match by chance.
    return 5000 + 100 * static_cast<int>(id) + 7 * static_cast<int>(element);
}

// Writes through the table pointers of kDefinitionClasses, which are the exported arrays, so the
// values stay for whatever runs next in the process.
void fillTables() {
    for (const auto& c : kDefinitionClasses) {
        for (size_t i = 0; i < c.count; ++i)
            c.table[i] = javaValue(c.id, i);
    }
}

// An unknown name records a failure and still returns names.size(). That index is past the last
// element, so its javaValue is held by no table and the comparison that uses it fails as well.
int elementOf(Definition id, const std::string& constant) {
    const auto& names = kJavaClasses.at(id).second;
    const auto it = std::find(names.begin(), names.end(), constant);
    EXPECT_NE(names.end(), it) << constant;
    return static_cast<int>(it - names.begin());
}

// Element i of kDefinitionClasses must carry the id of order[i], the class path under
// com/corvane/definitions/, and the constant names in kJavaClasses order.
TEST(DefinitionClasses, NameTheJavaClassesAndConstantsInRegistrationOrder) {
    const Definition order[] = {Definition::Battery,    Definition::Boot,
                                Definition::SecureBoot, Definition::HardwareRevision,
                                Definition::GPS,        Definition::GSM,
                                Definition::LED,        Definition::Reader,
                                Definition::Wakeup,     Definition::WIFI,
                                Definition::Keyboard,   Definition::DeviceID};
    // Asserted, so a table of another length stops the test before kDefinitionClasses is indexed
    // by the positions of order.
    ASSERT_EQ(std::size(order), services::kDefinitionCount);
    for (size_t i = 0; i < std::size(order); ++i) {
        const auto& c = kDefinitionClasses[i];
        const auto& [name, constants] = kJavaClasses.at(order[i]);
        EXPECT_EQ(order[i], c.id);
        EXPECT_EQ("com/corvane/definitions/" + name, c.className);
        // The vector built from c.constants and c.count compares the count and every name at once,
        // so a missing, extra or reordered constant fails here.
        EXPECT_EQ(constants, std::vector<std::string>(c.constants, c.constants + c.count)) << name;
    }
    // Pointer equality: each exported array must be the storage of the class at the same position,
    // so both see the same values.
    const int* exported[] = {mBatteryType, mBootType, mSecureBootType, mHardwareRevision,
                             mGPSType,     mGSMType,  mLEDType,        mReaderType,
                             mWakeupType,  mWIFIType, mKeyboardType,   mDeviceIDType};
    for (size_t i = 0; i < std::size(exported); ++i)
        EXPECT_EQ(exported[i], kDefinitionClasses[i].table) << i;
}

// One case: a raw code of a class and the constant it must translate to.
struct Translation {
    Definition id;
    int raw;
    const char* constant; // nullptr: the native answers -1
};

// Every raw code with a constant, and codes without one.
const Translation kTranslations[] = {
        {Definition::DeviceID, 12, "DENEB"},
        {Definition::DeviceID, 13, "VEGA"},
        {Definition::DeviceID, 14, "LYRA"},
        {Definition::DeviceID, 15, "RIGEL"},
        {Definition::DeviceID, 17, "ALTAIR"},
        {Definition::DeviceID, -2, "SPICA_TABLET_VEGA"},
        {Definition::DeviceID, 16, nullptr},
        {Definition::DeviceID, 0, nullptr},
        {Definition::DeviceID, -1, nullptr},
        {Definition::Reader, 4, "SE4500"},
        {Definition::Reader, 6, "QUARZO"},
        {Definition::Reader, 7, "QUARZO2"},
        {Definition::Reader, 8, "FERROX"},
        {Definition::Reader, 9, "QUARZO_RED"},
        {Definition::Reader, 10, "QUARZO2_RED"},
        {Definition::Reader, 15, "ZIRRA"},
        {Definition::Reader, 240, "ZIRRA"},
        {Definition::Reader, 18, "QUARZO2_CV"},
        {Definition::Reader, 5, "UNKNOWN"},
        {Definition::Reader, 0, "UNKNOWN"},
        {Definition::WIFI, 1, "WL127X"},
        {Definition::WIFI, 2, "WL128X"},
        {Definition::WIFI, 3, "WL18XX_OLD"},
        {Definition::WIFI, 4, "WL18XX_SISO"},
        {Definition::WIFI, 5, "WL18XX_MIMO"},
        {Definition::WIFI, 6, "WL18XX_MIMO_LYRA"},
        {Definition::WIFI, 9, "WL18XX_MIMO_RIGEL"},
        {Definition::WIFI, 7, "UNKNOWN"},
        {Definition::WIFI, 0, "UNKNOWN"},
        {Definition::GPS, 3, "UBLOX"},
        {Definition::GPS, 1, "UNKNOWN"},
        {Definition::GSM, 1, "PH8"},
        {Definition::GSM, 3, "UNKNOWN"},
        {Definition::Keyboard, 2, "LYRA_FULLALPHA"},
        {Definition::Keyboard, 3, "LYRA_ALPHA"},
        {Definition::Keyboard, 4, "LYRA_NUMERIC"},
        {Definition::Keyboard, 5, "RIGEL_FULLALPHA"},
        {Definition::Keyboard, 6, "RIGEL_NUMERIC_F1F5"},
        {Definition::Keyboard, 7, "RIGEL_NUMERIC_F1F11"},
        {Definition::Keyboard, 8, "LYRA_FULLALPHA_TERMINAL"},
        {Definition::Keyboard, 9, "LYRA_ALPHA_TERMINAL"},
        {Definition::Keyboard, 1, "UNKNOWN"},
        {Definition::Keyboard, 0, "UNKNOWN"},
        {Definition::Battery, 1, "LIPOLI"},
        {Definition::Battery, 2, "LIION"},
        {Definition::Battery, 3, "NICD"},
        {Definition::Battery, 4, "NIMH"},
        {Definition::Battery, 0, "UNKNOWN"},
        {Definition::Battery, 5, "UNKNOWN"},
        {Definition::Boot, 1, "RESET"},
        {Definition::Boot, 2, "FACTORY_RESET"},
        {Definition::Boot, 3, "ENTERPRISE_RESET"},
        {Definition::Boot, 0, "UNKNOWN"},
        {Definition::HardwareRevision, 0, "ES0"},
        {Definition::HardwareRevision, 1, "ES1"},
        {Definition::HardwareRevision, 2, "ES2"},
        {Definition::HardwareRevision, 3, "ES3"},
        {Definition::HardwareRevision, 4, "ES4"},
        {Definition::HardwareRevision, 5, "ES5"},
        {Definition::HardwareRevision, 6, "ES6"},
        {Definition::HardwareRevision, 7, "ES7"},
        {Definition::HardwareRevision, 8, "ES8"},
        {Definition::HardwareRevision, 9, "ES9"},
        {Definition::HardwareRevision, 10, "UNKNOWN"},
        {Definition::HardwareRevision, 4096, "UNKNOWN"},
        {Definition::Wakeup, 1, "POWER_KEY"},
        {Definition::Wakeup, 2, "RTC_ALARM"},
        {Definition::Wakeup, 3, "POWER_IN"},
        {Definition::Wakeup, 4, "TRIG_LEFT"},
        {Definition::Wakeup, 5, "TRIG_RIGHT"},
        {Definition::Wakeup, 6, "TRIG_PISTOL"},
        {Definition::Wakeup, 7, "TRIG_FRONT"},
        {Definition::Wakeup, 8, "WIFI"},
        {Definition::Wakeup, 9, "WWAN"},
        {Definition::Wakeup, 10, "ACCELEROMETER"},
        {Definition::Wakeup, 11, "TOUCH"},
        {Definition::Wakeup, 12, "TRIG_AUTOSCAN"},
        {Definition::Wakeup, 0, "UNKNOWN"},
        {Definition::Wakeup, -1, "UNKNOWN"},
        {Definition::Wakeup, 13, "UNKNOWN"},
        {Definition::LED, 0, "GOODREAD"},
        {Definition::LED, 1, "GLOW_MARK"},
        {Definition::LED, 2, "NOTIFICATION"},
        {Definition::LED, 3, "IN_PROGRESS"},
        {Definition::LED, 4, "UNKNOWN"},
};

// The expected value is the fillTables value of the named constant, or -1 when the case names
// none. Reader raw 15 and 240 both give ZIRRA's value. Reader raw 5 and WIFI raw 7 fall back to
// UNKNOWN's value. DeviceID has no UNKNOWN, so raw 16, 0 and -1 give -1.
TEST(Translation, RawCodesToJavaConstants) {
    fillTables();
    for (const Translation& t : kTranslations) {
        const int expected = t.constant ? javaValue(t.id, elementOf(t.id, t.constant)) : -1;
        EXPECT_EQ(expected, toJavaConstant(t.id, t.raw))
                << kJavaClasses.at(t.id).first << " raw " << t.raw;
    }
}

// Wake-up sources and LEDs are also named by Java callers: their constants go back to raw ids.
TEST(Translation, WakeupAndLedConstantsToRawIds) {
    fillTables();
    for (const Translation& t : kTranslations) {
        // Wakeup's UNKNOWN is shared by raw 0, -1 and 13, so no single raw code comes back and
        // UNKNOWN cases are skipped. The || ends before std::string for the DeviceID cases, the
        // only ones whose constant is nullptr.
        if ((t.id != Definition::Wakeup && t.id != Definition::LED) ||
            std::string(t.constant) == "UNKNOWN") {
            continue;
        }
        EXPECT_EQ(t.raw, toRawCode(t.id, javaValue(t.id, elementOf(t.id, t.constant))))
                << t.constant;
    }
    // UNKNOWN and values of no constant.
    EXPECT_EQ(-1, toRawCode(Definition::Wakeup, javaValue(Definition::Wakeup, 0)));
    // 4 lies below every value fillTables writes, so no constant has it, and Wakeup answers -1 as
    // it does for UNKNOWN.
    EXPECT_EQ(-1, toRawCode(Definition::Wakeup, 4));
    // For LED, both UNKNOWN and a value of no constant give raw id 4, which kTranslations pairs
    // with LED's UNKNOWN.
    EXPECT_EQ(4, toRawCode(Definition::LED, javaValue(Definition::LED, 0)));
    EXPECT_EQ(4, toRawCode(Definition::LED, 1));
}

TEST(Translation, FirstElementWinsWhenConstantsShareAValue) {
    fillTables();
    // WWAN is element 9 and TRIG_LEFT element 4. With both holding one value, the lookup must give
    // TRIG_LEFT's raw 4, not WWAN's 9.
    mWakeupType[9] = mWakeupType[4]; // WWAN takes TRIG_LEFT's value
    EXPECT_EQ(4, toRawCode(Definition::Wakeup, mWakeupType[4]));
}

// Elements are UNKNOWN, GOODREAD, GLOW_MARK, NOTIFICATION and IN_PROGRESS. Values 11 and 44 match
// elements that are not known, so they fall to raw 4. Values 22 and 33 give GLOW_MARK's raw 1 and
// NOTIFICATION's raw 2.
TEST(Translation, ElementsNotYetKnownNeverMatch) {
    const int values[5] = {0, 11, 22, 33, 44};
    const bool known[5] = {false, false, true, true, false};
    EXPECT_EQ(4, toRawCode(Definition::LED, 11, values, known));
    EXPECT_EQ(1, toRawCode(Definition::LED, 22, values, known));
    EXPECT_EQ(2, toRawCode(Definition::LED, 33, values, known));
    EXPECT_EQ(4, toRawCode(Definition::LED, 44, values, known));
}

// Classes that were not found keep their zeros: every code answers 0.
TEST(Translation, TablesStartAtZero) {
    for (const auto& c : kDefinitionClasses) {
        for (size_t i = 0; i < c.count; ++i)
            EXPECT_EQ(0, c.table[i]);
    }
    // With every value 0, each raw code that reaches a constant answers 0: FERROX, Reader 5
    // through the UNKNOWN fallback, and LYRA.
    EXPECT_EQ(0, toJavaConstant(Definition::Reader, 8));
    EXPECT_EQ(0, toJavaConstant(Definition::Reader, 5));
    EXPECT_EQ(0, toJavaConstant(Definition::DeviceID, 14));
    // DeviceID 16 has no constant and no fallback, so -1 comes from no table and holds whatever
    // the tables contain.
    EXPECT_EQ(-1, toJavaConstant(Definition::DeviceID, 16));
}

} // namespace
