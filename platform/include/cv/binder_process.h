// Test hook of the in-process binder: ends a service as the death of its process would.
#pragma once

#include <binder/IBinder.h>
#include "cv/export.h"

namespace cv {

// `service` (a local binder) leaves every name it is registered under; proxies on it report
// isBinderAlive() false and answer DEAD_OBJECT from then on.
CV_EXPORT void endServiceProcess(const android::sp<android::IBinder>& service);

} // namespace cv
