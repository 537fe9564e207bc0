#include "accel_sensor.h"

#include <errno.h>
#include <string.h>

#include <log/log.h>

#include "motion_axes.h"
#include "sensor_handles.h"

namespace {

constexpr char kInputName[] = "ST LSM6DS3 Accelerometer Sensor";
constexpr int kReaderCapacity = 6;
constexpr int kAccelWhat = 0;
// Whats of the drivers that read the shared sample (the fusion driver's is 2).
constexpr int kSharedSampleMask = 0xfc;

} // namespace

MotionRegistrations<AccelSensor::kWhats> AccelSensor::sRegs;
int32_t AccelSensor::DecimationCount = 0;
std::mutex AccelSensor::dataMutex;
sensors_vec_t AccelSensor::dataBuffer = {};

AccelSensor::AccelSensor() : SensorBase(nullptr, kInputName), mInputReader(kReaderCapacity) {
    sensors_event_t& event = mPendingEvents[kAccelWhat];
    event.version = sizeof(sensors_event_t);
    event.sensor = SENSORS_ACCELEROMETER_HANDLE;
    event.type = SENSOR_TYPE_ACCELEROMETER;
    event.acceleration.status = SENSOR_STATUS_ACCURACY_HIGH;
    if (data_fd >= 0) {
        ALOGI("AccelSensor::AccelSensor accel_device_sysfs_path:(%s)", device_sysfs_path);
    } else {
        ALOGE("AccelSensor::AccelSensor accel_device_sysfs_path:(%s) not found", device_sysfs_path);
    }
}

AccelSensor::~AccelSensor() {
    bool registered;
    {
        std::lock_guard<std::mutex> lock(sRegs.mutex);
        registered = sRegs.mEnabled != 0;
    }
    if (registered) enable(SENSORS_ACCELEROMETER_HANDLE, 0, 0);
}

int AccelSensor::getWhatFromHandle(int32_t handle) {
    switch (handle) {
        case SENSORS_ACCELEROMETER_HANDLE:
            return kAccelWhat;
        case kFusionSourceHandle:
            return 2;
        case SENSORS_GYROSCOPE_HANDLE:
            return 9;
        default:
            return -1;
    }
}

int AccelSensor::enable(int32_t handle, int enabled, int) {
    const int what = getWhatFromHandle(handle);
    if (what < 0) return what;
    const int on = enabled ? 1 : 0;
    std::lock_guard<std::mutex> lock(sRegs.mutex);
    int err = 0;
    if (on) {
        sRegs.mEnabled |= 1 << what;
        writeMinDelayLocked();
        if (sRegs.mEnabled == (1 << what)) err = writeEnable(SENSORS_ACCELEROMETER_HANDLE, 1);
    } else {
        const int before = sRegs.mEnabled;
        sRegs.mEnabled &= ~(1 << what);
        if (sRegs.mEnabled != 0) {
            writeMinDelayLocked();
        } else if (before != 0) {
            err = writeEnable(SENSORS_ACCELEROMETER_HANDLE, 0);
        }
    }
    if (err < 0) {
        ALOGE("AccelSensor::enable(%d), handle: %d, what: %d, mEnabled: %x", on, handle, what,
              sRegs.mEnabled);
        return err;
    }
    ALOGD("AccelSensor::enable(%d), handle: %d, what: %d, mEnabled: %x", on, handle, what,
          sRegs.mEnabled);
    return 0;
}

int AccelSensor::setDelay(int32_t handle, int64_t ns) {
    int64_t ms;
    if (!requestedPeriodMs(ns, &ms)) return 0;
    const int what = getWhatFromHandle(handle);
    if (what < 0) return what;
    std::lock_guard<std::mutex> lock(sRegs.mutex);
    sRegs.setDelayBuffer[what] = ms;
    if (sRegs.enabled(what)) writeMinDelayLocked();
    return 0;
}

int AccelSensor::writeMinDelay() {
    std::lock_guard<std::mutex> lock(sRegs.mutex);
    return writeMinDelayLocked();
}

int AccelSensor::writeMinDelayLocked() {
    const int64_t min = sRegs.minRequestLocked();
    int err = 0;
    if (min >= 1 && min != sRegs.delayms) {
        err = writeDelay(SENSORS_ACCELEROMETER_HANDLE, min);
        if (err >= 0) {
            sRegs.delayms = min;
            DecimationCount = 0;
        }
    }
    sRegs.updateDecimationLocked();
    return err < 0 ? err : 0;
}

int AccelSensor::setFullScale(int32_t, int value) {
    if (value < 1) return -1;
    std::lock_guard<std::mutex> lock(sRegs.mutex);
    if (value == sRegs.current_fullscale) return 0;
    const int err = writeFullScale(SENSORS_ACCELEROMETER_HANDLE, value);
    if (err < 0) return err;
    sRegs.current_fullscale = value;
    return 0;
}

int AccelSensor::setBufferData(const sensors_vec_t* value) {
    std::lock_guard<std::mutex> lock(dataMutex);
    dataBuffer = *value;
    return 1;
}

int AccelSensor::getBufferData(sensors_vec_t* value) {
    std::lock_guard<std::mutex> lock(dataMutex);
    *value = dataBuffer;
    return 1;
}

void AccelSensor::getAccDelay(int64_t* ms) {
    std::lock_guard<std::mutex> lock(sRegs.mutex);
    *ms = sRegs.delayms;
}

int AccelSensor::readEvents(sensors_event_t* data, int count) {
    if (count < 1) return -EINVAL;
    const ssize_t n = mInputReader.fill(data_fd);
    if (n < 0) return static_cast<int>(n);

    std::lock_guard<std::mutex> lock(sRegs.mutex);
    int numEventReceived = 0;
    const input_event* event;
    while (count > 0 && mInputReader.readEvent(&event)) {
        if (event->type == EV_MSC) {
            if (event->code <= kMotionZ) {
                mRaw[event->code] = static_cast<float>(event->value) * kAccelScale;
            } else if (!applyMotionTime(*event, &mSampleTime)) {
                ALOGE("AccelSensor: unknown event code (type = %d, code = %d)", event->type,
                      event->code);
            }
        } else if (event->type == EV_SYN) {
            sensors_vec_t sample{};
            remapAxes(mRaw, sample.v);
            ++DecimationCount;
            if (sRegs.enabled(kAccelWhat) &&
                DecimationCount >= sRegs.DecimationBuffer[kAccelWhat]) {
                sensors_event_t& out = mPendingEvents[kAccelWhat];
                memcpy(out.acceleration.v, sample.v, sizeof(sample.v));
                out.timestamp = mSampleTime;
                DecimationCount = 0;
                mPendingMask |= 1 << kAccelWhat;
            }
            if (sRegs.mEnabled & kSharedSampleMask) setBufferData(&sample);
        } else {
            ALOGE("AccelSensor: unknown event type (type = %d, code = %d)", event->type,
                  event->code);
        }
        mInputReader.next();

        for (int what = 0; what < kWhats && mPendingMask != 0 && count > 0; ++what) {
            if (!(mPendingMask & (1 << what))) continue;
            mPendingMask &= ~(1 << what);
            if (sRegs.enabled(what)) {
                *data++ = mPendingEvents[what];
                --count;
                ++numEventReceived;
            }
        }
    }
    return numEventReceived;
}
