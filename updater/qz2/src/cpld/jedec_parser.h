// The JEDEC fuse file parser of the CPLD update: reads a transmission (STX, fields ending in
// "*", ETX and a four-digit checksum), checks its fuse and transmission checksums, keeps the
// settings programming needs and writes the fuse rows to binary data files, then hands the
// record to the CPLD programmer. A program-style interface with plain exported names.
#pragma once

#include <jni.h>
#include <stdint.h>
#include <stdio.h>

#include "cv/export.h"

// Parse and run results.
enum {
    kJedecOk = 0,
    kJedecNoFile = -2,
    kJedecWrongType = -4,
    kJedecNoMemory = -7,
    kJedecTransmissionChecksum = -12,
    kJedecFieldError = -13,
};

// Data files of a run, in the order of jedecFields::paths.
enum { kNvcm0File = 0, kNvcm1File, kEbrFile, kTextFile, kJedecFileCount };

// The parse record: allocated per run, zero-filled.
struct jedecFields {
    uint32_t fuseCount;      // "QF" value
    uint32_t fusesRead;      // 128 per fuse line read
    uint8_t fuseCountDigits; // digits of the "QF" value; width of "L" addresses
    uint32_t pinCount;       // "QP" value
    uint8_t defaultFuseState;
    uint8_t securitySetting; // "G": 1 programs the security bits
    char fuseChecksumText[6];
    uint16_t computedFuseChecksum;
    char transmissionChecksumText[4];
    uint16_t computedTransmissionChecksum;
    uint8_t userCode[4];
    uint8_t featureBits[2];
    uint8_t featureRow[8];
    // Open while the file exists (created by the parser, until release); the text output file
    // is never opened.
    FILE* files[kJedecFileCount];
    uint32_t nvcm0Length; // "L" address read while the last note was " END CONFIG DATA"
    uint32_t nvcm1Length; // never set by the parser: NVCM1 is not programmed
    char paths[kJedecFileCount][256];
    uint8_t inNvcm1;
    uint8_t inNvcm0;
    uint8_t inEbr;
    uint8_t inSedCrc;
    uint8_t startSeen;
};

extern "C" {

// Directory of the data files, at most 199 characters kept; empty: the device's "/".
CV_EXPORT void parserJedecFileSetup(const char* dir);
CV_EXPORT const char* getBinsPath();
// Parses `path` and programs the CPLD through global_wa, with progress to obj.updateProgress
// (II)V when both `env` and `obj` are given. True when the result is 0. An exception from the
// engine access passes through after the record and its files are released.
CV_EXPORT bool parserJedecFileProgram(JNIEnv* env, jobject obj, const char* path, bool log);
// argv[1] is the JEDEC file; arguments 1 to argc-2 must end in ".jed".
CV_EXPORT short mainJedecParser(int argc, char** argv);
CV_EXPORT int ispJededcParserEntryPoint(const char* path, jedecFields* record);
// Zero-fill with the NVCM0 section on; answers 1.
CV_EXPORT int initParserData(jedecFields* record);
// Closes and removes every data file the parser created, then frees the record.
CV_EXPORT void releaseParserData(jedecFields* record);
// Zero-fill only.
CV_EXPORT void initJedecData(jedecFields* record);
// The text of a result code, at most 256 bytes with the terminator.
CV_EXPORT void error_handlerJededcParser(short code, char* text, const char* file1,
                                         const char* file2);
}
