// Deinit, init and unload against the worker: called from its own run (as
// mac80211 may from trigger_event), and while it is inside the CCX manager.
#include <sched.h>

#include <atomic>
#include <thread>

#include "module_fixture.h"

namespace wlanccx {
namespace {

// A management frame the CCX manager turns into an event (ADDTS response).
const Bytes kAddtsResponse = {0xD0, 0x00, 0x3A, 0x01, 0x02, 0x1A, 0x2B, 0x3C, 0x4D,
                              0x5E, 0x00, 0x0B, 0x85, 0x44, 0x55, 0x66, 0x00, 0x0B,
                              0x85, 0x44, 0x55, 0x66, 0x40, 0x12, 0x11, 0x01, 0x7E};
// A frame the CCX manager refuses, logging this line while it holds it.
const Bytes kShortFrame(20, 0x00);
constexpr char kInsideManager[] = "qvx_ccx_process_pkt Invalid parameter ccx_iface=";

qvx_ccx_interface* ccxOf(qvx_drv_mngr* mngr) {
    return __atomic_load_n(&mngr->ccx_iface, __ATOMIC_ACQUIRE);
}

using WlanccxWorkerContext = ConnectedModule;

// The replaced manager is detached once the run ends (LeakSanitizer), once
// (AddressSanitizer).
TEST_F(WlanccxWorkerContext, DeinitFromInsideTriggerEventReturns) {
    int status = -1;
    mac.setOnTriggerEvent([&] { status = mngr->qvx_drv_mngr_deinit(mngr); });
    process(kAddtsResponse);
    EXPECT_EQ(status, QVX_SUCCESS);
    EXPECT_EQ(ccxOf(mngr), nullptr);
    EXPECT_EQ(mac.logsWith("De-Initialized QVX Driver ret=0").size(), 1u);

    mac.setOnTriggerEvent(nullptr);
    process(kAddtsResponse);
    EXPECT_EQ(mac.logsWith("Error in receiving the ccx interface").size(), 1u);
    EXPECT_EQ(mac.events().size(), 1u);
}

TEST_F(WlanccxWorkerContext, InitFromInsideTriggerEventReturns) {
    qvx_ccx_interface* before = ccxOf(mngr);
    int status = -1;
    mac.setOnTriggerEvent([&] { status = mngr->qvx_drv_mngr_init(mngr, &context); });
    process(kAddtsResponse);
    EXPECT_EQ(status, QVX_SUCCESS);
    EXPECT_NE(ccxOf(mngr), nullptr);
    EXPECT_NE(ccxOf(mngr), before);

    // the new manager handles the next frame, which raises a second init
    process(kAddtsResponse);
    EXPECT_EQ(mac.events().size(), 2u);
    EXPECT_EQ(mac.logsWith("Initialized QVX Driver ret = 0").size(), 3u);
}

class WlanccxWorkerInManager : public ConnectedModule {
  protected:
    // The worker is held inside the CCX manager; |call| runs on a thread of
    // its own until it waits for the worker or logs |done|.
    template <typename Call>
    std::thread startWhileWorkerInManager(Call call, const char* done) {
        mac.holdAt(kInsideManager);
        receive(kShortFrame);
        mac.waitUntilHeld();
        wq = mngr->qvx_work_queue;
        std::thread caller(call);
        while (kshim_workqueue_waiters(wq) == 0 && mac.logsWith(done).empty())
            sched_yield();
        return caller;
    }

    workqueue_struct* wq = nullptr;
};

// The manager's detach, counted on its way through the hook of the interface.
std::atomic<int> gDetaches{0};
void (*gDetach)(qvx_ccx_interface*) = nullptr;

void countedDetach(qvx_ccx_interface* ccx) {
    ++gDetaches;
    gDetach(ccx);
}

TEST_F(WlanccxWorkerInManager, DeinitDetachesOnlyOnceTheWorkerIsOut) {
    constexpr char kDone[] = "De-Initialized QVX Driver";
    qvx_ccx_interface* ccx = ccxOf(mngr);
    gDetach = ccx->qvx_ccx_mngr_detach;
    ccx->qvx_ccx_mngr_detach = countedDetach;
    std::thread deinit = startWhileWorkerInManager(
            [this] { EXPECT_EQ(mngr->qvx_drv_mngr_deinit(mngr), QVX_SUCCESS); }, kDone);
    EXPECT_TRUE(mac.logsWith(kDone).empty());
    EXPECT_EQ(gDetaches, 0);
    mac.release();
    deinit.join();
    EXPECT_EQ(gDetaches, 1);
    EXPECT_EQ(ccxOf(mngr), nullptr);
    EXPECT_EQ(mac.logsWith(kRunEnd).size(), 1u);
}

TEST_F(WlanccxWorkerInManager, UnloadDetachesOnlyOnceTheWorkerIsOut) {
    constexpr char kDone[] = "QVX Driver Module Exit";
    qvx_ccx_interface* ccx = ccxOf(mngr);
    std::thread unload = startWhileWorkerInManager(cleanup_module, kDone);
    EXPECT_TRUE(mac.logsWith(kDone).empty());
    EXPECT_EQ(ccxOf(mngr), ccx);
    mac.release();
    unload.join();
    EXPECT_EQ(mac.logsWith(kDone).size(), 1u);
}

} // namespace
} // namespace wlanccx
