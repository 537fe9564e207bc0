// The nl80211 reply handlers with any reply bytes. Input: handler, then one reply as the
// socket would hand it over.
#include <stdint.h>
#include <string.h>

#include <iterator>

#include "cvtest/fuzz.h"
#include "reply_bytes.h"
#include "reply_parsing.h"

namespace {

const nl_recvmsg_msg_cb_t kHandlers[] = {
        wlan::wiphy_dump_handler,    wlan::nlCallback_station,      wlan::reg_reply_handler,
        wlan::version_reply_handler, wlan::oper_freq_reply_handler, wlan::tx_power_reply_handler,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cvtest::fuzzRoot();
    if (size < 1) return 0;
    const nl_recvmsg_msg_cb_t handler = kHandlers[data[0] % std::size(kHandlers)];
    // Room for the largest of the handlers' result records.
    alignas(8) unsigned char result[4096];
    memset(result, 0, sizeof(result));
    wlantest::handleReplyBytes(handler, data + 1, size - 1, result);
    return 0;
}
