// Driver texts made safe for NewStringUTF.
#include <gtest/gtest.h>

#include "jni_text.h"

namespace {

TEST(ModifiedUtf8, BadBytesBecomeQuestionMarks) {
    const std::pair<std::string, std::string> cases[] = {
            {"R8.9.0", "R8.9.0"},
            {"caf\xc3\xa9", "caf\xc3\xa9"},       // two-byte sequence
            {"\xe2\x82\xac 1", "\xe2\x82\xac 1"}, // three-byte sequence
            {"a\xff"
             "b",
             "a?b"}, // never a lead
            {"a\x80"
             "b",
             "a?b"},                      // stray continuation
            {"\xf0\x9f\x98\x80", "????"}, // four-byte sequences are not modified UTF-8
            {"x\xc3", "x?"},              // cut at the end
            {"\xe2\x82"
             "A",
             "??A"}, // cut before a plain byte
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(out, wlan::toModifiedUtf8(in.c_str(), 20)) << in;
}

TEST(ModifiedUtf8, StopsAtTheBound) {
    const char text[4] = {'a', 'b', 'c', 'd'}; // no NUL
    EXPECT_EQ("abc", wlan::toModifiedUtf8(text, 3));
}

} // namespace
