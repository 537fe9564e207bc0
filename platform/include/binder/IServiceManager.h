// The service manager: binder services by name. On the host it lives in the process, yet hands
// out proxies as across processes (see cv/binder_process.h for ending a service).
#pragma once

#include <binder/IBinder.h>
#include <utils/Errors.h>
#include <utils/RefBase.h>
#include <utils/String16.h>
#include "cv/export.h"

namespace android {

class CV_EXPORT IServiceManager : public virtual RefBase {
  public:
    // A proxy on the service registered as `name`, or null; never waits for it.
    virtual sp<IBinder> checkService(const String16& name) const = 0;
    // Registers `service` as `name`, replacing an earlier entry. BAD_VALUE for a null service.
    virtual status_t addService(const String16& name, const sp<IBinder>& service) = 0;

  protected:
    ~IServiceManager() override;
};

CV_EXPORT sp<IServiceManager> defaultServiceManager();

} // namespace android
