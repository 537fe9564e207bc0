/*
 * Keeps one event slot per what plus a due bitmask: prepare() sets a bit, and deliver() clears
 * bits lowest what first.
 */
#include "pending_outputs.h"

sensors_event_t& PendingOutputs::prepare(int what, int64_t time) {
    mMask |= 1 << what;
    mEvents[what].timestamp = time;
    return mEvents[what];
}

int PendingOutputs::deliver(int enabled, sensors_event_t** data, int* count) {
    int written = 0;
    for (int what = 0; what < mWhats && mMask != 0 && *count > 0; ++what) {
        const int bit = 1 << what;
        if (!(mMask & bit)) continue;
        mMask &= ~bit;
        // A what disabled meanwhile still loses its due bit, so its output is dropped rather than
        // kept.
        if (enabled & bit) {
            *(*data)++ = mEvents[what];
            --*count;
            ++written;
        }
    }
    return written;
}
