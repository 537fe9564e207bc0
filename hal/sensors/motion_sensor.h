// What the accelerometer and gyroscope drivers share: several users register under their own
// handles (whats), the hardware runs at the shortest requested period, is on while any what is
// registered, and each what gets every n-th sample. All of it is class-wide.
#pragma once

#include <hardware/sensors.h>
#include <stdint.h>

#include <mutex>

#include "input_event_reader.h"
#include "sensor_base.h"

constexpr int kMaxMotionWhats = 11;

// Class-wide state of one motion driver class. `mutex` is taken fusion, then gyroscope, then
// accelerometer, and never held across poll().
struct MotionClassState {
    explicit MotionClassState(int count) : whats(count) {}

    const int whats;
    std::mutex mutex;
    // guarded by mutex
    int mEnabled = 0;
    int64_t setDelayBuffer[kMaxMotionWhats] = {};   // ms, 0 = no request
    int64_t writeDelayBuffer[kMaxMotionWhats] = {}; // the requests of the enabled whats
    int64_t delayms = 0; // hardware period in force, 0 before the first write
    int32_t DecimationBuffer[kMaxMotionWhats] = {};
    int32_t DecimationCount[kMaxMotionWhats] = {};
    int current_fullscale = 0;

    // The latest remapped sample, for the drivers that build on this one.
    std::mutex dataMutex;
    sensors_vec_t dataBuffer = {}; // guarded by dataMutex
};

// Log texts of one driver class.
struct MotionTexts {
    const char* enableLine; // "...::enable(%d), handle: %d, what: %d, mEnabled: %x"
    const char* unknownCode;
    const char* unknownType;
};

class MotionSensor : public SensorBase {
  public:
    int readEvents(sensors_event_t* data, int count) override;
    bool hasPendingEvents() const override;
    int setDelay(int32_t handle, int64_t ns) override;
    int enable(int32_t handle, int enabled, int type) override;
    virtual int setBufferData(const sensors_vec_t* value);
    virtual int writeMinDelay();
    virtual int setFullScale(int32_t handle, int value);

  protected:
    MotionSensor(const char* inputName, int hardwareHandle, float scale, const MotionTexts& texts,
                 MotionClassState& state);

    static int getBufferData(MotionClassState& state, sensors_vec_t* value);
    // For the destructors: releases the hardware handle while anything is registered.
    void releaseAtClose();

    // Hooks, called under mState.mutex.
    virtual int switchOnLocked() = 0;  // first user came
    virtual int switchOffLocked() = 0; // last user left
    // A what asks for `ns` (at least 1 ms), before it is stored.
    virtual void periodRequestedLocked(int64_t) {}
    // Around writing a new hardware period.
    virtual void periodChangingLocked() {}
    virtual void periodWrittenLocked(int64_t) {}
    // An end of sample: `raw` is scaled, board axes. Marks due outputs with prepare().
    virtual void sampleLocked(const float raw[3]) = 0;

    // Counts the sample for `what`; true when the what is on and its turn has come.
    bool dueLocked(int what);
    // The output record of `what`.
    sensors_event_t& output(int what) { return mPendingEvents[what]; }
    // The output of `what`, stamped and marked to be handed out.
    sensors_event_t& prepare(int what);

    // set in ctor, never change
    const int mHardwareHandle;
    MotionClassState& mState;

  private:
    int writeMinDelayLocked();
    int deliverLocked(sensors_event_t** data, int* count);

    // set in ctor, never change
    const float mScale;
    const MotionTexts& mTexts;

    // used by the polling thread only
    InputEventCircularReader mInputReader;
    float mRaw[3] = {};
    int64_t mSampleTime = 0;
    int mPendingMask = 0; // outputs due that did not fit into the caller's array yet
    sensors_event_t mPendingEvents[kMaxMotionWhats] = {};
};

// A period request in ms: ns truncated; negative ones (the fusion driver's release) become 0,
// "no request". False for periods below 1 ms, which are ignored.
bool requestedPeriodMs(int64_t ns, int64_t* ms);
