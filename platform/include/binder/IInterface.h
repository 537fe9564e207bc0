// Typed binder interfaces: a proxy (BpInterface) turns calls into transactions on a binder.
#pragma once

#include <binder/IBinder.h>
#include <utils/RefBase.h>
#include <utils/String16.h>

namespace android {

class CV_EXPORT IInterface : public virtual RefBase {
  protected:
    IInterface();
    ~IInterface() override;
};

// The interface on `obj`: its local object, or a new proxy.
template <typename INTERFACE>
inline sp<INTERFACE> interface_cast(const sp<IBinder>& obj) {
    return INTERFACE::asInterface(obj);
}

template <typename INTERFACE>
class BpInterface : public INTERFACE {
  public:
    explicit BpInterface(const sp<IBinder>& remote) : mRemote(remote) {}

  protected:
    // The binder the calls are sent to.
    IBinder* remote() const { return mRemote.get(); }

  private:
    const sp<IBinder> mRemote; // set in ctor, never changes
};

} // namespace android

// In the class body of I<NAME>: the descriptor and the standard members.
#define DECLARE_META_INTERFACE(INTERFACE)                                                         \
    static const ::android::String16 descriptor;                                                  \
    static ::android::sp<I##INTERFACE> asInterface(const ::android::sp<::android::IBinder>& obj); \
    virtual const ::android::String16& getInterfaceDescriptor() const;                            \
    I##INTERFACE();                                                                               \
    ~I##INTERFACE() override;

// In one source file, after Bp<NAME> is declared.
#define IMPLEMENT_META_INTERFACE(INTERFACE, NAME)                              \
    const ::android::String16 I##INTERFACE::descriptor(NAME);                  \
    const ::android::String16& I##INTERFACE::getInterfaceDescriptor() const {  \
        return I##INTERFACE::descriptor;                                       \
    }                                                                          \
    ::android::sp<I##INTERFACE> I##INTERFACE::asInterface(                     \
            const ::android::sp<::android::IBinder>& obj) {                    \
        ::android::sp<I##INTERFACE> intr;                                      \
        if (obj != nullptr) {                                                  \
            intr = static_cast<I##INTERFACE*>(                                 \
                    obj->queryLocalInterface(I##INTERFACE::descriptor).get()); \
            if (intr == nullptr) intr = new Bp##INTERFACE(obj);                \
        }                                                                      \
        return intr;                                                           \
    }                                                                          \
    I##INTERFACE::I##INTERFACE() {}                                            \
    I##INTERFACE::~I##INTERFACE() {}
