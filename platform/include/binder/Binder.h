// The local side of a binder object: a service implements onTransact.
#pragma once

#include <atomic>

#include <binder/IBinder.h>
#include <binder/Parcel.h>
#include "cv/export.h"

namespace android {

class CV_EXPORT BBinder : public IBinder {
  public:
    BBinder();

    status_t transact(uint32_t code, const Parcel& data, Parcel* reply,
                      uint32_t flags = 0) override;
    status_t pingBinder() override;
    bool isBinderAlive() const override;
    BBinder* localBinder() override;

  protected:
    ~BBinder() override;
    // Default: UNKNOWN_TRANSACTION.
    virtual status_t onTransact(uint32_t code, const Parcel& data, Parcel* reply,
                                uint32_t flags = 0);

  private:
    friend struct BinderProcess;
    std::atomic<bool> mProcessEnded{false}; // set once, when its process ends
};

} // namespace android
