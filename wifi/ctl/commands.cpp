#include "commands.h"

#include <linux/netlink.h>

#include "driver_params.h"
#include "nl80211_client.h"
#include "reply_parsing.h"

namespace wlan {

namespace {

// Requests that read a reply, in the order of Command: command, flags, request builder, reply
// parser.
const Nl80211Command kCommands[] = {
        {NL80211_CMD_GET_WIPHY, NLM_F_DUMP, nullptr, wiphy_dump_handler},
        {NL80211_CMD_GET_STATION, 0, nullptr, nlCallback_station},
        {NL80211_CMD_GET_REG, 0, nullptr, reg_reply_handler},
        {DRV_CMD_GET_VERSION, 0, nullptr, version_reply_handler},
        {DRV_CMD_GET_OPER_FREQ, 0, nullptr, oper_freq_reply_handler},
        {DRV_CMD_GET_TX_POWER, 0, nullptr, tx_power_reply_handler},
};
static_assert(sizeof(kCommands) / sizeof(kCommands[0]) == static_cast<size_t>(Command::kCount),
              "one row per command");

} // namespace

const Nl80211Command& command(Command which) {
    return kCommands[static_cast<size_t>(which)];
}

} // namespace wlan
