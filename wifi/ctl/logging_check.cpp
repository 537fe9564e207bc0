// The check of a kernel debug-log filter record before it is sent.
#include "param_checks.h"

#include "nl80211_client.h"
#include "nl80211_log.h"

namespace wlan {

namespace {

// One module with a priority and a zone mask, and the status codes of its check.
struct ModuleCheck {
    // Member pointers let one loop check each module's own priority and zone fields.
    uint32_t bit;
    uint8_t logging_params_t::*priority;
    uint32_t logging_params_t::*zones;
    uint32_t maxZones;
    // Status codes sent to nl80211_validation at each step of this module's check.
    int selected, badPriority, goodPriority, badZones, goodZones, notSelected;
};

// Checked in this order. The first failing module stops the check, so later modules are not
// examined.
constexpr ModuleCheck kModuleChecks[] = {
        {WL18XX, &logging_params_t::wl18xx_priority, &logging_params_t::wl18xx_zones, 0x3FFFF,
         -1020, -2024, -1024, -2027, -1027, -2020},
        {MAC80211, &logging_params_t::mac80211_priority, &logging_params_t::mac80211_zones, 0x1FF,
         -1021, -2025, -1025, -2028, -1028, -2021},
        {CFG80211, &logging_params_t::cfg80211_priority, &logging_params_t::cfg80211_zones, 0xFFFFF,
         -1022, -2026, -1026, -2029, -1029, -2022},
        {CCX, &logging_params_t::ccx_priority, &logging_params_t::ccx_zones, 3, -1039, -2042, -1040,
         -2043, -1041, -2041},
};

constexpr uint32_t kMaxModuleBitmap = 0x3FFF;
constexpr uint32_t kMaxFirmwareZones = 0xFFFFFF;
constexpr uint32_t kMaxSupplicantZones = 191;

// Logs the failing step's code and returns -4000.
int fail(int code) {
    nl80211_validation(code);
    return NL80211_STATUS_SEND_FAILED;
}

} // namespace

int checkLoggingParams(const logging_params_t& record) {
    // The bitmap limit is checked before any module.
    if (record.module_bitmap > kMaxModuleBitmap) return fail(-2019);
    nl80211_validation(-1019);

    for (const ModuleCheck& check : kModuleChecks) {
        // A module is checked only when its bit is set. Otherwise its notSelected code is logged.
        if (!(record.module_bitmap & check.bit)) {
            nl80211_validation(check.notSelected);
            continue;
        }
        nl80211_validation(check.selected);
        if (record.*check.priority > WL_DBG_ERROR) return fail(check.badPriority);
        nl80211_validation(check.goodPriority);
        // Example: mac80211_zones 0x200 exceeds 0x1FF, so -2028 is logged and -4000 returned, and
        // CFG80211 and CCX go unchecked.
        if (record.*check.zones > check.maxZones) return fail(check.badZones);
        nl80211_validation(check.goodZones);
    }

    if (record.module_bitmap & FIRMWARE_LOGS) {
        nl80211_validation(-1023);
        // Logger type and state must each be 0 or 1.
        if (record.fw_logger_type > 1) return fail(-2033);
        nl80211_validation(-1031);
        if (record.fw_logger_state > 1) return fail(-2034);
        nl80211_validation(-1032);
        if (record.fw_zones > kMaxFirmwareZones) return fail(-2030);
        nl80211_validation(-1030);
    } else {
        nl80211_validation(-2023);
    }

    // A supplicant zone mask out of range is reported but does not stop the record.
    if (record.module_bitmap & SUPPLICANT) {
        nl80211_validation(-1008);
        nl80211_validation(-1037);
        // Example: 191 logs -1038, while 192 logs -2040 and the check still returns 0.
        nl80211_validation(record.supplicant_zones > kMaxSupplicantZones ? -2040 : -1038);
    } else {
        nl80211_validation(-2008);
    }
    return 0;
}

} // namespace wlan
