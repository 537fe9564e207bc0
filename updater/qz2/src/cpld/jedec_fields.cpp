// The parse record and its data files: initialisation, creation, placement of rows, release,
// and the texts of the result codes.
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <log/log.h>

#include "cpld/jedec_data_files.h"
#include "cv/device_root.h"

namespace qz2_jedec {

namespace {

// Indexed by kNvcm0File, kNvcm1File, kEbrFile and kTextFile, so this order must follow that enum;
// kDeleteErrors below uses the same index.
constexpr const char* kFileNames[kJedecFileCount] = {"NVCM0_Data.bin", "NVCM1_Data.bin",
                                                     "EBR_Data.bin", "logXpldParser.out"};
constexpr const char* kDeleteErrors[kJedecFileCount] = {
        "Error deleting NVCM0 bin data", "Error deleting NVCM1 bin data",
        "Error deleting EBR bin data", "Error deleting Jedec Output Ascii data file"};

// "<binsPath>/<name>"; with no directory set, the device's root directory.
std::string dataFilePath(int which) {
    // Empty until parserJedecFileSetup is called, and also after it is given an empty or null
    // directory.
    const char* dir = getBinsPath();
    const std::string name = std::string("/") + kFileNames[which];
    return dir[0] == '\0' ? cv::devicePath(name.c_str()) : dir + name;
}

} // namespace

bool createDataFile(jedecFields* record, int which) {
    const std::string path = dataFilePath(which);
    char(&field)[256] = record->paths[which];
    // The path and its terminator must fit the record's 256-byte slot: a 255-character path fits,
    // a 256-character one is refused before anything is opened.
    if (path.size() >= sizeof(field)) return false;
    // O_TRUNC empties a file left from an earlier run, and O_NOFOLLOW makes the open fail when the
    // last path component is a symbolic link.
    const int fd = open(path.c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
        // The record has not taken the path yet, so release could never remove this file; it is
        // removed here.
        unlink(path.c_str());
        return false;
    }
    // A handle already held for this slot is closed before it is replaced, so at most one stays
    // open per file.
    if (record->files[which] != nullptr) fclose(record->files[which]);
    record->files[which] = file;
    memcpy(field, path.c_str(), path.size() + 1);
    return true;
}

// Pads from the current end up to offset with fill, then writes; an offset inside the file
// overwrites in place. Example: a 16-byte file and offset 32 get bytes 16 to 31 as fill, then the
// row at 32.
bool writeDataAt(FILE* file, uint32_t offset, const uint8_t* bytes, size_t count, uint8_t fill) {
    if (fseek(file, 0, SEEK_END) != 0) return false;
    const long end = ftell(file);
    if (end < 0) return false;
    for (long at = end; at < static_cast<long>(offset); ++at) {
        if (fputc(fill, file) == EOF) return false;
    }
    return fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
           fwrite(bytes, 1, count, file) == count;
}

bool removeDataFile(jedecFields* record, int which) {
    if (record->files[which] != nullptr) {
        fclose(record->files[which]);
        record->files[which] = nullptr;
    }
    char* path = record->paths[which];
    // An empty path means the file was never created, which counts as success, so release logs
    // nothing for it.
    if (path[0] == '\0') return true;
    const bool removed = unlink(path) == 0;
    path[0] = '\0';
    return removed;
}

bool hasData(jedecFields* record, int which) {
    FILE* file = record->files[which];
    struct stat st {};
    // The flush comes first so that bytes still buffered in the FILE are counted in st_size.
    return file != nullptr && fflush(file) == 0 && fstat(fileno(file), &st) == 0 && st.st_size > 0;
}

} // namespace qz2_jedec

void initJedecData(jedecFields* record) {
    memset(record, 0, sizeof(*record));
}

int initParserData(jedecFields* record) {
    initJedecData(record);
    // Parsing starts inside the NVCM0 section, until an " END CONFIG DATA" note clears it.
    record->inNvcm0 = 1;
    return 1;
}

void releaseParserData(jedecFields* record) {
    // The record must come from malloc or calloc, since it is freed here once its files are
    // removed.
    if (record == nullptr) return;
    for (int which = 0; which < kJedecFileCount; ++which) {
        if (!qz2_jedec::removeDataFile(record, which)) ALOGE("%s", qz2_jedec::kDeleteErrors[which]);
    }
    free(record);
}

void error_handlerJededcParser(short code, char* text, const char* file1, const char* file2) {
    constexpr size_t kTextMax = 256;
    // The file named in the text: 0 none, 1 the first, 2 the second.
    static const struct {
        short code;
        const char* format;
        int file;
    } kTexts[] = {
            {-1, "VERIFY FAIL", 0},
            {-2, "CANNOT FIND ALGO FILE: %s", 1},
            {-3, "CANNOT FIND DATA FILE: %s", 2},
            {-4, "WRONG FILE TYPE/VERSION", 0},
            {-5, "ALGO FILE ERROR", 0},
            {-6, "DATA FILE ERROR", 0},
            {-7, "OUT OF MEMORY", 0},
            {-9, "CANNOT FIND LOG FILE: %s", 1},
    };
    for (const auto& t : kTexts) {
        if (t.code != code) continue;
        const char* name = t.file == 1 ? file1 : t.file == 2 ? file2 : nullptr;
        snprintf(text, kTextMax, t.format, name != nullptr ? name : "");
        return;
    }
    // Codes missing from the table, kJedecTransmissionChecksum and kJedecFieldError among them,
    // give this text.
    snprintf(text, kTextMax, "UNKNOWN ERROR");
}
