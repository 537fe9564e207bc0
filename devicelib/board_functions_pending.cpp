// Board functions of both platforms, until their implementations land: every call fails.
#include "device.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

extern "C" {
#define DEVICE_PENDING_BOARD_FUNCTION(name, args) \
    int name##_vega args {                        \
        return -1;                                \
    }                                             \
    int name##_lyra args {                        \
        return -1;                                \
    }
DEVICE_BOARD_FUNCTIONS(DEVICE_PENDING_BOARD_FUNCTION)
}
