// Gyroscope driver: the calibrated and uncalibrated gyroscope events, with the bias the
// estimator learns, and the shared latest sample for the fusion driver.
#pragma once

#include <memory>

#include "accel_sensor.h"
#include "motion_sensor.h"

class GyroSensor : public MotionSensor {
  public:
    GyroSensor();
    ~GyroSensor() override;

    static int getBufferData(sensors_vec_t* value);
    static void getGyroDelay(int64_t* ms);

  protected:
    int switchOnLocked() override;
    int switchOffLocked() override;
    void periodRequestedLocked(int64_t ns) override;
    void periodChangingLocked() override;
    void periodWrittenLocked(int64_t ms) override;
    void initialStateSetLocked() override;
    void sampleLocked(const float raw[3]) override;

  private:
    // class-wide, guarded by sState.mutex
    static MotionClassState sState;
    static float gbias_out[3];     // rad/s: the last bias estimate
    static int samples_to_discard; // samples to drop after a rate change
    static int startup_samples;    // samples still to drop

    // set in ctor, never change: carries the gyroscope's registration with the accelerometer
    std::unique_ptr<AccelSensor> acc;
    sensors_vec_t mAccSample = {}; // used by the polling thread only
};
