// Accelerometer driver: the accelerometer event, and the shared latest sample for the
// gyroscope and fusion drivers, which register under their own handles.
#pragma once

#include <hardware/sensors.h>

#include <mutex>

#include "input_event_reader.h"
#include "motion_registrations.h"
#include "sensor_base.h"

class AccelSensor : public SensorBase {
  public:
    static constexpr int kWhats = 11;

    AccelSensor();
    ~AccelSensor() override;

    int readEvents(sensors_event_t* data, int count) override;
    int setDelay(int32_t handle, int64_t ns) override;
    int enable(int32_t handle, int enabled, int type) override;
    int getWhatFromHandle(int32_t handle) override;
    virtual int setBufferData(const sensors_vec_t* value);
    virtual int writeMinDelay();
    virtual int setFullScale(int32_t handle, int value);

    static int getBufferData(sensors_vec_t* value);
    static void getAccDelay(int64_t* ms);

  private:
    int writeMinDelayLocked();

    // class-wide, shared by every accelerometer object
    static MotionRegistrations<kWhats> sRegs;
    static int32_t DecimationCount; // guarded by sRegs.mutex
    static std::mutex dataMutex;
    static sensors_vec_t dataBuffer; // guarded by dataMutex

    // used by the polling thread only
    InputEventCircularReader mInputReader;
    float mRaw[3] = {};
    int64_t mSampleTime = 0;
    int mPendingMask = 0;
    sensors_event_t mPendingEvents[kWhats] = {};
};
