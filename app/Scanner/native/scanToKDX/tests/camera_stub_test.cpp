// The camera stubs over a recording engine table (the stand-in libimagerport2.so).
#include <string.h>

#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CKDXLumoraElMobileStub.h"
#include "CKDXMobileStub.h"
#include "bridge_test_support.h"
#include "camera_test_support.h"
#include "cvtest/fake_kdx.h"

namespace scantokdx::test {
namespace {

using fakeimager::Call;

// File name and tag that the stub's located log lines and frame traces carry.
constexpr char kStubFile[] = "CKDXMobileStub.cpp";
constexpr char kStubTag[] = "CV-scanToKDX_Stub";

// Opens the engine table and moves it into a new stub with the given package name. It fails the
// test and returns nullptr if there is no table, so callers assert non-null before use.
std::unique_ptr<CKDXMobileStub> makeStub(const char* packageName = "com.corvane.scan") {
    std::optional<ImagerEngine> engine = ImagerEngine::open();
    if (!engine) {
        ADD_FAILURE() << "no engine table";
        return nullptr;
    }
    auto stub = std::make_unique<CKDXMobileStub>(std::move(*engine));
    stub->SetPackageName(packageName);
    return stub;
}

// Expected init record in engine order, width then height. A null name becomes nullopt, as
// recorded when the engine gets no name.
Call initCall(const char* name, long width, long height) {
    return {"init", {width, height}, name ? std::optional<std::string>(name) : std::nullopt, {}};
}

class CameraStub : public testing::Test {
  protected:
    void SetUp() override { loadStandInImager(); }
    bool logged(int priority, const char* function, const std::string& text) const {
        return hasLocated(log, priority, kStubFile, function, text);
    }
    // Creates the six buffers of the pool.
    std::vector<void*> createBuffers(CKDXMobileStub& stub) {
        // Asks for kPoolSize buffers, expecting 1 for each; the next request would exceed the
        // pool.
        std::vector<void*> buffers;
        for (int i = 0; i < fakeimager::kPoolSize; ++i) {
            void* buffer = nullptr;
            EXPECT_EQ(1, stub.CreateBuffer(&buffer));
            buffers.push_back(buffer);
        }
        return buffers;
    }

    cvtest::LogCapture log;
};

TEST_F(CameraStub, AsksForTableVersionFour) {
    auto stub = makeStub();
    ASSERT_NE(nullptr, stub);
    EXPECT_EQ((std::vector<Call>{{"getscanengine", {4}, std::nullopt, {}}}), fakeimager::calls());

    // Withholding the table makes open answer nullopt instead of a stub-ready engine.
    fakeimager::offerTable(false);
    EXPECT_FALSE(ImagerEngine::open().has_value());
}

TEST_F(CameraStub, FirstInitKeepsItsNameAndSizeForTheProcess) {
    auto first = makeStub("com.first");
    ASSERT_NE(nullptr, first);
    // CI_Init's size {480, 752} reaches the engine as width 752, height 480.
    EXPECT_EQ(1, first->CI_Init({480, 752}));
    first->SetPackageName("com.renamed");
    EXPECT_EQ(1, first->CI_Init({960, 1280}));
    // Destroying the first stub does not erase the recorded name, since the later stub's init
    // still carries "com.first".
    first.reset(); // the record keeps its own copy of the name

    auto second = makeStub("com.second");
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(1, second->CI_Init({800, 1408}));
    const Call expected = initCall("com.first", 752, 480);
    // All three inits reach the engine with the first name and size, despite the rename and the
    // 1280 and 1408 sizes.
    EXPECT_EQ((std::vector<Call>{expected, expected, expected}), fakeimager::calls("init"));
}

TEST_F(CameraStub, WithoutPackageNameTheEngineGetsNoName) {
    auto stub = makeStub("com.first");
    ASSERT_NE(nullptr, stub);
    // Clearing the name makes init reach the engine with nullopt and 640 by 480 from {480, 640}.
    stub->SetPackageName(nullptr);
    EXPECT_EQ(1, stub->CI_Init({480, 640}));
    EXPECT_EQ((std::vector<Call>{initCall(nullptr, 640, 480)}), fakeimager::calls("init"));
}

// One engine op name paired with the stub call that should reach it.
struct Mapping {
    const char* op;
    std::function<KDX_INT(CKDXMobileStub&)> call;
};

const KDX_BYTE kCommand[] = {0x40, 0x24, 0x4E, 0x4E};

// One entry per engine op the stub maps; read and write use address 0x5C.
const Mapping kMappings[] = {
        {"read_command",
         [](CKDXMobileStub& s) {
             KDX_BYTE reply[4];
             return s.I2C_Read(0x5C, reply, sizeof(reply), 0);
         }},
        {"write_command", [](CKDXMobileStub& s) { return s.I2C_Write(0x5C, kCommand, 4, 0); }},
        {"init",
         [](CKDXMobileStub& s) {
             return s.CI_Init({480, 752});
         }},
        {"deinit", [](CKDXMobileStub& s) { return s.CI_Deinit(); }},
        {"start", [](CKDXMobileStub& s) { return s.CI_Start(); }},
        {"stop", [](CKDXMobileStub& s) { return s.CI_Stop(); }},
};

TEST_F(CameraStub, EngineFailureAnswersMinusOne) {
    auto stub = makeStub();
    ASSERT_NE(nullptr, stub);
    for (const Mapping& m : kMappings) {
        // Each pair is an engine answer and the stub's expected result: 0 becomes -1, while both 1
        // and 2 become 1. Every call must reach the engine exactly once.
        for (const auto& [answer, expected] : {std::pair{0, -1}, {1, 1}, {2, 1}}) {
            fakeimager::setAnswer(m.op, answer);
            const size_t before = fakeimager::calls(m.op).size();
            EXPECT_EQ(expected, m.call(*stub)) << m.op << " answering " << answer;
            EXPECT_EQ(before + 1, fakeimager::calls(m.op).size()) << m.op;
        }
    }
    // CI_Deinit logs the engine's raw answer before mapping it, hence "end 0" and "end 2".
    EXPECT_TRUE(logged(ANDROID_LOG_DEBUG, "CI_Deinit", "CI_Deinit end 0\n"));
    EXPECT_TRUE(logged(ANDROID_LOG_DEBUG, "CI_Deinit", "CI_Deinit end 2\n"));
}

TEST_F(CameraStub, ScanSwitchesPassTheEngineAnswerThrough) {
    auto stub = makeStub();
    ASSERT_NE(nullptr, stub);
    EXPECT_EQ(1, stub->scanEnable());
    // Unlike the mapped ops, the switches pass 0 through as 0.
    fakeimager::setAnswer("set_enable", 0);
    EXPECT_EQ(0, stub->scanDisable());
    EXPECT_EQ((std::vector<Call>{{"set_enable", {1}, std::nullopt, {}},
                                 {"set_enable", {0}, std::nullopt, {}}}),
              fakeimager::calls("set_enable"));
}

TEST_F(CameraStub, I2cCommandsReachTheEngineUnchanged) {
    auto stub = makeStub();
    ASSERT_NE(nullptr, stub);
    EXPECT_EQ(1, stub->I2C_Init());
    // The write reaches the engine as address 0x5C, length 4 and the four command bytes, whatever
    // the last argument.
    EXPECT_EQ(1, stub->I2C_Write(0x5C, kCommand, 4, 1234)); // the last argument is not used
    fakeimager::setReadReply({0x40, 0x80, 0x24, 0x4E, '1', '.', '2'});
    KDX_BYTE reply[8] = {};
    EXPECT_EQ(1, stub->I2C_Read(0x5C, reply, sizeof(reply), -1));
    EXPECT_EQ(1, stub->I2C_Deinit());

    // The buffer started zeroed, yet its eighth byte reads 0xFF: the read filled all 8 requested
    // bytes, not only the 7-byte reply.
    const KDX_BYTE expected[] = {0x40, 0x80, 0x24, 0x4E, '1', '.', '2', 0xFF};
    EXPECT_EQ(0, memcmp(expected, reply, sizeof(reply)));
    // I2C_Init and I2C_Deinit add no engine call; only the table request, the write and the read
    // are recorded.
    EXPECT_EQ(
            (std::vector<Call>{{"getscanengine", {4}, std::nullopt, {}},
                               {"write_command", {0x5C, 4}, std::nullopt, {0x40, 0x24, 0x4E, 0x4E}},
                               {"read_command", {0x5C, 8}, std::nullopt, {}}}),
            fakeimager::calls());
}

TEST_F(CameraStub, BuffersAreThePoolsAndFramesAreAcquiredByIndex) {
    auto stub = makeStub();
    ASSERT_NE(nullptr, stub);
    const std::vector<void*> buffers = createBuffers(*stub);
    for (int i = 0; i < fakeimager::kPoolSize; ++i)
        EXPECT_EQ(fakeimager::poolBuffer(i), buffers[i]);

    // Seeded with a non-null value so the check below shows the failed CreateBuffer writes
    // nullptr.
    void* seventh = &seventh;
    EXPECT_EQ(-1, stub->CreateBuffer(&seventh));
    EXPECT_EQ(nullptr, seventh);
    EXPECT_TRUE(logged(ANDROID_LOG_ERROR, "CreateBuffer", "Fail m_pDevice->memory_map\n"));

    // A handed-out pointer maps back to its pool index: buffers[3] acquires index 3.
    stub->CI_AcquireFrame(buffers[3]);
    EXPECT_EQ((std::vector<Call>{{"acquire_frame", {3}, std::nullopt, {}}}),
              fakeimager::calls("acquire_frame"));
    EXPECT_TRUE(logged(ANDROID_LOG_DEBUG, "CI_AcquireFrame", "Acquiring on 3\n"));

    // A pointer the stub never handed out, or one destroyed, reaches nothing.
    EXPECT_EQ(1, stub->DestroyBuffer(buffers[3]));
    // A second destroy of the same pointer answers -1, as its entry is gone.
    EXPECT_EQ(-1, stub->DestroyBuffer(buffers[3]));
    int outside = 0;
    stub->CI_AcquireFrame(&outside);
    stub->CI_AcquireFrame(buffers[3]);
    // Neither the foreign pointer nor the destroyed buffer reached the engine or logged "Acquiring
    // on".
    EXPECT_EQ(1u, fakeimager::calls("acquire_frame").size());
    EXPECT_EQ(1, countEndingWith(log, "Acquiring on 3\n"));

    // The others keep their entries.
    stub->CI_AcquireFrame(buffers[4]);
    EXPECT_EQ((Call{"acquire_frame", {4}, std::nullopt, {}}),
              fakeimager::calls("acquire_frame").back());
    EXPECT_EQ(1, stub->GetBufferInfo(nullptr));
}

TEST_F(CameraStub, BufferHandedOutAgainUpdatesItsEntry) {
    auto stub = makeStub();
    ASSERT_NE(nullptr, stub);
    const std::vector<void*> buffers = createBuffers(*stub);

    // A later init placed the same addresses at other indices.
    fakeimager::setPoolOrder({5, 4, 3, 2, 1, 0});
    // The second round hands out the same addresses at reversed indices, so buffers[5] now
    // acquires index 0.
    fakeimager::rewindPool();
    createBuffers(*stub);
    stub->CI_AcquireFrame(buffers[5]);
    EXPECT_EQ((std::vector<Call>{{"acquire_frame", {0}, std::nullopt, {}}}),
              fakeimager::calls("acquire_frame"));

    // Handed out twice, listed once.
    for (void* buffer : buffers) {
        // Each address sits once in the list even though it was handed out twice: one destroy
        // answers 1, the next -1.
        EXPECT_EQ(1, stub->DestroyBuffer(buffer));
        EXPECT_EQ(-1, stub->DestroyBuffer(buffer));
    }
}

TEST_F(CameraStub, BufferListTakesConcurrentCalls) {
    auto stub = makeStub();
    ASSERT_NE(nullptr, stub);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&stub, t] {
            for (int i = 0; i < 300; ++i) {
                void* buffer = nullptr;
                // A refused create means the pool ran out, so it is rewound for the other threads.
                if (stub->CreateBuffer(&buffer) != 1) fakeimager::rewindPool();
                stub->CI_AcquireFrame(fakeimager::poolBuffer((i + t) % fakeimager::kPoolSize));
                if (i % 3 == t % 3) stub->DestroyBuffer(buffer);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    // The list held together: every frame was asked for by an index of the pool.
    for (const Call& call : fakeimager::calls("acquire_frame")) {
        ASSERT_EQ(1u, call.args.size());
        EXPECT_GE(call.args[0], 0);
        EXPECT_LT(call.args[0], fakeimager::kPoolSize);
    }
    EXPECT_FALSE(fakeimager::calls("acquire_frame").empty());
}

TEST_F(CameraStub, FrameReachesTheCurrentStubsClientWithItsI2cView) {
    // Frame notifications land here; without a current stub the frame is dropped.
    Android_FrameNotify(); // no stub yet: dropped

    cvtest::kdx::RecordingCameraClient firstClient, secondClient;
    auto first = makeStub();
    ASSERT_NE(nullptr, first);
    Android_FrameNotify(); // no client yet: dropped
    first->CI_RegisterNotifyClient(&firstClient);
    EXPECT_EQ(1u, fakeimager::calls("register_callback").size());
    ASSERT_TRUE(fakeimager::deliverFrame());
    ASSERT_EQ(1u, firstClient.notifications().size());
    IKDX_I2CInterface* const firstView = first.get();
    // The source is the I2C view's address, which differs from the camera view's address of the
    // same object.
    EXPECT_EQ(firstView, firstClient.notifications()[0].source);
    // The I2C view, not another view of the same object.
    EXPECT_NE(static_cast<void*>(static_cast<IKDX_CameraInterface*>(first.get())),
              static_cast<void*>(firstClient.notifications()[0].source));

    // With the client cleared, the frame at the next line reaches no one, as the count of 1 later
    // confirms.
    first->CI_RegisterNotifyClient(nullptr);
    ASSERT_TRUE(fakeimager::deliverFrame());
    first->CI_RegisterNotifyClient(&firstClient);

    // A newer stub takes the notifications, first without a client.
    auto second = makeStub();
    ASSERT_NE(nullptr, second);
    ASSERT_TRUE(fakeimager::deliverFrame());
    second->CI_RegisterNotifyClient(&secondClient);
    ASSERT_TRUE(fakeimager::deliverFrame());
    ASSERT_EQ(1u, secondClient.notifications().size());
    IKDX_I2CInterface* const secondView = second.get();
    EXPECT_EQ(secondView, secondClient.notifications()[0].source);

    // Once the current stub is gone nothing is notified.
    second.reset();
    ASSERT_TRUE(fakeimager::deliverFrame());
    EXPECT_EQ(1u, firstClient.notifications().size());
    EXPECT_EQ(1u, secondClient.notifications().size());

    // Each notify logs one verbose trace, delivered or dropped: two direct calls plus five
    // deliverFrame calls make 7.
    static const std::regex trace(R"( void Android_FrameNotify\(\) \d+\n)");
    int traces = 0;
    for (const cvtest::LogLine& line : log.lines()) {
        if (line.priority == ANDROID_LOG_VERBOSE && line.tag == kStubTag &&
            std::regex_match(line.text, trace)) {
            ++traces;
        }
    }
    EXPECT_EQ(7, traces);
}

TEST_F(CameraStub, DestructionSwitchesTheEngineOffThenDeinitialises) {
    auto stub = makeStub();
    ASSERT_NE(nullptr, stub);
    EXPECT_EQ(1, stub->CI_Init({480, 752}));
    stub.reset();
    // Destruction switches the engine off with set_enable 0 before deinit.
    EXPECT_EQ((std::vector<std::string>{"getscanengine", "init", "set_enable", "deinit"}),
              fakeimager::ops());
    EXPECT_EQ((std::vector<long>{0}), fakeimager::calls("set_enable")[0].args);
}

// A LumoraEl reader type and the engine size its stub must initialise with.
struct LumoraEl {
    int readerType;
    long width;
    long height;
};

class LumoraElStub : public CameraStub, public testing::WithParamInterface<LumoraEl> {};

TEST_P(LumoraElStub, InitialisesTheEngineAtItsOwnSize) {
    std::optional<ImagerEngine> engine = ImagerEngine::open();
    ASSERT_TRUE(engine.has_value());
    // The constructor initialises the engine under the name "android" at the type's size and logs
    // the result at error priority.
    CKDXLumoraElMobileStub stub(std::move(*engine), GetParam().readerType);
    EXPECT_EQ((std::vector<Call>{initCall("android", GetParam().width, GetParam().height)}),
              fakeimager::calls("init"));
    EXPECT_TRUE(hasLocated(log, ANDROID_LOG_ERROR, "CKDXLumoraElMobileStub.cpp",
                           "CKDXLumoraElMobileStub", "LumoraEl Scanner init OK\n"));

    // libKDX's own init is accepted without the engine.
    stub.SetPackageName("com.corvane.scan");
    // libKDX's later CI_Init answers 1 without a second engine init.
    EXPECT_EQ(1, stub.CI_Init({480, 752}));
    EXPECT_EQ(1u, fakeimager::calls("init").size());
}

TEST_P(LumoraElStub, ReportsAFailedInit) {
    // An engine init answer of 0 makes the constructor log "init failed".
    fakeimager::setAnswer("init", 0);
    std::optional<ImagerEngine> engine = ImagerEngine::open();
    ASSERT_TRUE(engine.has_value());
    CKDXLumoraElMobileStub stub(std::move(*engine), GetParam().readerType);
    EXPECT_TRUE(hasLocated(log, ANDROID_LOG_ERROR, "CKDXLumoraElMobileStub.cpp",
                           "CKDXLumoraElMobileStub", "LumoraEl Scanner init failed\n"));
}

INSTANTIATE_TEST_SUITE_P(ReaderTypes, LumoraElStub,
                         testing::Values(LumoraEl{16, 640, 480}, LumoraEl{17, 1408, 800}),
                         [](const testing::TestParamInfo<LumoraEl>& info) {
                             // Test names become Type16 and Type17.
                             return "Type" + std::to_string(info.param.readerType);
                         });

} // namespace
} // namespace scantokdx::test
