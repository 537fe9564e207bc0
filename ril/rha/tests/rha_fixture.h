// The modem power adaptation under the radio-layer stand-in, on the virtual clock.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cv/clock.h"
#include "cvtest/device_root.h"
#include "cvtest/radio_layer.h"

namespace rha::test {

#define MODEM "/sys/devices/platform/mira_modem/"
constexpr char kStatus[] = "ril.rha.status";

class RhaTest : public ::testing::Test {
  protected:
    // Each test runs on the virtual clock; TearDown switches it back so later tests see the real
    // one.
    void SetUp() override { cv_clock_set_virtual(1); }
    void TearDown() override { cv_clock_set_virtual(0); }

    // Virtual-clock time in whole milliseconds: nanoseconds divided by 1,000,000 and truncated, so
    // 2,999,999 ns reads as 2 ms.
    uint64_t nowMs() const { return cv_clock_now_ns() / 1000000u; }
    std::vector<std::string> info() const { return mLayer.texts(4); }
    std::vector<std::string> errors() const { return mLayer.texts(1); }

    cvtest::DeviceRoot mRoot;
    cvtest::RadioLayer& mLayer = cvtest::RadioLayer::get();
};

} // namespace rha::test
