// ispJededcParserEntryPoint: one pass over a JEDEC transmission, field by field.
#include <ctype.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>

#include <log/log.h>

#include "cpld/jedec_data_files.h"
#include "input_file.h"

namespace qz2_jedec {

namespace {

constexpr int kStx = 0x02;
constexpr int kEtx = 0x03;
constexpr size_t kDesignNoteMax = 128;
constexpr size_t kNoteMax = 127;
constexpr size_t kFuseLine = 128;
constexpr size_t kChecksumTextMax = 5;
constexpr size_t kValueDigitsMax = 127;
// Fuse data is placed at most this far into its data file.
constexpr uint32_t kDataFileMax = 1u << 20;

int hexDigit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Characters of the file, summed into the transmission checksum until summing stops; one
// character can be put back (and is not summed twice).
class Reader {
  public:
    explicit Reader(FILE* file) : mFile(file) {}

    int get() {
        // A put-back character is returned without being summed again; it was summed when first
        // read.
        if (mBack != EOF) {
            const int c = mBack;
            mBack = EOF;
            return c;
        }
        const int c = fgetc(mFile);
        if (c != EOF && mSumming) mSum = static_cast<uint16_t>(mSum + c);
        return c;
    }
    // One slot only: a second unget before a get replaces the first, and ungetting EOF leaves the
    // slot empty.
    void unget(int c) { mBack = c; }
    // Reads `want`, or puts the character back and answers false.
    bool expect(int want) {
        const int c = get();
        if (c == want) return true;
        unget(c);
        return false;
    }
    // Called right after ETX is read, so ETX is the last character in the sum and the four
    // checksum characters stay out of it.
    void stopSumming() { mSumming = false; }
    uint16_t sum() const { return mSum; }

  private:
    FILE* mFile; // not owned
    int mBack = EOF;
    bool mSumming = true;
    uint16_t mSum = 0;
};

// Fuse characters to bytes: '0' is 0, any other character 1.
bool fuseBit(char c) {
    return c != '0';
}

// Reads one transmission: run dispatches on the letter that starts each field, and each field
// method consumes its field through mIn. A field error only sets a flag, so parsing goes on to the
// end and still computes both checksums.
class Parser {
  public:
    Parser(FILE* file, jedecFields* record) : mIn(file), mRecord(record) {}

    int run();

  private:
    enum class Text { kEnded, kTooLong, kEof };

    void fieldError() { mError = true; }
    // Characters up to "*" (consumed); at most `max` are kept in `text`.
    Text readUntilStar(std::string* text, size_t max);
    bool readFuses(char* out, size_t count);
    bool readCrLf() { return mIn.expect('\r') && mIn.expect('\n'); }

    void startField();
    void endField();
    void checksumField();
    void featureField();
    void digitField(uint8_t* value, int highest);
    void fuseDataField();
    void noteField();
    void valueField();
    void userCodeField();

    // Address of an "L" field: false for a field error.
    bool readAddress(uint32_t* address);
    // Data file of the current section, and the byte offset of `address` in it; -1 none.
    int placeField(uint32_t address, uint32_t* offset);
    void fuseLine(const char* line, int file, uint32_t* offset);

    Reader mIn;
    jedecFields* mRecord; // not owned
    bool mError = false;
    // Text of the latest note, kept across fields: it decides the sections and which "L" field
    // gives nvcm0Length.
    std::string mLastNote;
    // Set by the matching note and cleared when the next E or U field is read, so each note arms
    // one field.
    bool mFeatureArmed = false;
    bool mUserCodeArmed = false;
    bool mEtxSeen = false;
    size_t mTransmissionChars = 0;
    // Address of the first "L" field placed in each file; later offsets are counted from it.
    uint32_t mFirstAddress[kJedecFileCount] = {};
};

// Every character up to the star is counted, but only the first max are kept. Example with max 5:
// "123456*" keeps "12345" and answers kTooLong; the star is consumed either way, except on EOF.
Parser::Text Parser::readUntilStar(std::string* text, size_t max) {
    text->clear();
    size_t count = 0;
    for (int c = mIn.get(); c != '*'; c = mIn.get()) {
        if (c == EOF) return Text::kEof;
        if (++count <= max) text->push_back(static_cast<char>(c));
    }
    return count > max ? Text::kTooLong : Text::kEnded;
}

bool Parser::readFuses(char* out, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const int c = mIn.get();
        // A line end, star or EOF is put back so the caller or the main loop still sees it; out
        // gets no terminator.
        if (c == EOF || c == '\r' || c == '\n' || c == '*') {
            mIn.unget(c);
            return false;
        }
        out[i] = static_cast<char>(c);
    }
    return true;
}

void Parser::startField() {
    std::string note;
    if (readUntilStar(&note, kDesignNoteMax) != Text::kEnded) fieldError();
    mRecord->startSeen = 1;
}

void Parser::endField() {
    mIn.stopSumming();
    mEtxSeen = true;
    mTransmissionChars = 0;
    while (mTransmissionChars < sizeof(mRecord->transmissionChecksumText)) {
        const int c = mIn.get();
        if (c == EOF) return;
        mRecord->transmissionChecksumText[mTransmissionChars++] = static_cast<char>(c);
    }
    mIn.get();
}

void Parser::checksumField() {
    std::string text;
    if (readUntilStar(&text, kChecksumTextMax) != Text::kEnded) {
        fieldError();
        return;
    }
    memcpy(mRecord->fuseChecksumText, text.c_str(), text.size() + 1);
    // Each "L" line adds 128 to fusesRead, so the QF value must equal 128 times the lines read.
    if (mRecord->fuseCount != mRecord->fusesRead) fieldError();
    // A character that is not a hexadecimal digit zeroes it and everything before it.
    uint16_t value = 0;
    // Only the first four characters count, and a missing one reads as a terminator: "1A2B" gives
    // 0x1A2B, while "1A2" ends on a non-digit and gives 0.
    for (size_t i = 0; i < 4; ++i) {
        const int digit = hexDigit(i < text.size() ? text[i] : '\0');
        value = digit < 0 ? 0 : static_cast<uint16_t>(value << 4 | digit);
    }
    if (value != mRecord->computedFuseChecksum) fieldError();
}

void Parser::featureField() {
    if (!mFeatureArmed) return;
    mFeatureArmed = false;
    char row[64];
    char bits[16];
    // 64 fuse characters, CR LF, then 16 more, matching the 8 bytes of featureRow and the 2 of
    // featureBits.
    if (!readFuses(row, sizeof(row)) || !readCrLf() || !readFuses(bits, sizeof(bits))) {
        fieldError();
        return;
    }
    mIn.get(); // the "*"
    // Groups of 8 from the last to the first, the first character of a group as bit 0.
    const auto pack = [](const char* fuses, uint8_t* out, size_t bytes) {
        for (size_t b = 0; b < bytes; ++b) {
            // Example with two bytes: out[0] comes from characters 8 to 15, so "11000000" there
            // gives 0x03.
            const char* group = fuses + (bytes - 1 - b) * 8;
            uint8_t value = 0;
            for (int i = 0; i < 8; ++i)
                value = static_cast<uint8_t>(value | fuseBit(group[i]) << i);
            out[b] = value;
        }
    };
    pack(row, mRecord->featureRow, sizeof(mRecord->featureRow));
    pack(bits, mRecord->featureBits, sizeof(mRecord->featureBits));
}

void Parser::digitField(uint8_t* value, int highest) {
    const int c = mIn.get();
    // Accepts one digit from 0 to highest followed directly by the star: F takes 0 or 1, G takes 0
    // to 3.
    if (c < '0' || c > '0' + highest || !mIn.expect('*')) {
        // A star or EOF is put back for the main loop; a wrong character after the digit was
        // already put back by expect.
        if (c == '*' || c == EOF) mIn.unget(c);
        fieldError();
        return;
    }
    *value = static_cast<uint8_t>(c - '0');
}

bool Parser::readAddress(uint32_t* address) {
    uint64_t value = 0;
    size_t digits = 0;
    int c = mIn.get();
    // At most as many digits as the QF value had, so "QF34112*" allows five; before any QF no
    // digit is read. CR LF must follow directly.
    for (; digits < mRecord->fuseCountDigits && isdigit(c); c = mIn.get(), ++digits) {
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > UINT32_MAX) return false;
    }
    mIn.unget(c);
    if (!readCrLf()) return false;
    *address = static_cast<uint32_t>(value);
    return true;
}

int Parser::placeField(uint32_t address, uint32_t* offset) {
    // NVCM0 wins while its flag is on, then NVCM1, then EBR; only inNvcm0 is ever cleared, so once
    // inNvcm1 is set it takes precedence over inEbr.
    const int file = mRecord->inNvcm0   ? kNvcm0File
                     : mRecord->inNvcm1 ? kNvcm1File
                     : mRecord->inEbr   ? kEbrFile
                                        : -1;
    if (file < 0) return -1;
    if (mRecord->files[file] == nullptr) {
        // The first field of the section in this run creates the file.
        if (!createDataFile(mRecord, file)) {
            fieldError();
            return -1;
        }
        mFirstAddress[file] = address;
        *offset = 0;
        return file;
    }
    const uint32_t first = mFirstAddress[file];
    // Each address is one fuse, eight per byte: with a first address of 0, address 1024 lands at
    // byte 128. Addresses below the first, not a multiple of 8 past it, or past 1 MiB of bytes are
    // refused.
    if (address < first || (address - first) % 8 != 0 || (address - first) / 8 >= kDataFileMax) {
        fieldError();
        return -1;
    }
    *offset = (address - first) / 8;
    return file;
}

void Parser::fuseLine(const char* line, int file, uint32_t* offset) {
    uint8_t row[kFuseLine / 8];
    for (size_t b = 0; b < sizeof(row); ++b) {
        uint8_t sum = 0;
        uint8_t data = 0;
        for (int i = 0; i < 8; ++i) {
            // The checksum byte takes the first character as bit 0 and the data byte takes it as
            // bit 7: "10000000" adds 0x01 to the checksum and stores 0x80.
            const bool bit = fuseBit(line[b * 8 + static_cast<size_t>(i)]);
            sum = static_cast<uint8_t>(sum | bit << i);
            data = static_cast<uint8_t>(data | bit << (7 - i));
        }
        mRecord->computedFuseChecksum = static_cast<uint16_t>(mRecord->computedFuseChecksum + sum);
        row[b] = data;
    }
    // Lines outside any section still count here and in the checksum, though they are written
    // nowhere.
    mRecord->fusesRead += kFuseLine;
    if (!readCrLf()) {
        fieldError();
        return;
    }
    if (file < 0) return;
    if (*offset + sizeof(row) > kDataFileMax) {
        fieldError();
        return;
    }
    // Gaps left by skipped addresses take the default fuse state from the F field: 1 fills with
    // 0xFF, 0 with 0x00.
    const uint8_t fill = mRecord->defaultFuseState ? 0xFF : 0x00;
    if (!writeDataAt(mRecord->files[file], *offset, row, sizeof(row), fill)) fieldError();
    *offset += sizeof(row);
}

void Parser::fuseDataField() {
    uint32_t address;
    if (!readAddress(&address)) {
        fieldError();
        return;
    }
    // That note also cleared inNvcm0, so this field is not placed in the NVCM0 file; every "L"
    // field until the next note overwrites the length.
    if (mLastNote == " END CONFIG DATA") mRecord->nvcm0Length = address;
    uint32_t offset = 0;
    const int file = placeField(address, &offset);
    for (;;) {
        const int c = mIn.get();
        if (c == '*') break;
        if (c == EOF) {
            fieldError();
            break;
        }
        mIn.unget(c);
        char line[kFuseLine];
        if (!readFuses(line, sizeof(line))) {
            fieldError(); // a short line ends the field
            return;
        }
        fuseLine(line, file, &offset);
    }
    if (file >= 0 && fflush(mRecord->files[file]) != 0) fieldError();
}

void Parser::noteField() {
    const int first = mIn.get();
    // A line end straight after N is an error; an N not followed by "OTE" is ignored without one,
    // and the rest of that field goes back to the main loop.
    if (first == '\r' || first == '\n') {
        fieldError();
        return;
    }
    const int second = mIn.get();
    const int third = mIn.get();
    if (first != 'O' || second != 'T' || third != 'E') return;
    if (readUntilStar(&mLastNote, kNoteMax) != Text::kEnded) {
        mLastNote.clear();
        fieldError();
        return;
    }
    // Matches are exact, the leading space included; the flags set here stay set for the rest of
    // the run.
    if (mLastNote == " TAG DATA") mRecord->inNvcm1 = 1;
    if (mLastNote == " END CONFIG DATA") mRecord->inNvcm0 = 0;
    if (mLastNote == " EBR_INIT DATA") mRecord->inEbr = 1;
    if (mLastNote == " SED_CRC") mRecord->inSedCrc = 1;
    if (mLastNote == " FEATURE_ROW") mFeatureArmed = true;
    if (mLastNote == " User Electronic Signature Data") mUserCodeArmed = true;
}

void Parser::valueField() {
    const int kind = mIn.get();
    if (kind != 'F' && kind != 'P') {
        fieldError();
        return;
    }
    std::string digits;
    // Over 127 digits the field is dropped without an error; no digits at all give a value of 0.
    if (readUntilStar(&digits, kValueDigitsMax) == Text::kTooLong) return; // dropped
    uint64_t value = 0;
    for (char c : digits) {
        if (!isdigit(static_cast<unsigned char>(c))) {
            fieldError();
            return;
        }
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > UINT32_MAX) {
            fieldError();
            return;
        }
    }
    if (kind == 'F') {
        // Example: "QF34112*" gives fuseCount 34112 and fuseCountDigits 5, the width of later "L"
        // addresses.
        mRecord->fuseCount = static_cast<uint32_t>(value);
        mRecord->fuseCountDigits = static_cast<uint8_t>(digits.size());
    } else {
        mRecord->pinCount = static_cast<uint32_t>(value);
    }
}

void Parser::userCodeField() {
    if (!mUserCodeArmed) return;
    mUserCodeArmed = false;
    const int kind = mIn.get();
    // H or A, then eight hexadecimal digits taken two per byte in order: "UH12345678*" gives 0x12
    // 0x34 0x56 0x78.
    if (kind != 'H' && kind != 'A') {
        fieldError();
        return;
    }
    uint8_t code[4];
    for (uint8_t& byte : code) {
        const int high = hexDigit(mIn.get());
        const int low = hexDigit(mIn.get());
        if (high < 0 || low < 0) {
            fieldError();
            return;
        }
        byte = static_cast<uint8_t>(high << 4 | low);
    }
    mIn.get(); // the "*"
    memcpy(mRecord->userCode, code, sizeof(code));
}

int Parser::run() {
    for (int c = mIn.get(); c != EOF; c = mIn.get()) {
        switch (c) {
            case kStx:
                startField();
                break;
            case kEtx:
                endField();
                break;
            case '\r':
            case '\n':
                break;
            case '*':
                fieldError();
                break;
            case 'C':
                checksumField();
                break;
            case 'E':
                featureField();
                break;
            case 'F':
                digitField(&mRecord->defaultFuseState, 1);
                break;
            case 'G':
                digitField(&mRecord->securitySetting, 3);
                break;
            case 'L':
                fuseDataField();
                break;
            case 'N':
                noteField();
                break;
            case 'Q':
                valueField();
                break;
            case 'U':
                userCodeField();
                break;
            default:
                ALOGE("\n unknown char %c", c);
                break;
        }
    }
    // The ETX is the last character summed.
    mRecord->computedTransmissionChecksum = mIn.sum();
    if (mError) return kJedecFieldError;
    // The transmission needs an ETX and exactly four characters after it.
    if (!mEtxSeen || mTransmissionChars != 4) return kJedecTransmissionChecksum;
    uint16_t expected = 0;
    // Example: "1F3A" gives 0x1F3A, compared with the 16-bit sum of every character from the start
    // of the file through ETX.
    for (char c : mRecord->transmissionChecksumText) {
        const int digit = hexDigit(c);
        if (digit < 0) return kJedecTransmissionChecksum;
        expected = static_cast<uint16_t>(expected << 4 | digit);
    }
    return expected == mRecord->computedTransmissionChecksum ? kJedecOk
                                                             : kJedecTransmissionChecksum;
}

} // namespace

} // namespace qz2_jedec

// The record must already be set up by initParserData, so its files are null and the NVCM0 section
// is on. A missing argument or a file that does not open answers kJedecNoFile.
int ispJededcParserEntryPoint(const char* path, jedecFields* record) {
    if (path == nullptr || record == nullptr) return kJedecNoFile;
    const int fd = qz2_input::openRegularFile(path);
    if (fd < 0) return kJedecNoFile;
    const std::unique_ptr<FILE, int (*)(FILE*)> file(fdopen(fd, "rb"), fclose);
    if (file == nullptr) {
        close(fd);
        return kJedecNoFile;
    }
    return qz2_jedec::Parser(file.get(), record).run();
}
