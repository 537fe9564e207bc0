// A block of shared memory handed from a service to its client (camera preview frames).
#pragma once

#include <stddef.h>

#include <utils/RefBase.h>

namespace android {

class IMemory : public virtual RefBase {
  public:
    // Start of the block; valid while a reference is held.
    virtual void* pointer() const = 0;
    virtual size_t size() const = 0;
};

} // namespace android
