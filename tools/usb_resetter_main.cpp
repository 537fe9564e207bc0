/*
 * Entry point that hands its arguments to the USB resetter and returns its exit code.
 */
#include "usb_resetter.h"

int main(int argc, char** argv) {
    return tools::runUsbResetter(argc, argv);
}
