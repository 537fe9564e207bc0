/*
 * Loads the vega memtrack module and checks its record and exports, the graphics-only filter, the
 * count-only query, how the client file is found in each ION layout and which line gives the size.
 * Every test starts from records filled with sentinels, so untouched entries can be told apart,
 * and must leave the log empty.
 */
#include <dlfcn.h>
#include <errno.h>

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "cvtest/device_root.h"
#include "cvtest/hw_modules.h"
#include "cvtest/log_capture.h"
#include "hardware/memtrack.h"

namespace {

constexpr pid_t kPid = 1234;
constexpr char kClientsDir[] = "/sys/kernel/debug/ion/clients";
constexpr char kHeader[] =
        "          client              pid             heap_name:"
        "    size_in_bytes\n";
// Sentinel size that shows a record was not written.
constexpr size_t kUntouched = 0xDEAD;

class MemtrackModule : public testing::Test {
  protected:
    void SetUp() override {
        cvtest::linkStagedModules(mRoot);
        mRoot.setProperty("ro.product.board", "vega");
        const hw_module_t* module = nullptr;
        ASSERT_EQ(0, hw_get_module(MEMTRACK_HARDWARE_MODULE_ID, &module));
        mModule = reinterpret_cast<const memtrack_module_t*>(module);
        // Both records are preset; only the first should ever change.
        mRecords[0] = mRecords[1] = {kUntouched, 0xBEEF};
    }
    void TearDown() override { EXPECT_TRUE(mLog.lines().empty()); }

    // The capacity defaults to 2, one more than the module's single record.
    int getMemory(int type, size_t capacity = 2) {
        mCount = capacity;
        return mModule->getMemory(mModule, kPid, type, mRecords, &mCount);
    }

    cvtest::DeviceRoot mRoot;
    cvtest::LogCapture mLog;
    const memtrack_module_t* mModule = nullptr;
    memtrack_record mRecords[2];
    size_t mCount = 0;
};

TEST_F(MemtrackModule, RecordAndExports) {
    EXPECT_EQ(HARDWARE_MODULE_TAG, mModule->common.tag);
    EXPECT_EQ(0x0001, mModule->common.module_api_version);
    EXPECT_EQ(0x0100, mModule->common.hal_api_version);
    EXPECT_STREQ("memtrack", mModule->common.id);
    EXPECT_STREQ("Memory Tracker HAL", mModule->common.name);
    ASSERT_NE(nullptr, mModule->common.methods);
    EXPECT_EQ(nullptr, mModule->common.methods->open);
    EXPECT_EQ(0, mModule->init(mModule));

    auto* templates =
            static_cast<const memtrack_record*>(dlsym(mModule->common.dso, "record_templates"));
    ASSERT_NE(nullptr, templates);
    EXPECT_EQ(0u, templates[0].size_in_bytes);
    // 288 is the template's two flags combined.
    EXPECT_EQ(288u, templates[0].flags);

    const std::map<std::string, char> expected = {
            {"HMI", 'D'}, {"ion_memtrack_get_memory", 'T'}, {"record_templates", 'D'}};
    // Only these three symbols may be exported.
    EXPECT_EQ(expected, cvtest::moduleExports("memtrack.vega.so"));
}

TEST_F(MemtrackModule, OnlyGraphicsIsTracked) {
    for (int type : {0, 1, 3, 4, 5, -1}) {
        EXPECT_EQ(-EINVAL, getMemory(type)) << type;
        // The count keeps the requested capacity since the type check comes first.
        EXPECT_EQ(2u, mCount);
        EXPECT_EQ(kUntouched, mRecords[0].size_in_bytes);
    }
}

TEST_F(MemtrackModule, CapacityZeroOnlyCountsTheRecords) {
    // No client file exists: opening it would fail.
    EXPECT_EQ(0, getMemory(MEMTRACK_TYPE_GRAPHICS, 0));
    // One record is reported even though no client file exists.
    EXPECT_EQ(1u, mCount);
    EXPECT_EQ(kUntouched, mRecords[0].size_in_bytes);
}

struct ClientCase {
    const char* name;
    bool clientsDir;
    std::string content;
    size_t size;
};

class MemtrackClientFile : public MemtrackModule, public testing::WithParamInterface<ClientCase> {};

TEST_P(MemtrackClientFile, FirstDataLineGivesTheSize) {
    const ClientCase& c = GetParam();
    // The client file is "<clients>/<pid>-0" when the clients folder exists, else "<ion>/<pid>";
    // the other name holds a decoy.
    const std::string clientFile = "/sys/kernel/debug/ion/clients/1234-0";
    const std::string plainFile = "/sys/kernel/debug/ion/1234";
    if (c.clientsDir) {
        mRoot.write(clientFile, c.content);
        // The decoy would give 999 if the wrong file were read.
        mRoot.write(plainFile, "   decoy 999 1\n");
    } else {
        mRoot.write(plainFile, c.content);
    }

    ASSERT_EQ(0, getMemory(MEMTRACK_TYPE_GRAPHICS));
    EXPECT_EQ(1u, mCount);
    EXPECT_EQ(c.size, mRecords[0].size_in_bytes);
    EXPECT_EQ(288u, mRecords[0].flags);
    // The second record stays untouched since only one is reported.
    EXPECT_EQ(kUntouched, mRecords[1].size_in_bytes);
}

const std::string kSystemLine = "   system 1048576 2\n";

// The size-0 cases are lines that do not parse, no leading blank or a single number, and files
// holding only the header or nothing.
INSTANTIATE_TEST_SUITE_P(
        Files, MemtrackClientFile,
        testing::Values(
                ClientCase{"ClientsFolder", true, kHeader + kSystemLine, 1048576},
                ClientCase{"IonFolder", false, kHeader + kSystemLine, 1048576},
                ClientCase{"TabsAndNoHeader", false, "\tion\t4096 1\n   system 8 1\n", 4096},
                ClientCase{"NoLeadingBlank", true, "system 1048576 2\n   system 8 1\n", 0},
                ClientCase{"OneNumber", true, "   system 1048576\n   system 8 1\n", 0},
                ClientCase{"HalfHeaderIsData", true, "   heap_name: 5 6\n   system 1048576 2\n", 5},
                ClientCase{"HeaderOnly", true, kHeader, 0}, ClientCase{"Empty", true, "", 0}),
        [](const testing::TestParamInfo<ClientCase>& info) { return info.param.name; });

TEST_F(MemtrackModule, MissingClientFileAnswersTheOpenError) {
    // With the clients folder present only "<clients>/<pid>-0" counts.
    mRoot.makeDir(kClientsDir);
    mRoot.write("/sys/kernel/debug/ion/1234", kSystemLine);
    // With the clients folder present the plain file is ignored, so the missing client file gives
    // ENOENT with the count still 1.
    EXPECT_EQ(-ENOENT, getMemory(MEMTRACK_TYPE_GRAPHICS));
    EXPECT_EQ(1u, mCount);
    EXPECT_EQ(kUntouched, mRecords[0].size_in_bytes);

    mRoot.remove(kClientsDir);
    mRoot.remove("/sys/kernel/debug/ion/1234");
    // Without the folder the plain name is used, and it too is gone.
    EXPECT_EQ(-ENOENT, getMemory(MEMTRACK_TYPE_GRAPHICS));
}

} // namespace
