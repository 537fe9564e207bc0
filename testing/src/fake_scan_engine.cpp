/*
 * Simulates a scan engine on the far side of a serial line: receive() takes the bytes the unit
 * under test writes and returns the bytes the engine would answer. In bootloader or power-lost
 * mode, bytes are assembled into big-endian loader frames and handled by loaderFrame. In
 * application mode they are unescaped into packets and handled by veskPacket. Both paths record
 * each command in mCommands and each step in mLog, and send replies through answer(), which
 * applies the faults scripted per command with fault(). setPower chooses the mode, and stored
 * images and properties survive mode changes.
 */
#include "cvtest/fake_scan_engine.h"

namespace cvtest {

namespace {

constexpr uint8_t kLoaderStart = 0xF5;
constexpr uint8_t kVeskStart = 0x20;
constexpr uint8_t kVeskEscape = 0x1F;
constexpr uint8_t kVeskAck = 0x2D;
constexpr uint8_t kVeskNak = 0x2E;
constexpr uint16_t kVeskOpen = 0x21;
constexpr uint16_t kVeskOpenConfig = 0x28;
constexpr uint16_t kVeskCloseConfig = 0x29;
constexpr uint16_t kVeskGetProperty = 0x2B;
constexpr uint16_t kVeskRestart = 0x2F;
constexpr uint8_t kApplicationFile = 2;

// Reads four bytes as a big-endian number, e.g. 00 00 01 02 gives 258.
uint32_t be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// Appends the low `bytes` bytes of value, most significant first; putBe(out, 0x1234, 2) appends 12
// 34.
void putBe(FakeScanEngine::Bytes& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A bootloader answer: flags with bit 7, the toggle of the command and a check value.
FakeScanEngine::Bytes loaderAnswer(uint8_t commandFlags, uint16_t status, const uint32_t* value) {
    // Bit 0 marks a trailing check value, the same bit takeLoaderByte reads to add two bytes; only
    // the 0x40 bit of the command's flags is carried over.
    FakeScanEngine::Bytes a = {kLoaderStart, static_cast<uint8_t>(0x81 | (commandFlags & 0x40))};
    // The length field counts the status and the optional value: 2 without a value, 6 with one, so
    // a whole answer is 8 or 12 bytes including its check value.
    putBe(a, value != nullptr ? 6 : 2, 2);
    putBe(a, status, 2);
    if (value != nullptr) putBe(a, *value, 4);
    // The check value covers every byte before it, start byte included, and is written high byte
    // first, unlike in veskReply.
    putBe(a, crc16Modbus(a.data(), a.size()), 2);
    return a;
}

// A command packet from the engine: escaped, check value low byte first.
FakeScanEngine::Bytes veskReply(uint8_t opcode, const FakeScanEngine::Bytes& payload) {
    FakeScanEngine::Bytes raw;
    // Payloads under 256 bytes get a one-byte length after 0x40; longer ones get 0x42 and a
    // two-byte little-endian length, and the 0x02 bit is what takeVeskByte uses to choose a 3- or
    // 4-byte header.
    if (payload.size() < 256) {
        raw = {0x40, static_cast<uint8_t>(payload.size())};
    } else {
        raw = {0x42, static_cast<uint8_t>(payload.size()),
               static_cast<uint8_t>(payload.size() >> 8)};
    }
    raw.push_back(opcode);
    raw.insert(raw.end(), payload.begin(), payload.end());
    // The check value covers the header, opcode and payload, but not the start byte, which is
    // added afterwards.
    const uint16_t check = crc16Modbus(raw.data(), raw.size());
    raw.push_back(static_cast<uint8_t>(check));
    raw.push_back(static_cast<uint8_t>(check >> 8));
    FakeScanEngine::Bytes wire = {kVeskStart};
    for (uint8_t b : raw) {
        // Start and escape bytes inside the packet go out as the escape byte followed by the byte
        // plus kVeskEscape, so an unescaped start byte always begins a packet; takeVeskByte
        // subtracts it again.
        if (b == kVeskStart || b == kVeskEscape) {
            wire.push_back(kVeskEscape);
            wire.push_back(static_cast<uint8_t>(b + kVeskEscape));
        } else {
            wire.push_back(b);
        }
    }
    return wire;
}

} // namespace

// Bit-by-bit reflected CRC: each byte is folded into the low end, then shifted right eight times,
// xoring 0xA001 whenever a one bit falls out. Passing an earlier result as crc continues a running
// value over more data.
uint16_t crc16Modbus(const uint8_t* data, size_t length, uint16_t crc) {
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

// 2 selects bootloader, 1 application and any other value off; a partly assembled loader frame and
// any open packet are dropped, so bytes from before the change cannot complete a frame after it.
void FakeScanEngine::setPower(int value) {
    mLog.push_back("power " + std::to_string(value));
    mMode = value == 2 ? Mode::kBootloader : value == 1 ? Mode::kApplication : Mode::kOff;
    mLoaderInput.clear();
    mVeskOpen = false;
}

// nth is 1-based: the first nth-1 matching commands pass untouched, then the fault fires on the
// next `times` ones. Faults for one command queue in order, each starting its count once the one
// before it is used up.
void FakeScanEngine::fault(uint16_t command, Fault fault, int nth, int times) {
    mFaults[command].push_back({nth - 1, times, fault});
}

// Stored as two zero bytes followed by the number little-endian, e.g. 258 becomes 00 00 02 01 00
// 00.
void FakeScanEngine::setProperty(uint16_t id, int32_t number) {
    Bytes field = {0x00, 0x00};
    for (int i = 0; i < 4; ++i)
        field.push_back(static_cast<uint8_t>(number >> (8 * i)));
    mProperties[id] = field;
}

void FakeScanEngine::setProperty(uint16_t id, const Bytes& value) {
    // Stored behind a two-byte little-endian length, e.g. AA BB CC becomes 03 00 AA BB CC.
    Bytes field = {static_cast<uint8_t>(value.size()), static_cast<uint8_t>(value.size() >> 8)};
    field.insert(field.end(), value.begin(), value.end());
    mProperties[id] = field;
}

// Returns a copy of the image last completed by EndTransfer for that file type, or an empty vector
// if there is none.
FakeScanEngine::Bytes FakeScanEngine::image(uint8_t fileType) const {
    const auto it = mImages.find(fileType);
    return it != mImages.end() ? it->second : Bytes{};
}

// Only the command's front entry is looked at. While it has skips left, each call uses one and
// reports no fault; otherwise it reports the fault and drops the entry after its last repetition.
// For fault(c, kCut, 2, 1) the first c passes, the second is cut and the third passes again.
bool FakeScanEngine::dueFault(uint16_t command, Fault* fault) {
    auto it = mFaults.find(command);
    if (it == mFaults.end() || it->second.empty()) return false;
    Scripted& next = it->second.front();
    if (next.skip > 0) {
        --next.skip;
        return false;
    }
    *fault = next.fault;
    if (--next.times == 0) it->second.erase(it->second.begin());
    return true;
}

FakeScanEngine::Bytes FakeScanEngine::receive(const Bytes& bytes) {
    Bytes out;
    for (uint8_t byte : bytes) {
        // Both checks run on each byte, so after an Execute that starts the application, the rest
        // of the same call's bytes go to the packet parser.
        if (mMode == Mode::kBootloader || mMode == Mode::kPowerLost) takeLoaderByte(byte, out);
        if (mMode == Mode::kApplication) takeVeskByte(byte, out);
    }
    // Babble is appended once per call, after all answers, and only when some answer was produced.
    if (!out.empty()) out.insert(out.end(), mBabble.begin(), mBabble.end());
    return out;
}

// Passes reply through unchanged unless a fault is due for the command; a due fault alters or
// withholds it, and power loss or death also changes the mode for every later byte.
void FakeScanEngine::answer(const Bytes& reply, uint16_t command, Bytes& out) {
    Fault f{};
    if (!dueFault(command, &f)) {
        out.insert(out.end(), reply.begin(), reply.end());
        return;
    }
    switch (f) {
        case Fault::kSilent:
            mLog.push_back("silent");
            return;
        case Fault::kRefuse:
            return; // handled by the caller before building the reply
        case Fault::kNoise:
            mLog.push_back("noise");
            // Noise keeps the reply's length but fills it with 0x30, 0x31, and so on, so only the
            // content is wrong.
            for (size_t i = 0; i < reply.size(); ++i)
                out.push_back(static_cast<uint8_t>(0x30 + i));
            return;
        case Fault::kCut:
            mLog.push_back("cut");
            // Half the reply, rounded down: an 8-byte loader answer arrives as its first 4 bytes.
            out.insert(out.end(), reply.begin(), reply.begin() + reply.size() / 2);
            return;
        case Fault::kPowerLoss:
            mLog.push_back("power lost");
            // In this mode only a heartbeat frame is acted on; see loaderFrame.
            mMode = Mode::kPowerLost;
            return;
        case Fault::kDead:
            mLog.push_back("dead");
            // No later bytes are looked at until setPower changes the mode.
            mMode = Mode::kOff;
            return;
    }
}

void FakeScanEngine::takeLoaderByte(uint8_t byte, Bytes& out) {
    // Bytes before a start byte are discarded, so noise between frames is skipped.
    if (mLoaderInput.empty() && byte != kLoaderStart) return;
    mLoaderInput.push_back(byte);
    if (mLoaderInput.size() < 2) return;
    const uint8_t flags = mLoaderInput[1];
    // Flag 0x02 marks a two-byte heartbeat. Other frames carry a big-endian length after the
    // flags, plus two check bytes when flag 0x01 is set: flags 0x01 with length 0x0002 give 4 + 2
    // + 2 = 8 bytes.
    size_t total = 2;
    if ((flags & 0x02) == 0) {
        if (mLoaderInput.size() < 4) return;
        total = 4 + (mLoaderInput[2] << 8 | mLoaderInput[3]) + ((flags & 0x01) ? 2 : 0);
    }
    if (mLoaderInput.size() < total) return;
    // A moved-from vector is only valid but unspecified, so it is cleared to restart assembly at
    // the next start byte.
    const Bytes frame = std::move(mLoaderInput);
    mLoaderInput.clear();
    loaderFrame(frame, out);
}

void FakeScanEngine::loaderFrame(const Bytes& frame, Bytes& out) {
    const uint8_t flags = frame[1];
    // A heartbeat, silent or not, is the only frame that brings a power-lost engine back; with
    // flag 0x04 there is no answer and no heartbeat entry in the log or command list.
    if (flags & 0x02) {
        if (mMode == Mode::kPowerLost) {
            mLog.push_back("back in bootloader");
            mMode = Mode::kBootloader;
        }
        if (flags & 0x04) return; // silent: no answer wanted
        mLog.push_back("heartbeat");
        mCommands.push_back(kHeartbeat);
        // The heartbeat answer is two bytes: the start byte and 0x82 with the command's 0x40 bit.
        answer({kLoaderStart, static_cast<uint8_t>(0x82 | (flags & 0x40))}, kHeartbeat, out);
        return;
    }
    if (mMode == Mode::kPowerLost) return;
    // Shorter frames have no room for the two-byte command at offsets 4 and 5.
    if (frame.size() < 6) return;
    if (flags & 0x01) {
        const size_t body = frame.size() - 2;
        const uint16_t sent = static_cast<uint16_t>(frame[body] << 8 | frame[body + 1]);
        // The check value covers everything before it and is read high byte first; a mismatch
        // drops the frame with no answer and no recorded command.
        if (crc16Modbus(frame.data(), body) != sent) {
            mLog.push_back("bad check value");
            return;
        }
    }
    const uint16_t command = static_cast<uint16_t>(frame[4] << 8 | frame[5]);
    mCommands.push_back(command);
    Fault f{};
    // A refusal is taken here only when a kRefuse entry is at the front with no skips left, and
    // that use is consumed. Refused writes, ends and executes leave stored data and mode
    // untouched, and the answer carries status 1 instead of 0. Skips and other faults are counted
    // in answer().
    auto& pending = mFaults[command];
    const bool refused = !pending.empty() && pending.front().skip == 0 &&
                         pending.front().fault == Fault::kRefuse && dueFault(command, &f);
    const uint16_t status = refused ? 1 : 0;
    if (refused) mLog.push_back("refused");
    switch (command) {
        case kBeginTransfer:
            // The file type and a fresh receive buffer are set even when refused.
            mFileType = frame[6];
            mReceiving.clear();
            mLog.push_back("BeginTransfer " + std::to_string(mFileType));
            answer(loaderAnswer(flags, status, nullptr), command, out);
            return;
        case kTransferWrite: {
            // Needs the 6 header bytes, offset at 6, size at 10 and data from 14, with 2 more
            // bytes for the check value.
            if (frame.size() < 16) return;
            const uint32_t offset = be32(&frame[6]);
            const uint32_t size = be32(&frame[10]);
            // A size larger than the frame holds drops the frame without an answer.
            if (size > frame.size() - 16) return;
            mLog.push_back("TransferWrite " + std::to_string(offset) + " " + std::to_string(size));
            if (!refused) {
                // Writes may come in any order: the buffer grows to cover offset + size and any
                // gap is zero. Offset 100 with size 4 on an empty buffer gives 104 bytes, and the
                // answer's value is 104.
                if (mReceiving.size() < offset + size) mReceiving.resize(offset + size);
                std::copy(frame.begin() + 14, frame.begin() + 14 + size,
                          mReceiving.begin() + offset);
            }
            const uint32_t value = offset + size;
            answer(loaderAnswer(flags, status, &value), command, out);
            return;
        }
        case kEndTransfer:
            mLog.push_back("EndTransfer");
            // Stores the bytes gathered since the last BeginTransfer under that transfer's file
            // type, replacing any earlier image of it.
            if (!refused) mImages[mFileType] = mReceiving;
            answer(loaderAnswer(flags, status, nullptr), command, out);
            return;
        case kExecute:
            mLog.push_back("Execute " + std::to_string(frame[6]));
            // Checked after answer(), so a power loss or death scripted on this answer leaves the
            // mode off bootloader and the application does not start; only kApplicationFile starts
            // it.
            answer(loaderAnswer(flags, status, nullptr), command, out);
            if (!refused && frame[6] == kApplicationFile && mMode == Mode::kBootloader) {
                mMode = Mode::kApplication;
            }
            return;
        default:
            // Unknown commands get no answer and no fault handling.
            mLog.push_back("unknown command " + std::to_string(command));
            return;
    }
}

void FakeScanEngine::takeVeskByte(uint8_t byte, Bytes& out) {
    // A start byte always restarts assembly and drops any unfinished packet; start bytes inside
    // packets arrive escaped.
    if (byte == kVeskStart) {
        mVeskInput.clear();
        mVeskOpen = true;
        mVeskEscaped = false;
        return;
    }
    if (!mVeskOpen) return;
    if (!mVeskEscaped && byte == kVeskEscape) {
        mVeskEscaped = true;
        return;
    }
    // Escaped bytes are restored by subtracting kVeskEscape, e.g. 1F 3F becomes 0x20.
    if (mVeskEscaped) {
        byte = static_cast<uint8_t>(byte - kVeskEscape);
        mVeskEscaped = false;
    }
    mVeskInput.push_back(byte);
    // Bit 0x02 of the first byte chooses a 4-byte header with a two-byte little-endian length over
    // a 3-byte one with a single length byte; the last header byte is the opcode.
    const size_t header = (mVeskInput[0] & 0x02) ? 4 : 3;
    if (mVeskInput.size() < header) return;
    const size_t length =
            header == 4 ? (mVeskInput[1] | mVeskInput[2] << 8) : static_cast<size_t>(mVeskInput[1]);
    // Complete once the header, payload and two check bytes are in: 40 02 2B p0 p1 c0 c1 is 3 + 2
    // + 2 = 7 bytes.
    if (mVeskInput.size() < header + length + 2) return;
    // Closing stops further bytes from joining this packet until the next start byte.
    mVeskOpen = false;
    veskPacket(mVeskInput, out);
}

void FakeScanEngine::veskPacket(const Bytes& packet, Bytes& out) {
    const size_t header = (packet[0] & 0x02) ? 4 : 3;
    const size_t body = packet.size() - 2;
    // Here the check value is read low byte first and covers the unescaped packet without its
    // start byte.
    if (crc16Modbus(packet.data(), body) != (packet[body] | packet[body + 1] << 8)) {
        mLog.push_back("bad check value");
        return;
    }
    const uint8_t opcode = packet[header - 1];
    const Bytes payload(packet.begin() + header, packet.begin() + body);
    mCommands.push_back(opcode);
    Fault f{};
    auto& pending = mFaults[opcode];
    // Same refusal rule as for loader commands, answered with an empty NAK packet and no further
    // handling.
    if (!pending.empty() && pending.front().skip == 0 && pending.front().fault == Fault::kRefuse &&
        dueFault(opcode, &f)) {
        mLog.push_back("refused");
        out = veskReply(kVeskNak, {});
        return;
    }
    switch (opcode) {
        case kVeskOpen:
            mLog.push_back("open");
            break;
        case kVeskOpenConfig:
            mLog.push_back("open config");
            break;
        case kVeskCloseConfig:
            mLog.push_back("close config");
            break;
        case kVeskGetProperty: {
            // The property id is the first two payload bytes, little-endian; a shorter payload
            // looks up id 0.
            const uint16_t id =
                    payload.size() >= 2 ? static_cast<uint16_t>(payload[0] | payload[1] << 8) : 0;
            mLog.push_back("get property " + std::to_string(id));
            const auto it = mProperties.find(id);
            // Unknown ids get an empty NAK, still subject to scripted faults.
            if (it == mProperties.end()) {
                answer(veskReply(kVeskNak, {}), opcode, out);
                return;
            }
            // The ACK payload is the id, little-endian, followed by the field exactly as
            // setProperty stored it.
            Bytes record = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)};
            record.insert(record.end(), it->second.begin(), it->second.end());
            answer(veskReply(kVeskAck, record), opcode, out);
            return;
        }
        case kVeskRestart:
            mLog.push_back("restart");
            // Restart sends nothing and bypasses answer(), so only a refusal scripted for it can
            // take effect.
            mMode = Mode::kBootloader; // restarting: caught by heartbeats
            return;
        default:
            mLog.push_back("opcode " + std::to_string(opcode));
            break;
    }
    // Every other opcode, known or not, gets an empty ACK.
    answer(veskReply(kVeskAck, {}), opcode, out);
}

} // namespace cvtest
