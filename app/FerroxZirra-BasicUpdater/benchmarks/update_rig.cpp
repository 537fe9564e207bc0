/*
 * Builds a unit in a fake device root and measures the updater session's calls against it. The
 * constructor runs in a fixed order: it turns on the virtual clock, links staged modules, sets the
 * board property, the frequency list and a captured boost FIFO, and writes the reader type that
 * selects the fake engine adapter. It then gets the session, hands it the Sleep, requires Init to
 * return 1, and only then opens the floor for the transport. measure brackets a call with counts
 * and clocks. costSince turns the difference into a Cost and keeps the call's exchange in mLast or
 * mLastSpi, which floorMs replays later in real time.
 */
#include "update_rig.h"

#include <time.h>

#include <stdexcept>

#include "WinUnixSyncro/win_unix_syncro.h"
#include "cv/clock.h"
#include "cvtest/hw_modules.h"

namespace fz::bench {

namespace {

constexpr char kBoost[] = "/sys/devices/system/cpu/cpufreq/interactive/boost";
constexpr char kFrequencies[] =
        "/sys/devices/system/cpu/cpu0/cpufreq/scaling_available_frequencies";
constexpr char kReaderType[] = "/sys/devices/platform/factory_data/factory_data_reader_type";

uint64_t realNowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // For example, tv_sec 2 and tv_nsec 5 give 2000000005 ns.
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

// The natives hand the session the layer's Sleep.
void sleepForUpdater(int ms) {
    win_unix_syncro::Sleep(static_cast<unsigned long>(ms));
}

} // namespace

UpdateRig::UpdateRig(Transport transport) : mTransport(transport) {
    cv_clock_set_virtual(1);
    cvtest::linkStagedModules(mRoot);
    mRoot.setProperty("ro.product.board", "vega");
    mRoot.write(kFrequencies, "300000 1008000\n");
    // The FIFO must exist before FifoCapture opens it.
    mRoot.makeFifo(kBoost);
    mBoost = std::make_unique<cvtest::FifoCapture>(mRoot, kBoost);
    if (transport == Transport::kSerial) {
        mRoot.write(kReaderType, "8\n");
        mSerial = std::make_unique<cvtest::ScanEngineOnSerial>(mRoot);
    } else {
        mRoot.write(kReaderType, "15\n");
        mSpi = std::make_unique<cvtest::ScanEngineOnSpi>(mRoot);
    }
    // The session's pauses go through sleepForUpdater once Set_Sleep is called, which happens
    // before Init.
    mSession = ILowUpdateInterface::GetHandler();
    mSession->Set_Sleep(sleepForUpdater);
    // Any result other than 1 aborts construction, so the destructor never runs DeInit on a
    // session that did not start.
    if (mSession->Init() != 1) throw std::runtime_error("the session did not start");
    // The floor opens the same port or nodes as the session.
    if (mSerial != nullptr) {
        mSerialFloor = std::make_unique<LineFloor>(mRoot, mSerial->line());
    } else {
        mSpiFloor = std::make_unique<SpiFloor>(mRoot);
    }
}

UpdateRig::~UpdateRig() {
    mSession->DeInit();
    // Undoes the constructor in reverse order: DeInit first, then the virtual clock is turned off.
    cv_clock_set_virtual(0);
}

cvtest::PoweredScanEngine& UpdateRig::engine() {
    // The constructor creates exactly one of mSerial and mSpi.
    return mSerial != nullptr ? mSerial->engine() : mSpi->engine();
}

void UpdateRig::enterBootloader() {
    engine().with([](cvtest::FakeScanEngine& e) {
        e.setPower(2);
        return 0;
    });
}

std::vector<uint8_t> UpdateRig::image(uint8_t fileType) {
    return engine().with([&](cvtest::FakeScanEngine& e) { return e.image(fileType); });
}

UpdateRig::Clocks UpdateRig::clocks() {
    return {cv_clock_now_ns(), realNowNs()};
}

UpdateRig::Counts UpdateRig::counts() const {
    // SPI has no unit-side byte or answer count, so those fields are 0 and only clocked bytes and
    // transfers are counted.
    if (mSerial == nullptr) return {mSpi->spi().clockedBytes(), 0, 0, mSpi->spi().transferCount()};
    const cvtest::FakeSerialLine& line = mSerial->line();
    const size_t unitBytes = line.receivedCount();
    // lineBytes counts both directions: bytes from the unit plus bytes sent back by the engine.
    return {unitBytes + line.sentCount(), unitBytes, line.answerCount(), 0};
}

Cost UpdateRig::costSince(const Counts& before, const Clocks& start, const Clocks& end) {
    const Counts after = counts();
    if (mSpi != nullptr) {
        // transfers(before.transfers) starts at the call's first transfer; the resize keeps only
        // the call's transfers, for example 4 when the count went from 10 to 14.
        mLastSpi = mSpi->spi().transfers(before.transfers);
        mLastSpi.resize(after.transfers - before.transfers);
    } else {
        const cvtest::FakeSerialLine& line = mSerial->line();
        const cvtest::FakeSerialLine::Bytes unit = line.received();
        mLast.unit.assign(unit.begin() + static_cast<std::ptrdiff_t>(before.unitBytes),
                          unit.begin() + static_cast<std::ptrdiff_t>(after.unitBytes));
        mLast.answers = line.answers(before.answers);
        mLast.answers.resize(after.answers - before.answers);
        // Shifts answer offsets to count from the call's first unit byte: with before.unitBytes
        // 300, an `after` of 340 becomes 40, and one at or below 300 becomes 0.
        for (cvtest::FakeSerialLine::Answer& answer : mLast.answers)
            answer.after = answer.after > before.unitBytes ? answer.after - before.unitBytes : 0;
    }
    Cost cost;
    // The virtual clock moves only through the session's pauses, so its advance is the pause time.
    cost.pausesMs = static_cast<double>(end.virtualNs - start.virtualNs) / 1e6;
    cost.realMs = static_cast<double>(end.realNs - start.realNs) / 1e6;
    cost.lineBytes = after.lineBytes - before.lineBytes;
    cost.lineMs = lineTimeMs(mTransport, cost.lineBytes);
    return cost;
}

// Only real time is measured; the floor does not read the virtual clock.
double UpdateRig::floorMs(int emptyReads) {
    const uint64_t start = realNowNs();
    if (mSerialFloor != nullptr) {
        mSerialFloor->replay(emptyReads, mLast);
    } else {
        mSpiFloor->replay(emptyReads, mLastSpi);
    }
    return static_cast<double>(realNowNs() - start) / 1e6;
}

} // namespace fz::bench
