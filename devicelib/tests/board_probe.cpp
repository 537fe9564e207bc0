// Prints "<object> <vega|lyra|other>" for each board function object.
#include <stdio.h>

#include "device.h"

int main() {
#define PRINT_BOARD(name, args) \
    printf("%s %s\n", #name, name == name##_vega ? "vega" : name == name##_lyra ? "lyra" : "other");
    DEVICE_BOARD_FUNCTIONS(PRINT_BOARD)
#undef PRINT_BOARD
    return 0;
}
