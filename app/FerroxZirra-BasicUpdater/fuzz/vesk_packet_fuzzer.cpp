// Command packets read off the byte transport: any bytes, with injected transport failures,
// into a receive buffer of any capacity.
#include <stdint.h>

#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "Vesk/vesk_packet.h"
#include "fake_transport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const uint32_t capacity = input.ConsumeIntegralInRange<uint32_t>(0, 300);
    fz::test::FakeTransport link;
    while (input.remaining_bytes() > 0) {
        // A byte of 0xFE or 0xFF in the stream stands for a failed read (-1, -2).
        const uint8_t byte = input.ConsumeIntegral<uint8_t>();
        if (byte >= 0xFE) {
            link.inject(byte == 0xFE ? -1 : -2);
        } else {
            link.reply({byte});
        }
    }
    std::vector<unsigned char> buffer(capacity);
    // Reads until the stream runs dry, as the client reads one answer after another.
    for (int i = 0; i < 8 && link.unreadCount() > 0; ++i) {
        _Msg_Param msg{};
        msg.rx_buffer = buffer.data();
        msg.rx_length = capacity;
        if (read_pkt(&msg) == 0 && msg.rx_length > capacity) __builtin_trap();
    }
    return 0;
}
