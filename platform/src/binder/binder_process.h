// Inside the in-process binder: proxies on local objects, and the end of a service's process.
#pragma once

#include "binder/Binder.h"

namespace android {

struct BinderProcess {
    static bool ended(const BBinder& service);
    static void end(BBinder& service);
};

// What checkService hands out for a local service: calls it as another process would.
class BpBinder : public IBinder {
  public:
    explicit BpBinder(const sp<BBinder>& service);

    status_t transact(uint32_t code, const Parcel& data, Parcel* reply,
                      uint32_t flags = 0) override;
    status_t pingBinder() override;
    bool isBinderAlive() const override;

  protected:
    ~BpBinder() override;

  private:
    const sp<BBinder> mService; // set in ctor, never changes
};

} // namespace android
