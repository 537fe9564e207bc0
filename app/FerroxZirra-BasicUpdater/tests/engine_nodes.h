// A device tree for the engine transports: the reader type, the engine control nodes as FIFOs
// (every byte written can be read back), the staged power module with its boost node, and
// the virtual clock.
#pragma once

#include <dirent.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cv/clock.h"
#include "cvtest/device_root.h"
#include "cvtest/hw_modules.h"
#include "cvtest/log_capture.h"

namespace fz::test {

constexpr char kPowerEnable[] = "/sys/devices/platform/cv-scan/power_enable";
constexpr char kScanEnable[] = "/sys/devices/platform/cv-scan/scan_enable";
constexpr char kReady[] = "/sys/devices/platform/cv-scan/ready";
constexpr char kReaderType[] = "/sys/devices/platform/factory_data/factory_data_reader_type";
constexpr char kBoost[] = "/sys/devices/system/cpu/cpufreq/interactive/boost";
constexpr char kFrequencies[] =
        "/sys/devices/system/cpu/cpu0/cpufreq/scaling_available_frequencies";

// The 4-byte records of write_int.
inline std::string record(char digit) {
    return std::string(1, digit) + std::string(3, '\0');
}

// Descriptors open in this process.
inline int openDescriptors() {
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (dir != nullptr && readdir(dir) != nullptr)
        ++count;
    if (dir != nullptr) closedir(dir);
    return count;
}

// The log lines of one tag.
inline std::vector<cvtest::LogLine> linesOf(const cvtest::LogCapture& log, const std::string& tag) {
    std::vector<cvtest::LogLine> lines;
    for (const cvtest::LogLine& line : log.lines()) {
        if (line.tag == tag) lines.push_back(line);
    }
    return lines;
}

class EngineNodes : public ::testing::Test {
  protected:
    void SetUp() override {
        cv_clock_set_virtual(1);
        cvtest::linkStagedModules(mRoot);
        mRoot.setProperty("ro.product.board", "vega");
        mRoot.write(kFrequencies, "300000 1008000\n");
        mRoot.makeFifo(kBoost);
        mBoost = std::make_unique<cvtest::FifoCapture>(mRoot, kBoost);
        mRoot.makeFifo(kPowerEnable);
        mPower = std::make_unique<cvtest::FifoCapture>(mRoot, kPowerEnable);
    }
    void TearDown() override { cv_clock_set_virtual(0); }

    uint64_t nowMs() const { return cv_clock_now_ns() / 1000000u; }
    void setReaderType(int type) { mRoot.write(kReaderType, std::to_string(type) + "\n"); }

    cvtest::DeviceRoot mRoot;
    std::unique_ptr<cvtest::FifoCapture> mBoost;
    std::unique_ptr<cvtest::FifoCapture> mPower;
};

} // namespace fz::test
