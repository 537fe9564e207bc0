// The start gate and the receiver power sequences.
#include "cv/clock.h"
#include "device.h"
#include "gps_glue.h"

namespace {

constexpr int kGpsTypeUblox = 3;
constexpr int kDriverTraceLevel = 3;
// Pause between switching the nodes on and raising the boost, in microseconds (500 ms).
constexpr uint64_t kPowerSettleUs = 500000;

#define MIRA_GPS "/sys/devices/platform/mira_gps/"
constexpr char kResetN[] = MIRA_GPS "reset_n";
constexpr char kLnaEnable[] = MIRA_GPS "lna_en";
constexpr char kPowerEnable[] = MIRA_GPS "power_en";
#undef MIRA_GPS

// Failures are logged by the writer; the sequence goes on.
void writeNodes(const char* reset, const char* lna, const char* power) {
    // The writes go in a fixed order: reset_n, then the antenna amplifier, then power.
    gps_sysfs_write(kResetN, reset);
    gps_sysfs_write(kLnaEnable, lna);
    gps_sysfs_write(kPowerEnable, power);
}

} // namespace

int gps_start_gate(void) {
    return get_gps_type() == kGpsTypeUblox ? 1 : 0;
}

bool CUbxGpsState::powerOn() {
    gps_driver_log(kDriverTraceLevel, "static bool CUbxGpsState::powerOn()");
    writeNodes("1", "1", "1");
    // The boost is raised only after the receiver has had time to settle.
    cv_sleep_us(kPowerSettleUs);
    gps_system_boost(1);
    // Answers true even when node writes or the boost fail.
    return true;
}

int CUbxGpsState::powerOff() {
    gps_driver_log(kDriverTraceLevel, "static void CUbxGpsState::powerOff()");
    // reset_n stays at "1"; only the amplifier and power are switched off. The boost's result
    // becomes powerOff's answer.
    writeNodes("1", "0", "0");
    return gps_system_boost(0);
}
