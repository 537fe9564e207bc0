// Local binder objects and the in-process proxies the service manager hands out for them.
#include "binder/Binder.h"

#include "binder/IInterface.h"
#include "binder_process.h"

namespace android {

IBinder::IBinder() = default;

IBinder::~IBinder() = default;

sp<IInterface> IBinder::queryLocalInterface(const String16&) {
    return nullptr;
}

BBinder* IBinder::localBinder() {
    return nullptr;
}

BBinder::BBinder() = default;

BBinder::~BBinder() = default;

status_t BBinder::transact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags) {
    return onTransact(code, data, reply, flags);
}

status_t BBinder::pingBinder() {
    return OK;
}

bool BBinder::isBinderAlive() const {
    return true;
}

BBinder* BBinder::localBinder() {
    return this;
}

status_t BBinder::onTransact(uint32_t, const Parcel&, Parcel*, uint32_t) {
    return UNKNOWN_TRANSACTION;
}

IInterface::IInterface() = default;

IInterface::~IInterface() = default;

bool BinderProcess::ended(const BBinder& service) {
    return service.mProcessEnded.load();
}

void BinderProcess::end(BBinder& service) {
    service.mProcessEnded.store(true);
}

BpBinder::BpBinder(const sp<BBinder>& service) : mService(service) {}

BpBinder::~BpBinder() = default;

status_t BpBinder::transact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags) {
    if (BinderProcess::ended(*mService)) return DEAD_OBJECT;
    // The service reads its own copy, and the caller reads the reply from the front, as when
    // the bytes cross between processes.
    Parcel request;
    request.setData(data.data(), data.dataSize());
    Parcel answer;
    const status_t status = mService->transact(code, request, &answer, flags);
    if (status != OK) return status;
    if (reply != nullptr) reply->setData(answer.data(), answer.dataSize());
    return OK;
}

status_t BpBinder::pingBinder() {
    return isBinderAlive() ? OK : DEAD_OBJECT;
}

bool BpBinder::isBinderAlive() const {
    return !BinderProcess::ended(*mService);
}

} // namespace android
