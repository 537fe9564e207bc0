// The CPLD run: the data-file directory, the program-style entry that parses a JEDEC file and
// programs the CPLD with it, and the parser's log file.
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <memory>

#include <android-base/scopeguard.h>
#include <log/log.h>

#include "cpld/cpld_commands.h"
#include "cpld/jedec_data_files.h"

namespace {

char binsPath[200] = {};
FILE* gLogFile = nullptr; // open between openLogFile and closeLogFile

constexpr char kLogFile[] = ".\\logXpldParser.log";
constexpr size_t kErrorTextMax = 256;

// Argument `arg` names a ".jed" file (surrounding double quotes ignored, any case).
bool isJedecName(const char* arg) {
    size_t length = strlen(arg);
    if (length >= 2 && arg[0] == '"' && arg[length - 1] == '"') {
        ++arg;
        length -= 2;
    }
    return length >= 4 && strncasecmp(arg + length - 4, ".jed", 4) == 0;
}

struct RecordRelease {
    void operator()(jedecFields* record) const { releaseParserData(record); }
};

} // namespace

void parserJedecFileSetup(const char* dir) {
    snprintf(binsPath, sizeof(binsPath), "%s", dir != nullptr ? dir : "");
}

const char* getBinsPath() {
    return binsPath;
}

short mainJedecParser(int argc, char** argv) {
    if (argc < 2 || argv == nullptr || argv[1] == nullptr) return kJedecNoFile;
    for (int i = 1; i < argc - 1; ++i) {
        if (!isJedecName(argv[i])) {
            ALOGE("Error: jedec files must end with the extension *.jed\n\n");
            return kJedecWrongType;
        }
    }
    // Released on every way out, an exception from the engine access included.
    std::unique_ptr<jedecFields, RecordRelease> record(
            static_cast<jedecFields*>(calloc(1, sizeof(jedecFields))));
    if (record == nullptr) return kJedecNoMemory;
    initParserData(record.get());
    const int parsed = ispJededcParserEntryPoint(argv[1], record.get());
    if (parsed < 0) return static_cast<short>(parsed);
    // Without NVCM0 rows to program (no length, or no data under it) the CPLD would be erased
    // and left empty: it is not even enabled.
    const bool rows = record->nvcm0Length != 0 && qz2_jedec::hasData(record.get(), kNvcm0File);
    const short result = rows ? programXcpldDevice(record.get()) : short{kCpldNoData};
    record.reset();
    if (result < 0) {
        char text[kErrorTextMax];
        error_handlerJededcParser(result, text, argv[1], argc >= 3 ? argv[2] : nullptr);
        ALOGE("Processing failure: %s", text);
        ALOGE("FAIL!");
    }
    return result;
}

bool parserJedecFileProgram(JNIEnv* env, jobject obj, const char* path, bool log) {
    if (path == nullptr) return false;
    qz2_cpld::setProgressTarget(env, obj);
    const auto clear = android::base::make_scope_guard([log] {
        if (log) closeLogFile();
        qz2_cpld::setProgressTarget(nullptr, nullptr);
    });
    if (log) openLogFile();
    char program[] = "programmer";
    char* argv[] = {program, const_cast<char*>(path), nullptr};
    return mainJedecParser(2, argv) == 0;
}

int openLogFile() {
    if (gLogFile != nullptr) closeLogFile();
    const int fd =
            open(kLogFile, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) return -9;
    gLogFile = fdopen(fd, "w");
    if (gLogFile == nullptr) {
        close(fd);
        return -9;
    }
    return 1;
}

void closeLogFile() {
    if (gLogFile == nullptr) return;
    fflush(gLogFile);
    fclose(gLogFile);
    gLogFile = nullptr;
}
