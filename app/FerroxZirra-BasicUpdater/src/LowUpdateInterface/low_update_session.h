// The bootloader session behind ILowUpdateInterface: frames from the codec, bytes through the
// vesk_ll link, every pause through the installed sleep call-back.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "LoaderUpdater/loader_updater_cli.h"
#include "LowUpdateInterface/low_update_interface.h"

namespace fz {

constexpr int kFrameBufferSize = 256;
constexpr int kBlockSize = 128;
// A file whose blocks keep failing is given up after this many restarts.
constexpr int kMaxFileRestarts = 10;
// CleanIncomingBuffer drops at most this many bytes a call.
constexpr int kMaxDroppedBytes = 64 * 1024;

// The value of a property record `reply` (engine bytes, `replySize` of them) for
// GetDeviceParam: a number as decimal text with its terminator, cut to `capacity`, answering
// the text's length plus 1; bytes copied when they fit `capacity` and the reply, answering
// their count either way. `capacity` is at least 1.
int propertyValue(const uint8_t* reply, size_t replySize, char* out, int capacity);

// Where the transfer of a file stands: the block to send and when progress is next reported.
// Offsets and report points are counted in 64 bits, so every length up to INT32_MAX goes out
// in one pass.
class BlockWalk {
  public:
    explicit BlockWalk(int size);

    bool more() const { return mOffset < mSize; }
    unsigned long offset() const { return static_cast<unsigned long>(mOffset); }
    // Bytes of the block at the offset: kBlockSize, or what remains.
    unsigned long block() const;
    // The block at the offset was written: the percent to report when a report is due, else -1;
    // then on to the next block.
    int written();
    // The file starts over from its first block, whose report is due.
    void restart();

  private:
    // The step counts bytes of offset (as the engine updater always did): under 1,638,400
    // bytes it is 0 and every block reports.
    const int64_t mSize; // set in ctor, never changes
    const int64_t mStep; // set in ctor, never changes
    int64_t mOffset = 0;
    int64_t mNextReport = 0;
};

} // namespace fz

class CLowUpdateInterface final : public ILowUpdateInterface {
  public:
    CLowUpdateInterface() = default;

    int Init() override;
    int DeInit() override;
    int TransferFile(unsigned char* data, int size, unsigned char file_type) override;
    int GetDeviceParam(DeviceParams param, char* out, int capacity) override;
    int GetStatus(CUpdateStatus* out) override;
    int TryBootloaderFlooding() override;
    int RestartDevice() override;
    int ExecuteFile(unsigned char file_type) override;
    int IsRecoveryModeOn() override;
    void Set_Update_Callback(void (*callback)()) override;
    void Set_Sleep(void (*callback)(int milliseconds)) override;

    // Byte and command operations.
    int UPDT_Write(const unsigned char* bytes, int count);
    int UPDT_Read(unsigned char* buffer, int count, int tries);
    int WaitAnswer(unsigned char* buffer, int count, int tries);
    void CleanIncomingBuffer();
    int HeartBeat(int tries);
    int BeginTransfer(unsigned char* frame, unsigned char file_type);
    int TransferWrite(unsigned char* frame, unsigned long offset, unsigned long size,
                      unsigned char* data);
    int EndTransfer(unsigned char* frame);

  private:
    void report(int32_t state, int32_t first, int32_t second);
    void sleep(int ms);
    // One EndTransfer five times, then up to 5 BeginTransfers: 1 when the file may start over.
    int recoverAfterFailedBlock(unsigned char* frame, unsigned char file_type);

    CUpdateStatus status = {};
    int32_t recovery_mode_on = 0;
    void (*update_callback)() = nullptr;
    void (*sleep_callback)(int milliseconds) = nullptr;
    ILoaderUpdater_CLI* loader = nullptr;
};
