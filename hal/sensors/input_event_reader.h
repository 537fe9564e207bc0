// The ring buffer through which every driver reads input_event records from its descriptor,
// and the sample-time half of the motion sensors' input protocol.
#pragma once

#include <linux/input.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include <vector>

class InputEventCircularReader {
  public:
    explicit InputEventCircularReader(size_t capacity);
    InputEventCircularReader(const InputEventCircularReader&) = delete;
    InputEventCircularReader& operator=(const InputEventCircularReader&) = delete;

    // Reads what the descriptor holds into the free space: the number of records read, 0 when
    // the ring is full or nothing is waiting, -EINVAL for a read that is not whole records
    // (nothing is kept), -ENODEV at the end of the file (the device went away), or -errno.
    ssize_t fill(int fd);
    // fill() for a driver's read: an error answers 0 while records are held, so that those are
    // handed out first.
    ssize_t fillAfterHeld(int fd);
    // Whether records read are not handed out yet.
    bool holdsRecords() const { return free_space != mCapacity; }
    // The oldest record held, while there is one. Evdev's overflow marker (SYN_DROPPED) and
    // every record after it up to and including the next SYN_REPORT are released unseen: the
    // sample they belong to lost records.
    bool readEvent(const input_event** event);
    // Releases the record readEvent handed out.
    void next();

  private:
    // set in ctor, never change
    const size_t mCapacity;
    std::vector<input_event> mStorage; // twice the capacity: a read never has to be split
    input_event* const buffer;
    input_event* const buffer_end;

    input_event* head;     // where the next read lands
    input_event* current;  // the next record handed out
    size_t free_space;     // records that may still be read
    bool dropping = false; // after an overflow marker, until the next SYN_REPORT
};

// Motion-sensor input protocol of the reference board (EV_MSC codes): X, Y, Z sample values, and
// the sample time in nanoseconds sent as a high half (which clears the low half) and a low half.
enum MotionCode : uint16_t {
    kMotionX = 0,
    kMotionY = 1,
    kMotionZ = 2,
    kMotionStepCount = 0,
    kMotionTimeHigh = 4,
    kMotionTimeLow = 7,
};

// Applies a time code to `time`; false for any other code.
bool applyMotionTime(const input_event& event, int64_t* time);

// The record's own time stamp in nanoseconds.
int64_t inputEventTimeNs(const input_event& event);

// The motion input protocols.
enum class MotionProtocol {
    kMscTimeCodes,  // EV_MSC X, Y, Z and time codes, EV_SYN ends a sample
    kAbsRecordTime, // EV_ABS X, Y, Z; EV_SYN ends a sample at its own time
};

// What one record of a motion protocol was.
enum class MotionRecord { kValue, kTime, kEndOfSample, kUnknownCode, kUnknownType };

// Decodes one record: a value lands in raw[code] (times `scale`), a time in `time` (the EV_SYN
// record's own under kAbsRecordTime).
MotionRecord decodeMotionRecord(MotionProtocol protocol, const input_event& event, float scale,
                                float raw[3], int64_t* time);
