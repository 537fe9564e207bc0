// Magnetometer driver of the nine-axis board: every sample goes through the calibration
// library, which gives the magnetic field event (calibrated, with the library's accuracy) and
// the uncalibrated one (the field with the library's bias).
#pragma once

#include <ST_MagCalibration_API.h>

#include "motion_sensor.h"

class MagnSensor : public MotionSensor {
  public:
    MagnSensor();
    ~MagnSensor() override;

  protected:
    int switchOnLocked() override;
    int switchOffLocked() override;
    void requestHandledLocked(bool on) override;
    void sampleLocked(const float raw[3]) override;

  private:
    static MotionClassState sState;

    // used by the polling thread only
    ST_MagCalibration_Input mCalibrationIn = {};
    ST_MagCalibration_Output mCalibrationOut = {};
};
