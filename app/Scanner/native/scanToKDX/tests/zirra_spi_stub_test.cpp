// SPI engine stub: spidev set-up and transfers through the fake spidev, the power-cycling
// reset, the lines, the watcher threads, and the checks that end the process.
#include <errno.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CKDXZirraSpiMobileStub.h"
#include "bridge_test_support.h"
#include "cv/clock.h"
#include "cvtest/fake_kdx.h"
#include "cvtest/fake_spidev.h"

namespace scantokdx::test {
namespace {

using cvtest::kdx::RecordingIoClient;

// Log lines are matched by this source name, so logged() counts a message only when it is placed
// in the stub's own file and the named function.
constexpr char kFile[] = "CKDXZirraSpiMobileStub.cpp";
// The path the fake spidev is registered under in SetUp, and also the node whose open descriptors
// the tests count to see whether the device is open.
constexpr char kSpidev[] = "/dev/spidev2.0";
// The Linux spidev requests, as numbers.
constexpr unsigned long kWrMode = 0x40016b01;
constexpr unsigned long kWrBitsPerWord = 0x40016b03;
constexpr unsigned long kWrMaxSpeedHz = 0x40046b04;
constexpr unsigned long kMessage1 = 0x40206b00;

// The engine nodes are made and the fake spidev is registered before the stub is constructed, so
// the constructor's node checks pass and every later open of kSpidev reaches the fake. ZirraChecks
// shows that a missing node ends the process.
class ZirraStub : public testing::Test {
  protected:
    void SetUp() override {
        makeEngineNodes(root);
        cv::registerFakeDevice(kSpidev, spidev);
        stub = std::make_unique<CKDXZirraSpiMobileStub>();
    }
    void TearDown() override { cv::unregisterFakeDevice(kSpidev); }

    bool logged(int priority, const char* function, const std::string& text) const {
        return hasLocated(log, priority, kFile, function, text);
    }
    // The defaults are mode 0, 8-bit words and 6 MHz. The result is Spi_Init's own: 1 on success
    // and -1 on failure in these tests.
    KDX_INT init(uint32_t mode = 0, uint32_t bits = 8, uint32_t speed = 6000000) {
        return stub->Spi_Init(CKDX_SPI_Scanengine_InitParams{mode, bits, speed});
    }

    cvtest::DeviceRoot root;
    cvtest::LogCapture log;
    std::shared_ptr<cvtest::FakeSpidev> spidev = std::make_shared<cvtest::FakeSpidev>();
    // This member is declared last, so it is destroyed first, before the fake spidev, the log
    // capture and the device root it uses.
    std::unique_ptr<CKDXZirraSpiMobileStub> stub;
};

// Only the first init on a closed device issues requests, one each for mode, word size and speed,
// in that order. The device keeps just the low byte of mode and word size: 0x103 becomes 3 and
// 0x1208 becomes 8.
TEST_F(ZirraStub, InitAppliesModeWordSizeAndSpeedOnce) {
    EXPECT_EQ(1, init(0x103, 0x1208, 6000000)); // low bytes of mode and word size
    EXPECT_EQ((std::vector<unsigned long>{kWrMode, kWrBitsPerWord, kWrMaxSpeedHz}),
              spidev->requests());
    EXPECT_EQ(3, spidev->mode());
    EXPECT_EQ(8, spidev->bitsPerWord());
    EXPECT_EQ(6000000u, spidev->maxSpeedHz());

    // This init on an already open device still returns 1, but it issues no request and changes
    // nothing: there are still 3 requests and the mode is still 3.
    EXPECT_EQ(1, init(1, 16, 1000));
    EXPECT_EQ(3u, spidev->requests().size());
    EXPECT_EQ(3, spidev->mode());

    // Closed again, the next init sets the device up anew.
    EXPECT_EQ(1, stub->Spi_Deinit());
    EXPECT_EQ(1, init(1, 16, 1000));
    EXPECT_EQ(1, spidev->mode());
    // After Spi_Deinit the three requests are issued again, so the total rises from 3 to 6 and the
    // new mode 1 is applied.
    EXPECT_EQ(6u, spidev->requests().size());
}

// Pairs the spidev request that is made to fail with the text Spi_Init logs for that failure.
struct InitFailure {
    unsigned long request;
    const char* message;
};

class ZirraInitFailure : public ZirraStub, public testing::WithParamInterface<InitFailure> {};

// Whichever of the three set-up requests fails, init returns -1 and the descriptor is closed
// again. A later transfer then fails at once, logs nothing and leaves no descriptor of kSpidev
// open.
TEST_P(ZirraInitFailure, LeavesTheDeviceClosed) {
    spidev->failRequest(GetParam().request, EINVAL);
    EXPECT_EQ(-1, init());
    EXPECT_TRUE(logged(ANDROID_LOG_ERROR, "Spi_Init", GetParam().message));
    uint8_t byte = 0;
    // The log is cleared here so the emptiness check below sees only what the transfer logs.
    log.clear();
    EXPECT_EQ(-1, stub->Spi_Transfer(&byte, nullptr, 1));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(0, openDescriptors(root, kSpidev));
}

INSTANTIATE_TEST_SUITE_P(Requests, ZirraInitFailure,
                         testing::Values(InitFailure{kWrMode, "can't set spi mode\n"},
                                         InitFailure{kWrBitsPerWord, "can't set bits per word\n"},
                                         InitFailure{kWrMaxSpeedHz, "can't set max speed hz\n"}));

// With the node removed, opening spidev fails, and init reports -1 with its own message.
TEST_F(ZirraStub, InitWithoutTheNodeFails) {
    root.remove(kSpidev);
    EXPECT_EQ(-1, init());
    EXPECT_TRUE(logged(ANDROID_LOG_ERROR, "Spi_Init", "can't open spidev node\n"));
}

// When both buffers are given, the stub sends one message request holding one transfer record. The
// record points at the caller's own buffers, not at copies. The result is the requested length,
// not the request's result: with the result set to 1, the call still returns 4.
TEST_F(ZirraStub, FullDuplexTransferAnswersTheRequestedLength) {
    ASSERT_EQ(1, init());
    spidev->setResponder([](const cvtest::FakeSpidev::Transfer&) {
        return std::vector<uint8_t>{0xA1, 0xA2, 0xA3, 0xA4};
    });
    spidev->setMessageResult(1); // any positive result counts as success
    const uint8_t tx[4] = {0x10, 0x20, 0x30, 0x40};
    uint8_t rx[4] = {};
    EXPECT_EQ(4, stub->Spi_Transfer(tx, rx, 4));
    EXPECT_EQ((std::vector<uint8_t>{0xA1, 0xA2, 0xA3, 0xA4}), std::vector<uint8_t>(rx, rx + 4));

    ASSERT_EQ(1u, spidev->transfers().size());
    EXPECT_EQ(kMessage1, spidev->requests().back());
    const cvtest::FakeSpidev::Transfer t = spidev->transfers()[0];
    EXPECT_EQ((std::vector<uint8_t>{0x10, 0x20, 0x30, 0x40}), t.tx);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(tx), t.record.tx_buf);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(rx), t.record.rx_buf);
    EXPECT_EQ(4u, t.record.len);
    // Device defaults: no speed, delay, word size or chip-select change of its own.
    EXPECT_EQ(0u, t.record.speed_hz);
    EXPECT_EQ(0u, t.record.delay_usecs);
    EXPECT_EQ(0u, t.record.bits_per_word);
    EXPECT_EQ(0u, t.record.cs_change);
    EXPECT_EQ(0u, t.record.tx_nbits);
    EXPECT_EQ(0u, t.record.rx_nbits);
}

// A failed message reports -1 and logs the errno, which is EIO, shown as 5. The device stays open,
// so one descriptor remains and later transfers can be tried.
TEST_F(ZirraStub, FailedFullDuplexTransferKeepsTheDeviceOpen) {
    ASSERT_EQ(1, init());
    spidev->failRequest(kMessage1, EIO);
    uint8_t tx[2] = {1, 2}, rx[2];
    EXPECT_EQ(-1, stub->Spi_Transfer(tx, rx, 2));
    EXPECT_TRUE(logged(ANDROID_LOG_ERROR, "Spi_Transfer", "can't write / read spi message (5)\n"));
    EXPECT_EQ(1, openDescriptors(root, kSpidev));
}

// With only rx the stub calls read() on the node, and with only tx it calls write(); no message
// request is made. The read returns the 3 bytes present out of the 8 asked for. It moves the
// shared file offset to 3, so the 2 written bytes land after them and the file reads back as 5
// bytes.
TEST_F(ZirraStub, OneWayTransfersAreReadsAndWritesOfTheNode) {
    root.write(kSpidev, "\x51\x52\x53");
    ASSERT_EQ(1, init());
    uint8_t rx[8] = {};
    EXPECT_EQ(3, stub->Spi_Transfer(nullptr, rx, 8));
    EXPECT_EQ(std::string("\x51\x52\x53"), std::string(rx, rx + 3));
    const uint8_t tx[2] = {0x61, 0x62};
    EXPECT_EQ(2, stub->Spi_Transfer(tx, nullptr, 2));
    EXPECT_EQ("\x51\x52\x53\x61\x62", root.read(kSpidev));
    EXPECT_TRUE(spidev->transfers().empty());
}

// Linking the node to /dev/full makes every write fail with ENOSPC. The expected line is built
// with the same %p formatting the stub logs with, because pointer text varies from run to run.
TEST_F(ZirraStub, FailedWriteIsLoggedWithItsBuffers) {
    root.linkToDevFull(kSpidev);
    ASSERT_EQ(1, init());
    const uint8_t tx[3] = {1, 2, 3};
    EXPECT_EQ(-1, stub->Spi_Transfer(tx, nullptr, 3));
    char expected[128];
    snprintf(expected, sizeof(expected), "can't write spi message (%d) [%p %p %d]\n", ENOSPC,
             static_cast<const void*>(tx), static_cast<void*>(nullptr), 3);
    EXPECT_TRUE(logged(ANDROID_LOG_ERROR, "Spi_Transfer", expected)) << expected;
}

// Each bad call returns -1 without any transfer: first on a closed device, then with a length of
// 0, then with both buffers null. None of them leaves a log line under the bridge tag.
TEST_F(ZirraStub, TransferArgumentsAreChecked) {
    uint8_t buffer[2] = {};
    EXPECT_EQ(-1, stub->Spi_Transfer(buffer, buffer, 2)); // closed
    ASSERT_EQ(1, init());
    EXPECT_EQ(-1, stub->Spi_Transfer(buffer, buffer, 0));
    EXPECT_EQ(-1, stub->Spi_Transfer(nullptr, nullptr, 2));
    EXPECT_TRUE(spidev->transfers().empty());
    for (const cvtest::LogLine& line : log.lines())
        EXPECT_NE(kBridgeTag, line.tag) << line;
}

// Both nodes are made FIFOs so that every single write is captured, not only the final content.
// The virtual clock lets the reset's sleeps advance time without real waiting, so their total must
// be exactly 2.2 s. Power is written 0 then 1, and the laser line is only driven to 0.
TEST_F(ZirraStub, HardwareResetPowerCyclesIn2200ms) {
    root.makeFifo(node("power_enable"));
    root.makeFifo(node("laser_enable"));
    cvtest::FifoCapture power(root, node("power_enable"));
    cvtest::FifoCapture trigger(root, node("laser_enable"));
    cv_clock_set_virtual(1);
    const uint64_t start = cv_clock_now_ns();
    stub->HardwareReset();
    EXPECT_EQ(2200000000u, cv_clock_now_ns() - start);
    EXPECT_EQ(written('0') + written('1'), power.take());
    EXPECT_EQ(written('0'), trigger.take());
}

// The control ids 0 to 4 map, in order, to the five nodes listed. Setting HIGH writes 1, setting
// LOW writes 0, and any other value also writes 0. Reading a node that holds "2" gives LOW, so
// only a 1 reads as high.
TEST_F(ZirraStub, LinesAreActiveHigh) {
    const char* const nodes[] = {"ready", "good_read", "laser_enable", "scan_enable",
                                 "power_on_control"};
    for (int line = 0; line < 5; ++line) {
        SCOPED_TRACE(nodes[line]);
        IKDX_SPI_ScanengineIO* io =
                stub->GetIOHandler(static_cast<KDX_Scanengine_spi_control>(line));
        ASSERT_NE(nullptr, io);
        io->SetState(KDX_SPI_HIGH);
        EXPECT_EQ(written('1'), root.read(node(nodes[line])));
        EXPECT_EQ(KDX_SPI_HIGH, io->GetState());
        io->SetState(KDX_SPI_LOW);
        EXPECT_EQ(written('0'), root.read(node(nodes[line])));
        EXPECT_EQ(KDX_SPI_LOW, io->GetState());
        io->SetState(static_cast<KDX_Scanengine_spi_control_value>(2));
        EXPECT_EQ(written('0'), root.read(node(nodes[line])));
        root.write(node(nodes[line]), "2\n");
        EXPECT_EQ(KDX_SPI_LOW, io->GetState());
    }
    // Ids outside 0 to 4, such as 5 or -1, give no handler at all.
    EXPECT_EQ(nullptr, stub->GetIOHandler(static_cast<KDX_Scanengine_spi_control>(5)));
    EXPECT_EQ(nullptr, stub->GetIOHandler(static_cast<KDX_Scanengine_spi_control>(-1)));

    // When the node cannot be read, GetState answers LOW and logs the read failure instead of
    // reporting an error to the caller.
    root.remove(node("ready"));
    EXPECT_EQ(KDX_SPI_LOW, stub->GetIOHandler(KDX_SPI_READY_TO_SEND)->GetState());
    EXPECT_TRUE(logged(ANDROID_LOG_ERROR, "GetState", "GetState: error while read_int"));
}

// Watchers of the input lines, each node with a fake that signals its changes.
class ZirraWatchers : public ZirraStub {
  protected:
    // Only the three input lines get a FakeDevice, so that a write followed by notify() is what
    // wakes a watcher. The output lines stay plain files.
    void SetUp() override {
        ZirraStub::SetUp();
        for (const char* name : {"ready", "good_read", "power_on_control"}) {
            auto fake = std::make_shared<cv::FakeDevice>();
            cv::registerFakeDevice(node(name).c_str(), fake);
            lines[name] = fake;
        }
    }
    void TearDown() override {
        // The stub is destroyed first so its watcher threads have stopped before the fakes they
        // wait on are unregistered.
        stub.reset();
        for (const auto& entry : lines)
            cv::unregisterFakeDevice(node(entry.first.c_str()).c_str());
        ZirraStub::TearDown();
    }
    IKDX_SPI_ScanengineIO* line(KDX_Scanengine_spi_control id) { return stub->GetIOHandler(id); }
    // Changes the node's value and signals the change.
    void change(const char* name, const char* value) {
        root.write(node(name), value);
        lines.at(name)->notify();
    }
    // A running watcher keeps its node open, so a count of 1 means it is running and 0 means it
    // has ended.
    int watching(const char* name) { return openDescriptors(root, node(name)); }
    // Gives each input line its own client, so reports can be told apart by client.
    void watchInputs() {
        line(KDX_SPI_READY_TO_SEND)->RegisterStatusChangedClient(&ready);
        line(KDX_SPI_GOOD_READ)->RegisterStatusChangedClient(&goodRead);
        line(KDX_SPI_POWER_ON_CTRL)->RegisterStatusChangedClient(&powerOn);
    }

    std::map<std::string, std::shared_ptr<cv::FakeDevice>> lines;
    // Outlive the stub, whose watchers may still be calling them.
    RecordingIoClient ready, goodRead, powerOn, other;
};

// Reports arrive on a thread other than the test's, and both reports here come from that same
// thread. waitFor is given the total number of reports expected so far.
TEST_F(ZirraWatchers, ReportChangesOnTheirOwnThread) {
    line(KDX_SPI_READY_TO_SEND)->RegisterStatusChangedClient(&ready);
    change("ready", "1\n");
    ASSERT_EQ(1u, ready.waitFor(1).size());
    change("ready", "0\n");
    const std::vector<RecordingIoClient::Report> reports = ready.waitFor(2);
    ASSERT_EQ(2u, reports.size());
    EXPECT_TRUE(reports[0].high);
    EXPECT_FALSE(reports[1].high);
    EXPECT_NE(std::this_thread::get_id(), reports[0].thread);
    EXPECT_EQ(reports[0].thread, reports[1].thread);
}

// Only a leading '1' reads as high: "10\n" is high, while " 1\n", "2\n" and the empty value are
// low. The count grows by one per case because waitFor takes the running total.
TEST_F(ZirraWatchers, OnlyALeadingOneIsReportedHigh) {
    const struct {
        const char* value;
        bool high;
    } cases[] = {{"1\n", true},  {"2\n", false}, {"1", true},    {"", false},
                 {"10\n", true}, {"0\n", false}, {" 1\n", false}};
    line(KDX_SPI_GOOD_READ)->RegisterStatusChangedClient(&goodRead);
    size_t count = 0;
    for (const auto& c : cases) {
        change("good_read", c.value);
        const std::vector<RecordingIoClient::Report> reports = goodRead.waitFor(++count);
        ASSERT_EQ(count, reports.size()) << '"' << c.value << '"';
        EXPECT_EQ(c.high, reports.back().high) << '"' << c.value << '"';
    }
}

// Only good_read and power_on_control change here, so ready gets nothing. The two reports come
// from different threads, one per line.
TEST_F(ZirraWatchers, EachInputLineHasItsOwnWatcher) {
    watchInputs();
    change("good_read", "1\n");
    change("power_on_control", "1\n");
    ASSERT_EQ(1u, goodRead.waitFor(1).size());
    ASSERT_EQ(1u, powerOn.waitFor(1).size());
    EXPECT_TRUE(ready.reports().empty());
    EXPECT_NE(goodRead.reports()[0].thread, powerOn.reports()[0].thread);
}

// Registering nullptr stops the watcher and waits for it to end: the descriptor count is already 0
// when the call returns. A new client then starts a new watcher, and the first client gets nothing
// more.
TEST_F(ZirraWatchers, StopJoinsAndRestartDeliversAgain) {
    RecordingIoClient& first = goodRead;
    RecordingIoClient& second = other;
    line(KDX_SPI_GOOD_READ)->RegisterStatusChangedClient(&first);
    change("good_read", "1\n");
    ASSERT_EQ(1u, first.waitFor(1).size());
    EXPECT_EQ(1, watching("good_read"));

    line(KDX_SPI_GOOD_READ)->RegisterStatusChangedClient(nullptr);
    EXPECT_EQ(0, watching("good_read")); // the watcher has ended

    line(KDX_SPI_GOOD_READ)->RegisterStatusChangedClient(&second);
    change("good_read", "0\n");
    ASSERT_EQ(1u, second.waitFor(1).size());
    EXPECT_FALSE(second.reports()[0].high);
    EXPECT_EQ(1u, first.reports().size());
}

// CPU time of this process, in milliseconds.
double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // Converts seconds and nanoseconds into milliseconds; for example, 1 s plus 500000000 ns gives
    // 1500 ms.
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The watcher is stopped and restarted at once, then one change is reported. During the 100 ms
// sleep that follows, the whole process must use under 30 ms of CPU and no further report may
// arrive.
TEST_F(ZirraWatchers, RestartedWatcherWaitsDespiteAnEarlierWakeUp) {
    IKDX_SPI_ScanengineIO* io = line(KDX_SPI_GOOD_READ);
    io->RegisterStatusChangedClient(&goodRead);
    io->RegisterStatusChangedClient(nullptr); // its wake-up byte may be left in the pipe
    io->RegisterStatusChangedClient(&goodRead);
    change("good_read", "1\n");
    ASSERT_EQ(1u, goodRead.waitFor(1).size());

    // A watcher that kept waking on a stale byte would spin through this window.
    const double before = processCpuMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LT(processCpuMs() - before, 30.0);
    EXPECT_EQ(1u, goodRead.reports().size());
}

// A second client registered while the watcher runs takes over the same thread. The first client
// gets no more reports, and the line still holds a single descriptor.
TEST_F(ZirraWatchers, NewClientTakesOverTheRunningWatcher) {
    RecordingIoClient& first = ready;
    RecordingIoClient& second = other;
    line(KDX_SPI_READY_TO_SEND)->RegisterStatusChangedClient(&first);
    change("ready", "1\n");
    ASSERT_EQ(1u, first.waitFor(1).size());
    line(KDX_SPI_READY_TO_SEND)->RegisterStatusChangedClient(&second);
    change("ready", "0\n");
    ASSERT_EQ(1u, second.waitFor(1).size());
    EXPECT_EQ(1u, first.reports().size());
    EXPECT_EQ(1, watching("ready"));
    EXPECT_EQ(first.reports()[0].thread, second.reports()[0].thread);
}

// laser_enable and scan_enable are output lines, so registering a client on them opens nothing.
TEST_F(ZirraWatchers, OutputLinesStartNothing) {
    RecordingIoClient& client = other;
    line(KDX_SPI_TRIGGER_CTRL)->RegisterStatusChangedClient(&client);
    line(KDX_SPI_AIM_ENABLE)->RegisterStatusChangedClient(&client);
    EXPECT_EQ(0, watching("laser_enable"));
    EXPECT_EQ(0, watching("scan_enable"));
}

// With the node missing, the watcher ends on its own. The stop below must still return, and once
// the node exists again a new registration delivers reports as usual.
TEST_F(ZirraWatchers, WatcherWithoutItsNodeEndsAndCanBeStarted) {
    root.remove(node("ready"));
    RecordingIoClient& client = ready;
    line(KDX_SPI_READY_TO_SEND)->RegisterStatusChangedClient(&client);
    // Registering again starts no second watcher; the stop waits for the ended one.
    line(KDX_SPI_READY_TO_SEND)->RegisterStatusChangedClient(&client);
    line(KDX_SPI_READY_TO_SEND)->RegisterStatusChangedClient(nullptr);

    root.write(node("ready"), "0\n");
    line(KDX_SPI_READY_TO_SEND)->RegisterStatusChangedClient(&client);
    change("ready", "1\n");
    ASSERT_EQ(1u, client.waitFor(1).size());
    EXPECT_TRUE(client.reports()[0].high);
}

// Stopping from inside the report callback must not wait on the calling thread itself. Destroying
// the stub afterwards waits until that watcher has ended.
TEST_F(ZirraWatchers, ClientMayStopItsOwnWatcher) {
    IKDX_SPI_ScanengineIO* io = line(KDX_SPI_READY_TO_SEND);
    ready.onReport = [io](bool) { io->RegisterStatusChangedClient(nullptr); };
    io->RegisterStatusChangedClient(&ready);
    change("ready", "1\n");
    ASSERT_EQ(1u, ready.waitFor(1).size());
    stub.reset(); // waits for the ending watcher
    EXPECT_EQ(0, watching("ready"));
}

// The stop runs on another thread while the callback, on the watcher's thread, registers a new
// client. The stop must still end the watcher, and the callback's registration must have no
// lasting effect.
TEST_F(ZirraWatchers, StopFromAnotherThreadWinsOverARestartFromTheClientCall) {
    IKDX_SPI_ScanengineIO* io = line(KDX_SPI_READY_TO_SEND);
    std::promise<void> inCall, stopping;
    std::shared_future<void> stopIssued = stopping.get_future().share();
    ready.onReport = [&](bool) {
        inCall.set_value();
        stopIssued.wait();
        // Lets the other thread's stop reach its wait for this watcher, then registers again.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        io->RegisterStatusChangedClient(&other);
    };
    io->RegisterStatusChangedClient(&ready);
    change("ready", "1\n");
    inCall.get_future().wait();

    std::promise<void> stopped;
    std::thread stopper([&] {
        stopping.set_value();
        io->RegisterStatusChangedClient(nullptr);
        stopped.set_value();
    });
    // A bounded wait turns a stop that never returns into a reported failure instead of a test
    // that hangs.
    if (stopped.get_future().wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the stop waits for ever";
        fflush(stdout);
        _exit(1); // the watcher and the stopping thread would never end
    }
    stopper.join();
    EXPECT_EQ(0, watching("ready")) << "the watcher has ended";

    // The line starts afresh.
    ready.onReport = nullptr;
    io->RegisterStatusChangedClient(&ready);
    change("ready", "0\n");
    // The total is 2 because the report from before the stop is still held. The client that the
    // callback registered got nothing.
    ASSERT_EQ(2u, ready.waitFor(2).size());
    EXPECT_TRUE(other.reports().empty());
}

// The stub is destroyed on the watcher's own thread from inside the callback. The watcher has to
// notice this and end without touching the freed line.
TEST_F(ZirraWatchers, ClientMayDestroyTheStub) {
    // As when libKDX's report makes Java tear the SPI stub down on the watcher's thread.
    ready.onReport = [this](bool) { stub.reset(); };
    line(KDX_SPI_READY_TO_SEND)->RegisterStatusChangedClient(&ready);
    change("ready", "1\n");
    ASSERT_EQ(1u, ready.waitFor(1).size());
    EXPECT_EQ(nullptr, stub);
    // The watcher ends on its own once the call returns, without touching the destroyed line.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The watcher ends asynchronously after the callback returns, so the test polls until a
    // deadline instead of checking once.
    while (watching("ready") != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(0, watching("ready"));
}

// Destroying the stub stops all three running watchers and also closes the spidev descriptor that
// init opened.
TEST_F(ZirraWatchers, DestroyingTheStubStopsEveryWatcher) {
    watchInputs();
    change("ready", "1\n");
    change("good_read", "1\n");
    change("power_on_control", "1\n");
    ASSERT_EQ(1u, ready.waitFor(1).size());
    ASSERT_EQ(1u, goodRead.waitFor(1).size());
    ASSERT_EQ(1u, powerOn.waitFor(1).size());
    ASSERT_EQ(1, init());

    stub.reset();
    for (const char* name : {"ready", "good_read", "power_on_control"}) {
        EXPECT_EQ(0, watching(name)) << name;
    }
    EXPECT_EQ(0, openDescriptors(root, kSpidev));
}

// Names the node removed before construction and the fatal text expected for it.
struct CheckCase {
    const char* missing;
    const char* message;
};

// This fixture holds only a DeviceRoot, because constructing the stub is itself the statement
// under test and runs inside the death-test child.
class ZirraChecks : public testing::TestWithParam<CheckCase> {
  protected:
    cvtest::DeviceRoot root;
};

// The log is sent to stderr inside the child so the fatal line can be matched against what the
// child prints as it dies.
TEST_P(ZirraChecks, MissingNodeEndsTheProcess) {
    makeEngineNodes(root);
    root.remove(GetParam().missing);
    EXPECT_DEATH(
            {
                logToStderr();
                CKDXZirraSpiMobileStub();
            },
            fatalLine("CV-CKDXZirraSpiMobileStub", GetParam().message));
}

// There is one case for each node the constructor checks; each message names the node's label and
// its path.
INSTANTIATE_TEST_SUITE_P(
        Nodes, ZirraChecks,
        testing::Values(CheckCase{"/dev/spidev2.0", "Permission error on SPI /dev/spidev2.0"},
                        CheckCase{"/sys/devices/platform/cv-scan/power_enable",
                                  "Permission error on POWER_PATH "
                                  "/sys/devices/platform/cv-scan/power_enable"},
                        CheckCase{"/sys/devices/platform/cv-scan/ready",
                                  "Permission error on READY_TO_SEND_PATH "
                                  "/sys/devices/platform/cv-scan/ready"},
                        CheckCase{"/sys/devices/platform/cv-scan/good_read",
                                  "Permission error on GOOD_READ_PATH "
                                  "/sys/devices/platform/cv-scan/good_read"},
                        CheckCase{"/sys/devices/platform/cv-scan/laser_enable",
                                  "Permission error on TRIGGER_CTRL_PATH "
                                  "/sys/devices/platform/cv-scan/laser_enable"},
                        CheckCase{"/sys/devices/platform/cv-scan/scan_enable",
                                  "Permission error on AIM_ENABLE_PATH "
                                  "/sys/devices/platform/cv-scan/scan_enable"},
                        CheckCase{"/sys/devices/platform/cv-scan/power_on_control",
                                  "Permission error on POWER_ON_CTRL_PATH "
                                  "/sys/devices/platform/cv-scan/power_on_control"}));

// Construction leaves power_enable as it found it: "7\n" is still there afterwards.
TEST(ZirraStubConstruction, WritesNoNode) {
    cvtest::DeviceRoot root;
    makeEngineNodes(root);
    root.write(node("power_enable"), "7\n");
    CKDXZirraSpiMobileStub stub;
    EXPECT_EQ("7\n", root.read(node("power_enable")));
}

} // namespace
} // namespace scantokdx::test
