// The motion sensor's own step counter, step detector and significant-motion detector: each
// switches its function through one attribute and turns every end of sample into one event.
#pragma once

#include <hardware/sensors.h>
#include <stdint.h>

#include <mutex>

#include "input_event_reader.h"
#include "sensor_base.h"

// What tells the three drivers apart.
struct StepFunction {
    const char* inputName;
    int handle;
    int type;
    float value;              // data[0] of every event (the step counter sends its count instead)
    const char* createdLine;  // construction line, "%s" the sysfs path
    const char* missingLine;  // same, input device not found
    const char* enableLine;   // "...::enable(%d), handle: %d, mEnabled: %d"
    const char* unknownCode;  // "...: unknown event code ..."
    const char* unknownEvent; // "...: unknown event (type=%d, code=%d)"
};

// Class-wide on/off state of one driver class.
struct StepFunctionState {
    std::mutex mutex;
    int mEnabled = 0; // guarded by mutex
};

class StepFunctionSensor : public SensorBase {
  public:
    ~StepFunctionSensor() override;

    int readEvents(sensors_event_t* data, int count) override;
    // True while samples read are not handed out yet.
    bool hasPendingEvents() const override;
    int enable(int32_t handle, int enabled, int type) override;
    int getWhatFromHandle(int32_t handle) override;

  protected:
    StepFunctionSensor(const StepFunction& function, StepFunctionState& state);
    // Per end of sample, before the event leaves.
    virtual void onSample(sensors_event_t* event) = 0;
    // EV_MSC code 0.
    virtual void onValue(int32_t) {}

    // set in ctor, never change
    const StepFunction& mFunction;
    StepFunctionState& mState;

  private:
    // used by the polling thread only
    InputEventCircularReader mInputReader;
    sensors_event_t mPendingEvent = {};
    int64_t mSampleTime = 0;
};

class StepCounterSensor : public StepFunctionSensor {
  public:
    StepCounterSensor();
    int setDelay(int32_t handle, int64_t ns) override;

  protected:
    void onSample(sensors_event_t* event) override;
    void onValue(int32_t value) override;

  private:
    static StepFunctionState sState;
    int64_t mLastPeriodNs = 0; // guarded by sState.mutex
    uint32_t mLastCount = 0;   // used by the polling thread only
};

class StepDetectorSensor : public StepFunctionSensor {
  public:
    StepDetectorSensor();

  protected:
    void onSample(sensors_event_t*) override {}

  private:
    static StepFunctionState sState;
};

// One-shot: switches itself off with its event.
class SignMotionSensor : public StepFunctionSensor {
  public:
    SignMotionSensor();

  protected:
    void onSample(sensors_event_t* event) override;

  private:
    static StepFunctionState sState;
};
