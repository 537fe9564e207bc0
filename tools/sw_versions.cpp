// cv-sw-versions: command line, publishing and the summary.
#include "sw_versions.h"

#include <stdio.h>
#include <string.h>

#include <cutils/properties.h>
#include <log/log.h>

namespace tools {

namespace {

// This is the value published when a version cannot be read or is too long for a property.
constexpr char kUnknown[] = "Unknown";

struct SummaryLine {
    const char* section;
    const char* property;
    const char* format;
};

// For each entry, the section header and then the property's current value are printed and logged;
// ro.boot.id is published but not summarised.
constexpr SummaryLine kSummary[] = {
        {"[X-Loader]\n", "ro.xloader.id", "ro.xloader.id is: %s\n"},
        {"[Bootloader]\n", "ro.bootloader.id", "ro.bootloader.id is: %s\n"},
        {"[Kernel]\n", "ro.kernel.id", "ro.kernel.id is: %s\n"},
        {"[Ramdisk]\n", "ro.ramdisk.id", "ro.ramdisk.id is: %s\n"},
        {"[Recovery]\n", "ro.recovery.id", "ro.recovery.id is: %s\n"},
        {"[System]\n", "ro.system.id", "ro.system.id is: %s\n"},
};

// The values are read back from the properties after publishing, so the summary shows what was
// actually set. An empty ro.build.id prints as "ro.system.id is: ".
void printSummary() {
    for (const SummaryLine& line : kSummary) {
        printf("%s", line.section);
        ALOGI("%s", line.section);
        char value[PROPERTY_VALUE_MAX];
        property_get(line.property, value, "");
        printf(line.format, value);
        ALOGI(line.format, value);
    }
}

} // namespace

// argc must be odd and at least 3: the program name plus whole option/value pairs. For "-m android
// --mode recovery" argc is 5, the loop visits i=1 and i=3, and the mode ends as Recovery. A bad
// later pair still returns false after `mode` has been changed.
bool parseSwVersionsArgs(int argc, const char* const* argv, SwMode* mode) {
    if (argc < 3 || argc % 2 == 0) return false;
    for (int i = 1; i < argc; i += 2) {
        const char* option = argv[i];
        const char* value = argv[i + 1];
        if (strcmp(option, "-m") != 0 && strcmp(option, "--mode") != 0) return false;
        if (strcmp(value, "recovery") == 0) {
            *mode = SwMode::Recovery;
        } else if (strcmp(value, "android") == 0) {
            *mode = SwMode::Android;
        } else {
            return false;
        }
    }
    return true;
}

void publishVersion(const char* property, const std::string& value) {
    // PROPERTY_VALUE_MAX counts the terminating zero, so the length must stay strictly below it.
    // An empty value fits and is published as "".
    property_set(property, value.size() < PROPERTY_VALUE_MAX ? value.c_str() : kUnknown);
}

void publishUnknown(const char* property) {
    property_set(property, kUnknown);
}

// "Running" is printed before parsing, so a bad command line still prints it and then publishes
// nothing. Versions are published before the summary reads them back.
int runSwVersions(int argc, const char* const* argv) {
    static const char kProgram[] = "cv-sw-versions";
    ALOGI("Running %s\n", kProgram);
    printf("Running %s\n", kProgram);
    SwMode mode = SwMode::Android;
    if (!parseSwVersionsArgs(argc, argv, &mode)) {
        fprintf(stderr, "usage: xxx\n       -m | --mode 'recovery'|'android'\n");
        return 1;
    }
    publishBootChainVersions();
    publishSystemVersion(mode);
    printSummary();
    return 0;
}

} // namespace tools
