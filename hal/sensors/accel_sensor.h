// Accelerometer driver: the accelerometer event, and the shared latest sample for the
// gyroscope and fusion drivers, which register under their own handles.
#pragma once

#include "motion_sensor.h"

class AccelSensor : public MotionSensor {
  public:
    AccelSensor();
    ~AccelSensor() override;

    static int getBufferData(sensors_vec_t* value);
    static void getAccDelay(int64_t* ms);

  protected:
    int switchOnLocked() override;
    int switchOffLocked() override;
    void sampleLocked(const float raw[3]) override;

  private:
    static MotionClassState sState;
};
