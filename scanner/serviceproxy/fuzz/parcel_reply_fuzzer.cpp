// Any reply bytes a scanner service hands back, through the binder client's five requests.
#include <stdint.h>

#include <binder/Binder.h>
#include <binder/Parcel.h>

#include "IScannerServiceCore.h"
#include "cvtest/fuzz.h"

namespace {

// Answers every request with the bytes it is given.
class ReplyingService : public android::BBinder {
  public:
    const uint8_t* bytes = nullptr;
    size_t size = 0;

  protected:
    android::status_t onTransact(uint32_t, const android::Parcel&, android::Parcel* reply,
                                 uint32_t) override {
        return reply->setData(bytes, size);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cvtest::fuzzRoot();
    static android::sp<ReplyingService> service = new ReplyingService;
    static android::sp<android::IScannerServiceCore> proxy =
            android::interface_cast<android::IScannerServiceCore>(
                    android::sp<android::IBinder>(service));
    service->bytes = data;
    service->size = size;
    int32_t out = 0;
    proxy->operation2(1, &out);
    proxy->operation3(2, &out);
    proxy->operation5(&out);
    proxy->suspendScanner(&out);
    proxy->resumeScanner(&out);
    return 0;
}
