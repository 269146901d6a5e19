// Decoding of class-file text (Java's modified UTF-8) for the widgets.
#include "ModifiedUtf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// One decoding example: the bytes as they stand in the class file, and the UTF-16 text the decoder
// must return for them.
struct Case {
    const char* what;
    std::string bytes;
    std::u16string text;
};

// Names the case in test listings, instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

class ModifiedUtf8 : public ::testing::TestWithParam<Case> {};

TEST_P(ModifiedUtf8, Decodes)
{
    // The whole decoded string is compared, so a case also fails on extra or missing U+FFFD
    // characters. Example: ED A0 BD decodes to U+D83D and ED B8 80 to U+DE00, which pair into
    // U+1F600.
    EXPECT_EQ(decodeModifiedUtf8(GetParam().bytes), GetParam().text) << GetParam().what;
}

using namespace std::string_literals;

// Literals are split where a hex escape is followed by a hex-digit letter, as in "\xFE" "after",
// because an escape takes every hex digit after it; the s suffix keeps embedded NULs. Tests are
// named by index, since the descriptions hold spaces that gtest names do not allow.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModifiedUtf8,
    ::testing::Values(
        Case{"empty", "", u""},
        Case{"ascii", "java/lang/String", u"java/lang/String"},
        Case{"two bytes", "caf\xC3\xA9", u"caf\u00E9"},
        Case{"three bytes", "\xE2\x82\xAC", u"\u20AC"},
        Case{"modified NUL", "a\xC0\x80z", u"a\0z"s},
        Case{"plain NUL byte", "a\0z"s, u"a\0z"s},
        Case{"surrogate pair as two three-byte sequences", "\xED\xA0\xBD\xED\xB8\x80", u"\U0001F600"},
        Case{"four-byte UTF-8", "\xF0\x9F\x98\x80", u"\U0001F600"},
        Case{"lone high surrogate", "\xED\xA0\xBDx", u"\uFFFDx"},
        Case{"lone low surrogate", "x\xED\xB8\x80", u"x\uFFFD"},
        Case{"high surrogate twice, then low", "\xED\xA0\xBD\xED\xA0\xBD\xED\xB8\x80", u"\uFFFD\U0001F600"},
        Case{"stray continuation byte", "a\x80" "b", u"a\uFFFDb"},
        Case{"invalid lead bytes", "\xFF\xF8\xC1\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        Case{"overlong other than C0 80", "\xC0\xAF" "b", u"\uFFFD\uFFFDb"},
        Case{"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        Case{"truncated sequence in the middle", "a\xE2\x82" "b", u"a\uFFFDb"},
        Case{"truncated at the end", "ab\xE2\x82", u"ab\uFFFD"},
        Case{"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        Case{"text goes on after a bad byte", "CONSTANT_UTF8:\xFE" "after", u"CONSTANT_UTF8:\uFFFDafter"}),
    [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

} // namespace
