// The natives of com.corvane.scanner.updater.FerroxZirraUpdater and what an update calls back.
#pragma once

#include <jni.h>
#include <stdlib.h>

#include <memory>

#include "cv/export.h"

// Handed to the package layer for the session: a status report was written; wait `ms`.
void OnUpdateStatus();
void SleepForUpdater(int ms);

namespace fz {

struct FreeDeleter {
    void operator()(unsigned char* p) const { free(p); }
};
using PackageBuffer = std::unique_ptr<unsigned char, FreeDeleter>;

// The whole update package at `path` and its byte count in `size`, as native_updateScanEngine
// reads it; null after its located message: "Cannot open FW file!" when the path does not open
// without blocking, is no regular file (a link to one is followed), holds more than INT32_MAX
// bytes or does not end where its size said; "Cannot allocate buffer!".
PackageBuffer readPackage(const char* path, int* size);

} // namespace fz

namespace android {

// -1 when the class is missing; otherwise the registration's result.
CV_EXPORT int register_Ferrox_Zirra_Updater(JNIEnv* env);
// Logs the text of an update result (nothing for -7 and unknown results).
void ManageReturn(int result);

} // namespace android
