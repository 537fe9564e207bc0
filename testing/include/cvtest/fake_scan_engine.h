// A serial/SPI scan engine for tests, on the engines' own framing: its bootloader answers
// heartbeats and the BeginTransfer, TransferWrite, EndTransfer and Execute frames (0xF5 ...)
// and keeps the images it was sent; its application answers the command packets (0x20 ...):
// open, configuration, properties, restart. It has no transport of its own: an adapter feeds
// it the bytes the unit sent and delivers what it answers (see FakeSerialLine, FakeSpidev).
// Faults are scripted per command. Not thread-safe: one adapter drives it.
#pragma once

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

namespace cvtest {

class FakeScanEngine {
  public:
    using Bytes = std::vector<uint8_t>;

    enum class Mode { kOff, kApplication, kBootloader, kPowerLost };
    // What goes wrong with an answer.
    enum class Fault {
        kSilent,    // no answer
        kRefuse,    // status 1 (bootloader) or a negative acknowledge (application)
        kNoise,     // bytes without start byte in place of the answer
        kCut,       // only the first half of the answer
        kPowerLoss, // the engine goes silent until a heartbeat finds it in its bootloader
        kDead,      // the engine goes silent for good
    };
    // Bootloader command ids and application opcodes a fault can be put on.
    static constexpr uint16_t kHeartbeat = 0xF502;
    static constexpr uint16_t kBeginTransfer = 0x0100;
    static constexpr uint16_t kEndTransfer = 0x0101;
    static constexpr uint16_t kExecute = 0x0103;
    static constexpr uint16_t kTransferWrite = 0x0104;

    // A power_enable value: 0 off, 1 application, 2 bootloader.
    void setPower(int value);
    Mode mode() const { return mMode; }

    // Feeds bytes the unit sent; answers what the engine sends back.
    Bytes receive(const Bytes& bytes);

    // The `nth` (1-based, counted from now) frame with `command` meets `fault`; `times` in a
    // row.
    void fault(uint16_t command, Fault fault, int nth = 1, int times = 1);
    // From now on the engine sends this noise after each answer (an engine babbling).
    void babble(const Bytes& noise) { mBabble = noise; }
    // The application's property values: a 32-bit number or bytes.
    void setProperty(uint16_t id, int32_t number);
    void setProperty(uint16_t id, const Bytes& value);

    // The image last completed (EndTransfer) for a file type; empty when none.
    Bytes image(uint8_t fileType) const;
    // What happened, one line per event ("power 2", "BeginTransfer 1", "TransferWrite 0 128",
    // "EndTransfer", "Execute 1", "heartbeat", "open", "restart", ...).
    const std::vector<std::string>& log() const { return mLog; }
    // Every bootloader command id and application opcode received, in order.
    const std::vector<uint16_t>& commands() const { return mCommands; }

  private:
    struct Scripted {
        int skip;  // frames of the command still to pass untouched
        int times; // frames the fault applies to
        Fault fault;
    };

    void takeLoaderByte(uint8_t byte, Bytes& out);
    void takeVeskByte(uint8_t byte, Bytes& out);
    void loaderFrame(const Bytes& frame, Bytes& out);
    void veskPacket(const Bytes& packet, Bytes& out);
    // The fault for the next frame of `command`, if one is due.
    bool dueFault(uint16_t command, Fault* fault);
    void answer(const Bytes& reply, uint16_t command, Bytes& out);

    Mode mMode = Mode::kOff;
    Bytes mLoaderInput; // a bootloader frame being received
    Bytes mVeskInput;   // a command packet being received (unescaped, after the start byte)
    bool mVeskOpen = false;
    bool mVeskEscaped = false;
    std::map<uint16_t, std::vector<Scripted>> mFaults;
    Bytes mBabble;
    std::map<uint16_t, Bytes> mProperties; // property records' length and value fields
    std::map<uint8_t, Bytes> mImages;
    uint8_t mFileType = 0;
    Bytes mReceiving; // the image of the transfer in progress
    std::vector<std::string> mLog;
    std::vector<uint16_t> mCommands;
};

// CRC-16/MODBUS of both engine protocols.
uint16_t crc16Modbus(const uint8_t* data, size_t length, uint16_t crc = 0xFFFF);

} // namespace cvtest
