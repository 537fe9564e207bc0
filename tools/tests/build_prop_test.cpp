/*
 * Table-driven check of parseBuildPropLine: each line is paired with its expected key and value,
 * or with nullopt when the line gives nothing.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "build_prop.h"

namespace {

struct LineCase {
    const char* line;
    std::optional<std::pair<std::string, std::string>> entry;
};

TEST(BuildPropLine, KeyUpToTheFirstEqualsValueUpToTheNextBlank) {
    using P = std::pair<std::string, std::string>;
    // The key keeps blanks before '=' ("ro.a "), while the value stops at the first blank, CR or
    // LF. A value that is empty or only blanks gives nothing, as does a line starting with '=', an
    // empty line or a comment.
    const LineCase cases[] = {
            {"ro.build.id=KOT49H", P{"ro.build.id", "KOT49H"}},
            {"ro.build.id=KOT49H\n", P{"ro.build.id", "KOT49H"}},
            {"ro.build.id=KOT49H\r\n", P{"ro.build.id", "KOT49H"}},
            {"ro.a=b=c", P{"ro.a", "b=c"}},
            {"ro.a=two words", P{"ro.a", "two"}},
            {"ro.a = spaced", P{"ro.a ", "spaced"}},
            {"  ro.a=indented", P{"ro.a", "indented"}},
            {"#ro.build.id=KOT49H", std::nullopt},
            {"  # ro.build.id=KOT49H", std::nullopt},
            {"ro.build.id=", std::nullopt},
            {"ro.build.id=   \r\n", std::nullopt},
            {"no equals sign", std::nullopt},
            {"=value", std::nullopt},
            {"", std::nullopt},
            {"\n", std::nullopt},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        const auto entry = tools::parseBuildPropLine(c.line);
        // Presence is compared first; key and value are checked only when an entry exists.
        ASSERT_EQ(c.entry.has_value(), entry.has_value());
        if (entry) {
            EXPECT_EQ(c.entry->first, entry->first);
            EXPECT_EQ(c.entry->second, entry->second);
        }
    }
}

} // namespace
