#include "gyro_sensor.h"

#include <errno.h>
#include <string.h>

#include <iNemoEngine_gbias_API.h>
#include <log/log.h>

#include "motion_axes.h"
#include "sensor_handles.h"

namespace {

constexpr char kInputName[] = "ST LSM6DS3 Gyroscope Sensor";
constexpr int kReaderCapacity = 6;
constexpr int kGyroWhat = 0;
constexpr int kUncalibratedWhat = 1;
constexpr int kFusionWhat = 2;
// The accelerometer is never asked for less than 10 ms on the gyroscope's behalf.
constexpr int64_t kAccMinPeriodNs = 10000000;

} // namespace

MotionRegistrations<GyroSensor::kWhats> GyroSensor::sRegs;
int32_t GyroSensor::DecimationCount[kWhats] = {};
float GyroSensor::gbias_out[3] = {};
int GyroSensor::startup_samples = 0;
std::mutex GyroSensor::dataMutex;
sensors_vec_t GyroSensor::dataBuffer = {};

GyroSensor::GyroSensor() : SensorBase(nullptr, kInputName), mInputReader(kReaderCapacity) {
    sensors_event_t& gyro = mPendingEvents[kGyroWhat];
    gyro.version = sizeof(sensors_event_t);
    gyro.sensor = SENSORS_GYROSCOPE_HANDLE;
    gyro.type = SENSOR_TYPE_GYROSCOPE;
    gyro.gyro.status = SENSOR_STATUS_ACCURACY_HIGH;
    sensors_event_t& uncalibrated = mPendingEvents[kUncalibratedWhat];
    uncalibrated.version = sizeof(sensors_event_t);
    uncalibrated.sensor = SENSORS_UNCALIB_GYROSCOPE_HANDLE;
    uncalibrated.type = SENSOR_TYPE_GYROSCOPE_UNCALIBRATED;
    if (data_fd >= 0) {
        ALOGI("GyroSensor::GyroSensor gyro_device_sysfs_path:(%s)", device_sysfs_path);
    } else {
        ALOGE("GyroSensor::GyroSensor gyro_device_sysfs_path:(%s) not found", device_sysfs_path);
    }
    iNemoEngine_API_gbias_Initialization(nullptr);
    acc = std::make_unique<AccelSensor>();
}

GyroSensor::~GyroSensor() {
    bool registered;
    {
        std::lock_guard<std::mutex> lock(sRegs.mutex);
        registered = sRegs.mEnabled != 0;
    }
    if (registered) enable(SENSORS_GYROSCOPE_HANDLE, 0, 0);
    acc.reset();
}

int GyroSensor::getWhatFromHandle(int32_t handle) {
    switch (handle) {
        case SENSORS_GYROSCOPE_HANDLE:
            return kGyroWhat;
        case SENSORS_UNCALIB_GYROSCOPE_HANDLE:
            return kUncalibratedWhat;
        case kFusionSourceHandle:
            return kFusionWhat;
        default:
            return -1;
    }
}

bool GyroSensor::hasPendingEvents() const {
    return mPendingMask != 0;
}

int GyroSensor::enable(int32_t handle, int enabled, int) {
    const int what = getWhatFromHandle(handle);
    if (what < 0) return what;
    const int on = enabled ? 1 : 0;
    std::lock_guard<std::mutex> lock(sRegs.mutex);
    int err = 0;
    if (on) {
        sRegs.mEnabled |= 1 << what;
        writeMinDelayLocked();
        if (sRegs.mEnabled == (1 << what)) {
            acc->enable(SENSORS_GYROSCOPE_HANDLE, 1, 1);
            iNemoEngine_API_gbias_enable(1);
            err = writeEnable(SENSORS_GYROSCOPE_HANDLE, 1);
        }
    } else {
        const int before = sRegs.mEnabled;
        sRegs.mEnabled &= ~(1 << what);
        if (sRegs.mEnabled != 0) {
            writeMinDelayLocked();
        } else if (before != 0) {
            err = writeEnable(SENSORS_GYROSCOPE_HANDLE, 0);
            acc->enable(SENSORS_GYROSCOPE_HANDLE, 0, 1);
            ALOGD("GyroSensor::Acc OFF");
        }
    }
    if (err < 0) {
        ALOGE("GyroSensor::enable(%d), handle: %d, what: %d, mEnabled: %x", on, handle, what,
              sRegs.mEnabled);
        return err;
    }
    ALOGD("GyroSensor::enable(%d), handle: %d, what: %d, mEnabled: %x", on, handle, what,
          sRegs.mEnabled);
    return 0;
}

int GyroSensor::setDelay(int32_t handle, int64_t ns) {
    int64_t ms;
    if (!requestedPeriodMs(ns, &ms)) return 0;
    const int what = getWhatFromHandle(handle);
    if (what < 0) return what;
    std::lock_guard<std::mutex> lock(sRegs.mutex);
    acc->setDelay(SENSORS_GYROSCOPE_HANDLE, ns >= kAccMinPeriodNs ? ns : kAccMinPeriodNs);
    sRegs.setDelayBuffer[what] = ms;
    if (sRegs.enabled(what)) writeMinDelayLocked();
    return 0;
}

int GyroSensor::writeMinDelay() {
    std::lock_guard<std::mutex> lock(sRegs.mutex);
    return writeMinDelayLocked();
}

int GyroSensor::writeMinDelayLocked() {
    const int64_t min = sRegs.minRequestLocked();
    int err = 0;
    if (min >= 1 && min != sRegs.delayms) {
        startup_samples = 1;
        err = writeDelay(SENSORS_GYROSCOPE_HANDLE, min);
        if (err >= 0) {
            sRegs.delayms = min;
            memset(DecimationCount, 0, sizeof(DecimationCount));
            iNemoEngine_API_gbias_set_frequency(
                    static_cast<unsigned>(1000.0f / static_cast<float>(min)));
            const int64_t accNs = min < 10 ? kAccMinPeriodNs : min * 1000000;
            acc->setDelay(SENSORS_GYROSCOPE_HANDLE, accNs);
        }
    }
    sRegs.updateDecimationLocked();
    return err < 0 ? err : 0;
}

int GyroSensor::setFullScale(int32_t, int value) {
    if (value < 1) return -1;
    std::lock_guard<std::mutex> lock(sRegs.mutex);
    if (value == sRegs.current_fullscale) return 0;
    const int err = writeFullScale(SENSORS_GYROSCOPE_HANDLE, value);
    if (err < 0) return err;
    sRegs.current_fullscale = value;
    return 0;
}

int GyroSensor::setBufferData(const sensors_vec_t* value) {
    std::lock_guard<std::mutex> lock(dataMutex);
    dataBuffer = *value;
    return 1;
}

int GyroSensor::getBufferData(sensors_vec_t* value) {
    std::lock_guard<std::mutex> lock(dataMutex);
    *value = dataBuffer;
    return 1;
}

void GyroSensor::getGyroDelay(int64_t* ms) {
    std::lock_guard<std::mutex> lock(sRegs.mutex);
    *ms = sRegs.delayms;
}

// One end of sample: runs the bias estimator and prepares the outputs that are due.
void GyroSensor::processSampleLocked() {
    if (startup_samples > 0) {
        --startup_samples;
        return;
    }
    float g[3];
    remapAxes(mRaw, g);
    memset(gbias_out, 0, sizeof(gbias_out));
    AccelSensor::getBufferData(&mAccSample);
    iNemoEngine_API_set_accel_data(mAccSample.v);
    iNemoEngine_API_gbias_Run(g);
    iNemoEngine_API_Get_gbias(gbias_out);

    sensors_vec_t calibrated{};
    for (int axis = 0; axis < 3; ++axis)
        calibrated.v[axis] = g[axis] - gbias_out[axis];

    ++DecimationCount[kGyroWhat];
    if (sRegs.enabled(kGyroWhat) &&
        DecimationCount[kGyroWhat] >= sRegs.DecimationBuffer[kGyroWhat]) {
        sensors_event_t& out = mPendingEvents[kGyroWhat];
        memcpy(out.gyro.v, calibrated.v, sizeof(calibrated.v));
        out.timestamp = mSampleTime;
        mPendingMask |= 1 << kGyroWhat;
        DecimationCount[kGyroWhat] = 0;
    }
    ++DecimationCount[kUncalibratedWhat];
    if (sRegs.enabled(kUncalibratedWhat) &&
        DecimationCount[kUncalibratedWhat] >= sRegs.DecimationBuffer[kUncalibratedWhat]) {
        sensors_event_t& out = mPendingEvents[kUncalibratedWhat];
        memcpy(out.uncalibrated_gyro.uncalib, g, sizeof(g));
        memcpy(out.uncalibrated_gyro.bias, gbias_out, sizeof(gbias_out));
        out.timestamp = mSampleTime;
        mPendingMask |= 1 << kUncalibratedWhat;
        DecimationCount[kUncalibratedWhat] = 0;
    }
    if (sRegs.enabled(kFusionWhat)) setBufferData(&calibrated);
}

// Hands out the prepared outputs while the caller has room; the rest wait for the next call.
int GyroSensor::deliverLocked(sensors_event_t** data, int* count) {
    int written = 0;
    for (int what = kGyroWhat; what <= kUncalibratedWhat && *count > 0; ++what) {
        if (!(mPendingMask & (1 << what))) continue;
        mPendingMask &= ~(1 << what);
        *(*data)++ = mPendingEvents[what];
        --*count;
        ++written;
    }
    return written;
}

int GyroSensor::readEvents(sensors_event_t* data, int count) {
    if (count < 1) return -EINVAL;
    std::lock_guard<std::mutex> lock(sRegs.mutex);
    int numEventReceived = deliverLocked(&data, &count);
    if (count == 0) return numEventReceived;
    const ssize_t n = mInputReader.fill(data_fd);
    if (n < 0) return numEventReceived > 0 ? numEventReceived : static_cast<int>(n);

    const input_event* event;
    while (count > 0 && mInputReader.readEvent(&event)) {
        if (event->type == EV_MSC) {
            if (event->code <= kMotionZ) {
                mRaw[event->code] = static_cast<float>(event->value) * kGyroScale;
            } else if (!applyMotionTime(*event, &mSampleTime)) {
                ALOGE("GyroSensor: unknown event code (type = %d, code = %d)", event->type,
                      event->code);
            }
        } else if (event->type == EV_SYN) {
            processSampleLocked();
            numEventReceived += deliverLocked(&data, &count);
        } else {
            ALOGE("GyroSensor: unknown event (type=%d, code=%d)", event->type, event->code);
        }
        mInputReader.next();
    }
    return numEventReceived;
}
