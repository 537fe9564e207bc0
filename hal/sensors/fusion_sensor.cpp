/*
 * Runs a fusion filter as one more driver. It switches a gyroscope and an accelerometer source on
 * through its own driver objects and asks them for a 10 ms period. It reads the input device named
 * for the gyroscope, and on each complete sample (EV_SYN) it takes both sources' latest buffered
 * data plus a fixed magnetic vector. It then runs one filter step and emits gravity, linear
 * acceleration and game rotation events, each at its own rate. The enable bitmask, requested
 * periods, decimation counters and startup state are static, so every instance shares them, and
 * enable, setDelay and readEvents all lock the one sMutex. An output's rate is its requested
 * period divided by the gyroscope's current period.
 */
#include "fusion_sensor.h"

#include <errno.h>
#include <string.h>

#include <log/log.h>

#include "cv/clock.h"
#include "sensor_handles.h"

namespace {

constexpr char kInputName[] = "ST LSM6DS3 Gyroscope Sensor";
constexpr int kReaderCapacity = 4;
constexpr int kGravityWhat = 4;
constexpr int kLinearAccelerationWhat = 5;
constexpr int kGameRotationWhat = 7;
constexpr int kFilterMask = 0x3f8; // whats 3 to 9: a filter step is needed
constexpr int k6AxisMask = 0x380;  // whats 7 to 9: game rotation family
constexpr int k9AxisMask = 0x78;   // whats 3 to 6: gravity and linear acceleration family
constexpr int64_t kSourcePeriodNs = 10000000;
// Divides to -1 ms, the value setDelayLocked treats as a release rather than a period.
constexpr int64_t kReleaseNs = -1000000;
// A gap longer than 30 ms between filter steps is fed to the filter as one 10 ms step: 45 ms since
// the last step gives dt = 10 ms.
constexpr int64_t kLongestStepNs = 30000000;
constexpr int64_t kGapStepNs = 10000000;
constexpr int kGyroFullScale = 2000; // degrees per second
constexpr int kAccelFullScale = 8;   // g
// No magnetometer: a fixed magnetic vector.
constexpr float kMagneticVector[3] = {0.0f, 0.7f, 0.7f};

// Per fusion output: its what bit in mEnabled, the handle, type and status stamped on its events,
// and the library getter that fills the event's data.
struct Output {
    int what;
    int handle;
    int type;
    int8_t status;
    int (*get)(float* out);
};

const Output kOutputs[] = {
        {kGravityWhat, SENSORS_GRAVITY_HANDLE, SENSOR_TYPE_GRAVITY, SENSOR_STATUS_ACCURACY_HIGH,
         iNemoEngine_API_Get_Gravity},
        {kLinearAccelerationWhat, SENSORS_LINEAR_ACCELERATION_HANDLE,
         SENSOR_TYPE_LINEAR_ACCELERATION, SENSOR_STATUS_ACCURACY_HIGH,
         iNemoEngine_API_Get_Linear_Acceleration},
        {kGameRotationWhat, SENSORS_GAME_ROTATION_HANDLE, SENSOR_TYPE_GAME_ROTATION_VECTOR,
         SENSOR_STATUS_UNRELIABLE, iNemoEngine_API_Get_6X_Quaternion},
};

} // namespace

// The fusion state below is static, shared by every instance, and changed by the methods of this
// file under sMutex.
std::mutex iNemoEngineSensor::sMutex;
// Bitmask of outputs on, bit (1 << what); the sources are switched off when it drops to zero.
int iNemoEngineSensor::mEnabled = 0;
// Requested period per what in ms, divided by the gyroscope period into DecimationBuffer;
// DecimationCount counts filter steps since that what last emitted.
int64_t iNemoEngineSensor::DelayBuffer[kWhats] = {};
int32_t iNemoEngineSensor::DecimationBuffer[kWhats] = {};
int32_t iNemoEngineSensor::DecimationCount[kWhats] = {};
// Samples to skip: updateDecimationsLocked sets both to 1 for a non-zero period, and a first
// enable copies samples_to_discard into startup_samples.
int iNemoEngineSensor::samples_to_discard = 0;
int iNemoEngineSensor::startup_samples = 0;
// Gyroscope period the divisors were last computed from; readEvents recomputes them when
// GyroSensor reports another.
int64_t iNemoEngineSensor::gyroDelay_ms = 10;
uint64_t iNemoEngineSensor::old_time = 0;
bool iNemoEngineSensor::firstEnable = false;

// Stamps version, handle, type and status into each output's event once, so later filter steps
// only fill data and time. A missing input device or a failed library start is only logged; the
// object is still built.
iNemoEngineSensor::iNemoEngineSensor()
    : SensorBase(nullptr, kInputName), mInputReader(kReaderCapacity) {
    for (const Output& output : kOutputs) {
        sensors_event_t& event = mOutputs.event(output.what);
        event.version = sizeof(sensors_event_t);
        event.sensor = output.handle;
        event.type = output.type;
        event.acceleration.status = output.status;
    }
    if (data_fd >= 0) {
        ALOGI("iNemoSensor::iNemoSensor main driver device_sysfs_path:(%s)", device_sysfs_path);
    } else {
        ALOGE("iNemoSensor::iNemoSensor main driver device_sysfs_path:(%s) not found",
              device_sysfs_path);
    }
    mParams.sample_rate_hz = 50.0f;
    mParams.mode = 2;
    const float constants[7] = {0.00055f, 0.0012f, 0.000475f, -1, -1, -1, -1};
    memcpy(mParams.constants, constants, sizeof(constants));
    mParams.gbias_file = nullptr;
    mKnobs = {1, 0, 1};
    // These source objects belong to the fusion and are separate from the drivers the board
    // creates; enable and setDelay reach them with kFusionSourceHandle.
    acc = std::make_unique<AccelSensor>();
    gyr = std::make_unique<GyroSensor>();
    if (iNemoEngine_API_Initialization(&mParams, &mKnobs) < 0)
        ALOGE("iNemoSensor:: Failed to initialize iNemoEngineAPI library");
}

iNemoEngineSensor::~iNemoEngineSensor() {
    // Outputs still on are released, so that the sources switch off.
    for (const Output& output : kOutputs) {
        bool on;
        {
            // The lock is held only to read the bit and is dropped before enable, which locks
            // sMutex itself; holding it across that call would deadlock the non-recursive
            // std::mutex.
            std::lock_guard<std::mutex> lock(sMutex);
            on = (mEnabled & (1 << output.what)) != 0;
        }
        if (on) enable(output.handle, 0, 0);
    }
    // The sources are destroyed only after the releases above have switched them off through these
    // objects.
    gyr.reset();
    acc.reset();
}

// Returns -1 for a handle that no output claims, and enable and setDelayLocked hand that back as
// is.
int iNemoEngineSensor::getWhatFromHandle(int32_t handle) {
    for (const Output& output : kOutputs) {
        if (output.handle == handle) return output.what;
    }
    return -1;
}

void iNemoEngineSensor::updateDecimations(int64_t delay_ms) {
    std::lock_guard<std::mutex> lock(sMutex);
    updateDecimationsLocked(delay_ms);
}

// Each divisor is the what's period over the gyroscope period, truncated. A 50 ms request at 10 ms
// gives 5, one emission per five filter steps; a shorter request or a zero period gives 0, and
// that what emits on every step. The counters restart, so the new divisors apply from the next
// step.
void iNemoEngineSensor::updateDecimationsLocked(int64_t delay_ms) {
    if (delay_ms != 0) {
        // A non-zero period also drops the next sample, which readEvents skips through
        // startup_samples.
        samples_to_discard = 1;
        startup_samples = 1;
    }
    for (int i = 0; i < kWhats; ++i) {
        DecimationBuffer[i] = delay_ms == 0 ? 0 : static_cast<int32_t>(DelayBuffer[i] / delay_ms);
        DecimationCount[i] = 0;
    }
}

int iNemoEngineSensor::enable(int32_t handle, int enabled, int) {
    // A source without its input device cannot run (descriptor 0 is a valid one).
    if (gyr->getFd() < 0 || acc->getFd() < 0) return -1;
    const int what = getWhatFromHandle(handle);
    if (what < 0) return what;
    std::lock_guard<std::mutex> lock(sMutex);
    // The first output on switches both sources on at the fusion's full scales; each later output
    // only sets its bit.
    if (enabled) {
        if (mEnabled == 0) {
            firstEnable = true;
            gyr->enable(kFusionSourceHandle, 1, 1);
            gyr->setFullScale(kFusionSourceHandle, kGyroFullScale);
            acc->enable(kFusionSourceHandle, 1, 1);
            acc->setFullScale(kFusionSourceHandle, kAccelFullScale);
        }
        mEnabled |= 1 << what;
    } else {
        // The bit is cleared before the release below, so setDelayLocked sees whether any output
        // is still on. The sources get their release only after the last one goes. They are
        // switched off only on a change from non-zero to zero, so disabling an output already off
        // does nothing at them.
        const int before = mEnabled;
        mEnabled &= ~(1 << what);
        if (mEnabled == 0 && before != 0) {
            gyr->setFullScale(kFusionSourceHandle, kGyroFullScale);
            gyr->enable(kFusionSourceHandle, 0, 1);
            acc->enable(kFusionSourceHandle, 0, 1);
        }
        setDelayLocked(handle, kReleaseNs);
    }
    // Only the family of the handle being changed is switched, according to whether any of its
    // whats is still on: game rotation drives 6X, the other handles 9X.
    if (handle == SENSORS_GAME_ROTATION_HANDLE) {
        iNemoEngine_API_enable_6X((mEnabled & k6AxisMask) != 0);
    } else {
        iNemoEngine_API_enable_9X((mEnabled & k9AxisMask) != 0);
    }
    // On a first enable, the skip count is reloaded and the step clock restarted, so the first
    // filter step's dt runs from this enable rather than from the last step before everything was
    // off.
    if (firstEnable) {
        firstEnable = false;
        startup_samples = samples_to_discard;
        old_time = cv_clock_now_ns();
    }
    return 0;
}

int iNemoEngineSensor::setDelay(int32_t handle, int64_t ns) {
    std::lock_guard<std::mutex> lock(sMutex);
    return setDelayLocked(handle, ns);
}

int iNemoEngineSensor::setDelayLocked(int32_t handle, int64_t ns) {
    // Truncating division: -1000000 ns gives -1, the release. 20000000 ns gives 20, which is
    // stored and divided by the gyroscope period: 20 / 10 gives a divisor of 2.
    int64_t ms = ns / 1000000;
    const int what = getWhatFromHandle(handle);
    if (what < 0) return what;
    // A release drops the fusion's request at the sources once no output is on; anything else
    // keeps them at 10 ms at least.
    const bool release = ms == -1;
    if (release) ms = 0;
    if (!release || mEnabled == 0) {
        const int64_t sourceNs = release ? kReleaseNs : kSourcePeriodNs;
        // Either source refusing returns -1 before DelayBuffer is changed.
        if (gyr->setDelay(kFusionSourceHandle, sourceNs) < 0 ||
            acc->setDelay(kFusionSourceHandle, sourceNs) < 0) {
            return -1;
        }
    }
    // The stored period is never negative, and the divisors are recomputed at once against the
    // current gyroscope period.
    DelayBuffer[what] = ms < 0 ? 0 : ms;
    updateDecimationsLocked(gyroDelay_ms);
    return 0;
}

// One filter step on the latest samples, then the getters of the outputs that are due.
void iNemoEngineSensor::filterStepLocked() {
    const uint64_t new_time = cv_clock_now_ns();
    // dt is the absolute distance to the previous step, so a clock reading earlier than old_time
    // still gives a positive step.
    int64_t dt = new_time >= old_time ? static_cast<int64_t>(new_time - old_time)
                                      : static_cast<int64_t>(old_time - new_time);
    if (dt > kLongestStepNs) dt = kGapStepNs;
    float in[9];
    // The filter input holds three floats each: accelerometer, then the magnetic vector, then
    // gyroscope.
    memcpy(in, mAcc.v, sizeof(mAcc.v));
    memcpy(in + 3, mMag.v, sizeof(mMag.v));
    memcpy(in + 6, mGyro.v, sizeof(mGyro.v));
    iNemoEngine_API_Run(dt, in);
    old_time = new_time;

    for (const Output& output : kOutputs) {
        const int what = output.what;
        // Every output's counter advances on every step, whether it is on or not; one that is off
        // is skipped without a reset.
        ++DecimationCount[what];
        if (!(mEnabled & (1 << what)) || DecimationCount[what] < DecimationBuffer[what]) continue;
        DecimationCount[what] = 0;
        // A getter returning non-zero stops the loop, so the outputs after it in kOutputs get no
        // event on this step.
        if (output.get(mOutputs.event(what).data) != 0) break;
        mOutputs.prepare(what, mSampleTime);
    }
}

// Reports work left over from a readEvents that ran out of room: undelivered output events or
// input records still held.
bool iNemoEngineSensor::hasPendingEvents() const {
    return mOutputs.any() || mInputReader.holdsRecords();
}

int iNemoEngineSensor::readEvents(sensors_event_t* data, int count) {
    if (count < 1) return -EINVAL;
    std::lock_guard<std::mutex> lock(sMutex);
    // Events already prepared go out first; when they fill the caller's buffer, nothing is read
    // from the device.
    int numEventReceived = mOutputs.deliver(mEnabled, &data, &count);
    if (count == 0) return numEventReceived;
    const ssize_t n = mInputReader.fillAfterHeld(data_fd);
    // A read error is returned only when nothing was delivered; otherwise the delivered count is
    // returned and the error goes unreported.
    if (n < 0) return numEventReceived > 0 ? numEventReceived : static_cast<int>(n);

    const input_event* event;
    while (count > 0 && mInputReader.readEvent(&event)) {
        // EV_MSC records carry the sample's time into mSampleTime; EV_SYN closes a sample.
        if (event->type == EV_MSC) {
            applyMotionTime(*event, &mSampleTime);
        } else if (event->type == EV_SYN) {
            // The first sample after a first enable or a period change is consumed without a
            // filter step, but events already prepared are still delivered below.
            if (startup_samples > 0) {
                --startup_samples;
            } else {
                int64_t period;
                // A period change is applied only while some output is on; otherwise gyroDelay_ms
                // keeps its old value and the check repeats on the next sample.
                GyroSensor::getGyroDelay(&period);
                if (period != gyroDelay_ms && mEnabled != 0) {
                    updateDecimationsLocked(period);
                    gyroDelay_ms = period;
                }
                AccelSensor::getBufferData(&mAcc);
                GyroSensor::getBufferData(&mGyro);
                memcpy(mMag.v, kMagneticVector, sizeof(kMagneticVector));
                if (mEnabled & kFilterMask) filterStepLocked();
            }
            numEventReceived += mOutputs.deliver(mEnabled, &data, &count);
        }
        // The reader advances after each record; when the loop ends because count ran out, the
        // rest stays held for the next call.
        mInputReader.next();
    }
    return numEventReceived;
}
