/*
 * The Android alarm device (/dev/alarm): the elapsed-real-time query of the sensors modules.
 */
#ifndef LINUX_ANDROID_ALARM_H
#define LINUX_ANDROID_ALARM_H

#include <linux/ioctl.h>
#include <time.h>

enum android_alarm_type {
    ANDROID_ALARM_RTC_WAKEUP,
    ANDROID_ALARM_RTC,
    ANDROID_ALARM_ELAPSED_REALTIME_WAKEUP,
    ANDROID_ALARM_ELAPSED_REALTIME,
    ANDROID_ALARM_SYSTEMTIME,
    ANDROID_ALARM_TYPE_COUNT,
};

/* Reads the clock of the alarm type into a struct timespec. */
#define ANDROID_ALARM_GET_TIME(type) _IOW('a', 4 | ((type) << 4), struct timespec)

#endif /* LINUX_ANDROID_ALARM_H */
