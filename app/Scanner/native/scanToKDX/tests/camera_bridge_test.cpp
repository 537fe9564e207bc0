// The camera branch of connectToKDX, the scan switches and the unload, with the stand-in
// libKDX and the stand-in libimagerport2.so.
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CKDXMobileStub.h"
#include "bridge_test_support.h"
#include "bridge_unit.h"
#include "camera_test_support.h"
#include "com_corvane_scanner_GenericKDXScanner.h"
#include "cvtest/child.h"
#include "cvtest/fake_kdx.h"
#include "cvtest/symbols.h"

namespace scantokdx::test {
namespace {

namespace kdx = cvtest::kdx;
using fakeimager::Call;
using kdx::Setter;

class CameraBridge : public BridgeUnit {
  protected:
    void SetUp() override {
        loadStandInImager();
        BridgeUnit::SetUp();
    }
    // The stub behind the views libKDX got last.
    static CKDXMobileStub* stub() { return static_cast<CKDXMobileStub*>(kdx::i2c()); }
};

// Each parameter is a factory reader type, written through setReaderType before connect reads it.
class CameraReader : public CameraBridge, public testing::WithParamInterface<int> {};

TEST_P(CameraReader, HandsOverTheThreeViewsOfOneStub) {
    setReaderType(GetParam());
    ASSERT_TRUE(connect());
    ASSERT_EQ((std::vector<Setter>{Setter::Storage, Setter::Storage, Setter::ScanengineI2C,
                                   Setter::BuffersAllocator}),
              setters());
    // Indices 2 and 3 are the third and fourth setter calls, the I2C and allocator setters checked
    // just above; the first two are the storage areas.
    EXPECT_EQ((std::vector<int>{2}), kdx::calls()[2].args);
    EXPECT_EQ((std::vector<int>{1}), kdx::calls()[3].args);
    EXPECT_TRUE(logged(ANDROID_LOG_DEBUG, "init_2D_scanEngine", "I2C&QCI set: 1"));
    EXPECT_TRUE(logged(ANDROID_LOG_DEBUG, "init_2D_scanEngine", "Buffer allocator set: 1"));
    // The package name is read exactly once per connect on this branch.
    EXPECT_EQ(1, packageNameReads);

    // static_cast back from each interface undoes that base's offset, so equal pointers mean one
    // stub object behind the I2C, camera and allocator views.
    CKDXMobileStub* const object = stub();
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(object, static_cast<CKDXMobileStub*>(kdx::camera()));
    EXPECT_EQ(object, static_cast<CKDXMobileStub*>(kdx::buffersAllocator()));

    // libKDX's camera script: the engine is initialised for the calling application.
    kdx::RecordingCameraClient client;
    const kdx::CameraSetUp setUp = kdx::setUpCamera(&client, 752, 480, 7);
    EXPECT_EQ(1, setUp.initAnswer);
    EXPECT_EQ((std::vector<int>{1, 1, 1, 1, 1, 1, -1}), setUp.createAnswers);
    // The engine's init gets the script's 752 by 480 and the name connect supplied, kPackage.
    EXPECT_EQ((std::vector<Call>{{"init", {752, 480}, std::string(kPackage), {}}}),
              fakeimager::calls("init"));
}

// Reader types served by the plain camera stub; 16 and 17 are covered by LumoraElReader.
INSTANTIATE_TEST_SUITE_P(Types, CameraReader, testing::Values(6, 7, 9, 10, 13, 14, 18));

class LumoraElReader : public CameraBridge, public testing::WithParamInterface<int> {};

TEST_P(LumoraElReader, EngineIsInitialisedBeforeLibKdxGetsTheStub) {
    setReaderType(GetParam());
    ASSERT_TRUE(connect());
    // Type 17 expects a 1408 by 800 engine, type 16 expects 640 by 480, both under the name
    // "android" and already at connect.
    const long width = GetParam() == 17 ? 1408 : 640;
    const long height = GetParam() == 17 ? 800 : 480;
    EXPECT_EQ((std::vector<Call>{{"init", {width, height}, std::string("android"), {}}}),
              fakeimager::calls("init"));

    kdx::RecordingCameraClient client;
    EXPECT_EQ(1, kdx::setUpCamera(&client, 752, 480, 1).initAnswer);
    // The script's later 752 by 480 init answers 1 but adds no engine init.
    EXPECT_EQ(1u, fakeimager::calls("init").size());
}

INSTANTIATE_TEST_SUITE_P(Types, LumoraElReader, testing::Values(16, 17));

TEST_F(CameraBridge, ReaderWithoutEngineTableAnswersFalse) {
    // With the table withheld, each of the four connects fails after its two storage setters: 4
    // times 2 gives the 8 setters below. Each connect asks for the table once, giving four
    // getscanengine ops. No stub exists, so scanEnable answers -1.
    fakeimager::offerTable(false);
    for (int type : {13, 14, 16, 17}) {
        setReaderType(type);
        log.clear();
        EXPECT_FALSE(connect()) << type;
        EXPECT_TRUE(logged(ANDROID_LOG_ERROR, "init_2D_scanEngine",
                           "libimagerport2, returns NULL object!"))
                << type;
    }
    EXPECT_EQ(8u, setters().size()); // the storage areas only
    EXPECT_EQ(kdx::callCount(Setter::Storage), 8);
    EXPECT_EQ(-1, scanEnable());
    EXPECT_EQ((std::vector<std::string>(4, "getscanengine")), fakeimager::ops());
}

TEST_F(CameraBridge, RefusedI2cSetterKeepsTheStubCurrent) {
    setReaderType(6);
    // The I2C setter answers 0: connect fails before the allocator setter. The stub is still
    // current, so scanEnable reaches the engine and answers its 1.
    kdx::setAnswer(Setter::ScanengineI2C, 0);
    EXPECT_FALSE(connect());
    EXPECT_TRUE(logged(ANDROID_LOG_DEBUG, "init_2D_scanEngine", "I2C&QCI set: 0"));
    EXPECT_TRUE(logged(ANDROID_LOG_ERROR, "init_2D_scanEngine",
                       "KDX_SetScanengineI2CInterface failed!"));
    EXPECT_EQ(0, kdx::callCount(Setter::BuffersAllocator));

    EXPECT_EQ(1, scanEnable());
    EXPECT_EQ((std::vector<Call>{{"set_enable", {1}, std::nullopt, {}}}),
              fakeimager::calls("set_enable"));
}

TEST_F(CameraBridge, RefusedAllocatorSetterAnswersFalse) {
    setReaderType(9);
    // A negative allocator answer is logged as is and makes connect answer false.
    kdx::setAnswer(Setter::BuffersAllocator, -1);
    EXPECT_FALSE(connect());
    EXPECT_TRUE(logged(ANDROID_LOG_DEBUG, "init_2D_scanEngine", "Buffer allocator set: -1"));
    EXPECT_TRUE(logged(ANDROID_LOG_ERROR, "init_2D_scanEngine",
                       "KDX_SetBuffersAllocatorInterface failed!"));
}

TEST_F(CameraBridge, ScanSwitchesAnswerWhatTheEngineAnswers) {
    setReaderType(10);
    ASSERT_TRUE(connect());
    EXPECT_EQ(1, scanEnable());
    // The switches return the engine's set_enable answer unchanged, so 0 comes back as 0 rather
    // than -1.
    fakeimager::setAnswer("set_enable", 0);
    EXPECT_EQ(0, scanDisable());
    EXPECT_EQ((std::vector<Call>{{"set_enable", {1}, std::nullopt, {}},
                                 {"set_enable", {0}, std::nullopt, {}}}),
              fakeimager::calls("set_enable"));
}

// A second connect makes a new stub without deinitialising the engine. Only the newest stub's
// client gets frames, yet the first stub still forwards I2C writes.
TEST_F(CameraBridge, SecondConnectLeavesTheFirstStubAlive) {
    setReaderType(6);
    ASSERT_TRUE(connect());
    CKDXMobileStub* const first = stub();
    kdx::RecordingCameraClient firstClient, secondClient;
    kdx::setUpCamera(&firstClient, 752, 480, 6);

    ASSERT_TRUE(connect());
    CKDXMobileStub* const second = stub();
    EXPECT_NE(first, second);
    EXPECT_TRUE(fakeimager::calls("deinit").empty()); // the shared engine was not touched

    // Frames reach the new stub's client only; the first stub still works.
    kdx::setUpCamera(&secondClient, 752, 480, 0);
    ASSERT_TRUE(fakeimager::deliverFrame());
    EXPECT_TRUE(firstClient.notifications().empty());
    ASSERT_EQ(1u, secondClient.notifications().size());
    // The notification names the second stub's I2C view as its source.
    EXPECT_EQ(static_cast<IKDX_I2CInterface*>(second), secondClient.notifications()[0].source);
    const KDX_BYTE command[] = {0x41, 0xBF};
    kdx::runOnWorker([&] { EXPECT_EQ(1, first->I2C_Write(0x5C, command, 2, 0)); });
}

TEST_F(CameraBridge, UnloadDestroysTheCurrentStub) {
    setReaderType(18);
    ASSERT_TRUE(connect());
    // Clearing the recorded calls after connect leaves only the unload's calls: set_enable 0 and
    // then deinit.
    fakeimager::reset();
    EXPECT_EQ(0, android::unregister_scanner_GenericKDXScanner(nullptr));
    EXPECT_EQ((std::vector<Call>{{"set_enable", {0}, std::nullopt, {}},
                                 {"deinit", {}, std::nullopt, {}}}),
              fakeimager::calls());

    // Once the stub is destroyed the switches answer -1, and a second unload adds no engine call,
    // so the count stays at 2.
    EXPECT_EQ(-1, scanEnable());
    EXPECT_EQ(-1, scanDisable());
    EXPECT_TRUE(logged(ANDROID_LOG_ERROR, "scanEnable", "Cannot scanEnable on a NULL object"));
    EXPECT_EQ(0, android::unregister_scanner_GenericKDXScanner(nullptr));
    EXPECT_EQ(2u, fakeimager::calls().size());
}

// A missing imager library or factory symbol ends the process. The probe child has no run
// path: it finds the staged libraries it links in a folder of links that holds no
// libimagerport2.so, and the stand-in one in the folder a case adds.
struct LoadCase {
    // Test name, built by the INSTANTIATE lambda.
    const char* name;
    // Folder appended to LD_LIBRARY_PATH; an empty string appends nothing.
    const char* libraryPath;
    // Exact standard output expected from the probe.
    const char* out;
    // Expected fatal log text; nullptr means the probe must exit with 0.
    const char* message;
};

class ImagerLoad : public testing::TestWithParam<LoadCase> {};

TEST_P(ImagerLoad, MissingLibraryOrFactoryEndsTheProcess) {
    cvtest::DeviceRoot root;
    root.makeDir("/probe-lib");
    for (const char* lib : {"libcvplatform.so", "libdevicetamarind.so"}) {
        // Links only these two staged libraries into probe-lib, so libimagerport2.so is reachable
        // only through the case's folder.
        ASSERT_EQ(0, symlink(cvtest::stagedPath(std::string("system/lib/") + lib).c_str(),
                             root.path(std::string("/probe-lib/") + lib).c_str()));
    }
    std::string path = root.path("/probe-lib") + ":" + ANDROID_LIB_DIR;
    if (*GetParam().libraryPath != '\0') path += std::string(":") + GetParam().libraryPath;

    const cvtest::ChildResult child = cvtest::runChild({CAMERA_PROBE}, {{"LD_LIBRARY_PATH", path}});
    EXPECT_EQ(GetParam().out, child.out) << child.err;
    if (GetParam().message == nullptr) {
        EXPECT_EQ(0, child.exitCode) << child.err;
        return;
    }
    // A fatal log aborts, so the child must end on SIGABRT with the stub tag's fatal line holding
    // the case's message.
    EXPECT_EQ(SIGABRT, child.signal) << child.err;
    bool asserted = false;
    for (const cvtest::LogLine& line : child.log()) {
        asserted |=
                line == cvtest::LogLine{ANDROID_LOG_FATAL, "CV-scanToKDX_Stub", GetParam().message};
    }
    EXPECT_TRUE(asserted) << child.err;
}

// Three outcomes: no library, a library without the factory symbol, and a complete one that prints
// "table found".
INSTANTIATE_TEST_SUITE_P(
        Libraries, ImagerLoad,
        testing::Values(LoadCase{"none", "", "", "dlopen, libimagerport2 not found"},
                        LoadCase{"missing_factory", IMAGER_MISSING_FACTORY_DIR, "",
                                 "dlsym, cannot getscanengine"},
                        LoadCase{"complete", IMAGER_DIR, "table found\n", nullptr}),
        [](const testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

} // namespace
} // namespace scantokdx::test
