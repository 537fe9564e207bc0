// Frame codec of the engine bootloader: writes command frames into a caller's buffer and
// finds and decodes the bootloader's answers in bytes the caller has read. No transport.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Crc/hal_crc.h"

namespace fz {

// Command ids of the bootloader frames.
constexpr uint16_t kLoaderBeginTransfer = 0x0100;
constexpr uint16_t kLoaderEndTransfer = 0x0101;
constexpr uint16_t kLoaderVerifyPresence = 0x0102;
constexpr uint16_t kLoaderExecute = 0x0103;
constexpr uint16_t kLoaderTransferWrite = 0x0104;
constexpr uint16_t kLoaderTransferRead = 0x0105;
constexpr uint16_t kLoaderGetParam = 0x0106;
constexpr uint16_t kLoaderSetParam = 0x0107;

// Every frame, command or answer, begins with this byte, and CheckAnswer scans for it to find a
// frame.
constexpr uint8_t kLoaderStart = 0xF5;
// Longest answer: a 16-bit length field plus start, flags, length and check value.
constexpr size_t kLoaderMaxAnswer = 0xFFFF + 6;

} // namespace fz

// Parameter read and write side of the codec interface, inherited by ILoaderUpdater_CLI.
class ILoaderUpdater_Configure {
  public:
    virtual int GetParam(unsigned long id, unsigned char* out, unsigned long* out_length,
                         unsigned long capacity) = 0;
    virtual int SetParam(unsigned long id, const void* data, unsigned long length) = 0;

  protected:
    // Protected and non-virtual, so an object cannot be deleted through an
    // ILoaderUpdater_Configure pointer.
    ~ILoaderUpdater_Configure() = default;
};

// Results: 1 success, -1 failure unless stated. The FillCommand_* operations take the
// pointer receiving the frame's byte count first, and optionally pointers receiving the
// wait hint and the expected answer size last.
class ILoaderUpdater_CLI : public ILoaderUpdater_Configure {
  public:
    // The process-wide codec for index 0; null for any other index.
    CV_EXPORT static ILoaderUpdater_CLI* GetInstance(int index);

    // Open resets toggle and silent mode and prepares the 16-bit CRC that command frames and
    // checked answers need; Close releases it.
    virtual int Open() = 0;
    virtual int Close() = 0;
    // Flips the 1-bit toggle that each frame carries; an answer must carry the toggle that is
    // current when CheckAnswer runs.
    virtual int IncrementCommandCnt() = 0;
    // Every fill appends at the current length, so set the buffer again before each command to
    // start a fresh frame at offset 0. The buffer needs at least 4 bytes.
    virtual int SetOutputBuffer(unsigned char* buffer, unsigned long capacity) = 0;
    // Marks later frames silent and makes their wait and expected-answer hints 0.
    virtual int SetSilentMode(int on) = 0;

    // Heartbeat: start and flags only, with no check value; the expected answer is 2 bytes.
    virtual int FillCommand_HEARTBEAT(unsigned long* count, unsigned long* wait = nullptr,
                                      unsigned long* expected = nullptr) = 0;
    virtual int FillCommand_BeginTransfer(unsigned long* count, unsigned char first,
                                          unsigned char second, unsigned long* wait = nullptr,
                                          unsigned long* expected = nullptr) = 0;
    virtual int FillCommand_EndTransfer(unsigned long* count, unsigned long* wait = nullptr,
                                        unsigned long* expected = nullptr) = 0;
    virtual int FillCommand_VerifyPresence(unsigned long* count, unsigned char first,
                                           unsigned char second, unsigned long* wait = nullptr,
                                           unsigned long* expected = nullptr) = 0;
    virtual int FillCommand_Execute(unsigned long* count, unsigned char first, unsigned char second,
                                    unsigned long* wait = nullptr,
                                    unsigned long* expected = nullptr) = 0;
    // size data bytes follow the 8 bytes of fixed arguments; the length field limits them to
    // 0xFFFF - 10.
    virtual int FillCommand_TransferWrite(unsigned long* count, unsigned long offset,
                                          unsigned long size, unsigned char* data,
                                          unsigned long* wait = nullptr,
                                          unsigned long* expected = nullptr) = 0;
    virtual int FillCommand_TransferRead(unsigned long* count, unsigned long offset,
                                         unsigned long size, unsigned long* wait = nullptr,
                                         unsigned long* expected = nullptr) = 0;
    virtual int FillCommand_GetParam(unsigned long* count, unsigned long id,
                                     unsigned long* wait = nullptr,
                                     unsigned long* expected = nullptr) = 0;
    // Same layout as TransferWrite: id and size, then size data bytes.
    virtual int FillCommand_SetParam(unsigned long* count, unsigned long id, unsigned long size,
                                     unsigned char* data, unsigned long* wait = nullptr,
                                     unsigned long* expected = nullptr) = 0;

    // 1 answer found (and recorded), 2 more bytes needed, -1 invalid.
    virtual int CheckAnswer(unsigned char* buffer, unsigned long count,
                            unsigned long* answer_length) = 0;
    // These readers use the answer recorded by the last successful CheckAnswer; none of them
    // checks which command it answers.
    virtual int CheckAnswer_HEARTBEAT() = 0;
    virtual int CheckAnswer_BeginTransfer(unsigned short* status) = 0;
    virtual int CheckAnswer_EndTransfer(unsigned short* status) = 0;
    virtual int CheckAnswer_VerifyPresence(unsigned short* status) = 0;
    virtual int CheckAnswer_Execute(unsigned short* status) = 0;
    // value receives the 32-bit field at offset 6 of the answer.
    virtual int CheckAnswer_TransferWrite(unsigned short* status, unsigned long* value) = 0;
    // Copies the data read, at most capacity bytes, into out and reports its length.
    virtual int CheckAnswer_TransferRead(unsigned short* status, unsigned char* out,
                                         unsigned long* out_length, unsigned long capacity) = 0;
    // A data answer also gives the parameter id; id, out_length and out must all be non-null even
    // for a status-only answer.
    virtual int CheckAnswer_GetParam(unsigned short* status, unsigned long* id,
                                     unsigned long* out_length, unsigned char* out,
                                     unsigned long capacity) = 0;
    virtual int CheckAnswer_SetParam(unsigned short* status) = 0;

  protected:
    // Protected and non-virtual, so an object cannot be deleted through an ILoaderUpdater_CLI
    // pointer.
    ~ILoaderUpdater_CLI() = default;
};

// Implementation that GetInstance(0) hands out. Its answer array alone makes each object larger
// than 64 KiB.
class CV_EXPORT CHAL_LoaderUpdater_CLI : public ILoaderUpdater_CLI {
  public:
    CHAL_LoaderUpdater_CLI() = default;
    virtual ~CHAL_LoaderUpdater_CLI() = default;

    int GetParam(unsigned long id, unsigned char* out, unsigned long* out_length,
                 unsigned long capacity) override;
    int SetParam(unsigned long id, const void* data, unsigned long length) override;

    int Open() override;
    int Close() override;
    int IncrementCommandCnt() override;
    int SetOutputBuffer(unsigned char* buffer, unsigned long capacity) override;
    int SetSilentMode(int on) override;

    int FillCommand_HEARTBEAT(unsigned long* count, unsigned long* wait = nullptr,
                              unsigned long* expected = nullptr) override;
    int FillCommand_BeginTransfer(unsigned long* count, unsigned char first, unsigned char second,
                                  unsigned long* wait = nullptr,
                                  unsigned long* expected = nullptr) override;
    int FillCommand_EndTransfer(unsigned long* count, unsigned long* wait = nullptr,
                                unsigned long* expected = nullptr) override;
    int FillCommand_VerifyPresence(unsigned long* count, unsigned char first, unsigned char second,
                                   unsigned long* wait = nullptr,
                                   unsigned long* expected = nullptr) override;
    int FillCommand_Execute(unsigned long* count, unsigned char first, unsigned char second,
                            unsigned long* wait = nullptr,
                            unsigned long* expected = nullptr) override;
    int FillCommand_TransferWrite(unsigned long* count, unsigned long offset, unsigned long size,
                                  unsigned char* data, unsigned long* wait = nullptr,
                                  unsigned long* expected = nullptr) override;
    int FillCommand_TransferRead(unsigned long* count, unsigned long offset, unsigned long size,
                                 unsigned long* wait = nullptr,
                                 unsigned long* expected = nullptr) override;
    int FillCommand_GetParam(unsigned long* count, unsigned long id, unsigned long* wait = nullptr,
                             unsigned long* expected = nullptr) override;
    int FillCommand_SetParam(unsigned long* count, unsigned long id, unsigned long size,
                             unsigned char* data, unsigned long* wait = nullptr,
                             unsigned long* expected = nullptr) override;

    int CheckAnswer(unsigned char* buffer, unsigned long count,
                    unsigned long* answer_length) override;
    int CheckAnswer_HEARTBEAT() override;
    int CheckAnswer_BeginTransfer(unsigned short* status) override;
    int CheckAnswer_EndTransfer(unsigned short* status) override;
    int CheckAnswer_VerifyPresence(unsigned short* status) override;
    int CheckAnswer_Execute(unsigned short* status) override;
    int CheckAnswer_TransferWrite(unsigned short* status, unsigned long* value) override;
    int CheckAnswer_TransferRead(unsigned short* status, unsigned char* out,
                                 unsigned long* out_length, unsigned long capacity) override;
    int CheckAnswer_GetParam(unsigned short* status, unsigned long* id, unsigned long* out_length,
                             unsigned char* out, unsigned long capacity) override;
    int CheckAnswer_SetParam(unsigned short* status) override;

  private:
    // One non-heartbeat command in the form fillCommand encodes.
    struct Command {
        uint16_t id;
        uint8_t head[8]; // fixed arguments, big-endian
        // Number of bytes of head that are used: 0, 2, 4 or 8.
        size_t headLength;
        const uint8_t* data; // trailing data bytes, may be null when dataLength is 0
        // At most 0xFFFF - 2 - headLength, which fillCommand checks.
        unsigned long dataLength;
        unsigned long answerSize; // expected answer without check value
    };

    // Builds every non-heartbeat frame and returns 1, or -1 on bad arguments or a failed append.
    CV_HIDDEN int fillCommand(unsigned long* count, const Command& command, unsigned long* wait,
                              unsigned long* expected);
    // Appends when the bytes fit; a failed append fails every later one of the frame.
    CV_HIDDEN void append(const uint8_t* bytes, size_t length);
    // Appends, big-endian, the CRC of the whole buffer so far.
    CV_HIDDEN void appendCheckValue();
    // length includes the 2-byte check value at the end of frame.
    CV_HIDDEN bool checkValueMatches(const uint8_t* frame, size_t length);
    CV_HIDDEN void storeHints(unsigned long* wait, unsigned long* expected,
                              unsigned long answerSize);
    // Shared by answers that hold only a status: a length field of 2 and the status at offset 4.
    CV_HIDDEN int checkAcknowledge(unsigned short* status) const;
    // True when the recorded answer has at least minimum bytes; 0 recorded bytes means no answer.
    bool hasAnswer(size_t minimum) const { return answer_length >= minimum; }
    // Reads a big-endian field at an offset into answer.
    CV_HIDDEN uint16_t answerField16(size_t offset) const;
    CV_HIDDEN uint32_t answerField32(size_t offset) const;
    CV_HIDDEN size_t answerCheckLength() const;

    // Frame state, changed by every call.
    int32_t command_toggle = 0;
    int32_t crc_enabled = 1; // never changed: every command frame carries a check value
    // Nonzero sets kFlagSilent in frames and zeroes the hints.
    int32_t silent_mode = 0;
    // Caller's buffer; this class never frees it.
    unsigned char* out_buffer = nullptr;
    unsigned long out_capacity = 0;
    // Bytes written since SetOutputBuffer; it never exceeds out_capacity.
    unsigned long out_length = 0;
    // Set by a failed append or CRC; cleared at the start of each fill.
    bool append_failed = false;
    // Set to 16-bit in Open; used both to append check values and to verify them.
    CHAL_CRC crc;
    // Copy of the last answer CheckAnswer accepted; answer_length 0 when none.
    uint8_t answer[fz::kLoaderMaxAnswer] = {};
    size_t answer_length = 0;
};
