// The staged libQZ2Update.so through its edge: exports, and the records read through them.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cpld/cpld_commands.h"
#include "cvtest/symbols.h"
#include "engine_records.h"

namespace {

// Path of the built library under the staging directory.
const std::string kLibrary = "system/lib/libQZ2Update.so";

TEST(Library, ExportsEntriesGlobalsRecordsAndClasses) {
    // Maps each exported name to its nm type letter: 'T' for code, 'B' for zero-filled data, 'D'
    // for initialized data.
    const std::map<std::string, char> symbols =
            cvtest::exportedSymbols(cvtest::stagedPath(kLibrary));
    // Unmangled exports with their types: the JNI entry and the two update entries as code, three
    // zero-filled globals, and the CPLD command table as initialized data.
    std::map<std::string, char> plain = {
            {"JNI_OnLoad", 'T'},         {"QZ2_update_appl_ext", 'T'}, {"QZ2_update_cpld_ext", 'T'},
            {"force_repeat_check", 'B'}, {"tmp_cpld_version", 'B'},    {"global_wa", 'B'},
            {"cmdDataTable", 'D'},
    };
    // The JEDEC parser and the CPLD programmer keep plain names.
    const char* const functions[] = {
            "parserJedecFileSetup",
            "getBinsPath",
            "parserJedecFileProgram",
            "mainJedecParser",
            "ispJededcParserEntryPoint",
            "initParserData",
            "releaseParserData",
            "initJedecData",
            "error_handlerJededcParser",
            "enableCpld",
            "EnableHardware",
            "DisableHardware",
            "sendProgramCpld",
            "sendCpldCommandFromBridgeDevice",
            "XcpldDeviceVerifyID",
            "XcpldDeviceIscEnableCommand",
            "XcpldDeviceEraseCommandAndCheckBusy",
            "XcpldDeviceReadStatusCommand",
            "XcpldDeviceInitAddressCommand",
            "XcpldDeviceProgUserCode",
            "XcpldDeviceProgramDoneCommand",
            "XcpldDeviceProgramSecurity",
            "XcpldDeviceProgramSecurityPlus",
            "XcpldDeviceIscSecureCommand",
            "XcpldDeviceIscDisableCommand",
            "XcpldDeviceRefreshCommand",
            "XcpldDeviceProgFeatureRow",
            "XcpldDeviceProgFeaBit",
            "XcpldDeviceGetFeatureRow",
            "XcpldDeviceGetFeaBit",
            "XcpldDeviceUpdateFeaFeatureData",
            "XcpldDeviceProgramFeature",
            "progNvcm_fileBinData",
            "verifyNvcm_fileBinData",
            "verifyNvcm_asciiData",
            "programXcpldDevice",
            "onProgress",
            "Sleep_ms",
            "resetDevice",
            "getLogFileEnabled",
            "getSimulationFlag",
            "getLineChars",
            "openLogFile",
            "closeLogFile",
    };
    for (const char* name : functions)
        plain.emplace(name, 'T');
    // Each plain name must be exported exactly once with the type given.
    for (const auto& [name, type] : plain) {
        ASSERT_EQ(1u, symbols.count(name)) << name;
        EXPECT_EQ(type, symbols.at(name)) << name;
    }
    // Everything else is C++ in QZ2 (classes, records, functions) or the register function.
    for (const auto& [name, type] : symbols) {
        if (plain.count(name) != 0) continue;
        // These prefixes follow Itanium C++ name mangling: _ZN3QZ2 and _ZNK3QZ2 for names (and
        // const member functions) in namespace QZ2, and _ZTV, _ZTI and _ZTS for vtables, type info
        // and type-name strings of QZ2 classes.
        const bool ours = name.rfind("_ZN3QZ2", 0) == 0 || name.rfind("_ZNK3QZ2", 0) == 0 ||
                          name.rfind("_ZTVN3QZ2", 0) == 0 || name.rfind("_ZTIN3QZ2", 0) == 0 ||
                          name.rfind("_ZTSN3QZ2", 0) == 0 ||
                          name == "_ZN7android31register_scanner_Quarzo2UpdaterEP7_JNIEnv";
        EXPECT_TRUE(ours) << name;
    }
    // Each record is exported next to its underscore-prefixed byte array. Also exported are four
    // vtables, the Manager constructor taking a LowLevelAccess pointer, and GetChecksum(const
    // unsigned char*, unsigned char) with the two version-text tests.
    for (const char* name :
         {"_ZN7android31register_scanner_Quarzo2UpdaterEP7_JNIEnv",
          "_ZN3QZ216GET_CAMERA_PARAM16FIRMWARE_VERSIONE",
          "_ZN3QZ216GET_CAMERA_PARAM17_FIRMWARE_VERSIONE", "_ZN3QZ212START_UPDATE6ENABLEE",
          "_ZN3QZ212START_UPDATE7_ENABLEE", "_ZN3QZ216START_BOOTLOADER5MAGICE",
          "_ZN3QZ216START_BOOTLOADER6_MAGICE", "_ZTVN3QZ214LowLevelAccessE",
          "_ZTVN3QZ210FileUpdateE", "_ZTVN3QZ212HeaderUpdateE", "_ZTVN3QZ27IUpdateE",
          "_ZN3QZ27ManagerC1EPNS_14LowLevelAccessE", "_ZN3QZ211GetChecksumEPKhh",
          "_ZN3QZ212IsBootloaderEPKc", "_ZN3QZ213IsApplicationEPKc"}) {
        EXPECT_EQ(1u, symbols.count(name)) << name;
    }
    // The B5cxx11 part is an ABI tag in the mangled name, which ties the check to the C++11
    // library ABI.
    EXPECT_EQ(1u, symbols.count("_ZN3QZ222init_DEVICE_FAMILY_MAPB5cxx11Ev"));
}

TEST(Library, CpldCommandTableReadsBackAsGiven) {
    // Expected values of one table row: opcode, three operand bytes, operand count, data length,
    // reply length and busy mask.
    const struct {
        const char* name;
        uint8_t opcode;
        std::vector<uint8_t> operands;
        uint8_t count;
        uint16_t data;
        uint8_t reply;
        uint16_t mask;
    } rows[] = {
            {"IDCODE_PUB", 0xE0, {0x00, 0x00, 0x00}, 3, 0, 4, 0x0000},
            {"ISC_ENABLE", 0xC6, {0x08, 0x00, 0x00}, 2, 0, 0, 0x0000},
            {"LSC_CHECK_BUSY", 0xF0, {0x00, 0x00, 0x00}, 3, 0, 1, 0x0080},
            {"LSC_READ_STATUS", 0x3C, {0x00, 0x00, 0x00}, 3, 0, 4, 0x3000},
            {"ISC_ERASE", 0x0E, {0x0F, 0x00, 0x00}, 3, 0, 0, 0x0000},
            {"LSC_ERASE_TAG", 0xCB, {0x00, 0x00, 0x00}, 3, 0, 0, 0x0000},
            {"LSC_INIT_ADDRESS", 0x46, {0x00, 0x00, 0x00}, 3, 0, 0, 0x0000},
            {"LSC_WRITE_ADDRESS", 0xB4, {0x00, 0x00, 0x00}, 3, 4, 0, 0x0000},
            {"LSC_PROG_INCR_NV", 0x70, {0x00, 0x00, 0x01}, 3, 16, 0, 0x0000},
            {"LSC_INIT_ADDR_NVCM1", 0x47, {0x00, 0x00, 0x00}, 3, 0, 0, 0x0000},
            {"LSC_PROG_TAG", 0xC9, {0x00, 0x00, 0x01}, 3, 16, 0, 0x0000},
            {"ISC_PROGRAM_USERCODE", 0xC2, {0x00, 0x00, 0x00}, 3, 4, 0, 0x0000},
            {"USERCODE", 0xC0, {0x00, 0x00, 0x00}, 3, 0, 4, 0x0000},
            {"LSC_PROG_FEATURE", 0xE4, {0x00, 0x00, 0x00}, 3, 8, 0, 0x0000},
            {"LSC_READ_FEATURE", 0xE7, {0x00, 0x00, 0x00}, 3, 0, 8, 0x0000},
            {"LSC_PROG_FEABITS", 0xF8, {0x00, 0x00, 0x00}, 3, 2, 0, 0x0000},
            {"LSC_READ_FEABITS", 0xFB, {0x00, 0x00, 0x00}, 3, 0, 2, 0x0000},
            {"LSC_READ_INCR_NV", 0x73, {0x00, 0xFF, 0xFF}, 3, 0, 16, 0x0000},
            {"LSC_READ_NVCM1", 0xCA, {0x00, 0xFF, 0xFF}, 3, 0, 16, 0x0000},
            {"ISC_PROGRAM_DONE", 0x5E, {0x00, 0x00, 0x00}, 3, 0, 0, 0x0000},
            {"LSC_PROG_OTP", 0xF9, {0x00, 0x00, 0x00}, 3, 1, 0, 0x0000},
            {"LSC_READ_OTP", 0xFA, {0x00, 0x00, 0x00}, 3, 0, 1, 0x0000},
            {"ISC_DISABLE", 0x26, {0x00, 0x00, 0x00}, 2, 0, 0, 0x0000},
            {"ISC_NOOP", 0xFF, {0xFF, 0xFF, 0xFF}, 3, 0, 0, 0x0000},
            {"LSC_REFRESH", 0x79, {0x00, 0x00, 0x00}, 2, 0, 0, 0x0000},
            {"ISC_PROGRAM_SECURITY", 0xCE, {0x00, 0x00, 0x00}, 3, 0, 0, 0x0000},
            {"ISC_PROGRAM_SECPLUS", 0xCF, {0x00, 0x00, 0x00}, 3, 0, 0, 0x0000},
            {"UIDCODE_PUB", 0x19, {0x00, 0x00, 0x00}, 3, 0, 8, 0x0000},
            {"LSC_BITSTREAM_BURST", 0x7A, {0x00, 0x00, 0x00}, 3, 16, 0, 0x0000},
    };
    // Keeps the row count in step with the loop bound below, which reads that many entries of
    // cmdDataTable.
    static_assert(sizeof(rows) / sizeof(rows[0]) == 29, "29 rows");
    for (size_t i = 0; i < 29; ++i) {
        const CpldCommand& row = cmdDataTable[i];
        SCOPED_TRACE(rows[i].name);
        std::string name = rows[i].name;
        // Table names are padded with spaces to 20 characters, so the expected name is padded the
        // same way.
        name.resize(20, ' ');
        EXPECT_EQ(name, std::string(row.name));
        EXPECT_EQ(rows[i].opcode, row.opcode);
        EXPECT_EQ(rows[i].operands, std::vector<uint8_t>(row.operands, row.operands + 3));
        EXPECT_EQ(rows[i].count, row.count);
        EXPECT_EQ(rows[i].data, row.dataLength);
        EXPECT_EQ(rows[i].reply, row.replyLength);
        EXPECT_EQ(rows[i].mask, row.busyMask);
        // Every row leaves its expected and data pointers null.
        EXPECT_EQ(nullptr, row.expected);
        EXPECT_EQ(nullptr, row.data);
    }
}

// One record's expected shape: `param` is the exported record and `array` the exported byte array
// it should point at.
struct RecordRow {
    const char* name;
    const QZ2::Param& param;
    const uint8_t* array;
    std::vector<uint8_t> bytes;
    uint8_t echo;
    uint8_t reply;
};

// FIRMWARE_VERSION with a reply of 12 and COMPATIBILITY_ID with 1 give the 16-byte and 5-byte
// reads in the access tests. The two START_* records have no echo and no reply, which is why
// START_BOOTLOADER needs no vector room.
TEST(Library, RecordsMatchTheirTable) {
    namespace P = QZ2::GET_CAMERA_PARAM;
    const RecordRow rows[] = {
            {"SERIAL_NUMBER", P::SERIAL_NUMBER, P::_SERIAL_NUMBER, {0x01, 0x00}, 2, 16},
            {"DATE_OF_MANUFACTURE",
             P::DATE_OF_MANUFACTURE,
             P::_DATE_OF_MANUFACTURE,
             {0x02, 0x00},
             2,
             7},
            {"DATE_OF_SERVICE", P::DATE_OF_SERVICE, P::_DATE_OF_SERVICE, {0x03, 0x00}, 2, 7},
            {"FIRMWARE_VERSION", P::FIRMWARE_VERSION, P::_FIRMWARE_VERSION, {0x0A, 0x00}, 2, 12},
            {"BOOTLOADER_FIRMWARE_VERSION",
             P::BOOTLOADER_FIRMWARE_VERSION,
             P::_BOOTLOADER_FIRMWARE_VERSION,
             {0x0B, 0x00},
             2,
             8},
            {"GUID", P::GUID, P::_GUID, {0x0E, 0x00}, 2, 32},
            {"MODEL_NUMBER", P::MODEL_NUMBER, P::_MODEL_NUMBER, {0x00, 0x00}, 2, 18},
            {"PCB_NUMBER", P::PCB_NUMBER, P::_PCB_NUMBER, {0xD6, 0x0B}, 2, 10},
            {"FAMILY_ID", P::FAMILY_ID, P::_FAMILY_ID, {0xF7, 0x03}, 2, 7},
            {"APPLICATION_FIRMWARE_VERSION",
             P::APPLICATION_FIRMWARE_VERSION,
             P::_APPLICATION_FIRMWARE_VERSION,
             {0x24, 0x4E},
             2,
             8},
            {"CAMERA_ID", P::CAMERA_ID, P::_CAMERA_ID, {0x25, 0x4E}, 2, 1},
            {"COMPATIBILITY_ID", P::COMPATIBILITY_ID, P::_COMPATIBILITY_ID, {0x26, 0x4E}, 2, 1},
            {"DEVICE_CLASS", P::DEVICE_CLASS, P::_DEVICE_CLASS, {0x27, 0x4E}, 2, 18},
            {"CPLD_VERSION", P::CPLD_VERSION, P::_CPLD_VERSION, {0x38, 0x75}, 2, 16},
            {"ENABLE", QZ2::START_UPDATE::ENABLE, QZ2::START_UPDATE::_ENABLE, {0x01}, 0, 0},
            {"MAGIC",
             QZ2::START_BOOTLOADER::MAGIC,
             QZ2::START_BOOTLOADER::_MAGIC,
             {0xB0, 0x07, 0x1D},
             0,
             0},
    };
    for (const RecordRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The record must point at the exported array itself, not a copy of it.
        EXPECT_EQ(row.array, row.param.bytes); // points at the exported array
        // The count is checked first as a fatal check, because the comparison below reads `count`
        // bytes from the array.
        ASSERT_EQ(row.bytes.size(), row.param.count);
        EXPECT_EQ(row.bytes,
                  std::vector<uint8_t>(row.param.bytes, row.param.bytes + row.param.count));
        EXPECT_EQ(row.echo, row.param.echo);
        EXPECT_EQ(row.reply, row.param.reply);
    }
}

} // namespace
