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

int FakeAlarm::ioctl(unsigned long request, void* arg) {
    if (request != ANDROID_ALARM_GET_TIME(ANDROID_ALARM_ELAPSED_REALTIME)) {
        errno = EINVAL;
        return -1;
    }
    const int64_t ns = mElapsedNs;
    auto* time = static_cast<timespec*>(arg);
    time->tv_sec = static_cast<time_t>(ns / 1000000000);
    time->tv_nsec = static_cast<long>(ns % 1000000000);
    return 0;
}

} // namespace cvtest
