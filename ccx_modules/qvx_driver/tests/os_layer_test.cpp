// The OS layer's memory and transmit-buffer wrappers, called on their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "QvxDrvOs.h"
#include "cvtest/fake_mac80211.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(WlanccxOsLayer, MemzeroClearsExactlyTheGivenBytes) {
    Bytes b(6, 0xAA);
    os_memzero(b.data() + 1, 3);
    EXPECT_EQ(b, (Bytes{0xAA, 0, 0, 0, 0xAA, 0xAA}));
    os_memzero(b.data(), 0);
    EXPECT_EQ(b[0], 0xAA);
}

class WlanccxTxBuff : public ::testing::Test {
  protected:
    void SetUp() override {
        skb = alloc_skb(12, 0);
        memcpy(skb_put(skb, 4), "\x01\x02\x03\x04", 4);
    }
    void TearDown() override { kfree_skb(skb); }

    bool unchanged() const {
        return skb->len == 4 && skb->data == skb->head && skb_tailroom(skb) == 8 &&
               Bytes(skb->data, skb->data + 4) == (Bytes{1, 2, 3, 4});
    }

    cvtest::FakeMac80211 mac; // the debug log
    sk_buff* skb = nullptr;
};

TEST_F(WlanccxTxBuff, AllocationReserveAndSendDoNothing) {
    EXPECT_EQ(os_tx_buff_alloc(64), nullptr);
    os_tx_buff_reserve(skb, 2);
    EXPECT_TRUE(unchanged());
    // still the caller's: TearDown frees it once (AddressSanitizer)
    os_tx_buff_send(skb);
    EXPECT_TRUE(unchanged());
}

// The clone shares the bytes and outlives the original (AddressSanitizer);
// both are freed (LeakSanitizer).
TEST_F(WlanccxTxBuff, CloneSharesTheDataAndFreeReleasesIt) {
    sk_buff* clone = os_tx_buff_clone(skb);
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone, skb);
    EXPECT_EQ(clone->data, skb->data);
    EXPECT_EQ(clone->len, 4u);
    os_tx_buff_free(skb);
    skb = nullptr;
    EXPECT_EQ(Bytes(clone->data, clone->data + clone->len), (Bytes{1, 2, 3, 4}));
    os_tx_buff_free(clone);

    EXPECT_EQ(os_tx_buff_clone(nullptr), nullptr);
    os_tx_buff_free(nullptr);
}

} // namespace
