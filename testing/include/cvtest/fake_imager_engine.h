// The second-generation imager's command processor behind its i2c-dev node, for the firmware
// updater: command frames (command, parameters, checksum) answered with command, status (0x80
// accepted, 0x82 refused or not in this mode, 0x84 checksum error), echo and data; 0x40 queries
// of the firmware version, compatibility ID, family ID and CPLD version; 0x42 (with the
// bootloader guard) in the application only; 0x26 in the bootloader only; then update frames
// (2-byte length, high byte first, and that many bytes) each answered 0x11 and kept. Once the
// expected image has arrived whole, the new application runs.
//
// The CPLD (cvtest::FakeCpld) sits behind two commands of the application: FA with 01 or 00
// connects or disconnects it (answered with 4 bytes: FA 80, the operand, 00), and 53 n r with n
// CPLD command bytes (n + 4 bytes in all) is answered 53 80 and the CPLD's r reply bytes; a
// bridge frame whose length does not match n, or sent while the CPLD is not connected, is
// answered 53 82. Power off disconnects it.
//
// The engine follows power_enable in order (a FIFO it holds, read before every transfer): "0"
// switches it off (transfers fail with ENXIO), "1" starts the application if its image is whole,
// else the bootloader, "2" the bootloader. It records every message like FakeI2cEngine.
#pragma once

#include <stdint.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cvtest/device_root.h"
#include "cvtest/fake_cpld.h"
#include "cvtest/fake_i2c_engine.h"

namespace cvtest {

class FakeImagerEngine : public FakeI2cEngine {
  public:
    enum class Mode { kOff, kApplication, kBootloader, kUpdating };

    static constexpr char kPowerNode[] = "/sys/devices/platform/cv-scan/power_enable";
    // The three parameter bytes of 0x42 the application checks.
    static constexpr uint8_t kBootloaderGuard[3] = {0xB0, 0x07, 0x1D};

    // Creates the node (device path) and the power_enable FIFO in the test's device root and
    // routes the node to a new engine, running its application ("APPL1.2.0.1", compatibility
    // ID 1, family "KR7342", CPLD "CPLD-0003").
    static std::shared_ptr<FakeImagerEngine> install(const char* devicePath = "/dev/zevo_vaz");
    FakeImagerEngine();

    // Reply data: versions padded with 0xFF (firmware 12 bytes, CPLD 16), family ID with 0x00.
    // The application version may be padded with `fill` instead (0x00: read as the text alone).
    void setApplicationVersion(const std::string& version, // answered as "APPL" + version
                               uint8_t fill = 0xFF);
    void setBootloaderVersion(const std::string& version); // answered as "BOOT" + version
    void setCompatibilityId(uint8_t id);
    void setFamilyId(const std::string& id);
    // Answered in the application only; none: refused there too.
    void setCpldVersion(std::optional<std::string> version);
    // The image the bootloader waits for; once it arrived whole the application runs as
    // `newVersion` (and "1" starts it).
    void expectImage(std::vector<uint8_t> image, const std::string& newVersion);
    void setMode(Mode mode);
    Mode mode();

    // Bytes of every frame taken since the last accepted 0x26, length fields included.
    std::vector<uint8_t> image();
    // Everything written to power_enable so far, in order.
    std::string powerWrites();

    // Faults. Frames and transfers are counted from 1 (transfers since install, frames since
    // the last accepted 0x26).
    void refuseCommand(uint8_t command, int times); // answered 0x82; times < 0: always
    void answerFrame(int frame, uint8_t code);      // that frame answered `code`, not kept
                                                    // (frame 0: none)
    void silentFrom(int transfer);                  // fail with ENXIO until power returns
    void silentFromBridgeCommand(int command);      // the same from the command-th bridge
                                                    // frame after this call on
    void losePowerAtFrame(int frame);               // the write of that frame switches it off
    void resetStartsApplication(bool on);           // "2" starts the application anyway

    FakeCpld& cpld() { return mBridgedCpld; }
    // Bridge frames taken since install.
    int bridgeCommands();

    int ioctl(unsigned long request, void* arg) override;

  private:
    struct Refusal {
        uint8_t command;
        int times;
    };

    void applyPowerLocked();
    void powerUpLocked(bool bootloader);
    void handleWrite(const I2cMessage& write);
    std::vector<uint8_t> answerLocked(const std::vector<uint8_t>& frame);
    std::vector<uint8_t> takeFrameLocked(const std::vector<uint8_t>& frame);
    std::vector<uint8_t> bridgeLocked(const std::vector<uint8_t>& frame);
    bool isBridgeLocked(const uint8_t* bytes, size_t size) const;
    bool refusedLocked(uint8_t command);
    bool isFrameLocked(const uint8_t* bytes, size_t size) const;

    std::mutex mEngineMutex;
    std::unique_ptr<FifoCapture> mPower;                                  // set by install
    std::string mPowerWrites;                                             // guarded by mEngineMutex
    Mode mMode = Mode::kApplication;                                      // guarded by mEngineMutex
    std::vector<uint8_t> mFirmware, mBootloader, mCompatibility, mFamily; // guarded
    std::optional<std::vector<uint8_t>> mCpld;                            // guarded
    std::vector<uint8_t> mExpected;                                       // guarded by mEngineMutex
    std::string mNewVersion;                                              // guarded by mEngineMutex
    bool mImageWhole = true;                                              // guarded by mEngineMutex
    std::vector<uint8_t> mImage;                                          // guarded by mEngineMutex
    int mFrames = 0;                                                      // guarded by mEngineMutex
    int mTransfers = 0;                                                   // guarded by mEngineMutex
    std::vector<Refusal> mRefusals;                                       // guarded by mEngineMutex
    int mAnswerFrame = 0;                                                 // guarded by mEngineMutex
    uint8_t mAnswerCode = 0;                                              // guarded by mEngineMutex
    int mSilentFrom = 0;                                                  // guarded by mEngineMutex
    bool mSilent = false;                                                 // guarded by mEngineMutex
    int mLosePowerFrame = 0;                                              // guarded by mEngineMutex
    bool mResetStartsApplication = false;                                 // guarded by mEngineMutex
    bool mCpldConnected = false;                                          // guarded by mEngineMutex
    int mBridgeCommands = 0;                                              // guarded by mEngineMutex
    int mSilentFromBridge = 0;                                            // guarded by mEngineMutex
    FakeCpld mBridgedCpld;                                                // its own lock
};

} // namespace cvtest
