/*
 * Tests hw_get_module against module libraries installed under a temporary device root. A found
 * library's exported record comes back with its dso handle filled, and a second lookup gives the
 * same record. A missing id gives -ENOENT, and unusable libraries give -EINVAL and are not left
 * loaded. A parameterised suite sets properties and installs probe libraries to pin which variant
 * name and which folder wins. loadedFrom maps a record back to its library path with the root
 * stripped, so expectations read as device paths.
 */
#include <dlfcn.h>
#include <errno.h>
#include <link.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cvtest/device_root.h"
#include "cvtest/hw_modules.h"
#include "hardware/hardware.h"

namespace {

// Device path of the library that `module` was loaded from.
std::string loadedFrom(const hw_module_t* module, const cvtest::DeviceRoot& root) {
    link_map* map = nullptr;
    // dlinfo with RTLD_DI_LINKMAP gives the link map, whose l_name is the path the library was
    // opened from. On failure a sentinel string comes back, so the path comparison fails visibly
    // instead of dereferencing a null map.
    if (dlinfo(module->dso, RTLD_DI_LINKMAP, &map) != 0) return "dlinfo failed";
    const std::string path = map->l_name;
    // rfind(prefix, 0) == 0 is a prefix test. With root R, the path R +
    // "/system/lib/hw/probe.default.so" gives "/system/lib/hw/probe.default.so". A path outside
    // the root comes back unchanged.
    return path.rfind(root.dir(), 0) == 0 ? path.substr(root.dir().size()) : path;
}

TEST(HwGetModule, LoadsTheRecordAndFillsDso) {
    cvtest::DeviceRoot root;
    cvtest::installModule(root, "/system/lib/hw/probe.default.so", PROBE_MODULE);

    const hw_module_t* module = nullptr;
    ASSERT_EQ(0, hw_get_module("probe", &module));
    ASSERT_NE(nullptr, module);
    EXPECT_EQ(0x48574D54u, module->tag);
    EXPECT_STREQ("probe", module->id);
    EXPECT_STREQ("Loader probe", module->name);
    ASSERT_NE(nullptr, module->dso);
    EXPECT_EQ("/system/lib/hw/probe.default.so", loadedFrom(module, root));
    // The record must be the very object the library exports as HMI, not a copy of it.
    EXPECT_EQ(static_cast<const void*>(module), dlsym(module->dso, "HMI"));

    const hw_module_t* again = nullptr;
    ASSERT_EQ(0, hw_get_module("probe", &again));
    // A second lookup of the same id must give back the same pointer.
    EXPECT_EQ(module, again);
}

TEST(HwGetModule, MissingModuleIsENOENT) {
    cvtest::DeviceRoot root;
    cvtest::installModule(root, "/system/lib/hw/probe.default.so", PROBE_MODULE);
    const hw_module_t* module = nullptr;
    EXPECT_EQ(-ENOENT, hw_get_module("power", &module));
    EXPECT_EQ(nullptr, module);
}

TEST(HwGetModule, UnusableLibrariesAreEINVALAndNotKeptLoaded) {
    cvtest::DeviceRoot root;
    // A record whose id is not the one asked for, a library without a record, not a library.
    cvtest::installModule(root, "/system/lib/hw/other.default.so", PROBE_MODULE);
    cvtest::installModule(root, "/system/lib/hw/bare.default.so", NO_RECORD_MODULE);
    root.write("/system/lib/hw/text.default.so", "not a library\n");

    for (const char* id : {"other", "bare", "text"}) {
        SCOPED_TRACE(id);
        const hw_module_t* module = nullptr;
        EXPECT_EQ(-EINVAL, hw_get_module(id, &module));
        EXPECT_EQ(nullptr, module);
        const std::string path = root.path("/system/lib/hw/") + id + ".default.so";
        // RTLD_NOLOAD makes dlopen return null unless the library is already loaded, so this
        // checks that a failed lookup did not keep it loaded.
        EXPECT_EQ(nullptr, dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD));
    }
}

// One ordering case: the properties to set, the module files to install, and the device path the
// chosen library must come from.
struct VariantCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> properties;
    std::vector<const char*> files; // module files present
    const char* loaded;
};

class HwGetModuleVariant : public testing::TestWithParam<VariantCase> {};

TEST_P(HwGetModuleVariant, PicksTheFirstVariantThatExists) {
    const VariantCase& c = GetParam();
    cvtest::DeviceRoot root;
    for (const auto& [key, value] : c.properties)
        root.setProperty(key, value);
    for (const char* file : c.files)
        cvtest::installModule(root, file, PROBE_MODULE);

    const hw_module_t* module = nullptr;
    ASSERT_EQ(0, hw_get_module("probe", &module));
    EXPECT_EQ(c.loaded, loadedFrom(module, root));
}

// Each property gets a distinct value, so the file name that loads shows which property chose it.
const std::vector<std::pair<const char*, const char*>> kAllKeys = {
        {"ro.hardware", "hw"},
        {"ro.product.board", "board"},
        {"ro.board.platform", "platform"},
        {"ro.arch", "arch"},
};

// Read top to bottom, each case removes the previous winner, so the variants named by ro.hardware,
// ro.product.board, ro.board.platform and ro.arch are tried in that order, then default. A file
// named after a value that no property holds (probe.vega.so with kAllKeys) is not picked. A
// variant found in either folder beats default, and for the same name /system/lib/hw wins over
// /vendor/lib/hw.
INSTANTIATE_TEST_SUITE_P(
        Order, HwGetModuleVariant,
        testing::Values(
                VariantCase{"Hardware",
                            kAllKeys,
                            {"/system/lib/hw/probe.hw.so", "/system/lib/hw/probe.board.so",
                             "/system/lib/hw/probe.platform.so", "/system/lib/hw/probe.arch.so",
                             "/system/lib/hw/probe.default.so"},
                            "/system/lib/hw/probe.hw.so"},
                VariantCase{"Board",
                            kAllKeys,
                            {"/system/lib/hw/probe.board.so", "/system/lib/hw/probe.platform.so",
                             "/system/lib/hw/probe.arch.so", "/system/lib/hw/probe.default.so"},
                            "/system/lib/hw/probe.board.so"},
                VariantCase{"Platform",
                            kAllKeys,
                            {"/system/lib/hw/probe.platform.so", "/system/lib/hw/probe.arch.so",
                             "/system/lib/hw/probe.default.so"},
                            "/system/lib/hw/probe.platform.so"},
                VariantCase{"Arch",
                            kAllKeys,
                            {"/system/lib/hw/probe.arch.so", "/system/lib/hw/probe.default.so"},
                            "/system/lib/hw/probe.arch.so"},
                VariantCase{"DefaultLast",
                            kAllKeys,
                            {"/system/lib/hw/probe.default.so", "/system/lib/hw/probe.vega.so"},
                            "/system/lib/hw/probe.default.so"},
                VariantCase{"VariantBeforeFolder",
                            {{"ro.product.board", "vega"}},
                            {"/system/lib/hw/probe.default.so", "/vendor/lib/hw/probe.vega.so"},
                            "/vendor/lib/hw/probe.vega.so"},
                VariantCase{"SystemBeforeVendor",
                            {{"ro.product.board", "vega"}},
                            {"/vendor/lib/hw/probe.vega.so", "/system/lib/hw/probe.vega.so"},
                            "/system/lib/hw/probe.vega.so"},
                VariantCase{"VendorDefault",
                            {},
                            {"/vendor/lib/hw/probe.default.so"},
                            "/vendor/lib/hw/probe.default.so"}),
        [](const testing::TestParamInfo<VariantCase>& info) { return info.param.name; });

} // namespace
