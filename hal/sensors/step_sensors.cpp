/*
 * Implements three motion-sensor functions with one class, told apart by a StepFunction table of
 * name, handle, sensor type, event value and log formats. Each subclass passes its table and its
 * static StepFunctionState, so every instance of one class shares one on/off flag under one mutex.
 * readEvents drains the input device: EV_MSC events carry a step count or a sample time, and each
 * EV_SYN emits one event after the subclass's onSample hook has filled it or reacted to it. The
 * step counter keeps the last count, and significant motion switches itself off at its event.
 */
#include "step_sensors.h"

#include <errno.h>

#include <log/log.h>

#include "sensor_handles.h"

namespace {

constexpr int kReaderCapacity = 4;

// Value 0, because the step counter sends its count in u64.step_counter (see onSample) rather than
// in data[0].
const StepFunction kStepCounter = {
        "ST LSM6DS3 Step Counter Sensor",
        SENSORS_STEP_COUNTER_HANDLE,
        SENSOR_TYPE_STEP_COUNTER,
        0.0f,
        "StepCounterSensor::StepCounterSensor device_sysfs_path:(%s)",
        "StepCounterSensor::StepCounterSensor device_sysfs_path:(%s) not found",
        "StepCounterSensor::enable(%d), handle: %d, mEnabled: %d",
        "StepCounterSensor: unknown event code \t\t\t\t\t(type = %d, code = %d)",
        "StepCounterSensor: unknown event (type=%d, code=%d)",
};

// Each step-detector event reports 1 in data[0].
const StepFunction kStepDetector = {
        "ST LSM6DS3 Step Detector Sensor",
        SENSORS_STEP_DETECTOR_HANDLE,
        SENSOR_TYPE_STEP_DETECTOR,
        1.0f,
        "StepDetectorSensor::StepDetectorSensor device_sysfs_path:(%s)",
        "StepDetectorSensor::StepDetectorSensor device_sysfs_path:(%s) not found",
        "StepDetectorSensor::enable(%d), handle: %d, mEnabled: %d",
        "StepDetectorSensor: unknown event code \t\t\t\t\t(type = %d, code = %d)",
        "StepDetectorSensor: unknown event (type=%d, code=%d)",
};

const StepFunction kSignMotion = {
        "ST LSM6DS3 Significant Motion Sensor",
        SENSORS_SIGN_MOTION_HANDLE,
        SENSOR_TYPE_SIGNIFICANT_MOTION,
        1.0f,
        "SignMotionSensor::SignMotionSensor device_sysfs_path:(%s)",
        "SignMotionSensor::SignMotionSensor device_sysfs_path:(%s) not found",
        "SignMotionSensor::enable(%d), handle: %d, mEnabled: %d",
        "SignMotionSensor: unknown event code \t\t\t\t\t(type = %d, code = %d)",
        "SignMotionSensor: unknown event (type=%d, code=%d)",
};

} // namespace

// The pending event's fixed fields are set only here; readEvents changes just its timestamp and
// whatever onSample writes. A missing input device (data_fd < 0) is only logged, so the object is
// built either way.
StepFunctionSensor::StepFunctionSensor(const StepFunction& function, StepFunctionState& state)
    : SensorBase(nullptr, function.inputName),
      mFunction(function),
      mState(state),
      mInputReader(kReaderCapacity) {
    mPendingEvent.version = sizeof(sensors_event_t);
    mPendingEvent.sensor = function.handle;
    mPendingEvent.type = function.type;
    mPendingEvent.data[0] = function.value;
    if (data_fd >= 0) {
        ALOGI(function.createdLine, device_sysfs_path);
    } else {
        ALOGE(function.missingLine, device_sysfs_path);
    }
}

// Reads the shared flag under the lock but calls enable only after releasing it, because enable
// takes the same std::mutex, which is not recursive.
StepFunctionSensor::~StepFunctionSensor() {
    bool on;
    {
        std::lock_guard<std::mutex> lock(mState.mutex);
        on = mState.mEnabled != 0;
    }
    if (on) enable(mFunction.handle, 0, 0);
}

int StepFunctionSensor::getWhatFromHandle(int32_t) {
    return 0;
}

// Writes the attribute only when the request differs from the class-wide flag. For example,
// enable(1) on an off sensor whose write fails sets mEnabled to 1 and returns the error; a later
// enable(1) then writes nothing and returns 0.
int StepFunctionSensor::enable(int32_t handle, int enabled, int) {
    const int on = enabled ? 1 : 0;
    std::lock_guard<std::mutex> lock(mState.mutex);
    int err = 0;
    if (on != mState.mEnabled) {
        err = writeEnable(mFunction.handle, on);
        // A failed switch-on still counts as on; a failed switch-off leaves it on.
        if (on || err >= 0) mState.mEnabled = on;
    }
    // err can only be negative when a write was attempted; the same format is logged at error or
    // debug level.
    if (err < 0) {
        ALOGE(mFunction.enableLine, on, handle, mState.mEnabled);
        return err;
    }
    ALOGD(mFunction.enableLine, on, handle, mState.mEnabled);
    return 0;
}

bool StepFunctionSensor::hasPendingEvents() const {
    return mInputReader.holdsRecords();
}

int StepFunctionSensor::readEvents(sensors_event_t* data, int count) {
    // Rejects a count below 1 before anything is read from the device.
    if (count < 1) return -EINVAL;
    const ssize_t n = mInputReader.fillAfterHeld(data_fd);
    if (n < 0) return static_cast<int>(n);

    int numEventReceived = 0;
    const input_event* event;
    // Stops as soon as `count` events are written. Input events not yet consumed stay in the
    // reader for the next call.
    while (count > 0 && mInputReader.readEvent(&event)) {
        if (event->type == EV_MSC) {
            if (event->code == kMotionStepCount) {
                onValue(event->value);
            } else if (!applyMotionTime(*event, &mSampleTime)) {
                ALOGE(mFunction.unknownCode, event->type, event->code);
            }
        } else if (event->type == EV_SYN) {
            // onSample runs before the timestamp is set and the event is copied out. For
            // SignMotionSensor it calls enable, which takes mState.mutex on this thread.
            onSample(&mPendingEvent);
            // Uses the last sample time seen, or 0 if none has arrived yet.
            mPendingEvent.timestamp = mSampleTime;
            *data++ = mPendingEvent;
            --count;
            ++numEventReceived;
        } else {
            ALOGE(mFunction.unknownEvent, event->type, event->code);
        }
        mInputReader.next();
    }
    return numEventReceived;
}

StepFunctionState StepCounterSensor::sState;

StepCounterSensor::StepCounterSensor() : StepFunctionSensor(kStepCounter, sState) {}

// Skips the write when ns equals the last period written. The period goes out in milliseconds
// (20,000,000 ns becomes 20). mLastPeriodNs changes only on success, so a failed period is written
// again on the next call.
int StepCounterSensor::setDelay(int32_t, int64_t ns) {
    std::lock_guard<std::mutex> lock(sState.mutex);
    if (ns == mLastPeriodNs) return 0;
    const int err = writeDelay(SENSORS_STEP_COUNTER_HANDLE, ns / 1000000);
    if (err >= 0) mLastPeriodNs = ns;
    return err;
}

void StepCounterSensor::onValue(int32_t value) {
    mLastCount = static_cast<uint32_t>(value);
}

// Every event carries the latest count, so a sample that ends without a new count repeats the
// previous one.
void StepCounterSensor::onSample(sensors_event_t* event) {
    event->u64.step_counter = mLastCount;
}

StepFunctionState StepDetectorSensor::sState;

StepDetectorSensor::StepDetectorSensor() : StepFunctionSensor(kStepDetector, sState) {}

StepFunctionState SignMotionSensor::sState;

SignMotionSensor::SignMotionSensor() : StepFunctionSensor(kSignMotion, sState) {}

// Switches the function off as its event goes out, so one detection gives a single event until the
// sensor is enabled again.
void SignMotionSensor::onSample(sensors_event_t*) {
    enable(SENSORS_SIGN_MOTION_HANDLE, 0, 0);
}
