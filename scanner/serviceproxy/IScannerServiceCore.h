// Client side of the scanner service's binder interface.
#pragma once

#include <stdint.h>

#include <binder/IInterface.h>

namespace android {

class IScannerServiceCore : public IInterface {
  public:
    DECLARE_META_INTERFACE(ScannerServiceCore)

    // Each operation answers the transaction's error, else the service's status; the out value
    // is set only by a status of 0. Transactions 2, 3 and 5 have no caller in the system.
    virtual status_t operation2(int32_t in, int32_t* out) = 0;
    virtual status_t operation3(int32_t in, int32_t* out) = 0;
    virtual status_t operation5(int32_t* out) = 0;
    virtual status_t suspendScanner(int32_t* out) = 0;
    virtual status_t resumeScanner(int32_t* out) = 0;
};

} // namespace android
