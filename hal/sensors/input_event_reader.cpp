/*
 * Ring of input_event records over storage twice its capacity. fill reads straight into the free
 * space at head, which may run past the ring's end, and then copies that overrun back to the
 * start. readEvent and next walk current around the first half only. free_space counts the records
 * that may still be read, so capacity minus free_space is what is held.
 */
#include "input_event_reader.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

InputEventCircularReader::InputEventCircularReader(size_t capacity)
    : mCapacity(capacity),
      mStorage(capacity * 2),
      buffer(mStorage.data()),
      buffer_end(buffer + capacity),
      head(buffer),
      current(buffer),
      free_space(capacity) {}

ssize_t InputEventCircularReader::fill(int fd) {
    if (free_space == 0) return 0;
    const ssize_t bytes = read(fd, head, free_space * sizeof(input_event));
    // When nothing is waiting or the read was interrupted, the answer is 0, the same as an empty
    // read.
    if (bytes < 0) return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -errno;
    if (bytes == 0) return -ENODEV;
    if (bytes % sizeof(input_event) != 0) return -EINVAL;

    const size_t records = static_cast<size_t>(bytes) / sizeof(input_event);
    head += records;
    free_space -= records;
    // With capacity 4, head at slot 3 and 2 slots free, reading 2 records puts head at slot 5. One
    // record is then copied to slot 0, leaving head at slot 1.
    if (head >= buffer_end) {
        const size_t overflow = static_cast<size_t>(head - buffer_end);
        memcpy(buffer, buffer_end, overflow * sizeof(input_event));
        head = buffer + overflow;
    }
    return static_cast<ssize_t>(records);
}

ssize_t InputEventCircularReader::fillAfterHeld(int fd) {
    const ssize_t records = fill(fd);
    return records < 0 && holdsRecords() ? 0 : records;
}

// The dropping flag lasts across calls. For records SYN_DROPPED, ABS X, SYN_REPORT, ABS Y, the
// first one handed out is ABS Y, and the SYN_REPORT is released along with the others.
bool InputEventCircularReader::readEvent(const input_event** event) {
    while (holdsRecords()) {
        const bool sync = current->type == EV_SYN;
        if (sync && current->code == SYN_DROPPED) {
            dropping = true;
        } else if (!dropping) {
            *event = current;
            return true;
        } else if (sync && current->code == SYN_REPORT) {
            dropping = false;
        }
        next();
    }
    return false;
}

void InputEventCircularReader::next() {
    ++current;
    if (current >= buffer_end) current = buffer;
    ++free_space;
}

bool applyMotionTime(const input_event& event, int64_t* time) {
    // The value is taken as unsigned 32 bits, so a high half of 1 followed by a low half of 5
    // gives 4294967301 ns.
    const uint64_t half = static_cast<uint32_t>(event.value);
    if (event.code == kMotionTimeHigh) {
        *time = static_cast<int64_t>(half << 32);
    } else if (event.code == kMotionTimeLow) {
        *time = static_cast<int64_t>(static_cast<uint64_t>(*time) | half);
    } else {
        return false;
    }
    return true;
}

int64_t inputEventTimeNs(const input_event& event) {
    return static_cast<int64_t>(event.input_event_sec) * 1000000000 +
           static_cast<int64_t>(event.input_event_usec) * 1000;
}

MotionRecord decodeMotionRecord(MotionProtocol protocol, const input_event& event, float scale,
                                float raw[3], int64_t* time) {
    const bool abs = protocol == MotionProtocol::kAbsRecordTime;
    if (event.type == EV_SYN) {
        if (abs) *time = inputEventTimeNs(event);
        return MotionRecord::kEndOfSample;
    }
    if (event.type != (abs ? EV_ABS : EV_MSC)) return MotionRecord::kUnknownType;
    // Only codes 0 to 2 index raw, and time codes apply under kMscTimeCodes alone.
    if (event.code <= kMotionZ) {
        raw[event.code] = static_cast<float>(event.value) * scale;
        return MotionRecord::kValue;
    }
    if (!abs && applyMotionTime(event, time)) return MotionRecord::kTime;
    return MotionRecord::kUnknownCode;
}
