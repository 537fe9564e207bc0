/*
 * A fake /dev/alarm device that answers only the elapsed-realtime GET_TIME ioctl, from a clock
 * guarded by a mutex. create writes an empty /dev/alarm into the root and registers the fake under
 * that path. Tests can set or advance the clock. Each answer moves the clock on by kStepNs and
 * records the value it handed out for lastAnswer.
 */
#include "cvtest/fake_alarm.h"

#include <errno.h>
#include <linux/android_alarm.h>
#include <time.h>

namespace cvtest {

std::shared_ptr<FakeAlarm> FakeAlarm::create(const DeviceRoot& root) {
    auto alarm = std::make_shared<FakeAlarm>();
    root.write("/dev/alarm", "");
    cv::registerFakeDevice("/dev/alarm", alarm);
    return alarm;
}

// Any other request fails with EINVAL. Reading and stepping happen under one lock. Example:
// 1500000000 ns is answered as tv_sec 1 and tv_nsec 500000000.
int FakeAlarm::ioctl(unsigned long request, void* arg) {
    if (request != ANDROID_ALARM_GET_TIME(ANDROID_ALARM_ELAPSED_REALTIME)) {
        errno = EINVAL;
        return -1;
    }
    int64_t ns;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        ns = mElapsedNs;
        mElapsedNs += kStepNs;
        mLastAnswer = ns;
    }
    auto* time = static_cast<timespec*>(arg);
    time->tv_sec = static_cast<time_t>(ns / 1000000000);
    time->tv_nsec = static_cast<long>(ns % 1000000000);
    return 0;
}

void FakeAlarm::setElapsedRealtime(int64_t ns) {
    std::lock_guard<std::mutex> lock(mMutex);
    mElapsedNs = ns;
}

void FakeAlarm::advance(int64_t ns) {
    std::lock_guard<std::mutex> lock(mMutex);
    mElapsedNs += ns;
}

int64_t FakeAlarm::lastAnswer() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mLastAnswer;
}

} // namespace cvtest
