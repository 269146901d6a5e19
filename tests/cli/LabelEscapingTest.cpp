/*
 * Checks that escapeLabel keeps a label on one line: a backslash is doubled, bytes below 0x20 and
 * 0x7F become uppercase \xNN, and all other bytes pass through unchanged.
 */
#include "LabelEscaping.hpp"

#include <gtest/gtest.h>

namespace {

TEST(LabelEscaping, KeepsEachLabelOnOneLine)
{
    // The NUL case needs the explicit length 7, because a plain literal would end at the NUL.
    const std::pair<std::string, std::string> cases[] = {
        {"CONSTANT_UTF8:java/lang/Object", "CONSTANT_UTF8:java/lang/Object"},
        {"a\\b", "a\\\\b"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"line\nbreak\ttab\r", "line\\x0Abreak\\x09tab\\x0D"},
        {"\x1F\x7F\x20", "\\x1F\\x7F "},
        {"caf\xC3\xA9 \xC0\x80 \xFF", "caf\xC3\xA9 \xC0\x80 \xFF"}, // other bytes as they are
    };
    for (const auto& [label, printed] : cases)
        EXPECT_EQ(escapeLabel(label), printed);
}

} // namespace
