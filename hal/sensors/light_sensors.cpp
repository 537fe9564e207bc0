/*
 * Light and proximity halves of one chip share ChipSensor. Each reads its own input device through
 * a small ring, collects EV_ABS records into a pending event, and sends it at each EV_SYN the
 * subclass accepts, stamped with that record's time. Switching writes '1' or '0' to an attribute
 * in the chip's sysfs folder, under a mutex shared by every instance of the subclass. Proximity
 * also marks its current distance on each switch, read with EVIOCGABS, and readEvents hands that
 * state out after whatever the device has queued.
 */
#include "light_sensors.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <stdio.h>
#include <unistd.h>
#include <string>

#include <android-base/unique_fd.h>
#include <log/log.h>

#include "cv/device_io.h"
#include "cv/device_root.h"
#include "sensor_handles.h"

namespace {

constexpr char kChipDir[] = "/sys/bus/i2c/drivers/max44000/2-004a/";
constexpr int kReaderCapacity = 4;

struct Step {
    uint32_t below;
    float value;
};

constexpr Step kLux[] = {
        {10, 0},      {20, 24},     {30, 36},      {40, 45},       {100, 111},     {200, 234},
        {300, 327},   {400, 444},   {500, 524},    {800, 812},     {1000, 1001},   {2000, 2162},
        {3000, 3420}, {5000, 5123}, {10000, 6494}, {30000, 19481}, {60000, 38961},
};
constexpr float kLuxAbove = 38961;

constexpr Step kDistance[] = {{25, 6.0f}, {50, 5.0f}, {100, 4.0f}, {150, 3.0f}, {220, 2.0f}};
constexpr float kDistanceAbove = 1.0f;

template <size_t N>
float lookUp(const Step (&table)[N], float above, uint32_t raw) {
    for (const Step& step : table) {
        if (raw < step.below) return step.value;
    }
    return above;
}

} // namespace

ChipSensor::ChipSensor(const char* name, const char* inputName, const char* switchAttribute,
                       int handle, int type, std::mutex& classMutex)
    : SensorBase(nullptr, inputName),
      mName(name),
      mSwitchAttribute(switchAttribute),
      mMutex(classMutex),
      mInputReader(kReaderCapacity) {
    mPendingEvent.version = sizeof(sensors_event_t);
    mPendingEvent.sensor = handle;
    mPendingEvent.type = type;
}

ChipSensor::~ChipSensor() {
    bool on;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        on = mEnabled != 0;
    }
    // mEnabled is read under the lock, and enable is called only after the lock is released,
    // because enable takes the same non-recursive mutex.
    if (on) enable(0, 0, 0);
}

bool ChipSensor::switchOnAtStart() {
    if (data_fd < 0) return false;
    snprintf(mSysfsDir, sizeof(mSysfsDir), "%s", kChipDir);
    enable(0, 1, 0);
    return true;
}

int ChipSensor::getWhatFromHandle(int32_t) {
    return 0;
}

bool ChipSensor::hasPendingEvents() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mPending || mInputReader.holdsRecords();
}

int ChipSensor::enable(int32_t, int enabled, int) {
    const int on = enabled ? 1 : 0;
    std::lock_guard<std::mutex> lock(mMutex);
    // This runs even when the switch already matches, so a repeated enable of the light sensor
    // still has its next reading reported.
    beforeSwitchLocked();
    if (on == mEnabled) return 0;
    const std::string path = cv::devicePath((std::string(mSysfsDir) + mSwitchAttribute).c_str());
    android::base::unique_fd fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    // When the attribute cannot be opened, mEnabled keeps its old value.
    if (fd < 0) return -1;
    // Two bytes go out: the digit and its terminating NUL.
    const char text[2] = {on ? '1' : '0', '\0'};
    (void)write(fd.get(), text, sizeof(text));
    mEnabled = on;
    afterSwitchLocked();
    return 0;
}

int ChipSensor::readEvents(sensors_event_t* data, int count) {
    if (count < 1) return -EINVAL;
    bool state;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        state = mPending;
    }
    const ssize_t n = mInputReader.fillAfterHeld(data_fd);
    // A read error is answered only when no state is marked, and fillAfterHeld already answers 0
    // while records are held.
    if (n < 0 && !state) return static_cast<int>(n);
    int numEventReceived = handleRecords(&data, &count);
    if (state) numEventReceived += handOutState(&data, &count);
    return numEventReceived;
}

int ChipSensor::handOutState(sensors_event_t** data, int* count) {
    int numEventReceived = 0;
    // Each pass reads the state and the time afresh and hands out any queued records first, so the
    // state goes out only once the device holds none. When *count runs out, mPending stays set and
    // the next readEvents goes on with it.
    for (;;) {
        if (*count == 0) return numEventReceived; // the state goes with the next call
        const int64_t now = SensorBase::elapsedRealtimeNano();
        std::unique_lock<std::mutex> lock(mMutex);
        float value;
        if (!readStateLocked(&value)) value = mStateValue;
        // What the device holds goes out first: it may be older than the time just read, and
        // the sensor's events never go back in time.
        if (mInputReader.fill(data_fd) > 0) {
            lock.unlock();
            numEventReceived += handleRecords(data, count);
            continue;
        }
        mPending = false;
        // A sensor switched off in the meantime has its marked state dropped.
        if (!mEnabled) return numEventReceived;
        mPendingEvent.data[0] = value;
        mPendingEvent.timestamp = now;
        *(*data)++ = mPendingEvent;
        --*count;
        return numEventReceived + 1;
    }
}

int ChipSensor::handleRecords(sensors_event_t** data, int* count) {
    std::lock_guard<std::mutex> lock(mMutex);
    int numEventReceived = 0;
    const input_event* event;
    // Records left when *count runs out stay in the ring, so hasPendingEvents still answers true.
    while (*count > 0 && mInputReader.readEvent(&event)) {
        if (event->type == EV_ABS) {
            onAbsLocked(event->code, event->value);
        } else if (event->type == EV_SYN) {
            mPendingEvent.timestamp = inputEventTimeNs(*event);
            if (sendsSampleLocked()) {
                *(*data)++ = mPendingEvent;
                --*count;
                ++numEventReceived;
                // While a state is marked, each sample handed out becomes its fallback value.
                if (mPending) mStateValue = mPendingEvent.data[0];
            }
        } else {
            ALOGE("%s: unknown event (type=%d, code=%d)", mName, event->type, event->code);
        }
        mInputReader.next();
    }
    return numEventReceived;
}

std::mutex LightSensor::sMutex;

LightSensor::LightSensor()
    : ChipSensor("LightSensor", "lightsensor", "statelight", SENSORS_LIGHT_HANDLE,
                 SENSOR_TYPE_LIGHT, sMutex) {
    if (switchOnAtStart()) {
        ALOGI("LightSensor::LightSensor light_sensor_sysfs_path:(%s)", mSysfsDir);
    } else {
        ALOGE("LightSensor : data_fd=[%d]\n", data_fd);
    }
}

float LightSensor::indexToValue(uint32_t raw) {
    return lookUp(kLux, kLuxAbove, raw);
}

void LightSensor::beforeSwitchLocked() {
    mLastLux = -1.0f; // the next reading is reported
}

void LightSensor::onAbsLocked(uint16_t code, int32_t value) {
    if (code == ABS_WHEEL) mPendingEvent.light = indexToValue(static_cast<uint32_t>(value));
}

bool LightSensor::sendsSampleLocked() {
    // Lux values from the table are never negative, so the -1 set at each switch makes the first
    // reading after it differ.
    if (!mEnabled || mPendingEvent.light == mLastLux) return false;
    mLastLux = mPendingEvent.light;
    return true;
}

std::mutex ProximitySensor::sMutex;

ProximitySensor::ProximitySensor()
    : ChipSensor("ProximitySensor", "proximity", "state", SENSORS_PROXIMITY_HANDLE,
                 SENSOR_TYPE_PROXIMITY, sMutex) {
    switchOnAtStart();
}

float ProximitySensor::indexToValue(uint32_t raw) {
    return lookUp(kDistance, kDistanceAbove, raw);
}

int ProximitySensor::setInitialState() {
    // When the distance cannot be read, nothing is marked, and the answer is 0 either way.
    float value;
    if (readStateLocked(&value)) {
        mPending = true;
        mStateValue = value;
        wakePoll();
    }
    return 0;
}

bool ProximitySensor::readStateLocked(float* value) {
    input_absinfo info{};
    if (cv_ioctl(data_fd, EVIOCGABS(ABS_DISTANCE), &info) != 0) return false;
    *value = indexToValue(static_cast<uint32_t>(info.value));
    return true;
}

void ProximitySensor::afterSwitchLocked() {
    setInitialState();
}

void ProximitySensor::onAbsLocked(uint16_t code, int32_t value) {
    // A value of -1 is ignored, which leaves the previous distance in the event.
    if (code == ABS_DISTANCE && value != -1)
        mPendingEvent.distance = indexToValue(static_cast<uint32_t>(value));
}

bool ProximitySensor::sendsSampleLocked() {
    // Every sample goes out while the sensor is enabled, even when the distance is unchanged.
    return mEnabled != 0;
}
