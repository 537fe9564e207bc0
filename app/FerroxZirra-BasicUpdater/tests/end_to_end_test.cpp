// One update as the natives run it: the staged library loaded by path, the session from
// GetHandler(), its pauses through win_unix_syncro::Sleep, a fake engine behind the unit's
// serial or SPI nodes, the staged power module, the virtual clock. Links none of the updater.
#include <dlfcn.h>

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "LowUpdateInterface/low_update_interface.h"
#include "cv/clock.h"
#include "cvtest/device_root.h"
#include "cvtest/hw_modules.h"
#include "cvtest/scan_engine_adapters.h"
#include "cvtest/symbols.h"

namespace {

using Engine = cvtest::FakeScanEngine;
using Bytes = Engine::Bytes;

// A FIFO from which the test reads the boost values the session writes: "2" after Init and "0"
// after DeInit.
constexpr char kBoost[] = "/sys/devices/system/cpu/cpufreq/interactive/boost";
// The value written here goes with the fake engine the test builds: 8 with the serial engine, 15
// with the SPI engine.
constexpr char kReaderType[] = "/sys/devices/platform/factory_data/factory_data_reader_type";

enum class Transport { kSerial, kSpi };

// The library's Sleep(unsigned long), handed to the session through a call-back of the session's
// type, as the natives do.
void (*gLibrarySleep)(unsigned long) = nullptr;
// Adapts the session's int-millisecond call-back to the library's Sleep; SetUp must set
// gLibrarySleep before the session can pause.
void sleepForUpdater(int ms) {
    gLibrarySleep(static_cast<unsigned long>(ms));
}

// Deterministic content: byte i is i × 13 + seed, cut to 8 bits, so file(3, 1) is {1, 14, 27}, and
// different seeds give different images.
Bytes file(size_t size, uint8_t seed) {
    Bytes data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>(i * 13 + seed);
    return data;
}

class EndToEnd : public ::testing::TestWithParam<Transport> {
  protected:
    // The virtual clock, staged modules, board property, CPU frequencies, boost FIFO, reader type
    // and fake engine are all set up before the library is loaded and its session taken.
    void SetUp() override {
        // TearDown turns the virtual clock off again.
        cv_clock_set_virtual(1);
        cvtest::linkStagedModules(mRoot);
        mRoot.setProperty("ro.product.board", "vega");
        mRoot.write("/sys/devices/system/cpu/cpu0/cpufreq/scaling_available_frequencies",
                    "300000 1008000\n");
        mRoot.makeFifo(kBoost);
        mBoost = std::make_unique<cvtest::FifoCapture>(mRoot, kBoost);
        if (GetParam() == Transport::kSerial) {
            mRoot.write(kReaderType, "8\n");
            mSerial = std::make_unique<cvtest::ScanEngineOnSerial>(mRoot);
        } else {
            mRoot.write(kReaderType, "15\n");
            mSpi = std::make_unique<cvtest::ScanEngineOnSpi>(mRoot, 7);
        }
        // The library is loaded by its staged path, and GetHandler and Sleep are found by their
        // mangled names, ILowUpdateInterface::GetHandler() and win_unix_syncro::Sleep(unsigned
        // long).
        mLibrary = dlopen(cvtest::stagedPath("system/lib/libFZScanUpdater.so").c_str(), RTLD_NOW);
        ASSERT_NE(mLibrary, nullptr) << dlerror();
        auto getHandler = reinterpret_cast<ILowUpdateInterface* (*)()>(
                dlsym(mLibrary, "_ZN19ILowUpdateInterface10GetHandlerEv"));
        gLibrarySleep = reinterpret_cast<void (*)(unsigned long)>(
                dlsym(mLibrary, "_ZN15win_unix_syncro5SleepEm"));
        ASSERT_NE(getHandler, nullptr);
        ASSERT_NE(gLibrarySleep, nullptr);
        mSession = getHandler();
        // Hands the session its pause call-back, as the natives do, before any call that may wait.
        mSession->Set_Sleep(sleepForUpdater);
    }
    void TearDown() override { cv_clock_set_virtual(0); }

    // Only one transport is built per run, and the other pointer stays null.
    cvtest::PoweredScanEngine& engine() {
        return mSerial != nullptr ? mSerial->engine() : mSpi->engine();
    }
    template <class F>
    auto withEngine(F f) {
        return engine().with(f);
    }

    cvtest::DeviceRoot mRoot;
    std::unique_ptr<cvtest::FifoCapture> mBoost;
    std::unique_ptr<cvtest::ScanEngineOnSerial> mSerial;
    std::unique_ptr<cvtest::ScanEngineOnSpi> mSpi;
    void* mLibrary = nullptr;
    ILowUpdateInterface* mSession = nullptr;
};

// A full update: a type 1 file is transferred and executed, then a type 2 file is transferred. The
// status then reads state 1 with details 2 and 100, and after DeInit the engine's log ends with
// "power 0" followed by "power 1".
TEST_P(EndToEnd, UpdatesUpdaterAndApplication) {
    const Bytes updater = file(1000, 1);
    Bytes application = file(3000, 2);
    ASSERT_EQ(mSession->Init(), 1);
    // The serial engine is powered into its bootloader: no application answers then.
    EXPECT_EQ(mSession->IsRecoveryModeOn(), GetParam() == Transport::kSerial ? 1 : 0);
    EXPECT_EQ(mBoost->take(), "2");
    EXPECT_EQ(mSession->RestartDevice(), 1);
    EXPECT_EQ(mSession->TryBootloaderFlooding(), 1);
    EXPECT_EQ(mSession->TransferFile(const_cast<uint8_t*>(updater.data()),
                                     static_cast<int>(updater.size()), 1),
              1);
    EXPECT_EQ(mSession->ExecuteFile(1), 1);
    EXPECT_EQ(mSession->TransferFile(application.data(), static_cast<int>(application.size()), 2),
              1);
    CUpdateStatus status{};
    ASSERT_EQ(mSession->GetStatus(&status), 1);
    EXPECT_EQ(status.state, 1);
    EXPECT_EQ(status.first_detail, 2);
    EXPECT_EQ(status.second_detail, 100);
    EXPECT_EQ(mSession->DeInit(), 1);
    EXPECT_EQ(mBoost->take(), "0");

    withEngine([&](Engine& e) {
        EXPECT_EQ(e.image(1), updater);
        EXPECT_EQ(e.image(2), application);
        EXPECT_EQ(e.mode(), Engine::Mode::kApplication) << "restarted into its application";
        const auto& log = e.log();
        EXPECT_EQ(log.back(), "power 1");
        EXPECT_EQ(log[log.size() - 2], "power 0");
        return 0;
    });
}

// A silent engine costs the serial line 100 real ms a read, so its faults are cut answers;
// the SPI engine also loses its power, and once stays away for good.
TEST_P(EndToEnd, BlockFaultsAreRecovered) {
    const bool serial = GetParam() == Transport::kSerial;
    ASSERT_EQ(mSession->Init(), 1);
    withEngine([&](Engine& e) {
        // The planted fault must be recovered: the image still arrives whole, and "BeginTransfer
        // 2" appears twice in the log.
        e.setPower(2);
        e.fault(Engine::kTransferWrite, serial ? Engine::Fault::kCut : Engine::Fault::kPowerLoss,
                3);
        return 0;
    });
    Bytes data = file(1000, 3);
    EXPECT_EQ(mSession->TransferFile(data.data(), static_cast<int>(data.size()), 2), 1);
    withEngine([&](Engine& e) {
        EXPECT_EQ(e.image(2), data);
        EXPECT_EQ(std::count(e.log().begin(), e.log().end(), "BeginTransfer 2"), 2) << "restarted";
        return 0;
    });
    // The serial run stops here; the dead-engine part runs on SPI only.
    if (serial) return;

    withEngine([](Engine& e) {
        e.fault(Engine::kTransferWrite, Engine::Fault::kDead, 2);
        return 0;
    });
    // With the engine dead the transfer gives -1, yet the same session still completes the next
    // transfer.
    EXPECT_EQ(mSession->TransferFile(data.data(), static_cast<int>(data.size()), 2), -1);
    // A fresh attempt: the engine power-cycled into its bootloader.
    withEngine([](Engine& e) {
        e.setPower(2);
        return 0;
    });
    EXPECT_EQ(mSession->TransferFile(data.data(), static_cast<int>(data.size()), 1), 1);
    withEngine([&](Engine& e) {
        EXPECT_EQ(e.image(1), data);
        return 0;
    });
}

// A silent answer to the first open puts the session into recovery mode, and a second Init keeps
// it there even though, on SPI, that second open is answered.
TEST_P(EndToEnd, RecoveryModeLatches) {
    withEngine([](Engine& e) {
        e.fault(0x21, Engine::Fault::kSilent); // the open of the first Init
        return 0;
    });
    ASSERT_EQ(mSession->Init(), 1);
    EXPECT_EQ(mSession->IsRecoveryModeOn(), 1);
    ASSERT_EQ(mSession->Init(), 1);
    EXPECT_EQ(mSession->IsRecoveryModeOn(), 1);
    if (GetParam() == Transport::kSpi) {
        withEngine([](Engine& e) {
            EXPECT_EQ(std::count(e.log().begin(), e.log().end(), "open"), 2);
            EXPECT_EQ(std::count(e.log().begin(), e.log().end(), "silent"), 1)
                    << "the second open was answered";
            return 0;
        });
    }
}

// Names the two instances Serial and Spi.
INSTANTIATE_TEST_SUITE_P(, EndToEnd, ::testing::Values(Transport::kSerial, Transport::kSpi),
                         [](const auto& info) {
                             return info.param == Transport::kSerial ? "Serial" : "Spi";
                         });

} // namespace
