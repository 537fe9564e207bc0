#include "system_boost.h"
#include "gps_glue.h"

namespace {
// Only the driver's control thread switches the receiver.
cv::SystemBoost gBoost(LOG_TAG);
} // namespace

int gps_system_boost(int on) {
    return gBoost.set(on);
}
