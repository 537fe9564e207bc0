// The natives of com.corvane.scanner.updater.FerroxZirraUpdater and what an update calls back.
#pragma once

#include <jni.h>

#include "cv/export.h"

// Handed to the package layer for the session: a status report was written; wait `ms`.
void OnUpdateStatus();
void SleepForUpdater(int ms);

namespace android {

// -1 when the class is missing; otherwise the registration's result.
CV_EXPORT int register_Ferrox_Zirra_Updater(JNIEnv* env);
// Logs the text of an update result (nothing for -7 and unknown results).
void ManageReturn(int result);

} // namespace android
