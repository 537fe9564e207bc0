/*
 * Publishes the hardware properties once, then exits with status 0.
 */
#include "hw_props.h"

int main() {
    tools::publishHardwareProperties();
    return 0;
}
