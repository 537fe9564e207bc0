#include "scanner_service.h"

#include <binder/IServiceManager.h>
#include <log/log.h>

namespace android {

sp<IBinder> mBinder;
sp<IScannerServiceCore> mScannerServiceManager;

int scannerServiceisAlive() {
    if (mScannerServiceManager != nullptr && mBinder != nullptr && mBinder->isBinderAlive() &&
        mBinder->pingBinder() == OK) {
        return 1;
    }
    mBinder = defaultServiceManager()->checkService(String16("qu1ckL1nkS3rv0x"));
    if (mBinder == nullptr) {
        ALOGW("Cannot connect to the scanner service");
        // The proxy's service is gone: the next call looks it up again (the check above
        // already refuses a proxy without its binder).
        mScannerServiceManager.clear();
        return 0;
    }
    mScannerServiceManager = IScannerServiceCore::asInterface(mBinder);
    return 1;
}

} // namespace android
