// Byte transport to the SPI (Zirra) scan engine on /dev/spidev2.0: bytes are held until a
// flush sends them as one 256-byte frame; reads wait for the engine's `ready` node and hand
// out the payload of one received frame byte by byte.
#pragma once

#include <stdint.h>

#include "LowLevel/engine_power.h"
#include "LowLevel/spi_frame.h"
#include "LowLevel/updater_integration.h"

namespace fz {

constexpr char kZirraSpidev[] = "/dev/spidev2.0";
constexpr uint32_t kZirraSpeedHz = 6000000;

class ZirraUpdaterIntegration final : public IUpdaterIntegration {
  public:
    ZirraUpdaterIntegration() = default;
    // Closes the descriptors; the engine keeps its power.
    ~ZirraUpdaterIntegration();
    ZirraUpdaterIntegration(const ZirraUpdaterIntegration&) = delete;
    ZirraUpdaterIntegration& operator=(const ZirraUpdaterIntegration&) = delete;

    int low_level_write(unsigned char byte) override;
    int low_level_read(unsigned char& byte) override;
    int low_level_flush() override;
    void low_level_deinit() override;

    int zirra_power_handler(int on);
    // One exchange of `length` bytes: the length, or -3.
    int Spi_Transfer(const unsigned char* tx, unsigned char* rx, int length);
    void ParserReceivedData(const unsigned char* frame, unsigned length);
    int isReady();
    int wakeUpReader();

  private:
    // Opens, configures and powers the engine once; false when not connected.
    bool connectSpi();
    void closeDescriptors();

    EnginePower mPower{"CV-LowZirraUpdater"};
    uint8_t mTxFrame[kSpiFrameSize] = {};
    int32_t mTxCount = 0;
    uint8_t mRxFrame[kSpiFrameSize] = {};
    int32_t mRxPosition = 0;
    const uint8_t* mRxPayload = nullptr;
    int32_t mRxSize = 0;
    int mSpiFd = -1;
    int mReadyFd = -1;
    int mScanEnableFd = -1;
};

} // namespace fz
