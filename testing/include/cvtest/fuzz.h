// Support for fuzz targets (cv_add_fuzzer). A target sets up once per process (its first
// input, or LLVMFuzzerInitialize) with the same pieces as the tests; its input is split with
// <fuzzer/FuzzedDataProvider.h>.
#pragma once

#include "cvtest/device_root.h"

namespace cvtest {

// The process's device root (scripts/fuzz-run runs every target under the test launcher; the
// first call throws when there is none, so a target never touches the host's device paths).
// From the first call on, every log line is still formatted, then dropped: a line per input
// would flood the fuzzer's output.
const DeviceRoot& fuzzRoot();

} // namespace cvtest
