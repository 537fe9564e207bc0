// What the accelerometer and gyroscope drivers share: several users register under their own
// handles (whats), the hardware runs at the shortest requested period, is on while any what is
// registered, and each what gets every n-th sample. All of it is class-wide.
#pragma once

#include <hardware/sensors.h>
#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <mutex>

#include "input_event_reader.h"
#include "pending_outputs.h"
#include "sensor_base.h"

constexpr int kMaxMotionWhats = PendingOutputs::kMaxWhats;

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

// A handle a driver serves, and the what it is registered under.
struct WhatRoute {
    int handle;
    int what;
};

// What a board makes of one motion driver.
struct MotionBoard {
    const char* inputName;
    const WhatRoute* routes;
    size_t routeCount;
    const float (*remap)[3]; // 3x3, board to Android axes, applied as a full matrix product
    float scale;             // raw value to the event's unit
    MotionProtocol protocol;
    // The first user queries the axes, marks the driver pending and sets this full scale
    // (0: no initial state).
    int initialFullScale;
    // Decimation factors are computed from this what on; those below stay 0 (every sample).
    int firstDecimatedWhat;
    int64_t maxPeriodMs; // the hardware period never exceeds it (0: no cap)
    // Releasing with nothing registered switches off again.
    bool switchOffWhenEmpty;
};

// out = board.remap x in.
void remapAxes(const MotionBoard& board, const float in[3], float out[3]);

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
    int getWhatFromHandle(int32_t handle) override;
    virtual int setBufferData(const sensors_vec_t* value);
    virtual int writeMinDelay();
    virtual int setFullScale(int32_t handle, int value);

  protected:
    MotionSensor(const MotionBoard& board, int hardwareHandle, const MotionTexts& texts,
                 MotionClassState& state);

    static int getBufferData(MotionClassState& state, sensors_vec_t* value);
    // For the destructors: releases `handle` while anything is registered.
    void releaseAtClose(int handle);

    // Hooks, called under mState.mutex.
    virtual int switchOnLocked() = 0;  // first user came
    virtual int switchOffLocked() = 0; // last user left
    // After every enable (`on`) or release request; a release's period is arbitrated after it.
    virtual void requestHandledLocked(bool) {}
    // The initial state was set (the first user came).
    virtual void initialStateSetLocked() {}
    // A what asks for `ns` (at least 1 ms), before it is stored.
    virtual void periodRequestedLocked(int64_t) {}
    // Around writing a new hardware period.
    virtual void periodChangingLocked() {}
    virtual void periodWrittenLocked(int64_t) {}
    // An end of sample: `raw` is scaled, board axes. Marks due outputs with prepare().
    virtual void sampleLocked(const float raw[3]) = 0;

    // Counts the sample for `what`; true when the what is on and its turn has come.
    bool dueLocked(int what);
    // With an initial full scale: queries the axes, marks the driver pending when all three
    // answer, sets the full scale and clears the counters.
    void setInitialStateLocked();
    // The time of the sample being handled, in ns.
    int64_t sampleTime() const { return mSampleTime; }
    // The output record of `what`, made an event of sensor `handle` and `type`.
    sensors_event_t& prepareOutput(int what, int handle, int type);
    // The constructors' line on the input device lookup: `found` or `missing`, both with the
    // sysfs folder as their argument.
    void logInputLookup(const char* found, const char* missing) const;
    // The output of `what`, stamped and marked to be handed out.
    sensors_event_t& prepare(int what);

    // set in ctor, never change
    const MotionBoard& mBoard;
    const int mHardwareHandle;
    MotionClassState& mState;

  private:
    int writeMinDelayLocked();
    int setFullScaleLocked(int value);

    // set in ctor, never change
    const MotionTexts& mTexts;

    // Set by the first user: the poll loop reads the driver at its next pass.
    std::atomic<bool> mInitialPending{false};

    // used by the polling thread only
    InputEventCircularReader mInputReader;
    float mRaw[3] = {};
    int64_t mSampleTime = 0;
    PendingOutputs mOutputs;
};

// A period request in ms: ns truncated; negative ones (the fusion driver's release) become 0,
// "no request". False for periods below 1 ms, which are ignored.
bool requestedPeriodMs(int64_t ns, int64_t* ms);
