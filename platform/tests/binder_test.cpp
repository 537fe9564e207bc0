/*
 * Tests the service manager and binder proxies. Services registered by name are reached through
 * proxies that copy the request, pass back errors, change with re-registration and die with
 * cv::endServiceProcess. interface_cast builds a BpTestThing over a proxy or returns a local
 * object itself.
 */
#include <stdint.h>

#include <vector>

#include <gtest/gtest.h>

#include "binder/Binder.h"
#include "binder/IInterface.h"
#include "binder/IServiceManager.h"
#include "binder/Parcel.h"
#include "cv/binder_process.h"

namespace {

using namespace android;

// Answers code 1 with (its own number, the int32 it was sent); any other code with `status`.
class EchoService : public BBinder {
  public:
    // A status other than OK makes every code but 1 fail with it.
    explicit EchoService(int32_t number, status_t status = OK) : mNumber(number), mStatus(status) {}

    // calls counts onTransact entries; lastRequest is only compared by address.
    int calls = 0;
    const Parcel* lastRequest = nullptr;

  protected:
    status_t onTransact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t) override {
        ++calls;
        lastRequest = &data;
        // The reply stays empty on this path, which ServiceErrorsReachTheCaller checks through
        // dataSize.
        if (code != 1) return mStatus;
        reply->writeInt32(mNumber);
        reply->writeInt32(data.readInt32());
        return OK;
    }

  private:
    const int32_t mNumber;
    const status_t mStatus;
};

const String16 kName("test.echo");

// Sends code 1 with `value`; answers the status and the two reply words.
status_t call(const sp<IBinder>& binder, int32_t value, int32_t* number, int32_t* echo) {
    Parcel data, reply;
    data.writeInt32(value);
    const status_t status = binder->transact(1, data, &reply);
    if (status == OK) {
        *number = reply.readInt32();
        *echo = reply.readInt32();
    }
    return status;
}

TEST(ServiceManager, UnknownNameAnswersNullAtOnce) {
    EXPECT_EQ(nullptr, defaultServiceManager()->checkService(String16("test.absent")));
    // A null service is refused with BAD_VALUE and leaves the name unregistered.
    EXPECT_EQ(BAD_VALUE, defaultServiceManager()->addService(kName, nullptr));
    EXPECT_EQ(nullptr, defaultServiceManager()->checkService(kName));
}

TEST(ServiceManager, HandsOutProxiesThatCallAsAcrossProcesses) {
    sp<EchoService> service = new EchoService(10);
    ASSERT_EQ(OK, defaultServiceManager()->addService(kName, service));
    sp<IBinder> proxy = defaultServiceManager()->checkService(kName);
    ASSERT_NE(nullptr, proxy);
    // The proxy is a distinct object with no local binder and no local interface, as a remote one
    // would have.
    EXPECT_NE(static_cast<IBinder*>(service.get()), proxy.get());
    EXPECT_EQ(nullptr, proxy->localBinder());
    EXPECT_EQ(nullptr, proxy->queryLocalInterface(String16("any")));
    EXPECT_TRUE(proxy->isBinderAlive());
    EXPECT_EQ(OK, proxy->pingBinder());

    // The service reads a copy from its front, however far the caller has read its parcel.
    Parcel data, reply;
    data.writeInt32(42);
    // Reading moves the caller's read position past the value, yet the service below still reads
    // 42.
    EXPECT_EQ(42, data.readInt32());
    ASSERT_EQ(OK, proxy->transact(1, data, &reply));
    EXPECT_NE(&data, service->lastRequest);
    EXPECT_EQ(10, reply.readInt32());
    EXPECT_EQ(42, reply.readInt32());
    EXPECT_EQ(0u, reply.dataAvail());
}

TEST(ServiceManager, ServiceErrorsReachTheCaller) {
    sp<EchoService> service = new EchoService(10, UNKNOWN_TRANSACTION);
    defaultServiceManager()->addService(kName, service);
    sp<IBinder> proxy = defaultServiceManager()->checkService(kName);
    Parcel data, reply;
    EXPECT_EQ(UNKNOWN_TRANSACTION, proxy->transact(2, data, &reply));
    EXPECT_EQ(-74, UNKNOWN_TRANSACTION);
    EXPECT_EQ(0u, reply.dataSize());

    // A plain BBinder knows no transaction.
    sp<BBinder> plain = new BBinder;
    defaultServiceManager()->addService(kName, plain);
    EXPECT_EQ(UNKNOWN_TRANSACTION,
              defaultServiceManager()->checkService(kName)->transact(1, data, &reply));
}

TEST(ServiceManager, RegisteringANameAgainReplacesTheEntry) {
    sp<EchoService> first = new EchoService(1);
    sp<EchoService> second = new EchoService(2);
    defaultServiceManager()->addService(kName, first);
    // Taken before the name is registered again.
    sp<IBinder> early = defaultServiceManager()->checkService(kName);
    defaultServiceManager()->addService(kName, second);

    int32_t number = 0, echo = 0;
    ASSERT_EQ(OK, call(defaultServiceManager()->checkService(kName), 5, &number, &echo));
    EXPECT_EQ(2, number);
    // A proxy handed out before still reaches the first service.
    ASSERT_EQ(OK, call(early, 6, &number, &echo));
    EXPECT_EQ(1, number);
    EXPECT_EQ(6, echo);
}

TEST(ServiceManager, DeadServiceIsUnregisteredAndItsProxiesAreDead) {
    sp<EchoService> service = new EchoService(1);
    sp<EchoService> other = new EchoService(3);
    defaultServiceManager()->addService(kName, service);
    defaultServiceManager()->addService(String16("test.alias"), service);
    defaultServiceManager()->addService(String16("test.other"), other);
    sp<IBinder> proxy = defaultServiceManager()->checkService(kName);

    // Afterwards the proxy is dead and calls fail with DEAD_OBJECT without reaching onTransact.
    // Both names registered for this service are removed, and the other service stays.
    cv::endServiceProcess(service);
    EXPECT_FALSE(proxy->isBinderAlive());
    EXPECT_EQ(DEAD_OBJECT, proxy->pingBinder());
    int32_t number = 0, echo = 0;
    EXPECT_EQ(DEAD_OBJECT, call(proxy, 1, &number, &echo));
    EXPECT_EQ(0, service->calls);
    EXPECT_EQ(nullptr, defaultServiceManager()->checkService(kName));
    EXPECT_EQ(nullptr, defaultServiceManager()->checkService(String16("test.alias")));
    EXPECT_NE(nullptr, defaultServiceManager()->checkService(String16("test.other")));

    // Its replacement answers under the name.
    sp<EchoService> replacement = new EchoService(4);
    defaultServiceManager()->addService(kName, replacement);
    ASSERT_EQ(OK, call(defaultServiceManager()->checkService(kName), 9, &number, &echo));
    EXPECT_EQ(4, number);
}

// The two macros give ITestThing its descriptor and the asInterface that interface_cast uses.
class ITestThing : public IInterface {
  public:
    DECLARE_META_INTERFACE(TestThing)
    virtual int32_t number() = 0;
};

class BpTestThing : public BpInterface<ITestThing> {
  public:
    explicit BpTestThing(const sp<IBinder>& remote) : BpInterface<ITestThing>(remote) {}
    int32_t number() override {
        Parcel data, reply;
        data.writeInterfaceToken(ITestThing::descriptor);
        // Sends the interface token, then code 1; EchoService answers its own number first, so
        // number() yields 21 below, or -1 when the transaction fails.
        return remote()->transact(1, data, &reply) == OK ? reply.readInt32() : -1;
    }
};

IMPLEMENT_META_INTERFACE(TestThing, "test.ITestThing")

// A local object that implements the interface itself.
class LocalThing : public ITestThing, public BBinder {
  public:
    int32_t number() override { return 8; }
    // Lets asInterface find this object through queryLocalInterface instead of building a proxy.
    sp<IInterface> queryLocalInterface(const String16& descriptor) override {
        return descriptor == ITestThing::descriptor ? this : nullptr;
    }
};

TEST(Interface, AsInterfaceBuildsAProxyOrFindsTheLocalObject) {
    // A null binder gives a null interface.
    EXPECT_EQ(nullptr, interface_cast<ITestThing>(nullptr));
    sp<EchoService> service = new EchoService(21);
    defaultServiceManager()->addService(kName, service);
    sp<ITestThing> thing = interface_cast<ITestThing>(defaultServiceManager()->checkService(kName));
    ASSERT_NE(nullptr, thing);
    EXPECT_EQ(21, thing->number());
    EXPECT_EQ(String16("test.ITestThing"), thing->getInterfaceDescriptor());

    sp<LocalThing> local = new LocalThing;
    // The local object comes back itself, not wrapped in a BpTestThing.
    EXPECT_EQ(static_cast<ITestThing*>(local.get()),
              interface_cast<ITestThing>(sp<IBinder>(local)).get());
}

} // namespace
