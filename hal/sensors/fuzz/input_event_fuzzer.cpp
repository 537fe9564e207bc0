// Any bytes through the input-event ring, in reads of any size into a ring of any capacity:
// fill never hands out more records than it read, and every record handed out goes through
// both motion protocols' decoders, which store values only for the X, Y and Z codes; no
// overflow marker is handed out, and the ring holds records only while some are read and
// neither handed out nor released with a marker.
#include <fcntl.h>
#include <stdint.h>
#include <unistd.h>

#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "input_event_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    InputEventCircularReader ring(input.ConsumeIntegralInRange<size_t>(1, 8));
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return 0;
    int64_t time = 0;
    size_t queued = 0;
    while (input.remaining_bytes() > 0) {
        const size_t chunk = input.ConsumeIntegralInRange<size_t>(0, 3 * sizeof(input_event));
        std::vector<uint8_t> bytes = input.ConsumeBytes<uint8_t>(chunk);
        if (!bytes.empty() && write(fds[1], bytes.data(), bytes.size()) < 0) break;
        const ssize_t records = ring.fill(fds[0]);
        if (records > 0) queued += static_cast<size_t>(records);
        const int take = input.ConsumeIntegralInRange(0, 4);
        const input_event* event = nullptr;
        for (int i = 0; i < take; ++i) {
            if (!ring.readEvent(&event)) {
                // Whatever it held was handed out or released with an overflow marker.
                if (ring.holdsRecords()) __builtin_trap();
                queued = 0;
                break;
            }
            if (queued-- == 0) __builtin_trap();
            if (event->type == EV_SYN && event->code == SYN_DROPPED) __builtin_trap();
            // The unit's records carry 32-bit times (the host's wider fields hold no more).
            input_event copy = *event;
            copy.input_event_sec = static_cast<uint32_t>(copy.input_event_sec);
            copy.input_event_usec = static_cast<int32_t>(copy.input_event_usec);
            for (MotionProtocol protocol :
                 {MotionProtocol::kMscTimeCodes, MotionProtocol::kAbsRecordTime}) {
                float raw[3] = {};
                if (decodeMotionRecord(protocol, copy, 9.80665e-06f, raw, &time) ==
                            MotionRecord::kValue &&
                    (copy.code > 2 ||
                     raw[copy.code] != static_cast<float>(copy.value) * 9.80665e-06f))
                    __builtin_trap();
            }
            ring.next();
        }
        // A driver reports pending events while the ring holds records; records released with
        // an overflow marker still count in `queued` until a read finds the ring empty.
        if (ring.holdsRecords() && queued == 0) __builtin_trap();
    }
    close(fds[0]);
    close(fds[1]);
    return 0;
}
