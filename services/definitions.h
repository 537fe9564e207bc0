// Device-type codes of the device library and the constants of the Java definition classes
// (com/corvane/definitions) that name them. Free of JNI: the registration reads the constants
// into the tables below, the natives translate with them.
#pragma once

#include <stddef.h>
#include "cv/export.h"

// Translation tables: the values of the Java constants, element order as in the class's row
// of kDefinitionClasses. Written once at registration; zero for a class that was not found.
extern "C" {
CV_EXPORT extern int mBatteryType[5];
CV_EXPORT extern int mBootType[4];
CV_EXPORT extern int mSecureBootType[2];
CV_EXPORT extern int mHardwareRevision[11];
CV_EXPORT extern int mGPSType[2];
CV_EXPORT extern int mGSMType[2];
CV_EXPORT extern int mLEDType[5];
CV_EXPORT extern int mReaderType[9];
CV_EXPORT extern int mWakeupType[13];
CV_EXPORT extern int mWIFIType[8];
CV_EXPORT extern int mKeyboardType[9];
CV_EXPORT extern int mDeviceIDType[6];
}

namespace services {

// The definition classes, in the order the registration reads them.
enum class Definition {
    Battery,
    Boot,
    SecureBoot,
    HardwareRevision,
    GPS,
    GSM,
    LED,
    Reader,
    Wakeup,
    WIFI,
    Keyboard,
    DeviceID,
};
constexpr size_t kDefinitionCount = 12;

// One raw code of the device library and the element of the constant that names it.
struct RawCode {
    int raw;
    int element;
};

struct DefinitionClass {
    Definition id;
    const char* className;        // JNI class name
    const char* const* constants; // static int fields, element order
    size_t count;
    int* table; // the exported table, `count` elements
    // Raw codes with a constant, in element order of their constants.
    const RawCode* rawCodes;
    size_t rawCodeCount;
    // Element 0 names every code without a row; false: such codes answer -1.
    bool hasUnknown;
    // Raw code of a constant that has none.
    int noRawCode;
};

// Every class, in the order of Definition.
extern const DefinitionClass kDefinitionClasses[kDefinitionCount];

const DefinitionClass& definitionClass(Definition id);

// The Java constant of a raw code, from the class's table.
int toJavaConstant(Definition id, int raw);

// The raw code of a Java constant: the code of the first element (in element order) whose
// value in `values` (laid out like the class's table) equals `value`; elements whose entry in
// `known` is false never match (nullptr: all are known).
int toRawCode(Definition id, int value, const int* values, const bool* known);

// The same with the class's table, every element known.
int toRawCode(Definition id, int value);

} // namespace services
