// Module entry and exit, the debug-log filter, CCX manager set-up.
#include <gmock/gmock.h>

#include "cvtest/symbols.h"
#include "module_fixture.h"

namespace wlanccx {
namespace {

using cvtest::FakeMac80211;

// The kernel loader's entry points, the shim's frame calls and its test control.
TEST(WlanccxLifecycle, HostLibraryExportsTheLoaderEntryPoints) {
    // Each symbol maps to the type letter 'T' that exportedSymbols is expected to report for it.
    // The list covers the loader entry points, the frame calls and the test-control calls.
    std::map<std::string, char> expected = {{"init_module", 'T'},
                                            {"cleanup_module", 'T'},
                                            {"alloc_skb", 'T'},
                                            {"skb_put", 'T'},
                                            {"kfree_skb", 'T'},
                                            {"kshim_fail_down_interruptible", 'T'},
                                            {"kshim_skb_add_paged", 'T'},
                                            {"kshim_fail_skb_linearize", 'T'},
                                            {"kshim_workqueue_waiters", 'T'}};
    // ContainerEq needs the two maps to be equal, so an extra export, a missing one or a different
    // type letter fails the test.
    EXPECT_THAT(cvtest::exportedSymbols(WLANCCX_HOST_LIBRARY), ::testing::ContainerEq(expected));
}

TEST(WlanccxLifecycle, RefusedAttachLeavesTheModuleLoadedAndInactive) {
    FakeMac80211 mac;
    // The fake mac80211 answers the attach with null. init_module still returns 0, so the module
    // stays loaded, and it logs the attach failure once along with Init ret=3.
    mac.setAttachAnswersNull(true);
    EXPECT_EQ(init_module(), 0);
    EXPECT_TRUE(loggedOnce(mac, "Failed to initialize mac80211 interface", 2, 3));
    EXPECT_TRUE(loggedOnce(mac, "QVX Driver Module Init ret=3", 1, 1));

    // After a refused attach, cleanup adds exactly one line, the exit line.
    size_t before = mac.logs().size();
    cleanup_module();
    auto logs = mac.logs();
    ASSERT_EQ(logs.size(), before + 1);
    EXPECT_EQ(logs.back().text, "QVX Driver Module Exit");
}

TEST(WlanccxLifecycle, AcceptedAttachActivatesTheModule) {
    FakeMac80211 mac;
    EXPECT_EQ(init_module(), 0);
    EXPECT_TRUE(loggedOnce(mac, "QVX Driver Module Init ret=0", 1, 1));
    // This is the manager the module handed to the fake at attach.
    qvx_drv_mngr* mngr = mac.manager();
    ASSERT_NE(mngr, nullptr);
    // mac80211 is handed the module's own hooks, as the manager stores them
    cvtest::AttachedHooks hooks = mac.hooks();
    ASSERT_NE(hooks.recvNotification, nullptr);
    // The hooks given to mac80211 must be the very function pointers stored in the manager, not
    // copies of other functions.
    EXPECT_EQ(hooks.recvNotification, mngr->qvx_drv_recv_notification);
    EXPECT_EQ(hooks.mngrDeinit, mngr->qvx_drv_mngr_deinit);
    EXPECT_EQ(hooks.bldAssocInfo, mngr->qvx_drv_bld_assoc_info);
    EXPECT_NE(mngr->qvx_drv_mngr_init, nullptr);
    EXPECT_NE(mngr->qvx_drv_recv_pkt, nullptr);
    // Before qvx_drv_mngr_init runs, the manager has no CCX interface, is disconnected and counts
    // no queued data.
    EXPECT_EQ(mngr->ccx_iface, nullptr);
    EXPECT_EQ(mngr->connection_state, QVX_STA_DISCONNECTED);
    EXPECT_EQ(mngr->data_count, 0u);
    cleanup_module();
    EXPECT_TRUE(loggedOnce(mac, "QVX Driver Module Exit", 1, 1));
}

TEST(WlanccxLifecycle, DisabledZonesMakeNoDebugLogCall) {
    FakeMac80211 mac;
    // With no zone enabled, zones are still queried, but no debug-log call may follow, even on the
    // error path below.
    mac.setEnabledZones(0);
    ASSERT_EQ(init_module(), 0);
    qvx_drv_mngr* mngr = mac.manager();
    int context = 0;
    EXPECT_EQ(mngr->qvx_drv_mngr_init(mngr, &context), QVX_SUCCESS);
    // Deinit with a null handle takes the invalid-handle error path, which would log if the filter
    // let it through.
    EXPECT_EQ(mngr->qvx_drv_mngr_deinit(nullptr), QVX_INVALID_PRM);
    cleanup_module();
    EXPECT_GT(mac.zoneQueries(), 0);
    EXPECT_EQ(mac.debugLogCalls(), 0);
}

using WlanccxManager = LoadedModule;

TEST_F(WlanccxManager, InitNeedsManagerAndContext) {
    // A null context and a null manager are each refused, and neither attaches a CCX interface.
    EXPECT_EQ(mngr->qvx_drv_mngr_init(mngr, nullptr), QVX_INVALID_PRM);
    EXPECT_EQ(mngr->qvx_drv_mngr_init(nullptr, &context), QVX_INVALID_PRM);
    EXPECT_EQ(mngr->ccx_iface, nullptr);
}

TEST_F(WlanccxManager, InitAttachesTheCcxManager) {
    initCcx();
    ASSERT_NE(mngr->ccx_iface, nullptr);
    EXPECT_EQ(mngr->ccx_iface->qvx_drv_cxt, mngr);
    EXPECT_EQ(mngr->ccx_iface->ccxSupportedVersion, 4);
    EXPECT_EQ(mngr->ccx_iface->apCandidateCcxVersion, 0);
    EXPECT_EQ(mac.logsWith("Initialized QVX Driver ret = 0").size(), 1u);
}

// The old CCX manager is detached, not leaked (LeakSanitizer), and the new one works.
TEST_F(WlanccxManager, RepeatedInitReplacesTheCcxManager) {
    // A second init with no deinit in between must succeed and leave a working interface.
    initCcx();
    initCcx();
    EXPECT_NE(mngr->ccx_iface, nullptr);
}

TEST_F(WlanccxManager, DeinitDetachesAndIsRepeatable) {
    initCcx();
    // Deinit with no CCX interface attached is not an error. Both calls succeed, and each logs its
    // line, which gives the count of 2.
    EXPECT_EQ(mngr->qvx_drv_mngr_deinit(mngr), QVX_SUCCESS);
    EXPECT_EQ(mngr->ccx_iface, nullptr);
    EXPECT_EQ(mngr->qvx_drv_mngr_deinit(mngr), QVX_SUCCESS);
    EXPECT_EQ(mac.logsWith("De-Initialized QVX Driver ret=0").size(), 2u);

    // A null handle is refused and logged once, at priority 2 and zone 3.
    EXPECT_EQ(mngr->qvx_drv_mngr_deinit(nullptr), QVX_INVALID_PRM);
    EXPECT_TRUE(loggedOnce(mac, "Invalid qvx_drv handle", 2, 3));
}

} // namespace
} // namespace wlanccx
