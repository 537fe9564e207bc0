// A binder object: a local service (BBinder) or a proxy on one held by another process.
#pragma once

#include <stdint.h>

#include <utils/Errors.h>
#include <utils/RefBase.h>
#include <utils/String16.h>
#include "cv/export.h"

namespace android {

class BBinder;
class IInterface;
class Parcel;

class CV_EXPORT IBinder : public virtual RefBase {
  public:
    // The local object implementing `descriptor`; null for proxies.
    virtual sp<IInterface> queryLocalInterface(const String16& descriptor);
    // OK while the object's process lives, DEAD_OBJECT after.
    virtual status_t pingBinder() = 0;
    virtual bool isBinderAlive() const = 0;
    // Synchronous call: the service reads `data` and fills `reply`; answers the call's status.
    virtual status_t transact(uint32_t code, const Parcel& data, Parcel* reply,
                              uint32_t flags = 0) = 0;
    // This object when it is local, else null.
    virtual BBinder* localBinder();

  protected:
    IBinder();
    ~IBinder() override;
};

} // namespace android
