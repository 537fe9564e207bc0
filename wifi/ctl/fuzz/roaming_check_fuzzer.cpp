// A roaming record from the settings app with any field values and channel text.
#include <stdint.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "cvtest/fuzz.h"
#include "nl80211_client.h"
#include "param_checks.h"

// This feeds random roaming records to checkRoamingParams. It traps if the channel count ends up
// outside 0..100, or if the status is not one of the three allowed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cvtest::fuzzRoot();
    FuzzedDataProvider in(data, size);
    // Zero-initialising means channel_count and channels start at 0. channel_count is never drawn
    // from the input, so the bound test sees 0 or whatever the check wrote.
    roaming_params_t record{};
    record.flags = in.ConsumeIntegral<uint32_t>();
    record.rssi_level = in.ConsumeIntegral<int32_t>();
    record.data_rate = in.ConsumeIntegral<uint32_t>();
    record.tx_retry = in.ConsumeIntegral<int32_t>();
    record.stickiness = in.ConsumeIntegral<int32_t>();
    record.scan_interval = in.ConsumeIntegral<int32_t>();
    record.rssi_difference = in.ConsumeIntegral<uint32_t>();
    record.ccx_enable = in.ConsumeIntegral<uint8_t>();
    record.tkip_enable = in.ConsumeIntegral<uint8_t>();
    // This picks the path where the record has no channel text.
    const bool noText = in.ConsumeBool();
    const std::string text = in.ConsumeRemainingBytesAsString();
    // The vector copies the bytes and the terminating NUL, giving the check a writable
    // NUL-terminated buffer. That buffer lives until the function returns.
    std::vector<char> channels(text.c_str(), text.c_str() + text.size() + 1);
    record.channel_string = noText ? nullptr : channels.data();

    const int result = wlan::checkRoamingParams(record);
    if (record.channel_count < 0 || record.channel_count > ROAMING_MAX_CHANNELS) __builtin_trap();
    if (result != 0 && result != NL80211_STATUS_SEND_FAILED && result != NL80211_STATUS_FAILED)
        __builtin_trap();
    return 0;
}
