// The CPLD behind the imager engine's bridge command (see FakeImagerEngine): configuration
// commands of opcode, operands and data, each answered with the number of reply bytes asked
// for. It keeps its ID code, a busy count, a status register (bit 12 busy, bit 13 failed), an
// address counter over the NVCM0 or NVCM1 rows, the user code, feature row and bits, and the
// done and security flags. Programming commands act only between ISC_ENABLE and ISC_DISABLE;
// an erase clears what its operand names (0x04 NVCM0 with user code and flags, 0x08 NVCM1,
// 0x02 the feature row and bits). A command of the wrong length is refused and counted.
#pragma once

#include <stdint.h>

#include <array>
#include <mutex>
#include <vector>

namespace cvtest {

class FakeCpld {
  public:
    using Row = std::array<uint8_t, 16>;

    // One command; the reply, `replyLength` bytes.
    std::vector<uint8_t> command(const std::vector<uint8_t>& bytes, uint8_t replyLength);
    // Power lost: programming mode and busy state end, the arrays stay.
    void powerOff();

    void setIdCode(std::array<uint8_t, 4> id);
    // Busy for `polls` LSC_CHECK_BUSY polls after an erase and after each row; < 0: for ever.
    void setBusyPolls(int polls);
    // Bits of `mask` in NVCM0 byte `index` stay 0 when programmed.
    void stickBits(size_t index, uint8_t mask);
    // Bits of `mask` in the first user-code byte stay 0 when programmed.
    void stickUserCodeBits(uint8_t mask);

    // Programmed rows of NVCM0 (0) or NVCM1 (1), concatenated.
    std::vector<uint8_t> rows(int array) const;
    std::array<uint8_t, 4> userCode() const;
    std::array<uint8_t, 8> featureRow() const;
    std::array<uint8_t, 2> featureBits() const;
    bool done() const;
    bool security() const;     // ISC_PROGRAM_SECURITY received
    bool securityPlus() const; // ISC_PROGRAM_SECPLUS received
    bool enabled() const;      // between ISC_ENABLE and ISC_DISABLE
    int refused() const;       // commands of a wrong length, or programming while not enabled

  private:
    std::vector<uint8_t> answerLocked(const std::vector<uint8_t>& bytes);
    bool programmingLocked();
    void setBusyLocked();

    mutable std::mutex mMutex;
    std::array<uint8_t, 4> mId{0x41, 0x2B, 0x30, 0x43};           // guarded by mMutex
    int mBusyPolls = 0;                                           // guarded by mMutex
    int mBusy = 0;                                                // guarded by mMutex
    bool mFailed = false;                                         // guarded by mMutex
    bool mEnabled = false;                                        // guarded by mMutex
    int mArray = 0;                                               // guarded by mMutex
    size_t mAddress = 0;                                          // guarded by mMutex
    std::vector<Row> mRows[2];                                    // guarded by mMutex
    std::array<uint8_t, 4> mUserCode{};                           // guarded by mMutex
    std::array<uint8_t, 8> mFeatureRow{};                         // guarded by mMutex
    std::array<uint8_t, 2> mFeatureBits{};                        // guarded by mMutex
    bool mDone = false, mSecurity = false, mSecurityPlus = false; // guarded by mMutex
    size_t mStuckIndex = 0;                                       // guarded by mMutex
    uint8_t mStuckMask = 0;                                       // guarded by mMutex
    uint8_t mStuckUserCodeMask = 0;                               // guarded by mMutex
    int mRefused = 0;                                             // guarded by mMutex
};

} // namespace cvtest
