// "rild": a radio daemon made of the radio-layer stand-in, the modem power adaptation and a
// simulated modem in the device tree of $CV_DEVICE_ROOT (test code, never staged). It names
// itself "rild", starts the adaptation from its control thread, powers the modem on and says
// "ready powered:<0|1>"; when signal 18 has made the adaptation power the modem off through the
// layer's shutdown callback, it says "shut down" and ends. Run it with CV_VIRTUAL_CLOCK=1.
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>

#include <chrono>

#include "cvtest/device_root.h"
#include "cvtest/radio_layer.h"
#include "cvtest/simulated_modem.h"
#include "rha.h"

int main() {
    const char* root = getenv("CV_DEVICE_ROOT");
    if (root == nullptr || root[0] != '/') {
        fprintf(stderr, "rild: CV_DEVICE_ROOT is not set; refusing to touch the host's nodes\n");
        return 2;
    }
    prctl(PR_SET_NAME, "rild");
    const cvtest::DeviceRoot deviceRoot;
    cvtest::SimulatedModem modem(deviceRoot, cvtest::ModemScript{});
    cvtest::RadioLayer& layer = cvtest::RadioLayer::get();
    layer.start();
    layer.runOnControlThread([&layer] { layer.powerOn(); });
    printf("ready powered:%d\n", RHA_IsRadioPwrOn());
    fflush(stdout);
    while (!layer.waitForShutdowns(1, std::chrono::hours(1))) {
    }
    printf("shut down\n");
    fflush(stdout);
    return 0;
}
