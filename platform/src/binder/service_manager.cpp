// The process's service manager: names to binders.
#include "binder/IServiceManager.h"

#include <map>
#include <mutex>
#include <string>

#include "binder_process.h"
#include "cv/binder_process.h"

namespace android {

namespace {

class ServiceManager : public IServiceManager {
  public:
    // A local service comes back wrapped in a new BpBinder on every call, so its callers go
    // through the copying proxy and get DEAD_OBJECT once endServiceProcess runs; other binders
    // come back as they were registered.
    sp<IBinder> checkService(const String16& name) const override {
        std::lock_guard<std::mutex> lock(mMutex);
        const auto entry = mServices.find(name.string());
        if (entry == mServices.end()) return nullptr;
        BBinder* local = entry->second->localBinder();
        return local != nullptr ? sp<IBinder>(new BpBinder(local)) : entry->second;
    }

    status_t addService(const String16& name, const sp<IBinder>& service) override {
        if (service == nullptr) return BAD_VALUE;
        std::lock_guard<std::mutex> lock(mMutex);
        // Registering a name that is already in use replaces its binder.
        mServices[name.string()] = service;
        return OK;
    }

    // Erases every name bound to this binder, compared by pointer.
    void remove(const IBinder* service) {
        std::lock_guard<std::mutex> lock(mMutex);
        for (auto it = mServices.begin(); it != mServices.end();) {
            it = it->second.get() == service ? mServices.erase(it) : std::next(it);
        }
    }

  private:
    mutable std::mutex mMutex;
    std::map<std::u16string, sp<IBinder>> mServices; // guarded by mMutex
};

ServiceManager& manager() {
    // Heap-allocated and given one strong reference that is never released, so the sp from
    // defaultServiceManager never deletes it.
    static ServiceManager* const instance = [] {
        auto* m = new ServiceManager;
        m->incStrong(nullptr); // lives as long as the process
        return m;
    }();
    return *instance;
}

} // namespace

IServiceManager::~IServiceManager() = default;

sp<IServiceManager> defaultServiceManager() {
    return &manager();
}

} // namespace android

namespace cv {

// Binders with no local object are ignored; proxies handed out earlier keep the BBinder but report
// it dead.
void endServiceProcess(const android::sp<android::IBinder>& service) {
    android::BBinder* local = service != nullptr ? service->localBinder() : nullptr;
    if (local == nullptr) return;
    android::BinderProcess::end(*local);
    android::manager().remove(service.get());
}

} // namespace cv
