// libKDX's use of the SPI stub's line watchers, for the tests in C++ and from Java.
#pragma once

#include <functional>
#include <string>

#include "cvtest/fake_kdx.h"

namespace scantokdx::test {

// The SPI stub's input lines and their nodes.
constexpr KDX_Scanengine_spi_control kSpiInputLines[] = {KDX_SPI_READY_TO_SEND, KDX_SPI_GOOD_READ,
                                                         KDX_SPI_POWER_ON_CTRL};
constexpr const char* kSpiInputNodes[] = {"/sys/devices/platform/cv-scan/ready",
                                          "/sys/devices/platform/cv-scan/good_read",
                                          "/sys/devices/platform/cv-scan/power_on_control"};

// Registers one client per input line of the SPI stub that libKDX got last, from libKDX's own
// thread, then raises each line (`raise` sets the node to "1" and signals the change) and waits
// for its client's report. True when every watcher reported.
inline bool watchSpiLines(cvtest::kdx::RecordingIoClient (&clients)[3],
                          const std::function<void(const char* node)>& raise) {
    IKDX_SPI_ScanengineInterface* spi = cvtest::kdx::spi();
    if (spi == nullptr) return false;
    cvtest::kdx::runOnWorker([&] {
        for (int i = 0; i < 3; ++i) {
            spi->GetIOHandler(kSpiInputLines[i])->RegisterStatusChangedClient(&clients[i]);
        }
    });
    bool all = true;
    for (int i = 0; i < 3; ++i) {
        const size_t before = clients[i].reports().size();
        raise(kSpiInputNodes[i]);
        all &= clients[i].waitFor(before + 1).size() > before;
    }
    return all;
}

} // namespace scantokdx::test
