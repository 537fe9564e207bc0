// The CPLD behind the imager engine: its configuration command table, the engine bridge that
// carries one command per frame over global_wa, and one function per command.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "cpld/jedec_parser.h"
#include "cv/export.h"
#include "cv/layout.h"

// One CPLD configuration command. Operands, the two pointers and the reply length of the last
// row of a verification are set by the command functions before each use.
struct CpldCommand {
    char name[30]; // 20 characters, space-padded
    uint8_t opcode;
    uint8_t operands[3];
    uint8_t count; // operand bytes sent
    uint16_t dataLength;
    uint16_t busyMask; // not 0: the reply is a status tested against it
    uint8_t replyLength;
    const uint8_t* expected;
    const uint8_t* data;
};
static_assert(offsetof(CpldCommand, opcode) == 30 && offsetof(CpldCommand, count) == 34 &&
                      offsetof(CpldCommand, dataLength) == 36 &&
                      offsetof(CpldCommand, busyMask) == 38 &&
                      offsetof(CpldCommand, replyLength) == 40 &&
                      offsetof(CpldCommand, expected) == CV_LAYOUT(44, 48) &&
                      offsetof(CpldCommand, data) == CV_LAYOUT(48, 56),
              "CpldCommand layout");
static_assert(sizeof(CpldCommand) == CV_LAYOUT(52, 64), "CpldCommand size");

// Rows of cmdDataTable.
enum CpldRow {
    IDCODE_PUB,
    ISC_ENABLE,
    LSC_CHECK_BUSY,
    LSC_READ_STATUS,
    ISC_ERASE,
    LSC_ERASE_TAG,
    LSC_INIT_ADDRESS,
    LSC_WRITE_ADDRESS,
    LSC_PROG_INCR_NV,
    LSC_INIT_ADDR_NVCM1,
    LSC_PROG_TAG,
    ISC_PROGRAM_USERCODE,
    USERCODE,
    LSC_PROG_FEATURE,
    LSC_READ_FEATURE,
    LSC_PROG_FEABITS,
    LSC_READ_FEABITS,
    LSC_READ_INCR_NV,
    LSC_READ_NVCM1,
    ISC_PROGRAM_DONE,
    LSC_PROG_OTP,
    LSC_READ_OTP,
    ISC_DISABLE,
    ISC_NOOP,
    LSC_REFRESH,
    ISC_PROGRAM_SECURITY,
    ISC_PROGRAM_SECPLUS,
    UIDCODE_PUB,
    LSC_BITSTREAM_BURST,
    kCpldCommandCount
};

// One bridge exchange: n command bytes out, r reply bytes back in place.
struct CpldCommandBlock {
    uint8_t length;      // n: opcode, operands and data
    uint8_t replyLength; // r
    uint8_t bytes[20];
};

extern "C" {

CV_EXPORT extern CpldCommand cmdDataTable[kCpldCommandCount];

// Engine frames: FA on/off; 53 n r command. 1 when sent, 0 when there is no engine access.
CV_EXPORT int enableCpld(int on);
CV_EXPORT int EnableHardware();
CV_EXPORT int DisableHardware();
CV_EXPORT int sendProgramCpld(CpldCommandBlock* block);
// Sends `row`'s command; with a busy mask sets *ready from the status, else compares the reply
// with row->expected. 1 for success, 0 for a reply that does not match.
CV_EXPORT int sendCpldCommandFromBridgeDevice(CpldCommand* row, uint8_t* reply, uint8_t* ready);

CV_EXPORT int XcpldDeviceVerifyID(const uint8_t id[4]);
CV_EXPORT int XcpldDeviceIscEnableCommand(const uint8_t operands[2]);
CV_EXPORT int XcpldDeviceEraseCommandAndCheckBusy(uint8_t operand, uint32_t delayMs);
CV_EXPORT int XcpldDeviceReadStatusCommand(uint32_t expected, uint32_t mask);
CV_EXPORT int XcpldDeviceInitAddressCommand();
CV_EXPORT int XcpldDeviceProgUserCode(const uint8_t code[4]);
CV_EXPORT int XcpldDeviceProgramDoneCommand();
CV_EXPORT int XcpldDeviceProgramSecurity();
CV_EXPORT int XcpldDeviceProgramSecurityPlus();
// Setting 1 sends both security commands; 1, or -102 when one fails.
CV_EXPORT int XcpldDeviceIscSecureCommand(uint8_t setting);
CV_EXPORT int XcpldDeviceIscDisableCommand();
CV_EXPORT int XcpldDeviceRefreshCommand();
CV_EXPORT int XcpldDeviceProgFeatureRow(const uint8_t row[8]);
CV_EXPORT int XcpldDeviceProgFeaBit(const uint8_t bits[2]);
CV_EXPORT int XcpldDeviceGetFeatureRow(const uint8_t row[8]);
CV_EXPORT int XcpldDeviceGetFeaBit(const uint8_t bits[2]);
CV_EXPORT int XcpldDeviceUpdateFeaFeatureData(const uint8_t bits[2], const uint8_t row[8]);
CV_EXPORT int XcpldDeviceProgramFeature(jedecFields* record);

// Rows of a data file (type 0 NVCM0, 1 NVCM1), 16 bytes a frame.
CV_EXPORT int progNvcm_fileBinData(FILE* file, int type);
CV_EXPORT int verifyNvcm_fileBinData(FILE* file, int type);
CV_EXPORT int verifyNvcm_asciiData(const uint8_t* bytes, uint32_t bitCount, int type);
// The whole programming sequence; 0 or a negative code.
CV_EXPORT short programXcpldDevice(jedecFields* record);

// Progress (percent of 100) to the target of parserJedecFileProgram; answers 1.
CV_EXPORT int onProgress(int percent);
CV_EXPORT void Sleep_ms(uint32_t ms);
CV_EXPORT int resetDevice();
CV_EXPORT int getLogFileEnabled();
CV_EXPORT int getSimulationFlag();
CV_EXPORT int getLineChars();
// ".\\logXpldParser.log" in the current directory: 1, or -9 when it cannot be created.
CV_EXPORT int openLogFile();
CV_EXPORT void closeLogFile();
}

// Programming result codes.
enum {
    kCpldConnection = -10,
    kCpldNoData = -11,
    kCpldWrongId = -101,
    kCpldCommandFailed = -102,
    kCpldEraseFailed = -103,
    kCpldProgramFailed = -104,
    kCpldVerifyFailed = -105,
    kCpldDataFileOpen = -108,
};

namespace qz2_cpld {

// The progress target of the running CPLD update (either may be null: no reports).
void setProgressTarget(JNIEnv* env, jobject obj);
// Polls LSC_CHECK_BUSY up to `polls` times until the CPLD is ready, waiting `delayMs` after each
// busy answer; the send result of the last poll.
int pollBusy(uint32_t polls, uint32_t delayMs);
// Sends row `r` with the `count` bytes at `bytes` as data, or expecting them back (pointers
// cleared after). A row whose data or reply is longer than `count` is refused, 0, unsent.
int sendData(CpldRow r, const uint8_t* bytes, size_t count);
int sendExpecting(CpldRow r, const uint8_t* bytes, size_t count);

} // namespace qz2_cpld
