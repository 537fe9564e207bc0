// What the engine answers over SPI: the frame search in a received transfer, and the property
// value of a device-parameter reply. Input: which, capacity, bytes.
#include <stdint.h>

#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "LowLevel/spi_frame.h"
#include "LowUpdateInterface/low_update_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const bool property = input.ConsumeBool();
    const int capacity = input.ConsumeIntegralInRange(-1, 300);
    const std::vector<uint8_t> bytes = input.ConsumeRemainingBytes<uint8_t>();
    if (property) {
        std::vector<char> out(capacity > 0 ? static_cast<size_t>(capacity) : 0);
        fz::propertyValue(bytes.data(), bytes.size(), out.data(), capacity);
    } else {
        fz::findSpiFrame(bytes.data(), bytes.size());
    }
    return 0;
}
