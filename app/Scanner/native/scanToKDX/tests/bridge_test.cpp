// The binding of libKDX (the stand-in) to storage areas and the engine of the reader type.
#include <string.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bridge_test_support.h"
#include "bridge_unit.h"
#include "com_corvane_scanner_GenericKDXScanner.h"
#include "cv/fake_device.h"
#include "cvtest/child.h"
#include "cvtest/fake_kdx.h"
#include "spi_watch.h"

namespace scantokdx::test {
namespace {

namespace kdx = cvtest::kdx;
using kdx::Setter;

// These are the three SPI input lines. Each one gets a fake device so a test can change its value
// and signal an edge.
const char* const kInputLines[] = {"ready", "good_read", "power_on_control"};

class Bridge : public BridgeUnit {
  protected:
    void SetUp() override {
        BridgeUnit::SetUp();
        makeEngineNodes(root);
        for (const char* name : kInputLines) {
            lineFakes[node(name)] = std::make_shared<cv::FakeDevice>();
            cv::registerFakeDevice(node(name).c_str(), lineFakes[node(name)]);
        }
    }
    // Unregisters each line's fake so the next test can register fresh ones under the same node
    // paths.
    void TearDown() override {
        for (const char* name : kInputLines)
            cv::unregisterFakeDevice(node(name).c_str());
    }

    // Hands the three recording clients to the SPI stub. The callback drives a line high by
    // writing "1\n" to its node and then notifying that line's fake.
    void watchSpiLines() {
        ASSERT_TRUE(test::watchSpiLines(clients, [this](const char* path) {
            root.write(path, "1\n");
            lineFakes.at(path)->notify();
        }));
    }
    // Counts descriptors open on the three line nodes. A count of 3 means every line has a
    // watcher, and 0 means all watchers have ended.
    int watchers() const {
        int count = 0;
        for (const char* name : kInputLines)
            count += openDescriptors(root, node(name));
        return count;
    }

    std::map<std::string, std::shared_ptr<cv::FakeDevice>> lineFakes;
    kdx::RecordingIoClient clients[3];
};

TEST_F(Bridge, StorageAreasAreHandedOverInOrder) {
    setReaderType(kReaderFerrox);
    ASSERT_TRUE(connect());
    const std::vector<kdx::SetterCall> calls = kdx::calls();
    ASSERT_GE(calls.size(), 2u);
    // Each storage call records only its integer arguments: area 0, then area 1, both with flags
    // 2.
    EXPECT_EQ((std::vector<int>{0, 2}), calls[0].args);
    EXPECT_EQ((std::vector<int>{1, 2}), calls[1].args);
    EXPECT_TRUE(
            logged(ANDROID_LOG_DEBUG, "connectToKDX", "First storage set persistentStorage1: 1"));
    EXPECT_TRUE(
            logged(ANDROID_LOG_DEBUG, "connectToKDX", "Second storage set persistentStorage2: 1"));

    // Each area writes its own file, driven from the library's thread.
    kdx::runOnWorker([] {
        for (int area = 0; area < 2; ++area) {
            IKDX_StorageInterface* storage = kdx::storage(area);
            ASSERT_EQ(1, storage->Open(1));
            const char text[] = {'s', static_cast<char>('0' + area)};
            EXPECT_EQ(2, storage->Write(1, text, 2));
            storage->Close();
        }
    });
    // The write at offset 1 into an empty file leaves byte 0 as 0xFF, so each file holds 0xFF
    // followed by its own area's two bytes.
    EXPECT_EQ(
            "\xff"
            "s0",
            root.read(kSector0));
    EXPECT_EQ(
            "\xff"
            "s1",
            root.read(kSector1));
}

class NoEngine : public Bridge, public testing::WithParamInterface<int> {};

TEST_P(NoEngine, ReaderTypeFindsNoEngine) {
    setReaderType(GetParam());
    EXPECT_FALSE(connect());
    EXPECT_TRUE(logged(ANDROID_LOG_ERROR, "connectToKDX", "Corvane native scanner not found"));
    EXPECT_EQ((std::vector<Setter>{Setter::Storage, Setter::Storage}), setters());
    // No engine branch ran, so the package-name callback was never called.
    EXPECT_EQ(0, packageNameReads);
    EXPECT_EQ("0\n", root.read(node("power_enable")));
}

// 31, 32 and 240 lie past kMaxReaderType and are rejected before any shift. The in-range values
// have no bit in any engine mask.
INSTANTIATE_TEST_SUITE_P(ReaderTypes, NoEngine,
                         testing::Values(0, 1, 4, 5, 11, 12, 19, 31, 32, 240));

TEST_F(Bridge, SerialEngineGetsTheUsartStub) {
    setReaderType(8);
    EXPECT_TRUE(connect());
    ASSERT_EQ((std::vector<Setter>{Setter::Storage, Setter::Storage, Setter::ScanengineUsart}),
              setters());
    // The USART setter receives flags 2, whereas the SPI setter below receives flags 1.
    EXPECT_EQ((std::vector<int>{2}), kdx::calls()[2].args);
    EXPECT_TRUE(logged(ANDROID_LOG_DEBUG, "init_1D_scanEngine", "Usart set: 1"));
    EXPECT_EQ(written('0'), root.read(node("power_enable"))); // the stub was built
    EXPECT_EQ(0, packageNameReads);

    char port[16] = {};
    kdx::runOnWorker([&] { kdx::usart()->GetUsartPortName(port); });
    EXPECT_STREQ("/dev/ttyO3", port);
}

TEST_F(Bridge, SpiEngineGetsTheSpiStub) {
    setReaderType(15);
    EXPECT_TRUE(connect());
    ASSERT_EQ((std::vector<Setter>{Setter::Storage, Setter::Storage, Setter::ScanengineSpi}),
              setters());
    EXPECT_EQ((std::vector<int>{1}), kdx::calls()[2].args);
    EXPECT_TRUE(logged(ANDROID_LOG_DEBUG, "init_2D_zirraSpiEngine", "Spi set: 1"));
    EXPECT_NE(nullptr, kdx::spi()->GetIOHandler(KDX_SPI_POWER_ON_CTRL));
    EXPECT_EQ(0, packageNameReads);
}

TEST_F(Bridge, RefusedFirstStorageStopsBeforeTheEngine) {
    setReaderType(8);
    kdx::setAnswer(Setter::Storage, 0);
    EXPECT_FALSE(connect());
    EXPECT_TRUE(
            logged(ANDROID_LOG_DEBUG, "connectToKDX", "First storage set persistentStorage1: 0"));
    EXPECT_TRUE(logged(ANDROID_LOG_ERROR, "connectToKDX",
                       "KDX_SetStorageInterface persistentStorage1 failed!"));
    EXPECT_EQ((std::vector<Setter>{Setter::Storage}), setters());
    EXPECT_EQ("0\n", root.read(node("power_enable")));
}

TEST_F(Bridge, RefusedSecondStorageStopsBeforeTheEngine) {
    setReaderType(15);
    // The first area is accepted, and the second is refused with -1. Any answer other than 1
    // counts as a refusal, not just 0.
    kdx::setAnswers(Setter::Storage, {1, -1});
    EXPECT_FALSE(connect());
    EXPECT_TRUE(logged(ANDROID_LOG_ERROR, "connectToKDX",
                       "KDX_SetStorageInterface persistentStorage2 failed!"));
    EXPECT_EQ((std::vector<Setter>{Setter::Storage, Setter::Storage}), setters());
}

// One case per non-camera engine: the setter to refuse, the function expected to log, and its
// debug and error lines, where the debug line carries the refused answer.
struct Refusal {
    int readerType;
    Setter setter;
    const char* function;
    const char* debug;
    const char* error;
};

class RefusedEngine : public Bridge, public testing::WithParamInterface<Refusal> {};

TEST_P(RefusedEngine, AnswersFalse) {
    const Refusal& r = GetParam();
    setReaderType(r.readerType);
    kdx::setAnswer(r.setter, 0);
    EXPECT_FALSE(connect());
    EXPECT_TRUE(logged(ANDROID_LOG_DEBUG, r.function, r.debug));
    EXPECT_TRUE(logged(ANDROID_LOG_ERROR, r.function, r.error));
}

INSTANTIATE_TEST_SUITE_P(
        Setters, RefusedEngine,
        testing::Values(Refusal{8, Setter::ScanengineUsart, "init_1D_scanEngine", "Usart set: 0",
                                "KDX_SetScanengineUsartInterface failed!"},
                        Refusal{15, Setter::ScanengineSpi, "init_2D_zirraSpiEngine", "Spi set: 0",
                                "KDX_SetScanengineSpiInterface failed!"}));

TEST_F(Bridge, SecondConnectReplacesTheSpiStubOnly) {
    setReaderType(15);
    ASSERT_TRUE(connect());
    IKDX_StorageInterface* firstArea = kdx::storage(0);
    watchSpiLines();
    EXPECT_EQ(3, watchers());

    ASSERT_TRUE(connect());
    EXPECT_TRUE(logged(ANDROID_LOG_DEBUG, "init_2D_zirraSpiEngine", "Deleting ZirraSpiStub"));
    EXPECT_EQ(0, watchers()); // the first stub's watchers have ended
    // Each connect adds two storage calls, so two connects give 4. The SPI setter ran twice
    // because the old stub was replaced.
    EXPECT_EQ(2, kdx::callCount(Setter::ScanengineSpi));
    EXPECT_EQ(4, kdx::callCount(Setter::Storage));

    // Earlier storage areas stay usable.
    EXPECT_NE(firstArea, kdx::storage(0));
    kdx::runOnWorker([&] {
        // The first connect's area still opens read-only (mode 0), because the bridge keeps every
        // earlier storage area alive.
        EXPECT_EQ(1, firstArea->Open(0));
        firstArea->Close();
    });
}

TEST_F(Bridge, DeinitLowLevelDestroysTheSpiStub) {
    setReaderType(15);
    // True before any connect, since deinitLowLevel checks only the reader type.
    EXPECT_TRUE(deinitLowLevel()); // no stub yet
    ASSERT_TRUE(connect());
    watchSpiLines();
    EXPECT_TRUE(deinitLowLevel());
    EXPECT_EQ(0, watchers());
    EXPECT_TRUE(deinitLowLevel());
    EXPECT_EQ(0, countEndingWith(log, "No need to deinit low level"));

    // A later connect builds a new one.
    ASSERT_TRUE(connect());
    // The stub was already destroyed, so this connect finds none to delete and logs no deletion.
    EXPECT_EQ(0, countEndingWith(log, "Deleting ZirraSpiStub"));
}

TEST_F(Bridge, DeinitLowLevelIsForSpiUnitsOnly) {
    setReaderType(8);
    ASSERT_TRUE(connect());
    EXPECT_FALSE(deinitLowLevel());
    EXPECT_TRUE(logged(ANDROID_LOG_ERROR, "deinitLowLevel", "No need to deinit low level"));
    char port[16] = {};
    // The refused deinit leaves the serial stub in service; its port name is still answered.
    kdx::runOnWorker([&] { kdx::usart()->GetUsartPortName(port); });
    EXPECT_STREQ("/dev/ttyO3", port);
}

TEST_F(Bridge, ScanSwitchesNeedACameraStub) {
    for (int type : {8, 15}) {
        setReaderType(type);
        ASSERT_TRUE(connect());
        EXPECT_EQ(-1, scanEnable());
        EXPECT_EQ(-1, scanDisable());
    }
    EXPECT_TRUE(logged(ANDROID_LOG_ERROR, "scanEnable", "Cannot scanEnable on a NULL object"));
    EXPECT_TRUE(logged(ANDROID_LOG_ERROR, "scanDisable", "Cannot scanDisable on a NULL object"));
    // The count is 2 because both reader types in the loop reach scanEnable without a camera stub.
    EXPECT_EQ(2, countEndingWith(log, "Cannot scanEnable on a NULL object"));
}

// libKDX or one of its setters missing ends the process; a child process loads the library
// without the stand-in linked in, from the folder in LD_LIBRARY_PATH.
struct LoadCase {
    const char* name;
    const char* libraryPath;
    bool loads;
};

class KdxLoad : public testing::TestWithParam<LoadCase> {};

TEST_P(KdxLoad, MissingLibraryOrSetterEndsTheProcess) {
    const cvtest::ChildResult child =
            cvtest::runChild({LOAD_PROBE}, {{"LD_LIBRARY_PATH", GetParam().libraryPath}});
    if (GetParam().loads) {
        EXPECT_EQ(0, child.exitCode) << child.err;
        EXPECT_EQ("setters found\n", child.out);
        return;
    }
    // __android_log_assert aborts, so the child dies by SIGABRT before it prints anything.
    EXPECT_EQ(SIGABRT, child.signal) << child.err;
    EXPECT_EQ("", child.out);
    bool asserted = false;
    for (const cvtest::LogLine& line : child.log()) {
        // The fatal log line carries the message that openKdxLibrary passes to
        // __android_log_assert.
        asserted |= line == cvtest::LogLine{ANDROID_LOG_FATAL, kBridgeTag, "dlopen, lib not found"};
    }
    EXPECT_TRUE(asserted) << child.err;
}

INSTANTIATE_TEST_SUITE_P(Libraries, KdxLoad,
                         testing::Values(LoadCase{"none", "", false},
                                         LoadCase{"missing_setter", KDX_MISSING_SETTER_DIR, false},
                                         LoadCase{"complete", KDX_DIR, true}),
                         [](const testing::TestParamInfo<LoadCase>& info) {
                             return info.param.name;
                         });

} // namespace
} // namespace scantokdx::test
