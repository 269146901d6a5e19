#include "ModifiedUtf8.hpp"

#include <cstddef>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
bool isHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// One decoded sequence: its code point (or a lone surrogate), and how many
// bytes it took. `valid` is false for an ill-formed part, which then spans
// `length` bytes: the lead byte and the continuation bytes that still fit.
struct Sequence {
    char32_t codePoint;
    std::size_t length;
    bool valid;
};

Sequence decodeAt(const std::string& bytes, std::size_t at)
{
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byteAt(at);
    if (lead < 0x80)
        return {lead, 1, true};

    std::size_t length;
    char32_t value;
    // The range allowed for the second byte rules out overlong forms and
    // code points above U+10FFFF at the earliest byte.
    unsigned char low = 0x80, high = 0xBF;
    if (lead == 0xC0) {
        // Only C0 80, the modified form of U+0000, is allowed.
        if (at + 1 < bytes.size() && byteAt(at + 1) == 0x80)
            return {0, 2, true};
        return {0, 1, false};
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return {0, 1, false}; // C1, a stray continuation byte, or F5..FF
    }

    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= bytes.size())
            return {0, i, false};
        const unsigned char byte = byteAt(at + i);
        const bool fits = i == 1 ? byte >= low && byte <= high : isContinuation(byte);
        if (!fits)
            return {0, i, false};
        value = (value << 6) | (byte & 0x3F);
    }
    return {value, length, true};
}

} // namespace

std::u16string decodeModifiedUtf8(const std::string& bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const Sequence s = decodeAt(bytes, at);
        at += s.length;
        if (!s.valid) {
            text += kReplacement;
        } else if (s.codePoint >= 0x10000) {
            const char32_t v = s.codePoint - 0x10000;
            text += static_cast<char16_t>(0xD800 + (v >> 10));
            text += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else if (isHighSurrogate(s.codePoint)) {
            // Java writes a supplementary character as two surrogates of
            // three bytes each; keep them only as a pair.
            const Sequence next = at < bytes.size() ? decodeAt(bytes, at) : Sequence{0, 0, false};
            if (next.valid && isLowSurrogate(next.codePoint)) {
                text += static_cast<char16_t>(s.codePoint);
                text += static_cast<char16_t>(next.codePoint);
                at += next.length;
            } else {
                text += kReplacement;
            }
        } else if (isLowSurrogate(s.codePoint)) {
            text += kReplacement;
        } else {
            text += static_cast<char16_t>(s.codePoint);
        }
    }
    return text;
}
