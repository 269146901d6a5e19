#include "JavaTypes.hpp"

bool parseFieldDescriptor(const std::string& descriptor, std::string& javaType, std::string& error)
{
    if (descriptor.size() < 3 || descriptor.front() != 'L' || descriptor.back() != ';') {
        error = "unsupported";
        return false;
    }
    javaType = descriptor.substr(1, descriptor.size() - 2);
    for (char& ch : javaType)
        if (ch == '/')
            ch = '.';
    return true;
}

bool parseFieldSignature(const std::string& signature, std::string& javaType, std::string& error)
{
    return parseFieldDescriptor(signature, javaType, error);
}
