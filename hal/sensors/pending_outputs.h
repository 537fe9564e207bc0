// The outputs of a driver that are due but not handed out yet, one event per what: a caller's
// array that fills up leaves the rest for the next call.
#pragma once

#include <hardware/sensors.h>
#include <stdint.h>

class PendingOutputs {
  public:
    static constexpr int kMaxWhats = 11;

    explicit PendingOutputs(int whats) : mWhats(whats) {}

    // The record of `what`, due or not.
    sensors_event_t& event(int what) { return mEvents[what]; }
    // Marks `what` due, stamped `time`.
    sensors_event_t& prepare(int what, int64_t time);
    bool any() const { return mMask != 0; }
    // Hands out the due outputs, lowest what first, into *data while *count lasts; a due what
    // that is not in `enabled` is dropped. Answers the number written.
    int deliver(int enabled, sensors_event_t** data, int* count);

  private:
    const int mWhats;
    int mMask = 0; // bit per due what
    sensors_event_t mEvents[kMaxWhats] = {};
};
