// The board function objects and the load-time choice of the board platform.
#include <log/log.h>

#include "device.h"

extern "C" {

// Writable data, reached through the GOT, so importers see what begin() chose.
#define DEVICE_DEFINE_BOARD_OBJECT(name, args) int(*name) args = name##_vega;
DEVICE_BOARD_FUNCTIONS(DEVICE_DEFINE_BOARD_OBJECT)
#undef DEVICE_DEFINE_BOARD_OBJECT

__attribute__((constructor)) void begin(void) {
    const int model = get_device_model_ID();
    switch (model) {
        case DEVICEID_LYRA:
            ALOGD("DEVICEID_LYRA detected");
            break;
        case DEVICEID_RIGEL:
            ALOGD("DEVICEID_RIGEL detected");
            break;
        case DEVICEID_VEGA:
            ALOGD("DEVICEID_VEGA detected");
            break;
        default:
            ALOGE("UNKNOWN DEVICE detected, fallback to VEGA");
            break;
    }
    const bool lyra = model == DEVICEID_LYRA || model == DEVICEID_RIGEL;
#define DEVICE_SELECT_BOARD_OBJECT(name, args) name = lyra ? name##_lyra : name##_vega;
    DEVICE_BOARD_FUNCTIONS(DEVICE_SELECT_BOARD_OBJECT)
#undef DEVICE_SELECT_BOARD_OBJECT
}

} // extern "C"
