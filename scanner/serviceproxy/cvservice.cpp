// cvservice.default: suspend and resume requests to the scanner service.
#include "cvservice.h"

#include <stdint.h>

#include <log/log.h>

#include "scanner_service.h"

// It is declared ahead so that serve() can lock the record's mutex before the record's definition
// below.
extern "C" cvservice_module_t HMI;

namespace {

using android::IScannerServiceCore;

// Each operation has one Request: the proxy method to call plus its log texts; failed is a printf
// format that takes the result.
struct Request {
    android::status_t (IScannerServiceCore::*operation)(int32_t* out);
    const char* start;
    const char* failed; // with the result
    const char* done;
    const char* notAlive;
};

constexpr Request kSuspend = {
        .operation = &IScannerServiceCore::suspendScanner,
        .start = "Suspend requested start",
        .failed = "Cannot suspend the scanner, error: %d",
        .done = "suspend successfully completed",
        .notAlive = "Cannot suspend scanner, service is not alive",
};

constexpr Request kResume = {
        .operation = &IScannerServiceCore::resumeScanner,
        .start = "Resume requested start",
        .failed = "Cannot resume scanner, error: %d",
        .done = "Resume successfully completed",
        .notAlive = "Cannot resume scanner, service is not alive",
};

// The caches are process-wide, so every request takes the exported record's own mutex,
// whatever record pointer the caller passed.
int serve(const Request& request) {
    // This stays the answer when the service cannot be reached, so the caller sees INT32_MIN and
    // no transaction is made.
    int32_t result = INT32_MIN;
    // The lock is held across the liveness check, any lookup and the transaction. This guards the
    // shared binder caches and keeps two requests from reaching the service at once.
    pthread_mutex_lock(&HMI.mutex);
    ALOGV("%s", request.start);
    // This call may look the service up again and replace mScannerServiceManager, so the proxy is
    // read only after it.
    if (android::scannerServiceisAlive() == 1) {
        int32_t value = 0;
        const android::status_t err =
                (android::mScannerServiceManager.get()->*request.operation)(&value);
        // A transport or status error and the returned value share one int. With a reply of {0,5}
        // the result is 5, which is nonzero and so is logged as "error: 5".
        result = err != android::OK ? err : value;
        if (result != 0) {
            ALOGW(request.failed, result);
        } else {
            ALOGV("%s", request.done);
        }
    } else {
        ALOGW("%s", request.notAlive);
    }
    pthread_mutex_unlock(&HMI.mutex);
    return result;
}

// There is no open method, so the module has no device; callers use the record's function
// pointers.
hw_module_methods_t gMethods = {
        .open = nullptr,
};

} // namespace

extern "C" {

// The module argument is ignored; serve() always locks HMI itself.
int cvservice_internal_suspendRequest(cvservice_module_t*) {
    return serve(kSuspend);
}

int cvservice_internal_resumeRequest(cvservice_module_t*) {
    return serve(kResume);
}

// hw_get_module looks up this symbol by name. dso is left null for the loader to fill in, and the
// mutex is statically initialized, so the first request needs no setup.
CV_EXPORT cvservice_module_t HMI = {
        .common =
                {
                        .tag = HARDWARE_MODULE_TAG,
                        .module_api_version = 1,
                        .hal_api_version = HARDWARE_HAL_API_VERSION,
                        .id = CVSERVICE_HARDWARE_MODULE_ID,
                        .name = "CV-NativeProxy",
                        .author = "Corvane",
                        .methods = &gMethods,
                        .dso = nullptr,
                        .reserved = {},
                },
        .suspendRequest = cvservice_internal_suspendRequest,
        .resumeRequest = cvservice_internal_resumeRequest,
        .mutex = PTHREAD_MUTEX_INITIALIZER,
};
}
