// Status messages of the parameter checks and requests (nl80211_validation).
#include "nl80211_client.h"
#include "nl80211_log.h"

namespace {

// One row of the lookup table: a status code and the text logged for it. The texts carry their own
// trailing newline, so the lookup prints them through a bare %s.
struct StatusMessage {
    // Codes are unique within the table; the first matching row wins.
    int code;
    // The text is printed as an argument to %s, so a percent sign inside it is not read as a
    // format.
    const char* text;
};

// Codes -1000..-1045 report progress (level 0); all others are errors (level 1).
constexpr StatusMessage kStatusMessages[] = {
        {-1000, "The stickiness to the AP parameter successfully set\n"},
        {-1001, "The list of channel parameter successfully set\n"},
        {-1002, "The scan interval parameter successfully set\n"},
        {-1003, "The RSSI level threshold parameter successfully set\n"},
        {-1004, "The data rate parameter successfully set\n"},
        {-1005, "The TX retry parameter successfully set\n"},
        {-1006, "The Time to defer parameter successfully set\n"},
        {-1007, "Channel list parameter with empty list successfully set\n"},
        {-1008, "supplicant logs support selected\n"},
        {-1009, "Message to the supplicant successfully sent\n"},
        {-1010, "Message to the driver successfully sent\n"},
        {-1011, "Roaming selected\n"},
        {-1012, "Stickiness to AP for roaming selected\n"},
        {-1013, "List of channel for roaming selected\n"},
        {-1014, "Scan interval for roaming selected\n"},
        {-1015, "RSSI level for roaming selected\n"},
        {-1016, "Data rate for roaming selected\n"},
        {-1017, "TX retry for roaming selected\n"},
        {-1018, "Time to defer for roaming selected\n"},
        {-1019, "Valid module value for logging selected \n"},
        {-1020, "WL18XX module selected \n"},
        {-1021, "MAC80211 module selected\n"},
        {-1022, "CFG80211 module selected\n"},
        {-1023, "FIRMWARE logging support selected\n"},
        {-1024, "Valid priority for WL18XX module\n"},
        {-1025, "Valid priority for MAC80211 module\n"},
        {-1026, "Valid priority for CFG80211 module\n"},
        {-1027, "Valid zone selected for WL18XX module\n"},
        {-1028, "Valid zone selected for MAC80211 module\n"},
        {-1029, "Valid zone selected for CFG80211 module\n"},
        {-1030, "Valid zone selected for FIRMWARE\n"},
        {-1031, "Valid firmware logger type selected for setting SDIO \n"},
        {-1032, "Valid firmware logger state selected for setting the STOP 0  or START 1 \n"},
        {-1033, "RSSI level selected for supplicant \n"},
        {-1034, "RSSI level successfully set for supplicant\n"},
        {-1035, "RSSI difference selected for supplicant\n"},
        {-1036, "RSSI difference successfully set for supplicant\n"},
        {-1037, "Enable value successfully set for supplicant logging\n"},
        {-1038, "Zone value successfully set for supplicant logging\n"},
        {-1039, "CCX module selected\n"},
        {-1040, "Valid priority for CCX module\n"},
        {-1041, "Valid zone selected for CCX module\n"},
        {-1042, "CCX enabledisable value selected\n"},
        {-1043, "Successfully set the enabledisable value for CCX feature\n"},
        {-1044, "TKIP enable/disable value selected\n"},
        {-1045, "Successfully set the enable/disable value for TKIP feature\n"},
        {-2000, "Invalid value set for stickiness to AP parameter\n"},
        {-2001, "Invalid value set for list of channel parameter\n"},
        {-2002, "Invalid value set for list of channel parameter in 5 GHz\n"},
        {-2003, "Invalid value set for scan interval parameter\n"},
        {-2004, "Invalid value set for RSSI threshold\n"},
        {-2005, "Invalid value set for data rate  parameter \n"},
        {-2006, "Invalid value set for TX retry parameter\n"},
        {-2007, "Invalid value set for Time to defer parameter\n"},
        {-2008, "supplicant logs writing to file disabled\n"},
        {-2009, "Message not sent to the supplicant successfully\n"},
        {-2010, "Message not sent to the driver successfully\n"},
        {-2011, "Roaming parameters not selected\n"},
        {-2012, "Stickiness to AP for roaming not selected\n"},
        {-2013, "List of channel parameter for roaming not selected\n"},
        {-2014, "Scan interval for roaming not selected\n"},
        {-2015, "RSSI level for roaming not selected\n"},
        {-2016, "Data rate for roaming not selected\n"},
        {-2017, "Tx retry for roaming not selected\n"},
        {-2018, "Time to defer for roaming not selected\n"},
        {-2019, "Invalid module value for logging selected\n"},
        {-2020, "WL18XX module not selected\n"},
        {-2021, "MAC80211 module not selected\n"},
        {-2022, "CFG80211 module not selected\n"},
        {-2023, "FIRMWARE logging support not selected\n"},
        {-2024, "Invalid priority for WL18XX module selected\n"},
        {-2025, "Invalid priority for MAC80211 module selected\n"},
        {-2026, "Invalid priority for CFG80211 module selected\n"},
        {-2027, "Invalid zone for WL18XX module selected\n"},
        {-2028, "Invalid zone for MAC80211 module selected\n"},
        {-2029, "Invalid zone for CFG80211 module selected\n"},
        {-2030, "Invalid zone for FIRMWARE selected\n"},
        {-2031, "Invalid roaming bitmap for driver\n"},
        {-2032, "Invalid roaming bitmap for supplicant\n"},
        {-2033, "Invalid firmware logger type selected for setting the SDIO\n"},
        {-2034, "Invalid firmware logger state selected for setting the STOP 0 or START 1\n"},
        {-2035, "RSSI level for supplicant not selected\n"},
        {-2036, "Invalid RSSI level selected for supplicant\n"},
        {-2037, "RSSI difference not selected for supplicant\n"},
        {-2038, "Invalid RSSI difference selected for supplicant\n"},
        {-2039, "Invalid enable value selected for supplicant logging\n"},
        {-2040, "Invalid zone value selected for supplicant logging\n"},
        {-2041, "CCX module not selected\n"},
        {-2042, "Invalid priority for CCX module selected\n"},
        {-2043, "Invalid zone for CCX module selected\n"},
        {-2044, "CCX enabledisable value not selected \n"},
        {-2045, "Invalid value to select CCX feature enabledisable\n"},
        {-2046, "TKIP enabledisable value not selected \n"},
        {-2047, "Invalid value to select TKIP feature enabledisable\n"},
        {-3000, "Error :AP stickiness can't be negative\n"},
        {-3001, "Error in setting the list of channel parameter\n"},
        {-3002, "Error :scan interval can't be negative\n"},
        {-3003, "Error :Data rate can't be zero\n"},
};

} // namespace

// Logs the message of one status code and returns nothing; callers use it only for its log line,
// as the roaming checks do before answering their own status. By the table's texts, -1000s report
// progress, -2000s report rejected or unselected values, and -3000s report hard errors.
void nl80211_validation(int code) {
    // A linear scan in table order; no sorting is assumed, so rows may sit in any order.
    for (const StatusMessage& message : kStatusMessages) {
        // Codes are compared exactly, with no range lookup, so a code between rows, such as -1999,
        // falls through to the fallback.
        if (message.code != code) continue;
        // The level follows from the code alone, not from the row: -1000..-1045 are progress at
        // level 0. In the tests, level-0 lines are not collected, which is why -1000 logs nothing
        // there.
        if (code <= -1000 && code >= -1045) {
            NL80211_PRINT(0, "%s", message.text);
        } else {
            // Every other known code, such as -2019 or -3003, is written at level 1.
            NL80211_PRINT(1, "%s", message.text);
        }
        // Returns after the first match, so the fallback below is not also printed.
        return;
    }
    // Reached for any code missing from the table, -4000 and -4001 included, and also for 0 and
    // for positive codes.
    NL80211_PRINT(1, "Invalid Errorno \n");
}
