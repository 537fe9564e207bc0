// The process's connection to the scanner service: the binder and proxy last looked up.
#pragma once

#include <utils/RefBase.h>

#include "IScannerServiceCore.h"

namespace android {

// Both guarded by the module record's mutex.
extern sp<IBinder> mBinder;
extern sp<IScannerServiceCore> mScannerServiceManager;

// 1 when mScannerServiceManager is usable (its binder alive and answering pings, or found
// again by name), else 0 with both caches empty.
int scannerServiceisAlive();

} // namespace android
