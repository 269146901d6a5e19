/*
 * Helpers shared by the assembler tests: a class is parsed on its own and written as text, an
 * assembly result is turned into message lines, and text is edited by one substitution. Each
 * helper reports its own failure with ADD_FAILURE and still returns a value, so the calling test
 * keeps going.
 */
#include "AssemblerTestSupport.hpp"

#include "ClassText.hpp"
#include "DetachedParse.hpp"

#include <gtest/gtest.h>

#include <sstream>

std::string classText(const ByteVector& bytes)
{
    const DetachedParse parsed = parseDetached(bytes);
    if (!parsed.tree) {
        ADD_FAILURE() << "the class does not parse: " << parsed.error;
        return "";
    }
    std::ostringstream text;
    std::string error;
    if (!writeClassText(text, parsed.tree, bytes, error)) {
        ADD_FAILURE() << "the class cannot be written as text: " << error;
        return "";
    }
    return text.str();
}

std::string messages(const AssemblyResult& result)
{
    std::string text;
    for (const AssemblyMessage& error : result.errors)
        text += messageLine("", error, "error").substr(1) + "\n";
    for (const AssemblyMessage& warning : result.warnings)
        text += messageLine("", warning, "warning").substr(1) + "\n";
    return text;
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    if (at == std::string::npos) {
        ADD_FAILURE() << "the text holds no \"" << from << "\"";
        return text;
    }
    return text.replace(at, from.size(), to);
}
