/*
 * Simulates an imager module on top of FakeI2cEngine. Each write reaches handleWrite() through the
 * responder set in the constructor, which queues either a frame acknowledgement or a command reply
 * for the next read. The module moves between off, bootloader, application and updating modes.
 * Commands drive these changes, and so do characters written to a power FIFO, which is drained
 * before each transfer and each mode query. Commands must carry a zero checksum, and in
 * application mode they can be bridged to a FakeCpld. Fault hooks refuse commands, answer a chosen
 * frame with a chosen code, go silent, or lose power at a chosen frame.
 */
#include "cvtest/fake_imager_engine.h"

#include <errno.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <algorithm>

namespace cvtest {

namespace {

constexpr uint8_t kGetCameraParam = 0x40;
constexpr uint8_t kStartBootloader = 0x42;
constexpr uint8_t kStartUpdate = 0x26;
constexpr uint8_t kAccepted = 0x80;
constexpr uint8_t kRefused = 0x82;
constexpr uint8_t kChecksumError = 0x84;
constexpr uint8_t kFrameTaken = 0x11;
constexpr uint8_t kCpldEnable = 0xFA;
constexpr uint8_t kCpldBridge = 0x53;

struct Record {
    uint8_t p0, p1;
};
constexpr Record kFirmwareVersion{0x0A, 0x00};
constexpr Record kCompatibilityId{0x26, 0x4E};
constexpr Record kFamilyId{0xF7, 0x03};
constexpr Record kCpldVersion{0x38, 0x75};

// Returns exactly size bytes: padded("ab", 4, 0xFF) gives 'a', 'b', 0xFF, 0xFF, and longer text is
// cut.
std::vector<uint8_t> padded(const std::string& text, size_t size, uint8_t fill) {
    std::vector<uint8_t> data(text.begin(), text.end());
    data.resize(size, fill);
    return data;
}

} // namespace

std::shared_ptr<FakeImagerEngine> FakeImagerEngine::install(const char* devicePath) {
    const DeviceRoot root;
    root.write(devicePath, "");
    root.makeFifo(kPowerNode);
    auto engine = std::make_shared<FakeImagerEngine>();
    // The FIFO capture is attached before registration, so applyPowerLocked() sees power writes
    // from the first transfer on.
    engine->mPower = std::make_unique<FifoCapture>(root, kPowerNode);
    cv::registerFakeDevice(devicePath, engine);
    return engine;
}

// Sets the defaults answered to parameter queries until a test overrides them, and routes every
// recorded write into handleWrite().
FakeImagerEngine::FakeImagerEngine() {
    setApplicationVersion("1.2.0.1");
    setBootloaderVersion("0.9");
    setCompatibilityId(1);
    setFamilyId("KR7342");
    setCpldVersion("CPLD-0003");
    setResponder([this](FakeI2cEngine&, const I2cMessage& write) { handleWrite(write); });
}

void FakeImagerEngine::setApplicationVersion(const std::string& version, uint8_t fill) {
    std::lock_guard<std::mutex> lock(mEngineMutex);
    mFirmware = padded("APPL" + version, 12, fill);
}

void FakeImagerEngine::setBootloaderVersion(const std::string& version) {
    std::lock_guard<std::mutex> lock(mEngineMutex);
    mBootloader = padded("BOOT" + version, 12, 0xFF);
}

void FakeImagerEngine::setCompatibilityId(uint8_t id) {
    std::lock_guard<std::mutex> lock(mEngineMutex);
    mCompatibility = {id};
}

void FakeImagerEngine::setFamilyId(const std::string& id) {
    std::lock_guard<std::mutex> lock(mEngineMutex);
    mFamily = padded(id, 7, 0x00);
}

void FakeImagerEngine::setCpldVersion(std::optional<std::string> version) {
    std::lock_guard<std::mutex> lock(mEngineMutex);
    if (version) {
        mCpld = padded(*version, 16, 0xFF);
    } else {
        mCpld.reset();
    }
}

void FakeImagerEngine::expectImage(std::vector<uint8_t> image, const std::string& newVersion) {
    std::lock_guard<std::mutex> lock(mEngineMutex);
    mExpected = std::move(image);
    mNewVersion = newVersion;
}

void FakeImagerEngine::setMode(Mode mode) {
    std::lock_guard<std::mutex> lock(mEngineMutex);
    mMode = mode;
}

// Pending power writes are applied first, so a test sees the effect of a write the code under test
// has just made.
FakeImagerEngine::Mode FakeImagerEngine::mode() {
    std::lock_guard<std::mutex> lock(mEngineMutex);
    applyPowerLocked();
    return mMode;
}

std::vector<uint8_t> FakeImagerEngine::image() {
    std::lock_guard<std::mutex> lock(mEngineMutex);
    return mImage;
}

std::string FakeImagerEngine::powerWrites() {
    std::lock_guard<std::mutex> lock(mEngineMutex);
    applyPowerLocked();
    return mPowerWrites;
}

void FakeImagerEngine::refuseCommand(uint8_t command, int times) {
    std::lock_guard<std::mutex> lock(mEngineMutex);
    mRefusals.push_back({command, times});
}

void FakeImagerEngine::answerFrame(int frame, uint8_t code) {
    std::lock_guard<std::mutex> lock(mEngineMutex);
    mAnswerFrame = frame;
    mAnswerCode = code;
}

void FakeImagerEngine::silentFrom(int transfer) {
    std::lock_guard<std::mutex> lock(mEngineMutex);
    mSilentFrom = transfer;
    mSilent = false;
}

void FakeImagerEngine::silentFromBridgeCommand(int command) {
    std::lock_guard<std::mutex> lock(mEngineMutex);
    // Counted from the bridge commands already served. With 3 served, silentFromBridgeCommand(2)
    // silences the device at the bridge write that would be the fifth.
    mSilentFromBridge = mBridgeCommands + command;
    mSilent = false;
}

int FakeImagerEngine::bridgeCommands() {
    std::lock_guard<std::mutex> lock(mEngineMutex);
    return mBridgeCommands;
}

void FakeImagerEngine::losePowerAtFrame(int frame) {
    std::lock_guard<std::mutex> lock(mEngineMutex);
    mLosePowerFrame = frame;
}

void FakeImagerEngine::resetStartsApplication(bool on) {
    std::lock_guard<std::mutex> lock(mEngineMutex);
    mResetStartsApplication = on;
}

void FakeImagerEngine::powerUpLocked(bool bootloader) {
    // A power-up lands in the application only when a whole image has been taken and no bootloader
    // start is requested; otherwise it lands in the bootloader. Any power-up also ends silence.
    mMode = bootloader || !mImageWhole ? Mode::kBootloader : Mode::kApplication;
    mSilent = false;
}

void FakeImagerEngine::applyPowerLocked() {
    // Each '0' turns the module off and disconnects and powers off the bridged CPLD. '1' powers up
    // normally, and '2' powers up into the bootloader unless resetStartsApplication(true) was set.
    // Every recognised character drops queued replies, so no answer from before the power change
    // is read back. All characters, including ignored ones, are appended to mPowerWrites.
    const std::string written = mPower ? mPower->take() : std::string();
    for (char c : written) {
        if (c == '0') {
            mMode = Mode::kOff;
            mCpldConnected = false;
            mBridgedCpld.powerOff();
        } else if (c == '1') {
            powerUpLocked(false);
        } else if (c == '2') {
            powerUpLocked(!mResetStartsApplication);
        } else {
            continue;
        }
        dropReplies();
    }
    mPowerWrites += written;
}

bool FakeImagerEngine::isFrameLocked(const uint8_t* bytes, size_t size) const {
    // A frame is recognised only while updating: the big-endian length in the first two bytes,
    // plus those two bytes, must equal the size. For example, 00 03 followed by three bytes is a
    // 5-byte frame.
    return mMode == Mode::kUpdating && size >= 2 && (size_t{bytes[0]} << 8 | bytes[1]) + 2 == size;
}

int FakeImagerEngine::ioctl(unsigned long request, void* arg) {
    {
        std::lock_guard<std::mutex> lock(mEngineMutex);
        applyPowerLocked();
        ++mTransfers;
        // Every ioctl call is counted, failed ones included. silentFrom(n) silences the n-th call
        // and every later one until a power-up.
        if (mSilentFrom > 0 && mTransfers >= mSilentFrom) {
            mSilent = true;
            mSilentFrom = 0;
        }
        const auto* transfer = static_cast<const i2c_rdwr_ioctl_data*>(arg);
        const bool write = request == I2C_RDWR && transfer != nullptr && transfer->nmsgs == 1 &&
                           transfer->msgs != nullptr && (transfer->msgs[0].flags & I2C_M_RD) == 0;
        // Power loss strikes at the write of frame number mLosePowerFrame, before the base class
        // sees it, so that frame is never taken.
        if (write && mLosePowerFrame == mFrames + 1 &&
            isFrameLocked(transfer->msgs[0].buf, transfer->msgs[0].len)) {
            mMode = Mode::kOff;
            mLosePowerFrame = 0;
        }
        if (write && isBridgeLocked(transfer->msgs[0].buf, transfer->msgs[0].len) &&
            mSilentFromBridge > 0 && mBridgeCommands + 1 >= mSilentFromBridge) {
            mSilent = true;
            mSilentFromBridge = 0;
        }
        // When the module is off or silent, queued replies are dropped and the call fails with
        // ENXIO without recording the message.
        if (mMode == Mode::kOff || mSilent) {
            dropReplies();
            errno = ENXIO;
            return -1;
        }
    }
    // Called after releasing mEngineMutex, because the base ioctl runs the responder, and
    // handleWrite() locks the mutex again.
    return FakeI2cEngine::ioctl(request, arg);
}

// Consumes one refusal from the first matching entry that has any left; a negative count refuses
// forever.
bool FakeImagerEngine::refusedLocked(uint8_t command) {
    for (Refusal& r : mRefusals) {
        if (r.command != command || r.times == 0) continue;
        if (r.times > 0) --r.times;
        return true;
    }
    return false;
}

void FakeImagerEngine::handleWrite(const I2cMessage& write) {
    std::lock_guard<std::mutex> lock(mEngineMutex);
    const std::vector<uint8_t>& bytes = write.bytes;
    // Exactly one reply is queued per write, so the caller's next read returns the answer to this
    // write.
    queueReply(isFrameLocked(bytes.data(), bytes.size()) ? takeFrameLocked(bytes)
                                                         : answerLocked(bytes));
}

std::vector<uint8_t> FakeImagerEngine::takeFrameLocked(const std::vector<uint8_t>& frame) {
    ++mFrames;
    // The answered frame still counts toward mFrames, but it is not appended to the image.
    if (mFrames == mAnswerFrame) return {mAnswerCode};
    mImage.insert(mImage.end(), frame.begin(), frame.end());
    // mImage holds whole frames, length prefixes included. Once it equals the expected image byte
    // for byte, the module switches to the application and reports the new version.
    if (!mExpected.empty() && mImage == mExpected) {
        mImageWhole = true;
        mMode = Mode::kApplication;
        mFirmware = padded("APPL" + mNewVersion, 12, 0xFF);
    }
    return {kFrameTaken};
}

std::vector<uint8_t> FakeImagerEngine::answerLocked(const std::vector<uint8_t>& frame) {
    if (frame.empty()) return {};
    const uint8_t command = frame[0];
    // All bytes, the last one included, must sum to zero modulo 256; for example, 40 0A 00 B6
    // passes.
    uint8_t sum = 0;
    for (uint8_t b : frame)
        sum = static_cast<uint8_t>(sum + b);
    if (sum != 0) return {command, kChecksumError};
    if (refusedLocked(command)) return {command, kRefused};

    // The parameters exclude the command byte and the trailing checksum.
    const std::vector<uint8_t> params(frame.begin() + 1, frame.end() - 1);
    const bool application = mMode == Mode::kApplication;
    // Enabling the CPLD link needs application mode and a single parameter of 0 or 1, which is
    // echoed in the reply.
    if (command == kCpldEnable && application && params.size() == 1 && params[0] <= 1) {
        mCpldConnected = params[0] == 1;
        return {command, kAccepted, params[0], 0x00};
    }
    if (command == kCpldBridge && application) return bridgeLocked(frame);
    if (command == kStartBootloader && application && params.size() == 3 &&
        std::equal(params.begin(), params.end(), kBootloaderGuard)) {
        mMode = Mode::kBootloader;
        return {command, kAccepted};
    }
    // Starting an update needs a non-application mode and the single parameter 01. It resets the
    // image, the whole-image flag and the frame count.
    if (command == kStartUpdate && !application && params == std::vector<uint8_t>{0x01}) {
        mMode = Mode::kUpdating;
        mImage.clear();
        mImageWhole = false;
        mFrames = 0;
        return {command, kAccepted};
    }
    if (command != kGetCameraParam || params.size() != 2) return {command, kRefused};

    // The firmware version answers with the application or the bootloader string depending on
    // mode. The CPLD version is answered only in application mode and only when one is set. An
    // unknown pair is refused with the pair echoed.
    const std::vector<uint8_t>* data = nullptr;
    const auto is = [&params](Record r) { return params[0] == r.p0 && params[1] == r.p1; };
    if (is(kFirmwareVersion)) data = application ? &mFirmware : &mBootloader;
    if (is(kCompatibilityId)) data = &mCompatibility;
    if (is(kFamilyId)) data = &mFamily;
    if (is(kCpldVersion) && application && mCpld) data = &*mCpld;
    if (data == nullptr) return {command, kRefused, params[0], params[1]};

    std::vector<uint8_t> reply{command, kAccepted, params[0], params[1]};
    reply.insert(reply.end(), data->begin(), data->end());
    return reply;
}

bool FakeImagerEngine::isBridgeLocked(const uint8_t* bytes, size_t size) const {
    return mMode == Mode::kApplication && size >= 1 && bytes[0] == kCpldBridge;
}

std::vector<uint8_t> FakeImagerEngine::bridgeLocked(const std::vector<uint8_t>& frame) {
    // 53 n r, n command bytes, checksum (already checked).
    if (frame.size() < 4 || frame[1] + 4u != frame.size() || !mCpldConnected) {
        return {kCpldBridge, kRefused};
    }
    ++mBridgeCommands;
    const std::vector<uint8_t> command(frame.begin() + 3, frame.end() - 1);
    std::vector<uint8_t> reply{kCpldBridge, kAccepted};
    // The CPLD's reply, exactly frame[2] bytes long, follows the 53 and acceptance bytes.
    const std::vector<uint8_t> answer = mBridgedCpld.command(command, frame[2]);
    reply.insert(reply.end(), answer.begin(), answer.end());
    return reply;
}

} // namespace cvtest
