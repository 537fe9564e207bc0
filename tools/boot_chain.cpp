// Version records of the boot-chain partitions.
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include <android-base/unique_fd.h>
#include <log/log.h>

#include "cv/device_io.h"
#include "sw_versions.h"
#include "version_record.h"

namespace tools {

namespace {

// Partitions are opened by their names under this by-name directory.
constexpr char kPartitionDir[] = "/dev/block/platform/omap/omap_hsmmc.1/by-name/";

android::base::unique_fd openPartition(const char* name) {
    const std::string path = std::string(kPartitionDir) + name;
    // The descriptor is wrapped so it is closed on every return path.
    return android::base::unique_fd(cv_open_device(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
}

// Reads the record at `offset` (`whence` as for lseek): true for a whole record, else the bytes
// read are printed. A position that cannot be reached (before the start) reads nothing.
bool readRecordAt(int fd, off_t offset, int whence, const char* function, SwVersion* version) {
    uint8_t bytes[kVersionRecordSize];
    ssize_t n = 0;
    // If the seek fails, n stays 0, so parsing sees zero bytes and fails. A negative read count is
    // treated as 0 in the same way.
    if (lseek(fd, offset, whence) >= 0) n = TEMP_FAILURE_RETRY(read(fd, bytes, sizeof(bytes)));
    if (parseVersionRecord(bytes, n > 0 ? static_cast<size_t>(n) : 0, version)) return true;
    // Prints the bytes actually read, so a short read shows fewer than kVersionRecordSize.
    printf("%s: Read %d bytes from file\n", function, n > 0 ? static_cast<int>(n) : 0);
    return false;
}

void reportError(const char* function) {
    // The same text goes to standard output and to the error log.
    printf("%s: ERROR!\n", function);
    ALOGE("%s: ERROR!\n", function);
}

// X-loader and bootloader: one record 128 bytes before the end.
struct TailRecord {
    const char* partition;
    const char* property;
    const char* function;
    const char* openFailed;
    const char* readFailed;
};

// One entry per partition with a record at its tail. Both message formats take the function name.
constexpr TailRecord kTailRecords[] = {
        {"xloader", "ro.xloader.id", "get_xloader_version", "%s: cannot open the xloader file\n",
         "%s: Error reading xloader version\n"},
        {"bootloader", "ro.bootloader.id", "get_bootloader_version",
         "%s: cannot open the bootloader file\n", "%s: Error reading bootloader version\n"},
};

void publishTailRecord(const TailRecord& source) {
    const android::base::unique_fd fd = openPartition(source.partition);
    SwVersion version;
    if (!fd.ok()) {
        printf(source.openFailed, source.function);
    } else if (readRecordAt(fd.get(), -128, SEEK_END, source.function, &version)) {
        publishVersion(source.property, versionText(version));
        return;
    } else {
        printf(source.readFailed, source.function);
    }
    // Both failure branches end here: the error is reported and the property is published as
    // unknown.
    reportError(source.function);
    publishUnknown(source.property);
}

// Boot image: kernel and ramdisk records at offset 48.
void publishBootVersions() {
    static const char kFunction[] = "get_boot_version";
    const android::base::unique_fd fd = openPartition("boot");
    SwVersion kernel, ramdisk;
    if (!fd.ok()) {
        printf("%s: cannot open the boot file\n", kFunction);
    } else if (readRecordAt(fd.get(), 48, SEEK_SET, kFunction, &kernel)) {
        publishVersion("ro.kernel.id", versionText(kernel));
        // An offset of 0 from SEEK_CUR reads the ramdisk record right after the kernel's, at 48 +
        // kVersionRecordSize.
        if (readRecordAt(fd.get(), 0, SEEK_CUR, kFunction, &ramdisk)) {
            publishVersion("ro.ramdisk.id", versionText(ramdisk));
            // ro.boot.id joins the kernel and ramdisk texts with '-'.
            publishVersion("ro.boot.id", versionText(kernel) + "-" + versionText(ramdisk));
            return;
        }
    }
    // Any failure ends here with all three properties published as unknown. That includes a
    // missing ramdisk record after ro.kernel.id was already published.
    reportError(kFunction);
    for (const char* property : {"ro.kernel.id", "ro.ramdisk.id", "ro.boot.id"})
        publishUnknown(property);
}

// Recovery image: two records at offset 48.
void publishRecoveryVersion() {
    static const char kFunction[] = "get_recovery_version";
    const android::base::unique_fd fd = openPartition("recovery");
    SwVersion first, second;
    // The second record directly follows the first. Short-circuiting skips both reads when the
    // open fails, and then nothing is printed before the error report.
    if (fd.ok() && readRecordAt(fd.get(), 48, SEEK_SET, kFunction, &first) &&
        readRecordAt(fd.get(), 0, SEEK_CUR, kFunction, &second)) {
        publishVersion("ro.recovery.id", versionText(first) + "-" + versionText(second));
        return;
    }
    reportError(kFunction);
    publishUnknown("ro.recovery.id");
}

} // namespace

void publishBootChainVersions() {
    for (const TailRecord& source : kTailRecords)
        publishTailRecord(source);
    publishBootVersions();
    publishRecoveryVersion();
}

} // namespace tools
