// cv-sw-versions: publishes the boot chain's and the system's software versions as properties.
#pragma once

#include <string>

namespace tools {

enum class SwMode { Android, Recovery };

// Pairs of "-m"/"--mode" and "recovery"/"android", the last pair counting; false for any
// other command line (none included).
bool parseSwVersionsArgs(int argc, const char* const* argv, SwMode* mode);

// Sets `property` to `value`, or to "Unknown" when the value does not fit a property.
void publishVersion(const char* property, const std::string& value);
void publishUnknown(const char* property);

// ro.xloader.id, ro.bootloader.id, ro.kernel.id, ro.ramdisk.id, ro.boot.id, ro.recovery.id.
void publishBootChainVersions();

// ro.system.id from the property ro.build.id (android), or from the system partition's
// build.prop, mounted for the purpose (recovery).
void publishSystemVersion(SwMode mode);
void get_system_version_from_recovery();

// The whole program: 1 for a bad command line, else 0.
int runSwVersions(int argc, const char* const* argv);

} // namespace tools
