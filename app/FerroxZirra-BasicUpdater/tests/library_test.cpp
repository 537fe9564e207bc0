// The staged libFZScanUpdater.so as a process loads it (this program links none of it).
#include <cxxabi.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <regex>

#include <gtest/gtest.h>

#include "cv/clock.h"
#include "cvtest/device_root.h"
#include "cvtest/fake_serial_line.h"
#include "cvtest/symbols.h"

namespace {

// These paths are relative to the staged root; cvtest::stagedPath turns them into paths this
// process can inspect or dlopen.
constexpr char kLibrary[] = "system/lib/libFZScanUpdater.so";
constexpr char kDeviceLibrary[] = "system/lib/libdevicetamarind.so";

// __cxa_demangle returns a malloc'd buffer, which is freed below. A nonzero status, as for an
// unmangled C name like vesk_ll_init, returns the name unchanged.
std::string demangle(const std::string& name) {
    int status = 0;
    char* text = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    if (status != 0) return name;
    std::string result(text);
    free(text);
    return result;
}

// Checks the dynamic exports in two ways. Each listed symbol must be present, and every export
// must match the allowed pattern. Fixed counts per family then catch an export that is added or
// lost.
TEST(UpdaterLibrary, ExportsItsInterfaceOnly) {
    std::set<std::string> names;
    // Demangled names let C++ symbols be compared in readable form, for example CHAL_CRC::Open().
    for (const auto& [name, type] : cvtest::exportedSymbols(cvtest::stagedPath(kLibrary))) {
        names.insert(demangle(name));
    }
    // The link, the helpers, the command client, the session's way in.
    for (const char* name : {"vesk_ll_init",
                             "vesk_ll_write",
                             "vesk_ll_read",
                             "vesk_ll_flush",
                             "vesk_ll_deinit",
                             "getTimeTicks",
                             "msTimeout",
                             "sleep_ms",
                             "write_int",
                             "write_string",
                             "Vesk_open",
                             "Vesk_get_property",
                             "Vesk_open_config",
                             "Vesk_close_config",
                             "ILowUpdateInterface::GetHandler()",
                             "ILoaderUpdater_CLI::GetInstance(int)",
                             "win_unix_syncro::Sleep(unsigned long)",
                             "vtable for CHAL_LoaderUpdater_CLI",
                             "CHAL_CRC::Open()",
                             "CSerialize::ResetData()",
                             "CDeserialize::Seek(unsigned long)",
                             "JNI_OnLoad",
                             "android::register_Ferrox_Zirra_Updater(_JNIEnv*)",
                             "HUI_Malloc",
                             "HUI_Realloc",
                             "HUI_Free",
                             "Custom_Heap_Set_Buffer",
                             "Custom_Heap_Fopen",
                             "Custom_Heap_Fseek",
                             "Custom_Heap_Stat",
                             "SetAllocFNC",
                             "Tiny_XML_Custom_Heap_Set_Buffer",
                             "Tiny_XML_Custom_Heap_Fgetc",
                             "Tiny_XML_SetFreeFNC"}) {
        // names is a set, so a count of 1 only means the symbol is present.
        EXPECT_EQ(names.count(name), 1u) << name;
    }
    // regex_match needs the whole name to match. "vtable for CHAL_LoaderUpdater_CLI" passes
    // through the optional prefix group, and "CSerialize::ResetData()" passes through the
    // class-plus-method group.
    const std::regex allowed(
            "Vesk_[A-Za-z0-9_]+|vesk_ll_[a-z]+|getTimeTicks|msTimeout|sleep_ms|write_int|"
            "write_string|ILowUpdateInterface::GetHandler\\(\\)|"
            "ILoaderUpdater_CLI::GetInstance\\(int\\)|win_unix_syncro::[A-Za-z]+\\(.*\\)|"
            "((vtable|typeinfo|typeinfo name) for )?(CHAL_CRC|CHAL_LoaderUpdater_CLI|CSerialize|"
            "CDeserialize)(::~?[A-Za-z0-9_]+\\(.*\\))?|"
            // The natives' entry and the package layer's allocator and in-memory files.
            "JNI_OnLoad|android::register_Ferrox_Zirra_Updater\\(_JNIEnv\\*\\)|HUI_[A-Za-z]+|"
            "Custom_Heap_[A-Za-z_]+|Get_Heap_File_Size|Set(Alloc|Realloc|Free)FNC|"
            "Tiny_XML_[A-Za-z_]+");
    int vesk = 0;
    int syncro = 0;
    int heap = 0;
    for (const std::string& name : names) {
        EXPECT_TRUE(std::regex_match(name, allowed)) << name;
        // rfind with position 0 looks only at the start of the name, so these are prefix tests.
        if (name.rfind("Vesk_", 0) == 0) ++vesk;
        if (name.rfind("win_unix_syncro::", 0) == 0) ++syncro;
        // For example, SetAllocFNC and Custom_Heap_Fopen are counted here, but HUI_Malloc is not.
        if (name.find("Heap") != std::string::npos || name.find("FNC") != std::string::npos) ++heap;
    }
    EXPECT_EQ(vesk, 25);
    EXPECT_EQ(syncro, 27);
    EXPECT_EQ(heap, 26); // both sides' set-up and file operations
}

// Gives the order in which the two libraries are dlopen'ed.
struct LoadOrder {
    const char* first;
    const char* second;
};

class BothLibraries : public ::testing::TestWithParam<LoadOrder> {};

// Each library's own calls reach its own write_int, whichever was loaded first.
TEST_P(BothLibraries, KeepTheirOwnWriteInt) {
    // Each parameter gets a fresh device root, with FIFOs capturing what each library writes to
    // its node.
    cvtest::DeviceRoot root;
    cv_clock_set_virtual(1);
    constexpr char kTrigger[] = "/sys/devices/platform/hwactl/trigger_left";
    constexpr char kPowerEnable[] = "/sys/devices/platform/cv-scan/power_enable";
    root.makeFifo(kTrigger);
    root.makeFifo(kPowerEnable);
    cvtest::FifoCapture trigger(root, kTrigger);
    cvtest::FifoCapture power(root, kPowerEnable);

    // Both libraries are loaded RTLD_GLOBAL, so the one loaded first puts its symbols into the
    // global scope that later loads can bind to.
    void* first = dlopen(cvtest::stagedPath(GetParam().first).c_str(), RTLD_NOW | RTLD_GLOBAL);
    void* second = dlopen(cvtest::stagedPath(GetParam().second).c_str(), RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(first, nullptr) << dlerror();
    ASSERT_NE(second, nullptr) << dlerror();
    // RTLD_NOLOAD only returns handles for libraries that are already loaded. This gives the same
    // handle for each library whatever the load order, and these are the handles closed at the
    // end.
    void* device = dlopen(cvtest::stagedPath(kDeviceLibrary).c_str(), RTLD_NOW | RTLD_NOLOAD);
    void* updater = dlopen(cvtest::stagedPath(kLibrary).c_str(), RTLD_NOW | RTLD_NOLOAD);

    // The trigger node receives a bare "1", while the updater's write_int writes a 4-byte record.
    // The content of each node therefore shows which library's code wrote it.
    auto setTrigger = reinterpret_cast<int (*)(int, int)>(dlsym(device, "set_trigger_state_vega"));
    ASSERT_NE(setTrigger, nullptr);
    EXPECT_EQ(setTrigger(310, 1), 1);
    EXPECT_EQ(trigger.take(), "1");

    // The serial transport powers the engine through the updater's write_int.
    root.write("/sys/devices/platform/factory_data/factory_data_reader_type", "8\n");
    cvtest::FakeSerialLine line(root, "/dev/ttyO3");
    auto init = reinterpret_cast<void (*)()>(dlsym(updater, "vesk_ll_init"));
    auto write = reinterpret_cast<int (*)(unsigned char)>(dlsym(updater, "vesk_ll_write"));
    ASSERT_NE(init, nullptr);
    ASSERT_NE(write, nullptr);
    // Stdout is captured only to keep the printout from init and connect out of the test log; the
    // text is thrown away.
    testing::internal::CaptureStdout();
    init();
    // The first write connects, and connecting writes the power record.
    EXPECT_EQ(write(0x00), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(power.take(), std::string("2\0\0\0", 4));
    dlclose(updater);
    dlclose(device);
}

// The prefix is empty; the two values run the test once for each load order.
INSTANTIATE_TEST_SUITE_P(, BothLibraries,
                         ::testing::Values(LoadOrder{kDeviceLibrary, kLibrary},
                                           LoadOrder{kLibrary, kDeviceLibrary}));

} // namespace
