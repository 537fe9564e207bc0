// Nodes and files that are terminals: the bridge opens them without taking one as the controlling
// terminal of a session leader (the Java process may be one).
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "CKDXFerroxMobileStub.h"
#include "CKDXStorageFileSystem.h"
#include "CKDXZirraSpiMobileStub.h"
#include "bridge_test_support.h"
#include "cvtest/child.h"
#include "cvtest/fake_kdx.h"
#include "cvtest/fake_serial_line.h"

namespace scantokdx::test {
namespace {

constexpr char kSector[] = "/data/kdx/sector0";

TEST(BridgeOnATerminal, NoOpenMakesItTheControllingTerminal) {
    const struct {
        const char* name;
        std::string path;  // the device path that is a terminal line
        const char* input; // sent before the open, for opens that read a line
        std::function<void(const cvtest::DeviceRoot&)> open;
    } cases[] = {
            {"write_int", node("power_enable"), "",
             [](const cvtest::DeviceRoot&) { write_int(kPowerEnablePath, 1); }},
            {"read_int", node("scan_enable"), "0\n",
             [](const cvtest::DeviceRoot&) {
                 int value;
                 read_int(kScanEnablePath, &value);
             }},
            {"line watcher", node("ready"), "1\n",
             [](const cvtest::DeviceRoot&) {
                 CKDXZirraSpiMobileStub stub;
                 cvtest::kdx::RecordingIoClient client;
                 stub.GetIOHandler(KDX_SPI_READY_TO_SEND)->RegisterStatusChangedClient(&client);
                 stub.GetIOHandler(KDX_SPI_READY_TO_SEND)->RegisterStatusChangedClient(nullptr);
             }},
            {"Spi_Init", "/dev/spidev2.0", "",
             [](const cvtest::DeviceRoot&) {
                 CKDXZirraSpiMobileStub stub;
                 stub.Spi_Init(CKDX_SPI_Scanengine_InitParams{0, 8, 1000000});
             }},
            {"storage read-only", kSector, "",
             [](const cvtest::DeviceRoot& root) {
                 CKDXStorageFileSystem(0, root.path(kSector).c_str()).Open(0);
             }},
            {"storage read/write", kSector, "",
             [](const cvtest::DeviceRoot& root) {
                 CKDXStorageFileSystem(0, root.path(kSector).c_str()).Open(1);
             }},
    };
    const cvtest::DeviceRoot root;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeEngineNodes(root);
        // The line is made in the session's child: under the ARM build's emulator, a child
        // forked from a process with threads (the line's reader) cannot start a thread of its
        // own (the line watcher's).
        EXPECT_FALSE(cvtest::takesControllingTerminal([&] {
            // Held until the child ends: closing the line would hang it up.
            auto* line = new cvtest::FakeSerialLine(root, c.path);
            const std::string input = c.input;
            line->send({input.begin(), input.end()});
            c.open(root);
        }));
        root.remove(c.path); // the link to the child's line, gone with it
    }
}

} // namespace
} // namespace scantokdx::test
