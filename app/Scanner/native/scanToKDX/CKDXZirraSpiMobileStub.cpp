#include "CKDXZirraSpiMobileStub.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/spi/spidev.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <utility>

#include "CKDXFerroxMobileStub.h"
#include "cv/clock.h"
#include "cv/device_io.h"
#include "scan_to_kdx_log.h"

using namespace scantokdx;

namespace {

constexpr const char* kTag = "CV-CKDXZirraSpiMobileStub";
constexpr const char* kSpiPort = "/dev/spidev2.0";
constexpr size_t kNodeReadSize = 16;
constexpr char kWakeByte = 0x20;

// Checked in this order at construction.
const NodeCheck kZirraChecks[] = {
        {kSpiPort, true,
         "access(ZIRRA_FILE_SPI_PORT, F_OK) != 0 || access(ZIRRA_FILE_SPI_PORT, R_OK) != 0 || "
         "access(ZIRRA_FILE_SPI_PORT, W_OK) != 0",
         "Permission error on SPI %s"},
        {kPowerEnablePath, true,
         "access(ZIRRA_POWER_PATH , F_OK) != 0 || access(ZIRRA_POWER_PATH , R_OK) != 0 || "
         "access(ZIRRA_POWER_PATH , W_OK) != 0",
         "Permission error on POWER_PATH %s"},
        {kReadyPath, false,
         "access(ZIRRA_READY_TO_SEND_PATH , F_OK) != 0 || access(ZIRRA_READY_TO_SEND_PATH , "
         "R_OK) != 0",
         "Permission error on READY_TO_SEND_PATH %s"},
        {kGoodReadPath, false,
         "access(ZIRRA_GOOD_READ_PATH , F_OK) != 0 || access(ZIRRA_GOOD_READ_PATH , R_OK) != 0",
         "Permission error on GOOD_READ_PATH %s"},
        {kLaserEnablePath, true,
         "access(ZIRRA_TRIGGER_CTRL_PATH , F_OK) != 0 || access(ZIRRA_TRIGGER_CTRL_PATH , R_OK) "
         "!= 0 || access(ZIRRA_TRIGGER_CTRL_PATH , W_OK) != 0",
         "Permission error on TRIGGER_CTRL_PATH %s"},
        {kScanEnablePath, true,
         "access(ZIRRA_AIM_ENABLE_PATH, F_OK) != 0 || access(ZIRRA_AIM_ENABLE_PATH, R_OK) != 0 "
         "|| access(ZIRRA_AIM_ENABLE_PATH, W_OK) != 0",
         "Permission error on AIM_ENABLE_PATH %s"},
        {kPowerOnControlPath, false,
         "access(ZIRRA_POWER_ON_CTRL_PATH, F_OK) != 0 || access(ZIRRA_POWER_ON_CTRL_PATH, R_OK) "
         "!= 0",
         "Permission error on POWER_ON_CTRL_PATH %s"},
};

} // namespace

// A watch is stopped once and never runs again: a restart gets a new one, so a thread still
// inside its client call when it was stopped ends whatever the line does meanwhile.
struct CKDXZirraSpiIO::Watch {
    Watch(std::string nodePath, android::base::unique_fd wake, IKDX_IOClient* firstClient)
        : path(std::move(nodePath)), wakeRead(std::move(wake)), client(firstClient) {}

    void ThreadRun();

    // set in ctor, never change
    const std::string path;
    const android::base::unique_fd wakeRead; // the line's wake-up pipe, duplicated

    // Whether the watcher is wanted. A stop from the watcher's own client call can be undone
    // by a registration from that call; a stop from any other thread cannot, so that thread's
    // wait for the watcher always ends.
    enum class State { kRunning, kStoppedFromCall, kStopped };

    bool running() const { return state == State::kRunning; }

    // shared between the registering thread and the watcher thread
    std::atomic<IKDX_IOClient*> client;
    std::atomic<State> state{State::kRunning};
    std::atomic<bool> alive{true}; // the watcher thread is inside its loop

    // Set on the watcher thread itself, by the line's destructor inside a client call: the
    // thread then owns the watch.
    bool orphaned = false;
};

CKDXZirraSpiIO::CKDXZirraSpiIO(const char* path, bool input) : mPath(path), mInput(input) {
    int wake[2];
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
        mWakeRead.reset(wake[0]);
        mWakeWrite.reset(wake[1]);
    }
}

CKDXZirraSpiIO::~CKDXZirraSpiIO() {
    stopWatcher();
    if (mThread.joinable()) {
        // Destroyed from its own client call: the thread cannot wait for itself; it ends on its
        // watch alone once the call returns, and frees it.
        if (onWatcherThread()) {
            mWatch.release()->orphaned = true;
            mThread.detach();
        } else {
            mThread.join();
        }
    }
}

void CKDXZirraSpiIO::SetState(KDX_Scanengine_spi_control_value state) {
    if (state == KDX_SPI_LOW || state == KDX_SPI_HIGH) {
        write_int(mPath.c_str(), state);
    }
}

KDX_Scanengine_spi_control_value CKDXZirraSpiIO::GetState() {
    int value;
    if (!read_int(mPath.c_str(), &value)) {
        KDX_LOGE("GetState: error while read_int");
        return KDX_SPI_LOW;
    }
    return value == 1 ? KDX_SPI_HIGH : KDX_SPI_LOW;
}

void CKDXZirraSpiIO::RegisterStatusChangedClient(IKDX_IOClient* client) {
    if (!mInput) return;
    if (client != nullptr) {
        startWatcher(client);
    } else {
        stopWatcher();
    }
}

void CKDXZirraSpiIO::startWatcher(IKDX_IOClient* client) {
    // A running watcher (or one whose node did not open) only takes the new client.
    if (mWatch && mWatch->running()) {
        mWatch->client = client;
        return;
    }
    // Registered from the watcher's own client call after a stop: the thread carries on if
    // that call stopped it, and ends if another thread did (and waits for it).
    if (mWatch && onWatcherThread()) {
        auto stopped = Watch::State::kStoppedFromCall;
        if (mWatch->state.compare_exchange_strong(stopped, Watch::State::kRunning)) {
            mWatch->client = client;
        }
        return;
    }
    // A watcher stopped from its own client call ends once the call returns.
    if (mThread.joinable()) mThread.join();
    mWatch.reset();
    // Without its pipe a watcher could never be stopped.
    android::base::unique_fd wake(fcntl(mWakeRead.get(), F_DUPFD_CLOEXEC, 0));
    if (!wake.ok()) return;
    mWatch = std::make_unique<Watch>(mPath, std::move(wake), client);
    mThread = std::thread([watch = mWatch.get()] { PollData(watch); });
}

void CKDXZirraSpiIO::stopWatcher() {
    if (!mWatch) return;
    if (onWatcherThread()) {
        // The loop ends once the call returns; the thread is joined by the next start or the
        // destructor.
        auto running = Watch::State::kRunning;
        if (mWatch->state.compare_exchange_strong(running, Watch::State::kStoppedFromCall)) {
            mWatch->client = nullptr;
        }
        return;
    }
    if (mWatch->state.exchange(Watch::State::kStopped) == Watch::State::kStopped) return;
    mWatch->client = nullptr;
    const char wake = kWakeByte;
    TEMP_FAILURE_RETRY(write(mWakeWrite.get(), &wake, 1));
    mThread.join();
    mWatch.reset();
}

bool CKDXZirraSpiIO::onWatcherThread() const {
    return mThread.joinable() && mThread.get_id() == std::this_thread::get_id();
}

void CKDXZirraSpiIO::PollData(Watch* watch) {
    watch->ThreadRun();
    if (watch->orphaned) delete watch;
}

void CKDXZirraSpiIO::Watch::ThreadRun() {
    android::base::unique_fd node(
            open(rooted(path.c_str()).c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (!node.ok()) {
        alive = false;
        return;
    }
    char value[kNodeReadSize];
    // The present value, so that the first wait does not fire on it.
    TEMP_FAILURE_RETRY(read(node.get(), value, sizeof(value)));
    while (running()) {
        pollfd fds[2] = {{node.get(), POLLPRI, 0}, {wakeRead.get(), POLLIN, 0}};
        if (cv_poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents != 0) {
            // Consume the wake-up bytes, so that a later watcher does not wake on them.
            char drained[16];
            while (read(wakeRead.get(), drained, sizeof(drained)) > 0) {
            }
            if (!running()) break;
        }
        if (fds[0].revents & POLLNVAL) break;
        if (fds[0].revents & POLLPRI) {
            memset(value, 0, sizeof(value));
            lseek(node.get(), 0, SEEK_SET);
            TEMP_FAILURE_RETRY(read(node.get(), value, sizeof(value)));
            if (IKDX_IOClient* const current = client) current->StatusChanged(value[0] == '1');
        }
    }
    alive = false;
}

CKDXZirraSpiMobileStub::CKDXZirraSpiMobileStub()
    : mLines{{kReadyPath, true},
             {kGoodReadPath, true},
             {kLaserEnablePath, false},
             {kScanEnablePath, false},
             {kPowerOnControlPath, true}} {
    checkNodes(kZirraChecks, kTag);
}

CKDXZirraSpiMobileStub::~CKDXZirraSpiMobileStub() = default;

KDX_INT CKDXZirraSpiMobileStub::Spi_Init(const CKDX_SPI_Scanengine_InitParams& params) {
    if (mSpi.ok()) return 1;
    android::base::unique_fd spi(open(rooted(kSpiPort).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!spi.ok()) {
        KDX_LOGE("can't open spidev node\n");
        return -1;
    }
    uint8_t mode = static_cast<uint8_t>(params.mode);
    if (cv_ioctl(spi.get(), SPI_IOC_WR_MODE, &mode) < 0) {
        KDX_LOGE("can't set spi mode\n");
        return -1;
    }
    uint8_t bits = static_cast<uint8_t>(params.bitsPerWord);
    if (cv_ioctl(spi.get(), SPI_IOC_WR_BITS_PER_WORD, &bits) < 0) {
        KDX_LOGE("can't set bits per word\n");
        return -1;
    }
    uint32_t speed = params.maxSpeedHz;
    if (cv_ioctl(spi.get(), SPI_IOC_WR_MAX_SPEED_HZ, &speed) < 0) {
        KDX_LOGE("can't set max speed hz\n");
        return -1;
    }
    mSpi = std::move(spi);
    return 1;
}

KDX_INT CKDXZirraSpiMobileStub::Spi_Deinit() {
    mSpi.reset();
    return 1;
}

void CKDXZirraSpiMobileStub::HardwareReset() {
    write_int(kPowerEnablePath, 0);
    write_int(kLaserEnablePath, 0);
    cv_sleep_ms(200);
    write_int(kPowerEnablePath, 1);
    cv_sleep_ms(2000);
}

IKDX_SPI_ScanengineIO* CKDXZirraSpiMobileStub::GetIOHandler(KDX_Scanengine_spi_control line) {
    if (line < 0 || line >= kLineCount) return nullptr;
    return &mLines[line];
}

KDX_INT CKDXZirraSpiMobileStub::Spi_Transfer(const KDX_BYTE* tx, KDX_BYTE* rx,
                                             unsigned int length) {
    if (!mSpi.ok() || length == 0 || (tx == nullptr && rx == nullptr)) return -1;
    if (tx != nullptr && rx != nullptr) {
        // One full-duplex transfer at the device's own speed and word size.
        spi_ioc_transfer transfer;
        memset(&transfer, 0, sizeof(transfer));
        transfer.tx_buf = reinterpret_cast<uintptr_t>(tx);
        transfer.rx_buf = reinterpret_cast<uintptr_t>(rx);
        transfer.len = length;
        if (cv_ioctl(mSpi.get(), SPI_IOC_MESSAGE(1), &transfer) > 0) {
            return static_cast<KDX_INT>(length);
        }
        KDX_LOGE("can't write / read spi message (%d)\n", errno);
        return -1;
    }
    if (tx != nullptr) {
        const ssize_t written = TEMP_FAILURE_RETRY(write(mSpi.get(), tx, length));
        if (written < 0) {
            KDX_LOGE("can't write spi message (%d) [%p %p %d]\n", errno, tx, rx, length);
            return -1;
        }
        return static_cast<KDX_INT>(written);
    }
    const ssize_t got = TEMP_FAILURE_RETRY(read(mSpi.get(), rx, length));
    if (got < 0) {
        KDX_LOGE("can't read spi message (%d)\n", errno);
        return -1;
    }
    return static_cast<KDX_INT>(got);
}
