#include <string>

#include <gtest/gtest.h>

#include "cv/java_text.h"

namespace {

struct TextCase {
    const char* in;
    const char* out;
};

TEST(ModifiedUtf8, KeepsWellFormedSequencesAndReplacesEveryOtherByte) {
    const TextCase cases[] = {
            {"", ""},
            {"SN-0042 ok", "SN-0042 ok"},
            {"Caf\xC3\xA9", "Caf\xC3\xA9"},       // two bytes
            {"\xE2\x82\xAC 5", "\xE2\x82\xAC 5"}, // three bytes
            {"\xED\xA0\x80", "\xED\xA0\x80"},     // a lone surrogate is allowed
            {"\xC0\x80", "\xC0\x80"},             // the two-byte zero
            {"\xF0\x9F\x98\x80", "????"},         // four bytes are not modified UTF-8
            {"A\xFF"
             "B",
             "A?B"},                 // never a lead byte
            {"\x80\xBF", "??"},      // continuation without a lead
            {"\xC1\x81", "??"},      // overlong two bytes
            {"\xE0\x80\x80", "???"}, // overlong three bytes
            {"ab\xC3", "ab?"},       // cut at the end
            {"\xE2\x82"
             "x",
             "??x"},                       // cut before the third byte
            {"\xC3\xA9\xA9", "\xC3\xA9?"}, // one continuation too many
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(std::string(c.out), cv::toModifiedUtf8(c.in)) << c.in;
}

TEST(ModifiedUtf8, StopsAtTheBound) {
    const char text[4] = {'a', 'b', 'c', 'd'}; // no NUL
    EXPECT_EQ("abc", cv::toModifiedUtf8(text, 3));
    EXPECT_EQ("a?", cv::toModifiedUtf8("a\xC3\xA9", 2)); // a sequence cut by the bound
}

} // namespace
