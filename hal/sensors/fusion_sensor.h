// Fusion driver: gravity, linear acceleration and game rotation from the fusion library, one
// filter step per gyroscope sample. It reads the gyroscope's input device on a descriptor of
// its own and registers with the accelerometer and gyroscope drivers under the fusion handle.
#pragma once

#include <hardware/sensors.h>
#include <iNemoEngine_API.h>

#include <memory>
#include <mutex>

#include "accel_sensor.h"
#include "gyro_sensor.h"
#include "input_event_reader.h"
#include "pending_outputs.h"
#include "sensor_base.h"

class iNemoEngineSensor : public SensorBase {
  public:
    static constexpr int kWhats = 10;

    iNemoEngineSensor();
    ~iNemoEngineSensor() override;

    int readEvents(sensors_event_t* data, int count) override;
    bool hasPendingEvents() const override;
    int setDelay(int32_t handle, int64_t ns) override;
    int enable(int32_t handle, int enabled, int type) override;
    int getWhatFromHandle(int32_t handle) override;
    virtual void updateDecimations(int64_t delay_ms);

  private:
    void updateDecimationsLocked(int64_t delay_ms);
    int setDelayLocked(int32_t handle, int64_t ns);
    void filterStepLocked();

    // class-wide, guarded by sMutex (taken before the sources' own locks)
    static std::mutex sMutex;
    static int mEnabled;
    static int64_t DelayBuffer[kWhats];
    static int32_t DecimationBuffer[kWhats];
    static int32_t DecimationCount[kWhats];
    static int samples_to_discard;
    static int startup_samples;
    static int64_t gyroDelay_ms;
    static uint64_t old_time; // ns, monotonic: the previous filter step
    static bool firstEnable;

    // set in ctor, never change
    std::unique_ptr<AccelSensor> acc;
    std::unique_ptr<GyroSensor> gyr;
    iNemoEngine_API_Params mParams = {};
    iNemoEngine_API_Knobs mKnobs = {};

    // used by the polling thread only
    InputEventCircularReader mInputReader;
    int64_t mSampleTime = 0;
    PendingOutputs mOutputs{kWhats};
    sensors_vec_t mAcc = {};
    sensors_vec_t mMag = {};
    sensors_vec_t mGyro = {};
};
