// The board functions of one platform, called directly (not through the pointer objects).
#pragma once

#include "device.h"

namespace devicelib_test {

struct Board {
    const char* name;
#define BOARD_MEMBER(name, args) int(*name) args;
    DEVICE_BOARD_FUNCTIONS(BOARD_MEMBER)
#undef BOARD_MEMBER
};

#define BOARD_VEGA(name, args) name##_vega,
#define BOARD_LYRA(name, args) name##_lyra,
inline const Board kVega{"vega", DEVICE_BOARD_FUNCTIONS(BOARD_VEGA)};
inline const Board kLyra{"lyra", DEVICE_BOARD_FUNCTIONS(BOARD_LYRA)};
#undef BOARD_VEGA
#undef BOARD_LYRA

} // namespace devicelib_test
