// Gyroscope driver: the calibrated and uncalibrated gyroscope events, with the bias the
// estimator learns, and the shared latest sample for the fusion driver.
#pragma once

#include <hardware/sensors.h>

#include <memory>
#include <mutex>

#include "accel_sensor.h"
#include "input_event_reader.h"
#include "motion_registrations.h"
#include "sensor_base.h"

class GyroSensor : public SensorBase {
  public:
    static constexpr int kWhats = 3;

    GyroSensor();
    ~GyroSensor() override;

    int readEvents(sensors_event_t* data, int count) override;
    bool hasPendingEvents() const override;
    int setDelay(int32_t handle, int64_t ns) override;
    int enable(int32_t handle, int enabled, int type) override;
    int getWhatFromHandle(int32_t handle) override;
    virtual int setBufferData(const sensors_vec_t* value);
    virtual int writeMinDelay();
    virtual int setFullScale(int32_t handle, int value);

    static int getBufferData(sensors_vec_t* value);
    static void getGyroDelay(int64_t* ms);

  private:
    int writeMinDelayLocked();
    void processSampleLocked();
    int deliverLocked(sensors_event_t** data, int* count);

    // class-wide, shared by every gyroscope object
    static MotionRegistrations<kWhats> sRegs;
    // guarded by sRegs.mutex
    static int32_t DecimationCount[kWhats];
    static float gbias_out[3];
    static int startup_samples; // samples still to drop after a rate change
    static std::mutex dataMutex;
    static sensors_vec_t dataBuffer; // guarded by dataMutex

    // set in ctor, never change: carries the gyroscope's registration with the accelerometer
    std::unique_ptr<AccelSensor> acc;

    // used by the polling thread only
    InputEventCircularReader mInputReader;
    float mRaw[3] = {};
    int64_t mSampleTime = 0;
    sensors_vec_t mAccSample = {};
    int mPendingMask = 0; // outputs due that did not fit into the caller's array
    sensors_event_t mPendingEvents[2] = {};
};
