// The staged libQZ2Update.so through its edge: exports, and the records read through them.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cvtest/symbols.h"
#include "engine_records.h"

namespace {

const std::string kLibrary = "system/lib/libQZ2Update.so";

TEST(Library, ExportsEntriesGlobalsRecordsAndClasses) {
    const std::map<std::string, char> symbols =
            cvtest::exportedSymbols(cvtest::stagedPath(kLibrary));
    const std::map<std::string, char> plain = {
            {"JNI_OnLoad", 'T'},         {"QZ2_update_appl_ext", 'T'}, {"QZ2_update_cpld_ext", 'T'},
            {"force_repeat_check", 'B'}, {"tmp_cpld_version", 'B'},    {"global_wa", 'B'},
    };
    for (const auto& [name, type] : plain) {
        ASSERT_EQ(1u, symbols.count(name)) << name;
        EXPECT_EQ(type, symbols.at(name)) << name;
    }
    // Everything else is C++ in QZ2 (classes, records, functions) or the register function.
    for (const auto& [name, type] : symbols) {
        if (plain.count(name) != 0) continue;
        const bool ours = name.rfind("_ZN3QZ2", 0) == 0 || name.rfind("_ZNK3QZ2", 0) == 0 ||
                          name.rfind("_ZTVN3QZ2", 0) == 0 || name.rfind("_ZTIN3QZ2", 0) == 0 ||
                          name.rfind("_ZTSN3QZ2", 0) == 0 ||
                          name == "_ZN7android31register_scanner_Quarzo2UpdaterEP7_JNIEnv";
        EXPECT_TRUE(ours) << name;
    }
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
    EXPECT_EQ(1u, symbols.count("_ZN3QZ222init_DEVICE_FAMILY_MAPB5cxx11Ev"));
}

struct RecordRow {
    const char* name;
    const QZ2::Param& param;
    const uint8_t* array;
    std::vector<uint8_t> bytes;
    uint8_t echo;
    uint8_t reply;
};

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
        EXPECT_EQ(row.array, row.param.bytes); // points at the exported array
        ASSERT_EQ(row.bytes.size(), row.param.count);
        EXPECT_EQ(row.bytes,
                  std::vector<uint8_t>(row.param.bytes, row.param.bytes + row.param.count));
        EXPECT_EQ(row.echo, row.param.echo);
        EXPECT_EQ(row.reply, row.param.reply);
    }
}

} // namespace
