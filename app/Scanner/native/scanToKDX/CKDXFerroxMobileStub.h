// Serial engine stub (reader type 8) and the engine control-node routines it shares with the
// SPI stub.
#pragma once

#include <stddef.h>

#include <string>

#include "kdx_interfaces.h"

namespace scantokdx {

// Engine control nodes.
constexpr const char* kPowerEnablePath = "/sys/devices/platform/cv-scan/power_enable";
constexpr const char* kScanEnablePath = "/sys/devices/platform/cv-scan/scan_enable";
constexpr const char* kLaserEnablePath = "/sys/devices/platform/cv-scan/laser_enable";
constexpr const char* kReadyPath = "/sys/devices/platform/cv-scan/ready";
constexpr const char* kGoodReadPath = "/sys/devices/platform/cv-scan/good_read";
constexpr const char* kPowerOnControlPath = "/sys/devices/platform/cv-scan/power_on_control";

// Writes `value` as decimal text in one 4-byte write; true when all 4 bytes went out.
bool write_int(const char* path, int value);
// Reads the node's first line (at most 10 characters) as a decimal number.
bool read_int(const char* path, int* value);

// Device path of `path` under the device root.
std::string rooted(const char* path);

// A device node an engine stub needs, with the texts of its fatal check.
struct NodeCheck {
    const char* path;
    bool writable;
    const char* condition;
    const char* message; // its %s is the path
};

// Ends the process through the log's assert call, under `tag`, at the first node that is
// missing, not readable, or not writable where it must be.
void checkNodes(const NodeCheck* checks, size_t count, const char* tag);
template <size_t N>
void checkNodes(const NodeCheck (&checks)[N], const char* tag) {
    checkNodes(checks, N, tag);
}

} // namespace scantokdx

// One active-low line of the serial engine.
class CKDXFerroxIO : public IKDX_USART_ScanengineIO {
  public:
    explicit CKDXFerroxIO(const char* path);
    virtual ~CKDXFerroxIO();
    CKDXFerroxIO(const CKDXFerroxIO&) = delete;
    CKDXFerroxIO& operator=(const CKDXFerroxIO&) = delete;

    void SetState(KDX_Scanengine_usart_control_value state) override;
    KDX_Scanengine_usart_control_value GetState() override;

  private:
    const std::string mPath; // set in ctor, never changes
};

class CKDXFerroxMobileStub : public IKDX_USART_ScanengineInterface {
  public:
    // Ends the process when the port or a node is missing or the engine cannot be powered off.
    CKDXFerroxMobileStub();
    virtual ~CKDXFerroxMobileStub();
    CKDXFerroxMobileStub(const CKDXFerroxMobileStub&) = delete;
    CKDXFerroxMobileStub& operator=(const CKDXFerroxMobileStub&) = delete;

    void GetUsartPortName(KDX_CHAR* name) override;
    void HardwareReset() override;
    IKDX_USART_ScanengineIO* GetIOHandler(KDX_Scanengine_usart_control line) override;

  private:
    // set in ctor, never change
    CKDXFerroxIO mScanEnable;
    CKDXFerroxIO mIllumination;
};
