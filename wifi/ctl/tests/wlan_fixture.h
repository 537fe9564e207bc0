// Shared set-up of the client tests: a fake nl80211 family and the captured log.
#pragma once

#include <android/log.h>
#include <net/if.h>
#include <stdint.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cvtest/fake_nl80211.h"
#include "cvtest/log_capture.h"

namespace wlantest {

constexpr uint16_t kFamily = 0x1c;

using Bytes = std::vector<uint8_t>;

class WlanTest : public ::testing::Test {
  protected:
    std::shared_ptr<cvtest::FakeNl80211> fake = cvtest::FakeNl80211::install(kFamily);
    cvtest::LogCapture log;

    // Everything the client wrote to the log (ERROR, "JNI_DEBUG_LOG"), in order.
    std::vector<std::string> logged() const {
        std::vector<std::string> texts;
        for (const cvtest::LogLine& line : log.lines()) {
            EXPECT_EQ(ANDROID_LOG_ERROR, line.priority) << line;
            EXPECT_EQ("JNI_DEBUG_LOG", line.tag) << line;
            texts.push_back(line.text);
        }
        return texts;
    }
    bool logs(const std::string& text) const { return log.count(text) > 0; }

    // The only request sent; fails the test when there is not exactly one.
    cvtest::FakeNl80211::Request onlyRequest() const {
        const auto requests = fake->requests();
        EXPECT_EQ(1u, requests.size());
        return requests.empty() ? cvtest::FakeNl80211::Request{} : requests[0];
    }
};

// Bytes of a little-endian 32-bit value.
inline Bytes le32(uint32_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Generic-netlink header of `command`, then NL80211_ATTR_IFINDEX with the index of "wlan0".
inline Bytes requestHead(uint8_t command) {
    return concat({{command, 0, 0, 0, 8, 0, 3, 0}, le32(if_nametoindex("wlan0"))});
}

} // namespace wlantest
