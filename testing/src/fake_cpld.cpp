/*
 * Simulates a CPLD that answers byte commands. command() takes the mutex and dispatches the bytes
 * by their first byte through answerLocked(), then pads or cuts the reply to the length the caller
 * asks for. Each command is first checked against a table of fixed lengths; an unknown opcode or a
 * wrong length is counted as refused and answered with zeros. Writes to the rows, user code,
 * feature row, feature bits and the done and security flags only take effect while programming is
 * enabled (0xC6 enables it, 0x26 and powerOff() disable it). Tests set fault hooks beforehand and
 * read the resulting state through the locked getters.
 */
#include "cvtest/fake_cpld.h"

#include <algorithm>

namespace cvtest {

namespace {

// Command lengths (opcode, operands, data) the CPLD takes.
struct Shape {
    uint8_t opcode;
    size_t length;
};
// Total command length per opcode, counting the opcode byte. answerLocked() refuses any command
// whose size differs, so the cases that copy data from offset 4 stay inside the command; for
// example, 0x70 at 20 bytes leaves exactly 16 data bytes.
constexpr Shape kShapes[] = {
        {0xE0, 4},  {0xC6, 3}, {0xF0, 4}, {0x3C, 4}, {0x0E, 4},  {0x46, 4}, {0x47, 4},
        {0x70, 20}, {0x73, 4}, {0xC2, 8}, {0xC0, 4}, {0xE4, 12}, {0xE7, 4}, {0xF8, 6},
        {0xFB, 4},  {0x5E, 4}, {0x26, 3}, {0xFF, 4}, {0x79, 3},  {0xCE, 4}, {0xCF, 4},
};

// Bits of the status word answered to 0x3C; they land in the third reply byte.
constexpr uint32_t kBusyBit = 0x1000;
constexpr uint32_t kFailBit = 0x2000;

} // namespace

std::vector<uint8_t> FakeCpld::command(const std::vector<uint8_t>& bytes, uint8_t replyLength) {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<uint8_t> reply = answerLocked(bytes);
    // Pads with zeros or truncates, so refused and state-changing commands still yield exactly
    // replyLength bytes. Reading the 4-byte id with replyLength 8 gives the id followed by four
    // zeros.
    reply.resize(replyLength, 0x00);
    return reply;
}

// Gate for every state-changing write. It returns whether programming is enabled; when it is not,
// it marks the device failed (visible in the 0x3C status) and counts a refusal. The caller must
// hold mMutex.
bool FakeCpld::programmingLocked() {
    if (!mEnabled) {
        mFailed = true;
        ++mRefused;
    }
    return mEnabled;
}

// Arms the busy countdown: the next mBusyPolls reads of 0xF0 report busy, and 0x3C reports busy
// until the count reaches zero.
void FakeCpld::setBusyLocked() {
    mBusy = mBusyPolls;
}

std::vector<uint8_t> FakeCpld::answerLocked(const std::vector<uint8_t>& bytes) {
    // An empty command matches no entry and is refused here, which keeps bytes[0] from being read
    // below on empty input.
    const auto shape = std::find_if(std::begin(kShapes), std::end(kShapes), [&](const Shape& s) {
        return !bytes.empty() && s.opcode == bytes[0];
    });
    if (shape == std::end(kShapes) || shape->length != bytes.size()) {
        ++mRefused;
        return {};
    }
    // Operand data starts after the opcode and three operand bytes. Only the cases whose table
    // length leaves room past offset 4 read from it.
    const auto data = bytes.begin() + 4;
    switch (bytes[0]) {
        case 0xE0:
            return {mId.begin(), mId.end()};
        case 0xC6:
            mEnabled = true;
            return {};
        case 0x26:
            mEnabled = false;
            return {};
        case 0xF0: {
            // Each poll reports the current state and then counts down. With mBusyPolls 2 after a
            // write, the polls answer 0x80, 0x80, then 0x00.
            const bool busy = mBusy != 0;
            if (mBusy > 0) --mBusy;
            return {static_cast<uint8_t>(busy ? 0x80 : 0x00)};
        }
        case 0x3C: {
            // The status is sent big-endian in the last two bytes: busy alone gives 00 00 10 00,
            // and failed alone gives 00 00 20 00.
            const uint32_t status = (mBusy != 0 ? kBusyBit : 0) | (mFailed ? kFailBit : 0);
            return {0, 0, static_cast<uint8_t>(status >> 8), static_cast<uint8_t>(status)};
        }
        // Erase, selected by bits of the first operand byte. 0x04 clears array 0, the user code
        // and the done and security flags; 0x08 clears array 1; 0x02 clears the feature row and
        // bits. A permitted erase also clears the failed flag and starts the busy countdown.
        case 0x0E:
            if (!programmingLocked()) return {};
            if (bytes[1] & 0x04) {
                mRows[0].clear();
                mUserCode = {};
                mDone = mSecurity = mSecurityPlus = false;
            }
            if (bytes[1] & 0x08) mRows[1].clear();
            if (bytes[1] & 0x02) mFeatureRow = {}, mFeatureBits = {};
            mFailed = false;
            setBusyLocked();
            return {};
        case 0x46:
            // Selects array 0 or 1 and restarts at row 0; 0x70 and 0x73 then walk the rows from
            // there.
            mArray = 0, mAddress = 0;
            return {};
        case 0x47:
            mArray = 1, mAddress = 0;
            return {};
        case 0x70: {
            if (!programmingLocked()) return {};
            // Writes one 16-byte row at the current address and then advances. If the address lies
            // past the array's end, the array first grows with zero rows.
            std::vector<Row>& rows = mRows[mArray];
            if (rows.size() <= mAddress) rows.resize(mAddress + 1, Row{});
            std::copy(data, data + 16, rows[mAddress].begin());
            // The stuck-bit fault applies only to array 0. With index 37 and mask 0x01, bit 0 of
            // byte 5 in row 2 is cleared each time that row is written.
            const size_t stuckRow = mStuckIndex / 16;
            if (mArray == 0 && mStuckMask != 0 && stuckRow == mAddress) {
                rows[mAddress][mStuckIndex % 16] &= static_cast<uint8_t>(~mStuckMask);
            }
            ++mAddress;
            setBusyLocked();
            return {};
        }
        case 0x73: {
            const std::vector<Row>& rows = mRows[mArray];
            // Reading past the written rows yields a zero row, and the address advances either
            // way.
            const Row row = mAddress < rows.size() ? rows[mAddress] : Row{};
            ++mAddress;
            return {row.begin(), row.end()};
        }
        case 0xC2:
            if (programmingLocked()) {
                std::copy(data, data + 4, mUserCode.begin());
                // Stuck user-code bits are cleared only in the first byte.
                mUserCode[0] &= static_cast<uint8_t>(~mStuckUserCodeMask);
            }
            return {};
        case 0xC0:
            return {mUserCode.begin(), mUserCode.end()};
        case 0xE4:
            if (programmingLocked()) std::copy(data, data + 8, mFeatureRow.begin());
            return {};
        case 0xE7:
            return {mFeatureRow.begin(), mFeatureRow.end()};
        case 0xF8:
            if (programmingLocked()) std::copy(data, data + 2, mFeatureBits.begin());
            return {};
        case 0xFB:
            return {mFeatureBits.begin(), mFeatureBits.end()};
        case 0x5E:
            // These flags are sticky: a refused attempt leaves them as they were, and only an
            // erase with bit 0x04 clears them.
            mDone = programmingLocked() || mDone;
            return {};
        case 0xCE:
            mSecurity = programmingLocked() || mSecurity;
            return {};
        case 0xCF:
            mSecurityPlus = programmingLocked() || mSecurityPlus;
            return {};
        default:
            return {}; // LSC_REFRESH, ISC_NOOP
    }
}

void FakeCpld::powerOff() {
    std::lock_guard<std::mutex> lock(mMutex);
    mEnabled = false;
    mBusy = 0;
}

void FakeCpld::setIdCode(std::array<uint8_t, 4> id) {
    std::lock_guard<std::mutex> lock(mMutex);
    mId = id;
}

void FakeCpld::setBusyPolls(int polls) {
    std::lock_guard<std::mutex> lock(mMutex);
    mBusyPolls = polls;
}

void FakeCpld::stickBits(size_t index, uint8_t mask) {
    std::lock_guard<std::mutex> lock(mMutex);
    mStuckIndex = index;
    mStuckMask = mask;
}

void FakeCpld::stickUserCodeBits(uint8_t mask) {
    std::lock_guard<std::mutex> lock(mMutex);
    mStuckUserCodeMask = mask;
}

std::vector<uint8_t> FakeCpld::rows(int array) const {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<uint8_t> bytes;
    for (const Row& row : mRows[array])
        bytes.insert(bytes.end(), row.begin(), row.end());
    return bytes;
}

std::array<uint8_t, 4> FakeCpld::userCode() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mUserCode;
}

std::array<uint8_t, 8> FakeCpld::featureRow() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mFeatureRow;
}

std::array<uint8_t, 2> FakeCpld::featureBits() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mFeatureBits;
}

bool FakeCpld::done() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mDone;
}

bool FakeCpld::security() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSecurity;
}

bool FakeCpld::securityPlus() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSecurityPlus;
}

bool FakeCpld::enabled() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mEnabled;
}

int FakeCpld::refused() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mRefused;
}

} // namespace cvtest
