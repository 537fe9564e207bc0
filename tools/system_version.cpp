// The system's version: a property in normal operation, the system partition's build.prop
// in recovery.
#include <errno.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <cutils/properties.h>

#include "build_prop.h"
#include "cv/device_io.h"
#include "cv/device_root.h"
#include "sw_versions.h"

namespace tools {

namespace {

// The mount point is relative to the device root through cv::devicePath and lives under /cache, so
// it cannot be made without /cache.
constexpr char kMountPoint[] = "/cache/tmp_system";
constexpr char kSystemPartition[] = "/dev/block/platform/omap/omap_hsmmc.1/by-name/system";

// Makes `dir` when missing; answers whether it is a directory of its own (no symbolic link),
// fit to mount on. errno tells why not.
bool prepareMountPoint(const std::string& dir) {
    struct stat st;
    // mkdir is attempted only when the path is absent; its result is not checked because the
    // second lstat decides.
    if (lstat(dir.c_str(), &st) != 0 && errno == ENOENT) mkdir(dir.c_str(), 0700);
    // lstat does not follow links, so a symbolic link in this place is not a directory and fails
    // with ENOTDIR.
    if (lstat(dir.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

} // namespace

void get_system_version_from_recovery() {
    static const char kFunction[] = "get_system_version_from_recovery";
    const std::string dir = cv::devicePath(kMountPoint);
    // Clears a leftover mount first. Its result is ignored, and UMOUNT_NOFOLLOW keeps a link at
    // this path from being unmounted through.
    cv_umount(dir.c_str(), UMOUNT_NOFOLLOW);
    printf("%s: +\n", kFunction);
    // The mount runs only if the mount point is ready; errno comes from whichever step failed.
    const bool mounted =
            prepareMountPoint(dir) && cv_mount(cv::devicePath(kSystemPartition).c_str(),
                                               dir.c_str(), "ext4", MS_NODEV, "") == 0;
    if (!mounted) {
        printf("%s: mount failed err = %d !\n", kFunction, errno);
        // rmdir removes only an empty directory, so a file or link found at the mount point stays.
        rmdir(dir.c_str());
        publishUnknown("ro.system.id");
        return;
    }
    printf("%s: mount succeed!\n", kFunction);
    std::string version;
    const bool found =
            parse_build_prop_file((dir + "/build.prop").c_str(), "ro.build.id", &version);
    if (found) {
        printf("%s: system version is %s\n", kFunction, version.c_str());
    } else {
        printf("%s: ERROR!\n", kFunction);
    }
    // The unmount must come before rmdir because a mounted directory cannot be removed; this is
    // done whether or not the key was found.
    cv_umount(dir.c_str(), UMOUNT_NOFOLLOW);
    rmdir(dir.c_str());
    if (found) {
        publishVersion("ro.system.id", version);
    } else {
        publishUnknown("ro.system.id");
    }
}

// In android mode an unset ro.build.id gives "", which fits and is published as empty rather than
// "Unknown".
void publishSystemVersion(SwMode mode) {
    if (mode == SwMode::Recovery) {
        get_system_version_from_recovery();
        return;
    }
    char value[PROPERTY_VALUE_MAX];
    property_get("ro.build.id", value, "");
    publishVersion("ro.system.id", value);
}

} // namespace tools
