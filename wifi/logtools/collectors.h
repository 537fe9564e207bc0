// The two log collectors: one program, built once per row of this table.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace wlanlog {

// drvlogcollect and fwlogcollect, in that order.
struct CollectorVariant {
    const char* sourceNode;    // device path, read from offset 0 on every pass
    const char* outputFormat;  // device path; year, month, day, hour, minute, second
    uint32_t pauseMs;          // after each pass and before each reopening
    const char* prefix;        // in front of the messages common to both
    const char* startMessage;  // level 0
    const char* reopenMessage; // level 3
};

enum CollectorId : size_t { kDriverLog = 0, kFirmwareLog = 1 };

inline constexpr CollectorVariant kCollectors[] = {
        {
                "/sys/kernel/debuglog/driverlog",
                "/data/debug_logs/driver_debug_%04d_%02d_%02d_%02d_%02d_%02d.log",
                5,
                "CVN_DRV_LOGGER : ",
                "CVN_DRV_LOGGER : Starting Driver logging\n",
                "CVN_DRV_LOGGER : Entered Invalid handle case reopen the sysfs file\n",
        },
        {
                "/sys/devices/platform/omap/omap_hsmmc.4/mmc_host/mmc1/mmc1:0001/mmc1:0001:2/"
                "wl18xx/fwlog",
                "/data/debug_logs/fwlog_%04d_%02d_%02d_%02d_%02d_%02d.log",
                1000,
                "CVN_FW_LOGGER : ",
                "CVN_FW_LOGGER : Starting the firmware logging\n",
                "CVN_FW_LOGGER : Entered invalid handle case and reopening the sysfs file\n",
        },
};
static_assert(sizeof(kCollectors) / sizeof(kCollectors[0]) == 2);

} // namespace wlanlog
