/*
 * Runs the engine side of an update as one session for the whole process. The loader object fills
 * command frames, UPDT_Write pushes them byte by byte through the vesk_ll link with one flush per
 * frame, and WaitAnswer reads the reply back for the loader to check. Init must run first, since
 * it fetches the loader, picks the transport and opens the link. Each step reports its state
 * through report, which stores a CUpdateStatus and calls the update callback. All pauses go
 * through the sleep callback, so without Set_Sleep they take no time.
 */
#include "LowUpdateInterface/low_update_session.h"

#include <stdio.h>
#include <string.h>

#include "Common/byte_order.h"
#include "LowLevel/vesk_ll.h"
#include "LowLevel/vesk_ll_init.h"
#include "Vesk/vesk.h"

namespace {

// The session of the process, built when the library is loaded.
CLowUpdateInterface gSession;

constexpr unsigned char kFileTypeUnknown = 255;

// Engine property read for each DeviceParams value; 0 for none.
uint16_t propertyId(DeviceParams param) {
    // Indexed by the enum value, with slot 0 unused. For example, BootloaderName (8) reads
    // property 325, and any value outside 1..10 gives 0.
    static constexpr uint16_t kIds[] = {0, 150, 151, 152, 252, 250, 253, 254, 325, 326, 256};
    const int index = static_cast<int>(param);
    return index >= 1 && index < static_cast<int>(sizeof(kIds) / sizeof(kIds[0])) ? kIds[index] : 0;
}

// The restart request: the command packet with opcode 0x2F and the payload 0x02.
constexpr unsigned char kRestartRequest[] = {0x20, 0x40, 0x01, 0x2F, 0x02, 0xD9, 0xD5};
// The second restart packet: its total length third, CRC-16/MODBUS low byte first last.
constexpr unsigned char kRestartSecond[] = {0x0A, 0x05, 0x21, 0x02, 0x00, 0x07, 0x48, 0x09, 0x16,
                                            0x02, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x0A,
                                            0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                                            0x00, 0x00, 0x00, 0x00, 0x39, 0xB4};
static_assert(sizeof(kRestartSecond) == 0x21, "its third byte is its length");

} // namespace

// The reply is a 2-byte id, a 2-byte little-endian length, then the value. Length 0 means the
// value is a 32-bit little-endian integer, printed as decimal; for example, bytes 2A 00 00 00 give
// "42" and return 3, counting the terminator. Replies under 8 bytes give 0.
int fz::propertyValue(const uint8_t* reply, size_t replySize, char* out, int capacity) {
    constexpr size_t kHeader = 4; // id, length
    if (replySize < kHeader + 4 || capacity < 1) return 0;
    const uint32_t length = fz::loadLe(reply + 2, 2);
    const uint8_t* value = reply + kHeader;
    if (length == 0) {
        snprintf(out, static_cast<size_t>(capacity), "%d",
                 static_cast<int32_t>(fz::loadLe(value, 4)));
        return static_cast<int>(strlen(out)) + 1;
    }
    // Only what the reply holds is copied; a longer value counts as too long.
    if (length < static_cast<uint32_t>(capacity) && length <= replySize - kHeader) {
        memcpy(out, value, length);
    }
    // The announced length comes back whether or not the value was copied.
    return static_cast<int>(length);
}

// mStep is one hundredth of the number of whole blocks, truncated. Fewer than 100 whole blocks
// gives 0, and then every block reports.
fz::BlockWalk::BlockWalk(int size)
    : mSize(size), mStep(static_cast<int64_t>(static_cast<float>(size / kBlockSize) * 0.01f)) {}

// A full block, except for the tail: for example, 10 bytes left with a larger block size gives 10.
unsigned long fz::BlockWalk::block() const {
    return static_cast<unsigned long>(mSize - mOffset < kBlockSize ? mSize - mOffset : kBlockSize);
}

// When a report is due, returns the percent reached before this block, and -1 otherwise. The
// offset then moves on by a full block, so after the tail it can pass mSize.
int fz::BlockWalk::written() {
    int percent = -1;
    if (mOffset >= mNextReport) {
        percent = static_cast<int>(static_cast<float>(mOffset) / static_cast<float>(mSize) * 100);
        mNextReport += mStep;
    }
    mOffset += kBlockSize;
    return percent;
}

// Goes back to offset 0 with a report due at once, because the file is sent again from its start.
void fz::BlockWalk::restart() {
    mOffset = 0;
    mNextReport = 0;
}

ILowUpdateInterface* ILowUpdateInterface::GetHandler() {
    return &gSession;
}

void CLowUpdateInterface::report(int32_t state, int32_t first, int32_t second) {
    status = {state, first, second};
    // The status is stored before the callback, so a GetStatus call made inside the callback
    // already sees it.
    if (update_callback != nullptr) update_callback();
}

// Without a callback, every pause in this session is skipped.
void CLowUpdateInterface::sleep(int ms) {
    if (sleep_callback != nullptr) sleep_callback(ms);
}

int CLowUpdateInterface::UPDT_Write(const unsigned char* bytes, int count) {
    // Any refused byte stops the frame before the flush and returns 0; a failed flush also returns
    // 0.
    for (int i = 0; i < count; ++i) {
        if (vesk_ll_write(bytes[i]) != 0) return 0;
    }
    return vesk_ll_flush() == 0 ? count : 0;
}

int CLowUpdateInterface::UPDT_Read(unsigned char* buffer, int count, int tries) {
    int stored = 0;
    // Before the first byte, each miss uses up a try, and each try lasts one transport read wait.
    // After a byte arrives, the first miss ends the read, so an answer is taken as one burst.
    for (int i = 0; i < tries && stored < count; ++i) {
        unsigned char byte = 0;
        if (vesk_ll_read(&byte) == 0) {
            buffer[stored++] = byte;
        } else if (stored > 0) {
            break;
        }
    }
    return stored;
}

// The buffer is zeroed first and the reply lands in it. The result is the length CheckAnswer
// reports, or 0 when nothing came or the check failed.
int CLowUpdateInterface::WaitAnswer(unsigned char* buffer, int count, int tries) {
    memset(buffer, 0, static_cast<size_t>(count));
    if (loader == nullptr) return 0;
    if (UPDT_Read(buffer, count, tries) == 0) return 0;
    unsigned long length = 0;
    if (loader->CheckAnswer(buffer, static_cast<unsigned long>(count), &length) != 1) return 0;
    return static_cast<int>(length);
}

void CLowUpdateInterface::CleanIncomingBuffer() {
    unsigned char byte = 0;
    // Reads until the first miss, up to kMaxDroppedBytes bytes, so old replies are not taken for
    // the next answer. On an idle link this costs one read wait.
    for (int dropped = 0; dropped < fz::kMaxDroppedBytes; ++dropped) {
        if (vesk_ll_read(&byte) != 0) return;
    }
}

int CLowUpdateInterface::HeartBeat(int tries) {
    // -1 stands for the default of 50 read tries.
    if (tries == -1) tries = 50;
    if (loader == nullptr) return -1;
    CleanIncomingBuffer();
    unsigned char buffer[10];
    unsigned long count = 0;
    // The same 10-byte buffer holds the command and then its 2-byte answer.
    loader->SetOutputBuffer(buffer, sizeof(buffer));
    loader->FillCommand_HEARTBEAT(&count);
    UPDT_Write(buffer, static_cast<int>(count));
    if (WaitAnswer(buffer, 2, tries) > 0 && loader->CheckAnswer_HEARTBEAT() == 1) return 1;
    return -1;
}

int CLowUpdateInterface::BeginTransfer(unsigned char* frame, unsigned char file_type) {
    if (loader == nullptr || frame == nullptr) return -1;
    CleanIncomingBuffer();
    loader->SetSilentMode(0);
    // The frame buffer carries the command out and the 8-byte answer back. The answer status is
    // not compared here.
    loader->SetOutputBuffer(frame, fz::kFrameBufferSize);
    unsigned long count = 0;
    loader->FillCommand_BeginTransfer(&count, file_type, 0);
    UPDT_Write(frame, static_cast<int>(count));
    unsigned short answerStatus = 0;
    if (WaitAnswer(frame, 8, 100) > 0 && loader->CheckAnswer_BeginTransfer(&answerStatus) == 1) {
        return 1;
    }
    return -1;
}

int CLowUpdateInterface::TransferWrite(unsigned char* frame, unsigned long offset,
                                       unsigned long size, unsigned char* data) {
    if (loader == nullptr || frame == nullptr) return -1;
    loader->SetOutputBuffer(frame, fz::kFrameBufferSize);
    unsigned long count = 0;
    loader->FillCommand_TransferWrite(&count, offset, size, data);
    UPDT_Write(frame, static_cast<int>(count));
    unsigned char answer[12];
    // Preset to 1, so only a check that reports status 0 counts as success.
    unsigned short answerStatus = 1;
    unsigned long value = 0;
    if (WaitAnswer(answer, sizeof(answer), 100) > 0 &&
        loader->CheckAnswer_TransferWrite(&answerStatus, &value) == 1 && answerStatus == 0) {
        return 1;
    }
    return -1;
}

int CLowUpdateInterface::EndTransfer(unsigned char* frame) {
    if (loader == nullptr || frame == nullptr) return -1;
    loader->SetOutputBuffer(frame, fz::kFrameBufferSize);
    unsigned long count = 0;
    loader->FillCommand_EndTransfer(&count);
    UPDT_Write(frame, static_cast<int>(count));
    unsigned short answerStatus = 1;
    if (WaitAnswer(frame, 8, 100) > 0 && loader->CheckAnswer_EndTransfer(&answerStatus) == 1 &&
        answerStatus == 0) {
        return 1;
    }
    return -1;
}

int CLowUpdateInterface::Init() {
    if (loader == nullptr) {
        // The loader is fetched and opened once. Later calls reuse it and only renew the
        // transport.
        loader = ILoaderUpdater_CLI::GetInstance(0);
        if (loader == nullptr || loader->Open() != 1) return -1;
    }
    vesk_ll_init();
    // A failed open is not an error. It marks the session as in recovery mode, and nothing here
    // clears that flag.
    if (Vesk_open(1) != 0) recovery_mode_on = 1;
    return 1;
}

int CLowUpdateInterface::DeInit() {
    // The transport stays current. The UART transport refuses further bytes until Init makes a new
    // one.
    vesk_ll_deinit();
    return 1;
}

int CLowUpdateInterface::GetDeviceParam(DeviceParams param, char* out, int capacity) {
    const uint16_t id = propertyId(param);
    if (id == 0 || out == nullptr || capacity < 1) return 0;
    // Once opened, the config channel is closed again whatever the property read gave.
    if (Vesk_open_config() != 0) return 0;
    unsigned char reply[fz::kVeskPropertyOut] = {};
    int result = 0;
    if (Vesk_get_property(id, reply) == 0) {
        result = fz::propertyValue(reply, sizeof(reply), out, capacity);
    }
    Vesk_close_config();
    return result;
}

int CLowUpdateInterface::GetStatus(CUpdateStatus* out) {
    if (out == nullptr) return -1;
    *out = status;
    return 1;
}

int CLowUpdateInterface::TryBootloaderFlooding() {
    if (loader == nullptr) {
        report(fz::kStatusError, fz::kStageBootloader, 0);
        return -1;
    }
    report(fz::kStatusSynchronising, 0, 0);
    unsigned char buffer[fz::kFrameBufferSize];
    unsigned long count = 0;
    // Silent mode covers the 1000 flood heartbeats, sent 1 ms apart, whose answers are not
    // awaited. The replies they caused are drained, and then one normal heartbeat with 50 read
    // tries decides the result.
    loader->SetSilentMode(1);
    loader->SetOutputBuffer(buffer, sizeof(buffer));
    loader->FillCommand_HEARTBEAT(&count);
    for (int i = 0; i < 1000; ++i) {
        UPDT_Write(buffer, static_cast<int>(count));
        sleep(1);
    }
    CleanIncomingBuffer();
    loader->SetSilentMode(0);
    loader->SetOutputBuffer(buffer, sizeof(buffer));
    loader->FillCommand_HEARTBEAT(&count);
    UPDT_Write(buffer, static_cast<int>(count));
    if (WaitAnswer(buffer, 2, 50) > 0 && loader->CheckAnswer_HEARTBEAT() == 1) return 1;
    report(fz::kStatusError, fz::kStageBootloader, 0);
    return -1;
}

int CLowUpdateInterface::RestartDevice() {
    report(fz::kStatusRestartOrExecute, 0, 0);
    // Two packets 10 ms apart. Write results are not checked, so the result is always 1.
    UPDT_Write(kRestartRequest, sizeof(kRestartRequest));
    sleep(10);
    UPDT_Write(kRestartSecond, sizeof(kRestartSecond));
    return 1;
}

// Tries up to 128 heartbeats of 5 read tries each until one is answered. It then sends EndTransfer
// five times, where one success is enough, followed by up to five BeginTransfer attempts 2 s
// apart. Returns 1 when a new transfer has begun.
int CLowUpdateInterface::recoverAfterFailedBlock(unsigned char* frame, unsigned char file_type) {
    for (int i = 0; i < 128; ++i) {
        if (HeartBeat(5) == 1) break;
    }
    CleanIncomingBuffer();
    bool ended = false;
    for (int i = 0; i < 5; ++i) {
        if (EndTransfer(frame) == 1) ended = true;
    }
    if (!ended) return -1;
    bool begun = false;
    for (int i = 0; i < 5 && !begun; ++i) {
        sleep(2000);
        begun = BeginTransfer(frame, file_type) == 1;
    }
    CleanIncomingBuffer();
    return begun ? 1 : -1;
}

int CLowUpdateInterface::TransferFile(unsigned char* data, int size, unsigned char file_type) {
    if (loader == nullptr || data == nullptr) return -1;
    fz::BlockWalk walk(size);
    report(fz::kStatusTransfer, file_type, 0);

    unsigned char frame[fz::kFrameBufferSize];
    bool begun = false;
    // Up to four attempts, each after a 2 s pause.
    for (int i = 0; i < 4 && !begun; ++i) {
        sleep(2000);
        begun = BeginTransfer(frame, file_type) == 1;
    }
    CleanIncomingBuffer();
    if (!begun) return -1;

    sleep(2000);
    bool written = false;
    bool going = true;
    int restarts = 0;
    // `written` holds the last block's result. Leaving the loop after a failed recovery leaves it
    // false, so the file fails.
    while (walk.more() && going) {
        written = false;
        sleep(1);
        if (TransferWrite(frame, walk.offset(), walk.block(), data + walk.offset()) == 1) {
            written = true;
            const int percent = walk.written();
            if (percent >= 0) report(fz::kStatusTransfer, file_type, percent);
        } else {
            report(fz::kStatusError, fz::kStageTransfer, file_type);
            // The loop ends once kMaxFileRestarts restarts are used up or a recovery fails.
            // Otherwise the walk goes back to offset 0 and the whole file is sent again.
            going = restarts++ < fz::kMaxFileRestarts &&
                    recoverAfterFailedBlock(frame, file_type) == 1;
            walk.restart(); // the file starts over
        }
    }
    if (!written) return -1;

    // Up to four EndTransfer attempts; the 100 percent report is made only on success.
    for (int i = 0; i < 4; ++i) {
        if (EndTransfer(frame) == 1) {
            report(fz::kStatusTransfer, file_type, 100);
            return 1;
        }
    }
    return -1;
}

int CLowUpdateInterface::ExecuteFile(unsigned char file_type) {
    // Type 255 is refused before any report is made.
    if (file_type == kFileTypeUnknown) return -1;
    report(fz::kStatusRestartOrExecute, file_type, 0);
    if (loader == nullptr) return -1;
    CleanIncomingBuffer();
    loader->SetSilentMode(0);
    unsigned char buffer[fz::kFrameBufferSize];
    loader->SetOutputBuffer(buffer, sizeof(buffer));
    unsigned long count = 0;
    loader->FillCommand_Execute(&count, file_type, 0);
    UPDT_Write(buffer, static_cast<int>(count));
    // No answer returns -1 with no error report; only a failed check reports the execute stage.
    if (WaitAnswer(buffer, 8, 100) == 0) return -1;
    unsigned short answerStatus = 0;
    if (loader->CheckAnswer_Execute(&answerStatus) != 1) {
        report(fz::kStatusError, fz::kStageExecute, file_type);
        return -1;
    }
    return 1;
}

int CLowUpdateInterface::IsRecoveryModeOn() {
    return recovery_mode_on;
}

void CLowUpdateInterface::Set_Update_Callback(void (*callback)()) {
    update_callback = callback;
}

void CLowUpdateInterface::Set_Sleep(void (*callback)(int milliseconds)) {
    sleep_callback = callback;
}
