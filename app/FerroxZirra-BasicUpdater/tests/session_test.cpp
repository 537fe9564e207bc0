/*
 * Drives CLowUpdateInterface, the bootloader session, against a fake scan engine reached through
 * EngineLink or a scripted FakeTransport, and checks its frames, retries and reports. The session
 * reports through plain function pointers, so the globals gReports and gSleeps collect what it
 * announces, and gSession lets the report call-back read the status back. Files go out in 128-byte
 * blocks whose progress arithmetic is also tested alone through fz::BlockWalk. A failed block
 * starts the file over after recovery, and the retry counts for BeginTransfer, EndTransfer and
 * whole restarts are pinned exactly. Other tests cover executing, restarting, flooding, property
 * reads and draining stray input.
 */
#include <limits.h>
#include <string.h>

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "LowUpdateInterface/low_update_session.h"
#include "cvtest/fake_scan_engine.h"
#include "engine_link.h"
#include "fake_transport.h"

namespace fz::test {
namespace {

using Engine = cvtest::FakeScanEngine;
using Status = std::tuple<int, int, int>;

// What the call-backs saw (call-backs are plain functions).
std::vector<Status> gReports;
std::vector<int> gSleeps;
CLowUpdateInterface* gSession = nullptr;

// Reads the status at the moment of each call-back, so gSession must point at the session that
// fires it.
void recordReport() {
    CUpdateStatus s{};
    gSession->GetStatus(&s);
    gReports.emplace_back(s.state, s.first_detail, s.second_detail);
}
void recordSleep(int ms) {
    gSleeps.push_back(ms);
}

// Byte i is 7·i + 3 truncated to 8 bits, so any two neighbouring bytes differ by 7 and the file
// has no flat runs.
Bytes pattern(size_t size) {
    Bytes data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>(i * 7 + 3);
    return data;
}

int countOf(const std::vector<std::string>& log, const std::string& line) {
    return static_cast<int>(std::count(log.begin(), log.end(), line));
}

class Session : public ::testing::Test {
  protected:
    // gSession must be set before any call-back can fire, since recordReport reads the status
    // through it.
    void SetUp() override {
        gSession = &mSession;
        testing::internal::CaptureStdout(); // the link's reader-type line
        ASSERT_EQ(mSession.Init(), 1);
        testing::internal::GetCapturedStdout();
        mSession.Set_Update_Callback(recordReport);
        mSession.Set_Sleep(recordSleep);
        mEngine.setPower(2);
        mLink = std::make_unique<EngineLink>(mEngine); // after Init chose no transport
    }

    // Takes the file by value so that a temporary from pattern() lives through the call, and
    // narrows its size to the int the interface expects.
    int transfer(Bytes data, unsigned char type) {
        return mSession.TransferFile(data.data(), static_cast<int>(data.size()), type);
    }

    CLowUpdateInterface mSession;
    Engine mEngine;
    std::unique_ptr<EngineLink> mLink;
};

TEST_F(Session, TransfersAFileInBlocksAndReportsProgress) {
    const Bytes file = pattern(300);
    EXPECT_EQ(transfer(file, 1), 1);
    EXPECT_EQ(mEngine.image(1), file);
    // 300 bytes go out as blocks of 128, 128 and 44, each logged with its offset and size between
    // BeginTransfer and EndTransfer.
    EXPECT_EQ(mEngine.log(),
              (std::vector<std::string>{"power 2", "BeginTransfer 1", "TransferWrite 0 128",
                                        "TransferWrite 128 128", "TransferWrite 256 44",
                                        "EndTransfer"}));
    // The progress figures match offset × 100 / size, truncated: 12800 / 300 = 42 and 25600 / 300
    // = 85, before 100 at the end.
    EXPECT_EQ(gReports,
              (std::vector<Status>{{1, 1, 0}, {1, 1, 0}, {1, 1, 42}, {1, 1, 85}, {1, 1, 100}}));
    EXPECT_EQ(gSleeps, (std::vector<int>{2000, 2000, 1, 1, 1}));

    // A full block is one 144-byte frame: header, offset, size, data, check value.
    const Bytes& block = mLink->messages()[1];
    // Message 0 is the BeginTransfer frame, so index 1 is the first block: 14 leading bytes, 128
    // data bytes and 2 trailing bytes make 144.
    ASSERT_EQ(block.size(), 144u);
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 14),
              (Bytes{0xF5, 0x01, 0x00, 0x8A, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                     0x80}));
    EXPECT_EQ(mLink->messages()[0],
              (Bytes{0xF5, 0x01, 0x00, 0x04, 0x01, 0x00, 0x01, 0x00, 0x1C, 0x6E}));
    EXPECT_EQ(mLink->messages().back(), (Bytes{0xF5, 0x01, 0x00, 0x02, 0x01, 0x01, 0xEE, 0x48}));
}

// The transfer's arithmetic at the package cap, on its own: a whole pass over 2 GiB of frames
// would take a minute.
TEST(BlockWalk, FileAtThePackageCapGoesOutInOnePass) {
    // INT32_MAX is the largest size that TransferFile's int parameter can carry.
    constexpr int kSize = INT32_MAX;
    constexpr int64_t kBlocks = (int64_t{kSize} + 127) / 128; // 16,777,216
    // The step is 16,777,215 × 0.01 = 167,772 bytes: reports at the first block at or past
    // each multiple of it up to the last block's offset, 2,147,483,520.
    constexpr int kReports = 2147483520 / 167772 + 1;
    fz::BlockWalk walk(kSize);
    int64_t blocks = 0;
    int64_t bytes = 0;
    unsigned long lastBlock = 0;
    bool inOrder = true;
    std::vector<std::pair<unsigned long, int>> reports; // offset, percent
    // The blocks <= kBlocks guard ends the loop even if more() never turns false, so a walk that
    // overruns fails the count check instead of hanging.
    while (walk.more() && blocks <= kBlocks) {
        // Each block must start exactly 128 bytes after the one before it; a single gap clears
        // inOrder for good.
        inOrder = inOrder && walk.offset() == static_cast<unsigned long>(blocks) * 128;
        lastBlock = walk.block();
        bytes += static_cast<int64_t>(lastBlock);
        const unsigned long offset = walk.offset();
        const int percent = walk.written();
        // written() is negative on blocks that make no report, so only reporting blocks are kept,
        // with their offset and percent.
        if (percent >= 0) reports.emplace_back(offset, percent);
        ++blocks;
    }
    EXPECT_EQ(blocks, kBlocks);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(bytes, kSize);
    // The last block holds 2,147,483,647 − 16,777,215 × 128 = 127 bytes.
    EXPECT_EQ(lastBlock, 127u);
    ASSERT_EQ(reports.size(), static_cast<size_t>(kReports));
    EXPECT_EQ(reports[0], (std::pair<unsigned long, int>{0, 0}));
    // 1310 × 128 = 167,680 falls short of the 167,772 step, so the second report lands on block
    // 1311, at 167,808.
    EXPECT_EQ(reports[1], (std::pair<unsigned long, int>{167808, 0})) << "1311 blocks on";
    // Report 6400 falls exactly on 6400 × 167,772 = 1,073,740,800, a block boundary, and
    // 1,073,740,800 × 100 / 2,147,483,647 truncates to 49; for report 6401 the multiple
    // 1,073,908,572 is rounded up to the block at 1,073,908,608, which gives 50.
    EXPECT_EQ(reports[6400], (std::pair<unsigned long, int>{1073740800, 49}));
    EXPECT_EQ(reports[6401], (std::pair<unsigned long, int>{1073908608, 50}));
    // The last report, near 12,800 × 167,772 = 2,147,481,600, still truncates to 99, so the walk
    // itself never reports 100.
    EXPECT_EQ(reports.back().second, 99);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));

    // restart() rewinds to offset 0 and makes the first block report again.
    walk.restart();
    EXPECT_EQ(walk.offset(), 0u);
    EXPECT_EQ(walk.written(), 0) << "the first block reports again";
}

TEST_F(Session, EmptyFileOrNoDataFails) {
    uint8_t none = 0;
    // A zero-length file still opens the transfer, logging BeginTransfer and making one report
    // before failing; a null pointer is refused before anything reaches the link.
    EXPECT_EQ(mSession.TransferFile(&none, 0, 1), -1);
    EXPECT_EQ(mEngine.log(), (std::vector<std::string>{"power 2", "BeginTransfer 1"}));
    EXPECT_EQ(gReports, (std::vector<Status>{{1, 1, 0}}));

    gReports.clear();
    const size_t sent = mLink->messages().size();
    EXPECT_EQ(mSession.TransferFile(nullptr, 300, 1), -1);
    EXPECT_EQ(mLink->messages().size(), sent);
    EXPECT_TRUE(gReports.empty());
}

TEST_F(Session, FailedBlockStartsTheFileOverAfterRecovery) {
    struct Case {
        const char* name;
        Engine::Fault fault;
    };
    // Each fault kind is injected into TransferWrite in turn; whatever the kind, the file must
    // still arrive whole and finish at 100.
    for (const Case& c :
         {Case{"refused", Engine::Fault::kRefuse}, Case{"silent", Engine::Fault::kSilent},
          Case{"noise", Engine::Fault::kNoise}, Case{"cut", Engine::Fault::kCut},
          Case{"power lost and back", Engine::Fault::kPowerLoss}}) {
        SCOPED_TRACE(c.name);
        gReports.clear();
        // The engine log spans every case run on this fixture, so EndTransfer is counted as the
        // difference from this starting value.
        const int ends = countOf(mEngine.log(), "EndTransfer");
        mEngine.fault(Engine::kTransferWrite, c.fault, 2);
        const Bytes file = pattern(300);
        EXPECT_EQ(transfer(file, 2), 1);
        EXPECT_EQ(countOf(mEngine.log(), "EndTransfer") - ends, 5 + 1) << "all five, then the last";
        EXPECT_EQ(mEngine.image(2), file);
        const auto error = std::find(gReports.begin(), gReports.end(), Status{3, 1, 2});
        ASSERT_NE(error, gReports.end());
        EXPECT_EQ(*(error + 1), (Status{1, 2, 0})) << "offset 0 again";
        EXPECT_EQ(gReports.back(), (Status{1, 2, 100}));
    }
}

// Bytes still arriving after the answer to the recovery's BeginTransfer would be taken for the
// answer to the next block.
TEST_F(Session, LateBytesAfterTheRecoveryAreDrainedBeforeTheNextBlock) {
    // Hooks each flush: when the engine's command list grew and its newest command is the second
    // BeginTransfer, the one made by recovery, 16 stray bytes are delivered after that answer.
    class LateBytesLink : public EngineLink {
      public:
        explicit LateBytesLink(Engine& engine) : EngineLink(engine), mEngine(engine) {}
        int low_level_flush() override {
            const size_t before = mEngine.commands().size();
            const int result = EngineLink::low_level_flush();
            if (mEngine.commands().size() > before &&
                mEngine.commands().back() == Engine::kBeginTransfer && ++mBegins == 2) {
                deliver(Bytes(16, 0x55));
            }
            return result;
        }

      private:
        Engine& mEngine;
        int mBegins = 0;
    };
    mLink.reset();
    LateBytesLink link(mEngine);
    mEngine.fault(Engine::kTransferWrite, Engine::Fault::kRefuse, 2);
    const Bytes file = pattern(300);
    EXPECT_EQ(transfer(file, 2), 1);
    EXPECT_EQ(mEngine.image(2), file);
    // One BeginTransfer is the first open and one is the recovery's; a single error report shows
    // that the stray bytes caused no further failure.
    EXPECT_EQ(countOf(mEngine.log(), "BeginTransfer 2"), 2);
    EXPECT_EQ(std::count(gReports.begin(), gReports.end(), Status{3, 1, 2}), 1)
            << "only the refused block failed";
}

TEST_F(Session, FileRefusedForGoodIsGivenUpAfterTenRestarts) {
    mEngine.fault(Engine::kTransferWrite, Engine::Fault::kRefuse, 2, 1000);
    EXPECT_EQ(transfer(pattern(300), 1), -1);
    // 11 opens are the first attempt plus ten restarts, after which the session gives up with the
    // error report {3, 1, 1}.
    EXPECT_EQ(countOf(mEngine.log(), "BeginTransfer 1"), 11);
    EXPECT_EQ(gReports.back(), (Status{3, 1, 1}));
}

TEST_F(Session, EngineThatNeverComesBackFailsAndAFreshAttemptSucceeds) {
    // A dead engine ends the transfer with -1 and no EndTransfer or heartbeat logged; the
    // successful transfer after setPower(2) shows that a fresh attempt is not blocked by the
    // failed one.
    mEngine.fault(Engine::kTransferWrite, Engine::Fault::kDead, 2);
    EXPECT_EQ(transfer(pattern(300), 1), -1);
    EXPECT_EQ(countOf(mEngine.log(), "EndTransfer"), 0);
    EXPECT_EQ(countOf(mEngine.log(), "heartbeat"), 0) << "nobody answered";

    mEngine.setPower(2);
    EXPECT_EQ(transfer(pattern(300), 1), 1);
    EXPECT_EQ(mEngine.image(1), pattern(300));
}

TEST_F(Session, BeginTransferIsTriedFourTimes) {
    // Three faulty answers to BeginTransfer are set, one of each kind, so the fourth attempt is
    // the first that can succeed.
    for (Engine::Fault fault :
         {Engine::Fault::kSilent, Engine::Fault::kNoise, Engine::Fault::kCut}) {
        mEngine.fault(Engine::kBeginTransfer, fault);
    }
    EXPECT_EQ(transfer(pattern(10), 1), 1);
    EXPECT_EQ(countOf(mEngine.log(), "BeginTransfer 1"), 4);

    mEngine.fault(Engine::kBeginTransfer, Engine::Fault::kSilent, 1, 4);
    EXPECT_EQ(transfer(pattern(10), 1), -1);
    // Four silent answers use up every attempt; the log count is cumulative, 4 + 4 = 8.
    EXPECT_EQ(countOf(mEngine.log(), "BeginTransfer 1"), 8);
}

TEST_F(Session, FinalEndTransferIsTriedFourTimes) {
    // Three refusals are recovered by the fourth EndTransfer; four silences use up the tries, and
    // the last report is then not the 100 percent one.
    mEngine.fault(Engine::kEndTransfer, Engine::Fault::kRefuse, 1, 3);
    EXPECT_EQ(transfer(pattern(10), 1), 1);
    mEngine.fault(Engine::kEndTransfer, Engine::Fault::kSilent, 1, 4);
    gReports.clear();
    EXPECT_EQ(transfer(pattern(10), 1), -1);
    EXPECT_NE(gReports.back(), (Status{1, 1, 100}));
}

TEST_F(Session, ExecuteStartsAFile) {
    // An unknown file type is refused before any frame is sent or any report is made.
    EXPECT_EQ(mSession.ExecuteFile(255), -1);
    EXPECT_TRUE(mLink->messages().empty());
    EXPECT_TRUE(gReports.empty());

    EXPECT_EQ(mSession.ExecuteFile(2), 1);
    EXPECT_EQ(mLink->messages().back(),
              (Bytes{0xF5, 0x01, 0x00, 0x04, 0x01, 0x03, 0x02, 0x00, 0xEC, 0x9E}));
    // A successful execute makes one report, state 2 with the file type, and leaves the engine in
    // application mode.
    EXPECT_EQ(gReports, (std::vector<Status>{{2, 2, 0}}));
    EXPECT_EQ(mEngine.mode(), Engine::Mode::kApplication);

    mEngine.setPower(2);
    mEngine.fault(Engine::kExecute, Engine::Fault::kSilent);
    gReports.clear();
    EXPECT_EQ(mSession.ExecuteFile(1), -1);
    EXPECT_EQ(gReports, (std::vector<Status>{{2, 1, 0}})) << "no answer: no error report";
}

TEST_F(Session, ExecuteAnswerOfTheWrongShapeIsReported) {
    mLink.reset();
    FakeTransport link;
    // A valid answer, but a heartbeat's.
    link.inject(-1); // the buffer is clean
    link.reply({0xF5, 0x82});
    EXPECT_EQ(mSession.ExecuteFile(1), -1);
    // The start report is followed by the error report {3, 2, 1}, unlike the silent case above,
    // which ends without one.
    EXPECT_EQ(gReports, (std::vector<Status>{{2, 1, 0}, {3, 2, 1}}));
}

TEST_F(Session, RestartSendsTwoFixedPackets10MsApart) {
    mEngine.setPower(1);
    EXPECT_EQ(mSession.RestartDevice(), 1);
    EXPECT_EQ(mLink->messages(),
              (std::vector<Bytes>{
                      {0x20, 0x40, 0x01, 0x2F, 0x02, 0xD9, 0xD5},
                      {0x0A, 0x05, 0x21, 0x02, 0x00, 0x07, 0x48, 0x09, 0x16, 0x02, 0x00,
                       0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00,
                       0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x39, 0xB4}}));
    EXPECT_EQ(gSleeps, std::vector<int>{10});
    EXPECT_EQ(gReports, (std::vector<Status>{{2, 0, 0}}));
    EXPECT_EQ(mEngine.mode(), Engine::Mode::kBootloader);

    const Bytes& second = mLink->messages()[1];
    // The second packet's last two bytes carry a Modbus CRC-16 of its bytes 2 to 30, low byte
    // first.
    EXPECT_EQ(cvtest::crc16Modbus(second.data() + 2, 29), second[31] | second[32] << 8);
}

TEST_F(Session, FloodingCatchesTheBootloader) {
    EXPECT_EQ(mSession.TryBootloaderFlooding(), 1);
    const auto& messages = mLink->messages();
    // 1000 flood frames, each followed by a 1 ms sleep, then one closing frame of a different kind
    // make 1001 messages.
    ASSERT_EQ(messages.size(), 1001u);
    EXPECT_EQ(std::count(messages.begin(), messages.end() - 1, Bytes{0xF5, 0x06}), 1000);
    EXPECT_EQ(messages.back(), (Bytes{0xF5, 0x02}));
    EXPECT_EQ(gSleeps, std::vector<int>(1000, 1));
    EXPECT_EQ(gReports, (std::vector<Status>{{4, 0, 0}}));

    gReports.clear();
    mEngine.fault(Engine::kHeartbeat, Engine::Fault::kSilent);
    EXPECT_EQ(mSession.TryBootloaderFlooding(), -1);
    // With no heartbeat answer the session adds the error report {3, 4, 0} after its start report
    // and returns -1.
    EXPECT_EQ(gReports, (std::vector<Status>{{4, 0, 0}, {3, 4, 0}}));
}

TEST_F(Session, BabblingEngineDoesNotHoldTheSession) {
    mEngine.babble(Bytes(100000, 0x55));
    EXPECT_EQ(mSession.TryBootloaderFlooding(), 1) << "the answer came before the babble";
    const int before = mLink->reads();
    EXPECT_EQ(mSession.ExecuteFile(1), -1) << "babble where the answer should be";
    // The reads made during the failed execute stay bounded: at most 65,536 plus 8, well under the
    // 100,000 babble bytes.
    EXPECT_LE(mLink->reads() - before, 65536 + 8);
}

TEST(PropertyValue, RecordsOfTheReply) {
    struct Case {
        const char* name;
        Bytes reply;
        int capacity;
        int result;
        std::string out;
    };
    // Each reply is a record as handed to fz::propertyValue. The cases cover a number turned into
    // terminated text, bytes copied as they are, and an announced length of 65535 that copies
    // nothing. They also cover a length beyond the reply, a reply too short for a record, and zero
    // or negative capacity.
    const Case cases[] = {
            {"NegativeNumber",
             {0xFC, 0x00, 0x00, 0x00, 0xFB, 0xFF, 0xFF, 0xFF},
             8,
             3,
             std::string("-5\0", 3)},
            {"Bytes", {0x96, 0x00, 0x03, 0x00, 'a', 'b', 'c', 0x00}, 4, 3, "abc"},
            {"NoValue", {0x96, 0x00, 0xFF, 0xFF, 'a', 'b', 'c', 0x00}, 8, 65535, ""},
            {"LongerThanTheReply", {0x96, 0x00, 0x05, 0x00, 'a', 'b', 'c', 'd'}, 8, 5, ""},
            {"ShortReply", {0x96, 0x00, 0x00, 0x00}, 8, 0, ""},
            {"NoRoom", {0xFC, 0x00, 0x00, 0x00, 0xFB, 0xFF, 0xFF, 0xFF}, 0, 0, ""},
            {"NegativeRoom", {0xFC, 0x00, 0x00, 0x00, 0xFB, 0xFF, 0xFF, 0xFF}, -1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char out[8];
        memset(out, 0, sizeof(out));
        EXPECT_EQ(fz::propertyValue(c.reply.data(), c.reply.size(), out, c.capacity), c.result);
        EXPECT_EQ(std::string(out, c.out.size()), c.out);
        // The bytes after the expected text must stay zero, which catches any write beyond what
        // the case allows.
        EXPECT_EQ(std::string(out + c.out.size(), 8 - c.out.size()),
                  std::string(8 - c.out.size(), '\0'));
    }
}

TEST(SessionWithoutInit, CommandsNeedTheCodec) {
    // Without Init, flooding fails with one error report, and a transfer fails with no further
    // report and no traffic on the link.
    CLowUpdateInterface session;
    gSession = &session;
    gReports.clear();
    session.Set_Update_Callback(recordReport);
    FakeTransport link;
    uint8_t data[4] = {};
    EXPECT_EQ(session.TryBootloaderFlooding(), -1);
    EXPECT_EQ(gReports, (std::vector<Status>{{3, 4, 0}}));
    EXPECT_EQ(session.TransferFile(data, 4, 1), -1);
    EXPECT_EQ(gReports.size(), 1u);
    EXPECT_TRUE(link.messages().empty());
    EXPECT_EQ(session.GetStatus(nullptr), -1);
    EXPECT_EQ(session.IsRecoveryModeOn(), 0);
}

TEST_F(Session, EngineWithoutApplicationLatchesRecoveryMode) {
    EXPECT_EQ(mSession.IsRecoveryModeOn(), 1) << "nothing answered the open of Init";
}

TEST_F(Session, DeviceParametersReadEngineProperties) {
    mEngine.setPower(1);
    // The three properties set here answer PCBSerialNumber, ModelSerialNumeber and ModelName
    // below; FamilyName asks for 150, which the engine lacks.
    mEngine.setProperty(252, 42);
    mEngine.setProperty(250, pattern(20));
    mEngine.setProperty(151, Bytes(129, 'x'));
    char out[200];

    memset(out, 0xEE, sizeof(out));
    // The number 42 comes back as text with its terminator, so the result is 3 and only 3 bytes
    // change; at capacity 2 it is cut to "4" plus a terminator.
    EXPECT_EQ(mSession.GetDeviceParam(PCBSerialNumber, out, 10), 3);
    EXPECT_EQ(std::string(out, 4), std::string("42\0\xEE", 4));
    EXPECT_EQ(mSession.GetDeviceParam(PCBSerialNumber, out, 2), 2) << "cut to the capacity";
    EXPECT_STREQ(out, "4");

    memset(out, 0xEE, sizeof(out));
    // Raw bytes are copied only when the capacity exceeds their length: 20 bytes into 20 leaves
    // out untouched, 20 bytes into 21 copies them with no terminator, and either way the result is
    // the length.
    EXPECT_EQ(mSession.GetDeviceParam(ModelSerialNumeber, out, 20), 20);
    EXPECT_EQ(Bytes(out, out + 20), Bytes(20, 0xEE)) << "does not fit: untouched";
    EXPECT_EQ(mSession.GetDeviceParam(ModelSerialNumeber, out, 21), 20);
    EXPECT_EQ(Bytes(out, out + 21), [] {
        Bytes b = pattern(20);
        b.push_back(0xEE);
        return b;
    }()) << "no terminator added";

    memset(out, 0xEE, sizeof(out));
    EXPECT_EQ(mSession.GetDeviceParam(ModelName, out, 200), 129);
    EXPECT_EQ(Bytes(out, out + 200), Bytes(200, 0xEE)) << "more than the reply holds";

    const size_t sent = mLink->messages().size();
    // An unknown parameter number, a null buffer and zero capacity all return 0 before any
    // property is requested.
    EXPECT_EQ(mSession.GetDeviceParam(static_cast<DeviceParams>(11), out, 10), 0);
    EXPECT_EQ(mSession.GetDeviceParam(PCBSerialNumber, nullptr, 10), 0);
    EXPECT_EQ(mSession.GetDeviceParam(PCBSerialNumber, out, 0), 0);
    EXPECT_EQ(mLink->messages().size(), sent) << "no engine traffic";

    EXPECT_EQ(mSession.GetDeviceParam(FamilyName, out, 10), 0) << "no such property";
    // A missing property still closes the configuration afterwards, and it is requested once, not
    // retried.
    EXPECT_EQ(mEngine.log().back(), "close config");
    EXPECT_EQ(countOf(mEngine.log(), "get property 150"), 1);
}

TEST_F(Session, DrainingStopsAtSilenceOrAfter64KiB) {
    mLink.reset();
    {
        FakeTransport link;
        // One reply of 70,000 bytes outlasts the drain, which stops at 65,536 reads.
        link.reply(Bytes(70000, 0x55));
        mSession.CleanIncomingBuffer();
        EXPECT_EQ(link.readCalls(), 65536);
    }
    FakeTransport failing;
    // A failing read ends the drain at once: only one read is made although more failures are set
    // up.
    failing.inject(-2, 10);
    mSession.CleanIncomingBuffer();
    EXPECT_EQ(failing.readCalls(), 1);
}

} // namespace
} // namespace fz::test
