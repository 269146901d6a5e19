#include "LabelEscaping.hpp"

std::string escapeLabel(const std::string& label)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(label.size());
    for (char ch : label) {
        const unsigned char byte = static_cast<unsigned char>(ch);
        if (byte == '\\') {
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
