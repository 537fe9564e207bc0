// Byte transport to the serial (Ferrox) scan engine on the UART /dev/ttyO3: bytes go out as
// they come; the first operation opens the port and powers the engine into its bootloader.
#pragma once

#include "LowLevel/engine_power.h"
#include "LowLevel/ferrox_serial_port.h"
#include "LowLevel/updater_integration.h"

namespace fz {

constexpr char kFerroxPort[] = "/dev/ttyO3";

class FerroxUpdaterIntegration final : public IUpdaterIntegration {
  public:
    FerroxUpdaterIntegration() = default;
    // Closes the port; the engine keeps its power.
    ~FerroxUpdaterIntegration();
    FerroxUpdaterIntegration(const FerroxUpdaterIntegration&) = delete;
    FerroxUpdaterIntegration& operator=(const FerroxUpdaterIntegration&) = delete;

    int low_level_write(unsigned char byte) override;
    int low_level_read(unsigned char& byte) override;
    int low_level_flush() override;
    void low_level_deinit() override;

    int ferrox_power_handler(_port_data* port, int on, int bootloader);
    // Not used by the updater.
    int scan_enable(int flag);
    int ferrox_verify_ack(const unsigned char* data, unsigned length);

  private:
    // Opens and powers the engine once; false when the port is not usable.
    bool connectUsart();
    void closePort();

    EnginePower mPower{"CV-LowFerroxUpdater"};
    _port_data* mPort = nullptr; // null until connected
    bool mConnected = false;     // the port record holds an open descriptor
    bool mReleased = false;      // deinit released the engine: operations fail from now on
};

} // namespace fz
