// The system boost as the scanner updater and the GPS glue send it: power hint 4 to the power
// module, which is loaded by id on first use, initialised once and then kept.
#pragma once

#include <hardware/power.h>

namespace cv {

class SystemBoost {
  public:
    // `tag`: the caller's log tag.
    explicit SystemBoost(const char* tag) : mTag(tag) {}

    // Hint 4 with "2" (on) or "0": 0, also when the module has no hint operation; -1 when the
    // power module cannot be loaded ("Couldn't load power module (<error>)" at error priority
    // under the tag; tried again at the next call).
    int set(int on);

  private:
    const char* mTag;                  // set in ctor, never changes
    power_module_t* mModule = nullptr; // loaded and initialised on first use
};

} // namespace cv
