// The board's combined ambient-light and proximity chip: each half reads its own input device
// and is switched on and off through the chip driver's sysfs folder. Both switch themselves on
// when they are created.
#pragma once

#include <hardware/sensors.h>
#include <limits.h>
#include <stdint.h>

#include <mutex>

#include "input_event_reader.h"
#include "sensor_base.h"

class ChipSensor : public SensorBase {
  public:
    ~ChipSensor() override;

    int readEvents(sensors_event_t* data, int count) override;
    bool hasPendingEvents() const override;
    int enable(int32_t handle, int enabled, int type) override;
    int getWhatFromHandle(int32_t handle) override;

  protected:
    ChipSensor(const char* name, const char* inputName, const char* switchAttribute, int handle,
               int type, std::mutex& classMutex);
    // Switches on when the input device was found; true then.
    bool switchOnAtStart();
    // Under mMutex: before the switch is written / after it was written.
    virtual void beforeSwitchLocked() {}
    virtual void afterSwitchLocked() {}
    // Under mMutex: one EV_ABS record, and whether an end of sample sends the event.
    virtual void onAbsLocked(uint16_t code, int32_t value) = 0;
    virtual bool sendsSampleLocked() = 0;
    // Under mMutex: the event value of the state as the device reports it now; false when it
    // cannot be read.
    virtual bool readStateLocked(float*) { return false; }

    // set in ctor, never change
    const char* const mName; // in log lines
    const char* const mSwitchAttribute;
    char mSysfsDir[PATH_MAX] = {};
    std::mutex& mMutex; // class-wide

    // guarded by mMutex
    int mEnabled = 0;
    bool mPending = false; // a state is handed out at the next pass, read when handed out
    // The state's value when the device cannot be read then: the last sample handed out since
    // it was marked, else the value read when it was marked.
    float mStateValue = 0.0f;
    sensors_event_t mPendingEvent = {};

  private:
    // The records the ring holds, while *count lasts: answers the events written.
    int handleRecords(sensors_event_t** data, int* count);
    // With a state marked: what the ring and the device hold, then the state, while *count
    // lasts. Answers the events written.
    int handOutState(sensors_event_t** data, int* count);

    InputEventCircularReader mInputReader; // used by the polling thread only
};

class LightSensor : public ChipSensor {
  public:
    LightSensor();
    // Lux of a raw reading.
    static float indexToValue(uint32_t raw);

  protected:
    void beforeSwitchLocked() override;
    void onAbsLocked(uint16_t code, int32_t value) override;
    bool sendsSampleLocked() override;

  private:
    static std::mutex sMutex;
    float mLastLux = 0.0f; // guarded by mMutex
};

class ProximitySensor : public ChipSensor {
  public:
    ProximitySensor();
    // Distance in cm of a raw reading.
    static float indexToValue(uint32_t raw);

  protected:
    void afterSwitchLocked() override;
    void onAbsLocked(uint16_t code, int32_t value) override;
    bool sendsSampleLocked() override;
    bool readStateLocked(float* value) override;

  private:
    // Under mMutex: marks the current distance, sent at the next pass of the poll loop.
    int setInitialState();
    static std::mutex sMutex;
};
