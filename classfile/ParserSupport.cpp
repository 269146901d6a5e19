/*
 * Helpers the class-file grammar's actions call: rebuilding IEEE values from constant-pool bits,
 * finding a class file's package root from its path, mapping one-byte tags to stack-map nodes or
 * labels, and classifying attribute names. NestingGuard bumps a caller-owned depth counter for the
 * life of a recursive rule.
 */
#include "ParserSupport.hpp"

#include "ClassFileTokenTypes.hpp"
#include "Platform.hpp"
#include "Text.hpp"
#include "TreeBuilding.hpp"

#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

float floatFromBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    // memcpy reinterprets the bits without aliasing trouble. Folding the payloads means NaNs that
    // differ only in payload parse to one value, the same bits FloatAST writes back.
    if (std::isnan(value)) {
        const std::uint32_t canonical = 0x7FC00000u;
        std::memcpy(&value, &canonical, sizeof value);
    }
    return value;
}

double doubleFromBits(std::uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    // The same fold for doubles; DoubleAST also writes every NaN as these bits.
    if (std::isnan(value)) {
        const std::uint64_t canonical = 0x7FF8000000000000ull;
        std::memcpy(&value, &canonical, sizeof value);
    }
    return value;
}

bool packageRootOf(const std::string& path, const std::string& internalName, std::string& root)
{
    const std::string relative = replaceChar(internalName, '/', kDirectorySeparator) + ".class";
    // Example: path /w/p/q/K.class with internal name p/q/K gives relative p/q/K.class, found at
    // 3. The separator at 2 passes the check below, and the root is /w. rfind keeps the match
    // nearest the end.
    const std::string::size_type at = path.rfind(relative);
    if (at == std::string::npos)
        return false;
    // A match at 0 means a relative path that starts with the package path.
    if (at == 0) {
        root = ".";
        return true;
    }
    // The package path must begin a path component: /w/xp/q/K.class does not
    // hold the class p/q/K.
    if (path[at - 1] != kDirectorySeparator)
        return false;
    root = path.substr(0, at - 1);
    if (root.empty()) // the class lies in the file system's root directory
        root = std::string(1, kDirectorySeparator);
    return true;
}

RefAST operandlessVerificationType(unsigned char tag)
{
    using T = ClassFileTokenTypes;
    // The tag is the index, so this order must follow the tag numbers.
    static const int itemTypes[] = {T::ITEM_BOGUS, T::ITEM_INTEGER, T::ITEM_FLOAT, T::ITEM_DOUBLE,
                                    T::ITEM_LONG,  T::ITEM_NULL,    T::ITEM_UNINITIALIZEDTHIS};
    // The bound comes from the array's size, so tag 7 or above falls through to a TYPE node
    // keeping the raw tag.
    if (tag < sizeof itemTypes / sizeof itemTypes[0])
        return stringNode(itemTypes[tag]);
    return shortNode(T::TYPE, tag);
}

const char* constantValueTagLabel(unsigned char tag)
{
    switch (tag) {
    case 'B': return "'B' - byte";
    case 'C': return "'C' - char";
    case 'D': return "'D' - double";
    case 'F': return "'F' - float";
    case 'I': return "'I' - integer";
    case 'J': return "'J' - long";
    case 'S': return "'S' - short";
    case 'Z': return "'Z' - boolean";
    case 's': return "'s' - string";
    default: return nullptr;
    }
}

NestingGuard::NestingGuard(int& depth, int limit, const char* structure) : m_depth(depth)
{
    // With limit 16 and depth already 16 this throws before the increment. A throwing constructor
    // runs no destructor, so the counter stays balanced.
    if (m_depth >= limit)
        throw antlr::RecognitionException(std::string(structure) + " nesting deeper than "
                                          + std::to_string(limit));
    ++m_depth;
}

KnownAttribute knownAttribute(const std::string& name)
{
    using Named = std::pair<std::string_view, KnownAttribute>;
    static constexpr Named kNames[] = {
        {"Code", KnownAttribute::Code},
        {"ConstantValue", KnownAttribute::ConstantValue},
        {"Exceptions", KnownAttribute::Exceptions},
        {"LineNumberTable", KnownAttribute::LineNumberTable},
        {"LocalVariableTable", KnownAttribute::LocalVariableTable},
        {"SourceFile", KnownAttribute::SourceFile},
        {"StackMap", KnownAttribute::StackMap},
        {"InnerClasses", KnownAttribute::InnerClasses},
        {"Synthetic", KnownAttribute::Synthetic},
        {"Deprecated", KnownAttribute::Deprecated},
        {"PMGClass", KnownAttribute::PMGClass},
        {"Signature", KnownAttribute::Signature},
        {"EnclosingMethod", KnownAttribute::EnclosingMethod},
        {"RuntimeVisibleAnnotations", KnownAttribute::RuntimeVisibleAnnotations},
        {"RuntimeInvisibleAnnotations", KnownAttribute::RuntimeInvisibleAnnotations},
        {"AnnotationDefault", KnownAttribute::AnnotationDefault},
    };
    // Lengths differ first, so most names cost a compare of sizes each.
    const std::string_view text(name);
    for (const Named& named : kNames) {
        if (text == named.first)
            return named.second;
    }
    // Matching is exact, so a name differing only in case, such as "code", is Other.
    return KnownAttribute::Other;
}
