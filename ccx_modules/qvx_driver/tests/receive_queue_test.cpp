// Received frames: the queue, the work item and frame classification.
#include <sched.h>

#include <algorithm>
#include <string>

#include <thread>

#include "module_fixture.h"

// This test-control call from the shim makes the next |count| interruptible waits fail.
extern "C" void kshim_fail_down_interruptible(unsigned int count);

namespace wlanccx {
namespace {

// The worker logs this line when it takes a frame off the queue. The tests also hold the worker at
// this line.
constexpr char kTaken[] = "skb_dq_pkt has the valid address";

// A frame of |length| bytes with the given frame control field.
Bytes frameBytes(size_t length, uint16_t frameControl = 0x0000) {
    // The frame control field goes into bytes 0 and 1, low byte first, and 0xA5 fills the rest.
    Bytes b(length, 0xA5);
    b[0] = frameControl & 0xFF;
    b[1] = frameControl >> 8;
    return b;
}

uint32_t dataCount(qvx_drv_mngr* mngr) {
    // An acquire load is used because the receive hook and the worker change data_count on other
    // threads.
    return __atomic_load_n(&mngr->data_count, __ATOMIC_ACQUIRE);
}

class WlanccxReceive : public ConnectedModule {
  protected:
    // The worker holds a 20-byte frame; |queued| frames of 21, 22, ... bytes
    // wait behind it until mac.release().
    void queueBehindHeldWorker(size_t queued) {
        // The worker is held once it has taken the 20-byte frame. Waiting for the hold before
        // receiving more keeps those frames in the queue, where data_count counts them.
        mac.holdAt(kTaken);
        receive(frameBytes(20));
        mac.waitUntilHeld();
        for (size_t i = 1; i <= queued; ++i)
            receive(frameBytes(20 + i));
    }
};

TEST_F(WlanccxReceive, FramesQueuedBehindABusyWorkerRunInArrivalOrder) {
    queueBehindHeldWorker(2);
    // Two frames wait in the queue. The held frame has already left it, so it is not counted.
    EXPECT_EQ(dataCount(mngr), 2u);
    mac.release();
    mac.waitForLogs(kRunEnd, 3);
    EXPECT_EQ(dataCount(mngr), 0u);

    // Frame i logs pkt_len=20+i in log order: 20, 21 and then 22 show the frames ran in arrival
    // order.
    auto refused = mac.logsWith("Invalid parameter ccx_iface=");
    ASSERT_EQ(refused.size(), 3u);
    for (size_t i = 0; i < refused.size(); ++i)
        EXPECT_NE(refused[i].text.find("pkt_len=" + std::to_string(20 + i) + "\n"),
                  std::string::npos)
                << refused[i].text;
    EXPECT_EQ(mac.logsWith(kTaken).size(), 3u);
    // Each of the three runs found a frame, so the worker never dequeued null.
    EXPECT_TRUE(mac.logsWith("skb dequeue packet is null").empty());
}

TEST_F(WlanccxReceive, FrameWhileDisconnectedIsDroppedAndTheNextIsTaken) {
    // With REPORT_MAX, a DISCONNECTED notification answers SUCCESS, while the other states answer
    // QVX_ERROR.
    ASSERT_EQ(notify({1}, REPORT_MAX, QVX_STA_DISCONNECTED), QVX_SUCCESS);
    receive(frameBytes(30));
    mac.waitForLogs(kRunEnd);
    auto dropped = mac.logsWith("Oops! CONNECTION TERMINATED");
    ASSERT_EQ(dropped.size(), 1u);
    // The dropped-frame line carries the stored state, which is 0 here.
    EXPECT_EQ(dropped[0].text, "Oops! CONNECTION TERMINATED = 0\n");

    // Reconnecting stores a nonzero state, so the next frame reaches the CCX manager and logs
    // pkt_len=25.
    connect();
    receive(frameBytes(25));
    mac.waitForLogs(kRunEnd, 2);
    EXPECT_EQ(mac.logsWith("pkt_len=25\n").size(), 1u);
}

class WlanccxConnectionState : public WlanccxReceive,
                               public ::testing::WithParamInterface<qvx_drv_notification> {};

// Every state but 0 lets frames through to the CCX manager.
TEST_P(WlanccxConnectionState, DecidesWhetherFramesAreProcessed) {
    const qvx_drv_notification state = GetParam();
    // State 0 answers SUCCESS and every other state answers QVX_ERROR. For each run, exactly one
    // of the two lines checked below appears.
    ASSERT_EQ(notify({1}, REPORT_MAX, state), state ? QVX_ERROR : QVX_SUCCESS);
    receive(frameBytes(20));
    mac.waitForLogs(kRunEnd);
    EXPECT_EQ(mac.logsWith("Invalid parameter ccx_iface=").size(), state ? 1u : 0u);
    EXPECT_EQ(mac.logsWith("Oops! CONNECTION TERMINATED").size(), state ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(States, WlanccxConnectionState,
                         ::testing::Values(QVX_STA_DISCONNECTED, QVX_STA_CONNECTED,
                                           QVX_STA_PRE_ASSOCIATE, QVX_STA_ASSOCIATED));

// bytes is the whole frame, and text is the line it must log exactly once.
struct FrameCase {
    const char* name;
    Bytes bytes;
    const char* text;
};
// Printed as its name: gtest would print its bytes, padding and all.
void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.name;
}

class WlanccxFrameKinds : public WlanccxReceive, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(WlanccxFrameKinds, AreClassified) {
    receive(GetParam().bytes);
    mac.waitForLogs(kRunEnd);
    EXPECT_EQ(mac.logsWith(GetParam().text).size(), 1u);
    // No kind of frame raises an event or sends anything.
    EXPECT_TRUE(mac.events().empty());
    EXPECT_TRUE(mac.sent().empty());
}

// A 25-byte data frame is refused as too short. A 26-byte frame with frame control 0x0004 fails
// the data check. A 26-byte 0x00D0 frame and a 40-byte data frame get as far as ignoring the event
// trigger.
INSTANTIATE_TEST_SUITE_P(
        Cases, WlanccxFrameKinds,
        ::testing::Values(
                FrameCase{"TooShort", frameBytes(25, 0x0008),
                          "qvx_ccx_process_pkt Invalid parameter ccx_iface="},
                FrameCase{"OneByte", frameBytes(2), "pkt_len=2\n"},
                FrameCase{"Control", frameBytes(26, 0x0004),
                          "qvx_ccx_process_pkt : Error in validating that the packet is data "
                          "packet ccx_pkt->pkt_len is 26\n"},
                FrameCase{"Management", frameBytes(26, 0x00D0), "Ignoring the event trigger"},
                FrameCase{"Data", frameBytes(40, 0x0008), "Ignoring the event trigger"}),
        [](const auto& info) { return std::string(info.param.name); });

TEST_F(WlanccxReceive, EmptyFrameIsRefusedBeforeClassification) {
    // An empty frame is passed directly, since frameBytes writes bytes 0 and 1. The worker refuses
    // it when it assigns the frame data.
    receive({});
    mac.waitForLogs(kRunEnd);
    EXPECT_EQ(mac.logsWith("Error in assigning the skb_dq_pkt data to the").size(), 1u);
}

// The frame is freed at once (LeakSanitizer), nothing is queued.
TEST_F(WlanccxReceive, InterruptedWaitFreesTheFrame) {
    // With the wait failing, recv_pkt answers QVX_ERROR, frees the frame itself and queues
    // nothing. The next frame is then taken normally, exactly once.
    kshim_fail_down_interruptible(1);
    EXPECT_EQ(mngr->qvx_drv_recv_pkt(mngr, frame(frameBytes(30))), QVX_ERROR);
    EXPECT_EQ(dataCount(mngr), 0u);
    receive(frameBytes(31));
    mac.waitForLogs(kRunEnd);
    EXPECT_EQ(mac.logsWith(kTaken).size(), 1u);
}

TEST_F(WlanccxReceive, MissingFrameOrManagerLeavesTheFrameToTheCaller) {
    // A refused call leaves the frame with its caller, so the test frees it. A free inside the
    // module as well would make this a double free.
    sk_buff* skb = frame(frameBytes(30));
    EXPECT_EQ(mngr->qvx_drv_recv_pkt(nullptr, skb), QVX_INVALID_PRM);
    EXPECT_EQ(mngr->qvx_drv_recv_pkt(mngr, nullptr), QVX_INVALID_PRM);
    EXPECT_EQ(dataCount(mngr), 0u);
    kfree_skb(skb);
}

// Deinit drops what waits and detaches the CCX manager only once the worker
// has let go of it.
TEST_F(WlanccxReceive, DeinitDropsQueuedFramesAndWaitsForTheWorker) {
    queueBehindHeldWorker(1);
    int status = -1;
    // Deinit runs on its own thread because it must wait for the held worker. A data_count of 0
    // shows that deinit dropped the queued frame, and only then is the worker released.
    std::thread deinit([&] { status = mngr->qvx_drv_mngr_deinit(mngr); });
    while (dataCount(mngr) != 0)
        sched_yield();
    mac.release();
    deinit.join();
    EXPECT_EQ(status, QVX_SUCCESS);
    EXPECT_EQ(mngr->ccx_iface, nullptr);

    std::vector<std::string> texts;
    for (const auto& line : mac.logs())
        texts.push_back(line.text);
    // Returns the index of the first log line containing |text|, or the line count if no line
    // contains it.
    auto at = [&](const std::string& text) {
        return std::find_if(
                       texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(text) != std::string::npos; }) -
               texts.begin();
    };
    // The worker's run ended before deinit logged its success.
    EXPECT_LT(at(kRunEnd), at("De-Initialized QVX Driver ret=0"));
    EXPECT_EQ(mac.logsWith(kTaken).size(), 1u);
    // The dropped 21-byte frame never reached the CCX manager.
    EXPECT_TRUE(mac.logsWith("pkt_len=21").empty());
}

// Queued frames are freed once (AddressSanitizer, LeakSanitizer), unprocessed.
TEST_F(WlanccxReceive, UnloadFreesQueuedFrames) {
    queueBehindHeldWorker(2);
    // Unload blocks on the held worker. Once data_count reaches 0, both queued frames have been
    // dropped, and neither is processed after the release.
    std::thread unload(cleanup_module);
    while (dataCount(mngr) != 0)
        sched_yield();
    mac.release();
    unload.join();
    mac.waitForLogs("QVX Driver Module Exit");
    EXPECT_TRUE(mac.logsWith("pkt_len=21").empty());
    EXPECT_TRUE(mac.logsWith("pkt_len=22").empty());
}

} // namespace
} // namespace wlanccx
