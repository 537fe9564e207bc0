// The relay's port argument: any text is accepted only as a port in 0..65535.
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "fw_log_relay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int port = -1;
    if (wlanlog::parsePort(text.c_str(), &port) && (port < 0 || port > 65535)) __builtin_trap();
    return 0;
}
