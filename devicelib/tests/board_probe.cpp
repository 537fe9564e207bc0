// Prints "<object> <vega|lyra|other>" for each board function object. With the arguments
// "set_led <led> <colour>" it first calls set_led through its object and prints its answer.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "device.h"

int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "set_led") == 0) {
        printf("set_led %d\n", set_led(atoi(argv[2]), atoi(argv[3])));
    }
#define PRINT_BOARD(name, args) \
    printf("%s %s\n", #name, name == name##_vega ? "vega" : name == name##_lyra ? "lyra" : "other");
    DEVICE_BOARD_FUNCTIONS(PRINT_BOARD)
#undef PRINT_BOARD
    return 0;
}
