// Byte-string helpers shared by the subsystems.
#ifndef QUILLON_CLASSFILE_TEXT_HPP
#define QUILLON_CLASSFILE_TEXT_HPP

#include <algorithm>
#include <string>

// A copy of `text` with every byte `from` replaced by `to`; turns class names
// between their internal (a/b/C) and dotted (a.b.C) forms, and paths between
// separators.
inline std::string replaceChar(std::string text, char from, char to)
{
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

// Whether `text` ends in `suffix`, compared byte for byte.
inline bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size()
        && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

#endif
