/*
 * Common path of the motion drivers. enable() and setDelay() update the class-wide registrations
 * under mState.mutex, and writeMinDelayLocked() turns the enabled requests into one hardware
 * period plus a decimation factor per what. On the polling thread, readEvents() first hands out
 * outputs held from an earlier call, then decodes input records. At each end of sample the
 * subclass's sampleLocked() marks the due outputs, which are delivered while the caller's array
 * has room.
 */
#include "motion_sensor.h"

#include <errno.h>
#include <linux/input.h>
#include <string.h>

#include <log/log.h>

#include "cv/device_io.h"

namespace {

constexpr int kReaderCapacity = 6;

} // namespace

// Example: 20000000 ns gives 20 ms; 999999 ns truncates to 0 and is ignored; -5000000 ns gives -5,
// which is stored as 0 and clears the request.
bool requestedPeriodMs(int64_t ns, int64_t* ms) {
    *ms = ns / 1000000;
    if (*ms == 0) return false;
    if (*ms < 0) *ms = 0;
    return true;
}

void remapAxes(const MotionBoard& board, const float in[3], float out[3]) {
    for (int row = 0; row < 3; ++row) {
        out[row] = board.remap[row][0] * in[0] + board.remap[row][1] * in[1] +
                   board.remap[row][2] * in[2];
    }
}

MotionSensor::MotionSensor(const MotionBoard& board, int hardwareHandle, const MotionTexts& texts,
                           MotionClassState& state)
    : SensorBase(nullptr, board.inputName),
      mBoard(board),
      mHardwareHandle(hardwareHandle),
      mState(state),
      mTexts(texts),
      mInputReader(kReaderCapacity),
      mOutputs(state.whats) {}

// The lock is dropped before enable(), because enable() takes the same non-recursive mutex itself.
void MotionSensor::releaseAtClose(int handle) {
    bool registered;
    {
        std::lock_guard<std::mutex> lock(mState.mutex);
        registered = mState.mEnabled != 0;
    }
    if (registered) enable(handle, 0, 0);
}

sensors_event_t& MotionSensor::prepareOutput(int what, int handle, int type) {
    sensors_event_t& event = mOutputs.event(what);
    event.version = sizeof(sensors_event_t);
    event.sensor = handle;
    event.type = type;
    return event;
}

void MotionSensor::logInputLookup(const char* found, const char* missing) const {
    if (data_fd >= 0) {
        ALOGI(found, device_sysfs_path);
    } else {
        ALOGE(missing, device_sysfs_path);
    }
}

// Any one of these makes the poll loop read this driver without waiting for new input.
bool MotionSensor::hasPendingEvents() const {
    return mOutputs.any() || mInitialPending || mInputReader.holdsRecords();
}

int MotionSensor::getWhatFromHandle(int32_t handle) {
    for (size_t i = 0; i < mBoard.routeCount; ++i) {
        if (mBoard.routes[i].handle == handle) return mBoard.routes[i].what;
    }
    return -1;
}

// Only the first user switches the hardware on, and the period is written before that. A release
// switches off only when the mask empties, and when nothing was registered before, only on boards
// with switchOffWhenEmpty. Example: with mask 0b101, releasing what 2 leaves 0b001 and
// re-arbitrates the period from what 0 alone.
int MotionSensor::enable(int32_t handle, int enabled, int) {
    const int what = getWhatFromHandle(handle);
    if (what < 0) return what;
    const int on = enabled ? 1 : 0;
    std::lock_guard<std::mutex> lock(mState.mutex);
    int err = 0;
    if (on) {
        mState.mEnabled |= 1 << what;
        writeMinDelayLocked();
        if (mState.mEnabled == (1 << what)) err = switchOnLocked();
        requestHandledLocked(true);
    } else {
        const int before = mState.mEnabled;
        mState.mEnabled &= ~(1 << what);
        if (mState.mEnabled == 0 && (before != 0 || mBoard.switchOffWhenEmpty)) {
            err = switchOffLocked();
        }
        requestHandledLocked(false);
        if (mState.mEnabled != 0) writeMinDelayLocked();
    }
    if (err < 0) {
        ALOGE(mTexts.enableLine, on, handle, what, mState.mEnabled);
        return err;
    }
    ALOGD(mTexts.enableLine, on, handle, what, mState.mEnabled);
    return 0;
}

// The request is stored even for a disabled what and takes effect at its next enable. A
// sub-millisecond period returns 0 before the handle is checked.
int MotionSensor::setDelay(int32_t handle, int64_t ns) {
    int64_t ms;
    if (!requestedPeriodMs(ns, &ms)) return 0;
    const int what = getWhatFromHandle(handle);
    if (what < 0) return what;
    std::lock_guard<std::mutex> lock(mState.mutex);
    periodRequestedLocked(ns);
    mState.setDelayBuffer[what] = ms;
    if (mState.mEnabled & (1 << what)) writeMinDelayLocked();
    return 0;
}

int MotionSensor::writeMinDelay() {
    std::lock_guard<std::mutex> lock(mState.mutex);
    return writeMinDelayLocked();
}

// Example: whats 0 and 2 are enabled asking 20 and 5 ms, and what 1 is disabled. min is 5, and the
// factors become 4, 0 and 1; in dueLocked() both 0 and 1 pass every sample.
int MotionSensor::writeMinDelayLocked() {
    int64_t min = 0;
    for (int i = 0; i < mState.whats; ++i) {
        mState.writeDelayBuffer[i] = (mState.mEnabled & (1 << i)) ? mState.setDelayBuffer[i] : 0;
        const int64_t request = mState.writeDelayBuffer[i];
        if (request != 0 && (min == 0 || request < min)) min = request;
    }
    if (mBoard.maxPeriodMs > 0 && min > mBoard.maxPeriodMs) min = mBoard.maxPeriodMs;
    int err = 0;
    // A zero min means no enabled request and writes nothing. delayms and the counters change only
    // when the hardware accepts the new period.
    if (min >= 1 && min != mState.delayms) {
        periodChangingLocked();
        err = writeDelay(mHardwareHandle, min);
        if (err >= 0) {
            mState.delayms = min;
            memset(mState.DecimationCount, 0, sizeof(mState.DecimationCount));
            periodWrittenLocked(min);
        }
    }
    // The factors are recomputed even without a new period, since the enabled set may have
    // changed. Whats below firstDecimatedWhat are never written here and keep 0.
    for (int i = mBoard.firstDecimatedWhat; i < mState.whats; ++i) {
        mState.DecimationBuffer[i] =
                mState.delayms == 0
                        ? 0
                        : static_cast<int32_t>(mState.writeDelayBuffer[i] / mState.delayms);
    }
    return err < 0 ? err : 0;
}

int MotionSensor::setFullScale(int32_t, int value) {
    if (value < 1) return -1;
    std::lock_guard<std::mutex> lock(mState.mutex);
    return setFullScaleLocked(value);
}

int MotionSensor::setFullScaleLocked(int value) {
    if (value == mState.current_fullscale) return 0;
    const int err = writeFullScale(mHardwareHandle, value);
    if (err < 0) return err;
    mState.current_fullscale = value;
    return 0;
}

int MotionSensor::setBufferData(const sensors_vec_t* value) {
    std::lock_guard<std::mutex> lock(mState.dataMutex);
    mState.dataBuffer = *value;
    return 1;
}

int MotionSensor::getBufferData(MotionClassState& state, sensors_vec_t* value) {
    std::lock_guard<std::mutex> lock(state.dataMutex);
    *value = state.dataBuffer;
    return 1;
}

// The axis queries only gate the pending flag and the wake-up, so the poll loop reads the driver
// once without new input. The full scale is set either way.
void MotionSensor::setInitialStateLocked() {
    if (mBoard.initialFullScale == 0) return;
    input_absinfo info;
    if (cv_ioctl(data_fd, EVIOCGABS(ABS_X), &info) == 0 &&
        cv_ioctl(data_fd, EVIOCGABS(ABS_Y), &info) == 0 &&
        cv_ioctl(data_fd, EVIOCGABS(ABS_Z), &info) == 0) {
        mInitialPending = true;
        wakePoll();
    }
    setFullScaleLocked(mBoard.initialFullScale);
    memset(mState.DecimationCount, 0, sizeof(mState.DecimationCount));
    initialStateSetLocked();
}

// The counter is bumped before the compare, so with factor 4 the 4th, 8th, ... samples pass.
bool MotionSensor::dueLocked(int what) {
    ++mState.DecimationCount[what];
    if (!(mState.mEnabled & (1 << what)) ||
        mState.DecimationCount[what] < mState.DecimationBuffer[what]) {
        return false;
    }
    mState.DecimationCount[what] = 0;
    return true;
}

sensors_event_t& MotionSensor::prepare(int what) {
    return mOutputs.prepare(what, mSampleTime);
}

// Held outputs go out before new samples, and if they fill the array no input is read. Records are
// consumed with next() only once handled, so those left when count reaches zero keep
// hasPendingEvents() true.
int MotionSensor::readEvents(sensors_event_t* data, int count) {
    if (count < 1) return -EINVAL;
    mInitialPending = false;
    std::lock_guard<std::mutex> lock(mState.mutex);
    int numEventReceived = mOutputs.deliver(mState.mEnabled, &data, &count);
    if (count == 0) return numEventReceived;
    const ssize_t n = mInputReader.fillAfterHeld(data_fd);
    if (n < 0) return numEventReceived > 0 ? numEventReceived : static_cast<int>(n);

    const input_event* event;
    while (count > 0 && mInputReader.readEvent(&event)) {
        switch (decodeMotionRecord(mBoard.protocol, *event, mBoard.scale, mRaw, &mSampleTime)) {
            case MotionRecord::kEndOfSample:
                sampleLocked(mRaw);
                numEventReceived += mOutputs.deliver(mState.mEnabled, &data, &count);
                break;
            case MotionRecord::kUnknownCode:
                ALOGE(mTexts.unknownCode, event->type, event->code);
                break;
            case MotionRecord::kUnknownType:
                ALOGE(mTexts.unknownType, event->type, event->code);
                break;
            case MotionRecord::kValue:
            case MotionRecord::kTime:
                break;
        }
        mInputReader.next();
    }
    return numEventReceived;
}
