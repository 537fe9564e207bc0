// The two staged libraries: exported symbols, and texts only the settings library carries.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "cvtest/symbols.h"

namespace {

// Collects only the symbol names from the staged library; the symbol types are dropped so whole
// sets can be compared with EXPECT_EQ.
std::set<std::string> exportedNames(const std::string& library) {
    std::set<std::string> names;
    for (const auto& [name, type] : cvtest::exportedSymbols(cvtest::stagedPath(library)))
        names.insert(name);
    return names;
}

// Names that both staged libraries must export besides their natives, including sk, msg and data
// alongside the client functions.
const std::set<std::string> kClient = {"sk",
                                       "msg",
                                       "data",
                                       "init_nl80211cmd",
                                       "deinit_nl80211cmd",
                                       "nl80211_get_channels",
                                       "nl80211_get_rssi",
                                       "nl80211_get_countrycode",
                                       "channel_list_return",
                                       "nl80211_get",
                                       "freq2channel",
                                       "ieee80211_frequency_to_channel",
                                       "DBSearchFreq",
                                       "search_list_of_channels",
                                       "mac_addr_n2a",
                                       "mac_addr_a2n",
                                       "print_ht_capability",
                                       "print_ht_mcs",
                                       "print_ampdu_length",
                                       "print_ampdu_spacing",
                                       "nl80211_validation",
                                       "nl80211_set",
                                       "nl80211_send_driver",
                                       "parameter_validation",
                                       "nl80211_get_version",
                                       "nl80211_getmac",
                                       "nl80211_get_tx_power",
                                       "nl80211_fill_ccx_structure",
                                       "nl80211_send_CCX",
                                       "nl80211_set_tx_power",
                                       "nl80211_tkip_control"};

// Takes the natives by value and returns their union with kClient, so each test lists only its own
// natives.
std::set<std::string> withClient(std::set<std::string> natives) {
    natives.insert(kClient.begin(), kClient.end());
    return natives;
}

// Reads the whole staged file as raw bytes, so texts are found by plain substring search; a file
// that cannot be opened gives an empty string.
std::string contents(const std::string& library) {
    std::ifstream in(cvtest::stagedPath(library), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(WlanLibraries, SettingsLibraryExports) {
    // Exact set equality: an extra exported symbol fails the test as surely as a missing one.
    EXPECT_EQ(
            withClient({"Java_com_example_users_wi_1fisettings_MainActivity_getVersion_1info",
                        "Java_com_example_users_wi_1fisettings_Connection_1Status_getRssi_1Channel",
                        "Java_com_example_users_wi_1fisettings_Roaming_getChannels",
                        "Java_com_example_users_wi_1fisettings_Roaming_roaming_1Parameters",
                        "Java_com_example_users_wi_1fisettings_Logging_logging_1Opted"}),
            exportedNames("system/lib/libwlanctl.so"));
}

TEST(WlanLibraries, LoggingMonitorLibraryExportsOnlyItsNatives) {
    EXPECT_EQ(
            withClient({"Java_com_example_users_loggingmonitor_StartApp_logging_1Opted",
                        "Java_com_example_users_loggingmonitor_StartApp_roaming_1Params_1update"}),
            exportedNames("system/lib/libwlanlogctl.so"));
    const std::string library = contents("system/lib/libwlanlogctl.so");
    // Guards the searches below: an empty library would pass every npos check without proving
    // anything.
    ASSERT_FALSE(library.empty());
    // Texts of the settings library must not appear in the logging monitor library, while its own
    // failure text must.
    for (const char* text : {"Invalid channel", "The channel list is not called",
                             "Failed to read strings from the library"}) {
        EXPECT_EQ(std::string::npos, library.find(text)) << text;
    }
    EXPECT_NE(std::string::npos, library.find("FAILURE FROM LOGGING"));
}

TEST(WlanLibraries, TestEntriesAreNotShipped) {
    // Both staged libraries are searched as raw bytes for the test-only entry point.
    for (const char* name : {"system/lib/libwlanctl.so", "system/lib/libwlanlogctl.so"}) {
        SCOPED_TRACE(name);
        const std::string library = contents(name);
        // The symbol table names the reply parser, so a test entry linked in would show too.
        ASSERT_NE(std::string::npos, library.find("parseReply"));
        // handleReplyBytes is defined only in the test's reply_bytes code, so finding its name in
        // either library would mean test code was linked in.
        EXPECT_EQ(std::string::npos, library.find("handleReplyBytes"));
    }
}

TEST(WlanLibraries, PlatformExportsTheNetlinkSeam) {
    // A set holds each name once, so count is 1 if cv_genl_connect is exported and 0 otherwise.
    EXPECT_EQ(1u, exportedNames("system/lib/libcvplatform.so").count("cv_genl_connect"));
}

} // namespace
