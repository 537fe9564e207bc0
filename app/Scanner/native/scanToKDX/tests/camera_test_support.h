// Shared by the camera tests: the stand-in libimagerport2.so, loaded before the stub opens it.
#pragma once

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "fake_imagerport.h"

namespace scantokdx::test {

// Loads the stand-in shim by its path (once per process; it stays loaded).
inline void loadStandInImager() {
    static void* const handle = dlopen(FAKE_IMAGERPORT2, RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(nullptr, handle) << dlerror();
}

} // namespace scantokdx::test
