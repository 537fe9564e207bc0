// The CCX module loaded as the kernel would load it, with the fake mac80211.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "CCX/QvxCcxMngr.h"
#include "cvtest/fake_mac80211.h"

namespace wlanccx {

using Bytes = std::vector<uint8_t>;

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// |len| bytes of |b| from |from| on.
inline Bytes slice(const Bytes& b, size_t from, size_t len) {
    return Bytes(b.begin() + from, b.begin() + from + len);
}

// One line holds |text|, logged under the CCX module bit at |priority|, |zone|.
inline ::testing::AssertionResult loggedOnce(const cvtest::FakeMac80211& mac,
                                             const std::string& text, unsigned priority,
                                             unsigned zone) {
    auto lines = mac.logsWith(text);
    if (lines.size() != 1)
        return ::testing::AssertionFailure() << lines.size() << " lines: " << text;
    const cvtest::KernelLogLine& line = lines[0];
    if (line.module != 64 || line.priority != priority || line.zone != zone)
        return ::testing::AssertionFailure()
               << text << " logged as " << line.module << "/" << line.priority << "/" << line.zone;
    return ::testing::AssertionSuccess();
}

class LoadedModule : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(init_module(), 0);
        mngr = mac.manager();
        ASSERT_NE(mngr, nullptr);
    }
    void TearDown() override { cleanup_module(); }

    void initCcx() { ASSERT_EQ(mngr->qvx_drv_mngr_init(mngr, &context), QVX_SUCCESS); }

    // Hands a copy of |report| over; the module owns it from then on.
    int notify(const Bytes& report, uint32_t type, qvx_drv_notification state) {
        auto* buff = static_cast<uint8_t*>(malloc(report.size() ? report.size() : 1));
        if (!report.empty()) memcpy(buff, report.data(), report.size());
        return mngr->qvx_drv_recv_notification(mngr, buff, static_cast<uint32_t>(report.size()),
                                               type, state);
    }

    // A notification stores the connection state (this one sends nothing).
    void connect() {
        initCcx();
        ASSERT_EQ(notify({1}, REPORT_MAX, QVX_STA_CONNECTED), QVX_ERROR);
    }

    // A frame holding |bytes|, with |tailroom| bytes free behind them.
    static sk_buff* frame(const Bytes& bytes, unsigned tailroom = 0) {
        sk_buff* skb = alloc_skb(static_cast<unsigned>(bytes.size()) + tailroom, 0);
        if (!bytes.empty())
            memcpy(skb_put(skb, static_cast<unsigned>(bytes.size())), bytes.data(), bytes.size());
        return skb;
    }

    // A frame holding |bytes|, of which the last |paged| are paged.
    static sk_buff* pagedFrame(const Bytes& bytes, size_t paged) {
        const size_t linear = bytes.size() - paged;
        sk_buff* skb = frame(slice(bytes, 0, linear));
        kshim_skb_add_paged(skb, bytes.data() + linear, static_cast<unsigned>(paged));
        return skb;
    }

    cvtest::FakeMac80211 mac;
    qvx_drv_mngr* mngr = nullptr;
    int context = 0;
};

// The last line of every run of the module's worker.
constexpr char kRunEnd[] = "@ Returning from qvx_workfunction";

// Connected, with the CCX manager attached: frames are processed.
class ConnectedModule : public LoadedModule {
  protected:
    void SetUp() override {
        LoadedModule::SetUp();
        connect();
    }

    // Hands a frame holding |bytes|, the last |paged| of them paged, to the
    // receive hook (the module owns it).
    void receive(const Bytes& bytes, size_t paged = 0) {
        ASSERT_EQ(mngr->qvx_drv_recv_pkt(mngr, paged ? pagedFrame(bytes, paged) : frame(bytes)),
                  QVX_SUCCESS);
        ++mReceived;
    }

    // Receives |bytes| and waits until the worker is done with every frame.
    void process(const Bytes& bytes, size_t paged = 0) {
        receive(bytes, paged);
        mac.waitForLogs(kRunEnd, mReceived);
    }

  private:
    size_t mReceived = 0;
};

} // namespace wlanccx
