/*
 * Binder client for the scanner service. Each of the five operations goes through one private
 * call(), which writes the interface token and an optional int32 argument, sends a synchronous
 * transaction with the operation's code, then reads a status word and, only when that status is 0,
 * a value word. IMPLEMENT_META_INTERFACE ties the descriptor string to the interface, so
 * asInterface and interface_cast can wrap a remote binder in BpScannerServiceCore.
 */
#include "IScannerServiceCore.h"

#include <stdint.h>

#include <binder/Parcel.h>

namespace android {

namespace {

// These are the transaction codes the service dispatches on; the tests expect 2, 3, 5, 16 and 17
// on the wire.
enum : uint32_t {
    kOperation2 = 2,
    kOperation3 = 3,
    kOperation5 = 5,
    kSuspendScanner = 16,
    kResumeScanner = 17,
};

// This is the out preset for operations 2, 3 and 5, while suspend and resume preset 0. With a
// reply of {3}, operation2 leaves out at INT32_MIN but suspendScanner leaves it at 0.
constexpr int32_t kNoValue = INT32_MIN;

} // namespace

class BpScannerServiceCore : public BpInterface<IScannerServiceCore> {
  public:
    explicit BpScannerServiceCore(const sp<IBinder>& impl)
        : BpInterface<IScannerServiceCore>(impl) {}

    status_t operation2(int32_t in, int32_t* out) override {
        return call(kOperation2, &in, kNoValue, out);
    }
    status_t operation3(int32_t in, int32_t* out) override {
        return call(kOperation3, &in, kNoValue, out);
    }
    status_t operation5(int32_t* out) override { return call(kOperation5, nullptr, kNoValue, out); }
    status_t suspendScanner(int32_t* out) override {
        return call(kSuspendScanner, nullptr, 0, out);
    }
    status_t resumeScanner(int32_t* out) override { return call(kResumeScanner, nullptr, 0, out); }

  private:
    // Request: the token, then `in` if given. Reply: an int32 status, then (status 0) the value.
    status_t call(uint32_t code, const int32_t* in, int32_t preset, int32_t* out) {
        *out = preset;
        Parcel data, reply;
        data.writeInterfaceToken(IScannerServiceCore::getInterfaceDescriptor());
        if (in != nullptr) data.writeInt32(*in);
        // Flags 0 make a two-way synchronous call. A transport error returns before the reply is
        // read, so out keeps its preset.
        status_t err = remote()->transact(code, data, &reply, 0);
        if (err != OK) return err;
        int32_t status;
        err = reply.readInt32(&status);
        if (err != OK) return err;
        // A nonzero service status comes back as the result itself; a reply of {7} returns 7.
        if (status != 0) return status;
        return reply.readInt32(out);
    }
};

// The service's enforceInterface must find this exact descriptor, or it refuses the request.
IMPLEMENT_META_INTERFACE(ScannerServiceCore,
                         "com.corvane.interfaces.scanner.server.IScannerServiceCore")

} // namespace android
