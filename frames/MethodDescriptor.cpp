/*
 * Splits method descriptors by scanning left to right; each parameter is found with
 * fieldDescriptorEnd, which skips array dimensions and then needs exactly one base or class type.
 */
#include "MethodDescriptor.hpp"

std::size_t fieldDescriptorEnd(const std::string& text, std::size_t at)
{
    while (at < text.size() && text[at] == '[')
        ++at;
    if (at >= text.size())
        return std::string::npos;
    switch (text[at]) {
    case 'Z': case 'B': case 'C': case 'S': case 'I': case 'F': case 'J': case 'D':
        return at + 1;
    case 'L': {
        const std::size_t semicolon = text.find(';', at);
        // A class type needs at least one character before its semicolon, so "L;" is rejected,
        // while "Lp/A;" at 0 ends at 5.
        return semicolon == std::string::npos || semicolon == at + 1 ? std::string::npos : semicolon + 1;
    }
    default:
        return std::string::npos;
    }
}

bool parseMethodDescriptorTypes(const std::string& descriptor, MethodDescriptor& out)
{
    out.parameters.clear();
    if (descriptor.empty() || descriptor[0] != '(')
        return false;
    std::size_t at = 1;
    while (at < descriptor.size() && descriptor[at] != ')') {
        const std::size_t end = fieldDescriptorEnd(descriptor, at);
        if (end == std::string::npos)
            return false;
        out.parameters.push_back(descriptor.substr(at, end - at));
        at = end;
    }
    // A descriptor with no closing parenthesis fails. The result must be V or exactly one field
    // descriptor, so "()II" fails because its end is 1, not 2.
    if (at >= descriptor.size())
        return false;
    out.result = descriptor.substr(at + 1);
    return out.result == "V" || fieldDescriptorEnd(out.result, 0) == out.result.size();
}
