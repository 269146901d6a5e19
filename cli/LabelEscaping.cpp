/*
 * Escapes text so that it keeps to one terminal line: bytes below 0x20 and 0x7F become \xNN, and
 * escapeLabel also doubles backslashes while escapeMeaning leaves them as they are.
 */
#include "LabelEscaping.hpp"

namespace {

std::string escaped(const std::string& text, bool backslashes)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const unsigned char byte = static_cast<unsigned char>(ch);
        if (backslashes && byte == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        } else {
            out += ch;
        }
    }
    return out;
}

} // namespace

std::string escapeLabel(const std::string& label) { return escaped(label, true); }

std::string escapeMeaning(const std::string& meaning) { return escaped(meaning, false); }
