// Programming the CPLD: data files row by row with verification, the whole sequence of
// programXcpldDevice, the feature row, and the progress reports.
#include <fcntl.h>
#include <string.h>

#include <memory>

#include "cpld/cpld_commands.h"
#include "cv/clock.h"
#include "cv/stream.h"
#include "java_progress.h"

namespace qz2_cpld {

namespace {

// Busy polls per programmed row, with no delay between them.
constexpr uint32_t kRowBusyPolls = 11;
constexpr uint32_t kEraseSramPollMs = 1;
constexpr uint32_t kEraseFlashPollMs = 10;
constexpr uint32_t kAddressSettleMs = 10;
constexpr uint8_t kEraseSram = 0x01;
constexpr uint8_t kEraseFeature = 0x02;
constexpr uint8_t kEraseFlash = 0x0C;
constexpr uint32_t kStatusFailMask = 0x3000;
constexpr size_t kRow = 16;
// The IDs are tried in order, and the first one the CPLD echoes is accepted.
constexpr uint8_t kAcceptedIds[][4] = {{0x41, 0x2B, 0x30, 0x43}, {0x61, 0x2B, 0x30, 0x43}};
// These operands are written into ISC_ENABLE before the SRAM erase. kEnableOffline is used before
// the flash erase and for the feature row.
constexpr uint8_t kEnableProgramming[2] = {0x01, 0x00};
constexpr uint8_t kEnableOffline[2] = {0x08, 0x00};
// These are written over the LSC_READ_INCR_NV row's 00 FF FF operands when a verification starts.
constexpr uint8_t kReadOnePage[3] = {0x00, 0x00, 0x01};

// guarded by the one-run-at-a-time rule of the CPLD update
JNIEnv* gProgressEnv = nullptr;
// These are set by setProgressTarget and read by every onProgress call.
jobject gProgressObj = nullptr;

// Rows a data file of this type may hold before its last one.
uint32_t rowLimit(int type) {
    // NVCM0 gives 3198, NVCM1 gives 640, and any other type gives 0. The file loops stop once the
    // row index exceeds this, so NVCM0 handles at most 3200 rows, or 51200 bytes.
    return type == 0 ? 3198 : type == 1 ? 640 : 0;
}

// One verification read of `count` bytes that must equal `bytes`.
int verifyRow(const uint8_t* bytes, size_t count) {
    CpldCommand& read = cmdDataTable[LSC_READ_INCR_NV];
    // The reply is shortened for a partial last row (for example 5 bytes), then restored to 16 so
    // the next full-row read is unaffected.
    read.replyLength = static_cast<uint8_t>(count);
    const int same = sendExpecting(LSC_READ_INCR_NV, bytes, count);
    read.replyLength = kRow;
    return same;
}

// Starts a verification at the first row.
int startVerify() {
    // Reads restart from the first row's address, then 10 ms settle before the read operands are
    // set.
    if (XcpldDeviceInitAddressCommand() != 1) return 0;
    cv_sleep_ms(kAddressSettleMs);
    memcpy(cmdDataTable[LSC_READ_INCR_NV].operands, kReadOnePage, sizeof(kReadOnePage));
    return 1;
}

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

File openData(const char* path) {
    // The file is opened read-only. fclose runs on every return path, but only when the open
    // succeeded.
    return File(cv_open_stream(path, O_RDONLY), fclose);
}

bool statusClear() {
    // This is true only when status bits 0x3000 are both clear.
    return XcpldDeviceReadStatusCommand(0, kStatusFailMask) == 1;
}

// Programs, or verifies, one data file of the record (when it exists); 0 or a result code.
short programFile(const jedecFields* record, int which, int type) {
    // The stored FILE pointer only marks that the file exists. The data is reread from its path,
    // so an open failure gives -108.
    if (record->files[which] == nullptr) return 0;
    const File file = openData(record->paths[which]);
    if (file == nullptr) return kCpldDataFileOpen;
    return progNvcm_fileBinData(file.get(), type) == 1 ? 0 : kCpldProgramFailed;
}

short verifyFile(const jedecFields* record, int which, int type) {
    if (record->files[which] == nullptr) return 0;
    const File file = openData(record->paths[which]);
    if (file == nullptr) return kCpldDataFileOpen;
    return verifyNvcm_fileBinData(file.get(), type) == 1 ? 0 : kCpldVerifyFailed;
}

short verifyId() {
    // This is 0 on the first accepted ID, or -101 after both fail.
    for (const uint8_t* id : kAcceptedIds) {
        if (XcpldDeviceVerifyID(id) == 1) return 0;
    }
    return kCpldWrongId;
}

} // namespace

void setProgressTarget(JNIEnv* env, jobject obj) {
    gProgressEnv = env;
    gProgressObj = obj;
}

} // namespace qz2_cpld

using namespace qz2_cpld;

int progNvcm_fileBinData(FILE* file, int type) {
    const uint32_t limit = rowLimit(type);
    uint8_t buffer[kRow] = {};
    for (uint32_t i = 0;; ++i) {
        const size_t got = fread(buffer, 1, sizeof(buffer), file);
        // An empty read ends with success, including on the very first row, so an empty file
        // programs nothing.
        if (got == 0) return 1;
        const int sent = sendData(LSC_PROG_INCR_NV, buffer, sizeof(buffer));
        // The CPLD advances its address by itself; a row that stays busy is not waited for.
        const int polled = sent == 1 ? pollBusy(kRowBusyPolls, 0) : 0;
        // A short row or a row past the limit is the last one, and its poll result decides. Before
        // that, a failed poll stops the loop with 0.
        if (got < sizeof(buffer) || i > limit) return polled;
        if (polled != 1) return 0;
    }
}

int verifyNvcm_fileBinData(FILE* file, int type) {
    if (startVerify() != 1) return 0;
    // The file is read from its start, whatever position it was left at.
    rewind(file);
    const uint32_t limit = rowLimit(type);
    uint8_t buffer[kRow];
    for (uint32_t i = 0;; ++i) {
        const size_t got = fread(buffer, 1, sizeof(buffer), file);
        if (got == 0) return 1;
        // Only the bytes actually read are compared, so a short last row is checked at its true
        // length.
        const int same = verifyRow(buffer, got);
        if (got < sizeof(buffer) || i > limit || same != 1) return same;
    }
}

int verifyNvcm_asciiData(const uint8_t* bytes, uint32_t bitCount, int type) {
    // The bit count is truncated to whole bytes. For example, 100 bits gives 12 bytes: one partial
    // row of 12.
    const uint32_t count = bitCount / 8;
    // This is a ceiling on rows. Data needing more rows than the limit is refused before anything
    // is sent.
    if ((count + kRow - 1) / kRow > rowLimit(type)) return 0;
    if (startVerify() != 1) return 0;
    for (uint32_t at = 0; at < count; at += kRow) {
        const size_t row = count - at < kRow ? count - at : kRow;
        if (verifyRow(bytes + at, row) != 1) return 0;
    }
    return 1;
}

int XcpldDeviceProgramFeature(jedecFields* record) {
    if (verifyId() != 0) return kCpldWrongId;
    if (XcpldDeviceIscEnableCommand(kEnableOffline) != 1) return kCpldCommandFailed;
    // When both read-backs already match the record, the CPLD is only disabled, with no erase.
    if (XcpldDeviceGetFeatureRow(record->featureRow) == 1 &&
        XcpldDeviceGetFeaBit(record->featureBits) == 1) {
        return XcpldDeviceIscDisableCommand() == 1 ? 1 : kCpldCommandFailed;
    }
    // Otherwise the feature area is erased with 1 ms polls and written again. Failures give
    // negative codes, not 0.
    if (XcpldDeviceEraseCommandAndCheckBusy(kEraseFeature, kEraseSramPollMs) != 1) {
        return kCpldEraseFailed;
    }
    const bool done = XcpldDeviceInitAddressCommand() == 1 &&
                      XcpldDeviceProgFeaBit(record->featureBits) == 1 &&
                      XcpldDeviceGetFeaBit(record->featureBits) == 1 &&
                      XcpldDeviceProgFeatureRow(record->featureRow) == 1 &&
                      XcpldDeviceGetFeatureRow(record->featureRow) == 1 &&
                      XcpldDeviceIscDisableCommand() == 1;
    return done ? 1 : kCpldCommandFailed;
}

short programXcpldDevice(jedecFields* record) {
    onProgress(0);
    // A connection failure returns -10 even before the data file is checked.
    if (EnableHardware() != 1) return kCpldConnection;
    if (record->files[kNvcm0File] == nullptr) return kCpldNoData;
    onProgress(10);
    if (verifyId() != 0) return kCpldWrongId;
    if (XcpldDeviceIscEnableCommand(kEnableProgramming) != 1) return kCpldCommandFailed;
    // The order is SRAM erase in programming mode, then offline mode with a clear status, then
    // flash erase. Each erase waits for ready through pollBusy.
    if (XcpldDeviceEraseCommandAndCheckBusy(kEraseSram, kEraseSramPollMs) != 1) {
        return kCpldEraseFailed;
    }
    if (XcpldDeviceIscEnableCommand(kEnableOffline) != 1 || !statusClear()) {
        return kCpldCommandFailed;
    }
    if (XcpldDeviceEraseCommandAndCheckBusy(kEraseFlash, kEraseFlashPollMs) != 1) {
        return kCpldEraseFailed;
    }
    onProgress(30);
    if (!statusClear() || XcpldDeviceInitAddressCommand() != 1) return kCpldCommandFailed;
    // With a zero NVCM0 length, both programming and verification of NVCM0 are skipped, although
    // the file must still exist.
    const bool nvcm0 = record->nvcm0Length != 0;
    // Any non-zero code from the file step is returned as the result.
    if (short result = nvcm0 ? programFile(record, kNvcm0File, 0) : 0) return result;
    onProgress(60);
    if (XcpldDeviceProgUserCode(record->userCode) != 1 || !statusClear()) {
        return kCpldCommandFailed;
    }
    if (short result = nvcm0 ? verifyFile(record, kNvcm0File, 0) : 0) return result;
    onProgress(90);
    // Both NVCM1 steps succeed without sending anything when the record has no NVCM1 file.
    if (record->nvcm1Length != 0) {
        if (short result = programFile(record, kNvcm1File, 1)) return result;
        if (short result = verifyFile(record, kNvcm1File, 1)) return result;
    }
    // The checks short-circuit, so the first failing step stops the chain and later commands are
    // not sent.
    if (!statusClear() || XcpldDeviceProgramDoneCommand() != 1 || !statusClear() ||
        XcpldDeviceIscSecureCommand(record->securitySetting) != 1 ||
        XcpldDeviceIscDisableCommand() != 1) {
        return kCpldCommandFailed;
    }
    onProgress(100);
    // A failed final disable turns a complete run into -10.
    return DisableHardware() == 1 ? 0 : kCpldConnection;
}

int onProgress(int percent) {
    // Each report builds a fresh JavaProgress from the stored target and gives the percent out of
    // 100.
    qz2_progress::JavaProgress(gProgressEnv, gProgressObj).report(percent, 100);
    return 1;
}

void Sleep_ms(uint32_t ms) {
    cv_sleep_ms(ms);
}

// These are fixed answers: a reset always succeeds, logging and simulation are off, and the
// line-character count is 0.
int resetDevice() {
    return 1;
}

int getLogFileEnabled() {
    return 0;
}

int getSimulationFlag() {
    return 0;
}

int getLineChars() {
    return 0;
}
