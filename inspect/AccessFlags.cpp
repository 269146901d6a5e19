/*
 * Turns 16-bit access flags into javap-style text for five contexts and parses such text back.
 * Each context has two tables: flag names in javap's listing order, and the modifier words javap
 * writes in declarations. namesFor and modifiersFor pick a context's table by indexing an array
 * with the FlagContext value. flagNames, flagsText and namedFlags read the name tables,
 * modifiersText reads the modifier tables, and flagsFromText matches words against the name
 * tables.
 */
#include "AccessFlags.hpp"

#include <cctype>
#include <cstdio>

namespace {

struct Flag {
    std::uint16_t bit;
    const char* name;
};

// javap's order for each context; a bit missing from a context's list has
// no name there.
const Flag kClassFlags[] = {
    {0x0001, "ACC_PUBLIC"}, {0x0010, "ACC_FINAL"}, {0x0020, "ACC_SUPER"}, {0x0200, "ACC_INTERFACE"},
    {0x0400, "ACC_ABSTRACT"}, {0x1000, "ACC_SYNTHETIC"}, {0x2000, "ACC_ANNOTATION"}, {0x4000, "ACC_ENUM"},
    {0x8000, "ACC_MODULE"},
};
const Flag kInnerClassFlags[] = {
    {0x0001, "ACC_PUBLIC"}, {0x0002, "ACC_PRIVATE"}, {0x0004, "ACC_PROTECTED"}, {0x0008, "ACC_STATIC"},
    {0x0010, "ACC_FINAL"}, {0x0020, "ACC_SUPER"}, {0x0200, "ACC_INTERFACE"}, {0x0400, "ACC_ABSTRACT"},
    {0x1000, "ACC_SYNTHETIC"}, {0x2000, "ACC_ANNOTATION"}, {0x4000, "ACC_ENUM"},
};
const Flag kFieldFlags[] = {
    {0x0001, "ACC_PUBLIC"}, {0x0002, "ACC_PRIVATE"}, {0x0004, "ACC_PROTECTED"}, {0x0008, "ACC_STATIC"},
    {0x0010, "ACC_FINAL"}, {0x0040, "ACC_VOLATILE"}, {0x0080, "ACC_TRANSIENT"}, {0x1000, "ACC_SYNTHETIC"},
    {0x4000, "ACC_ENUM"},
};
const Flag kMethodFlags[] = {
    {0x0001, "ACC_PUBLIC"}, {0x0002, "ACC_PRIVATE"}, {0x0004, "ACC_PROTECTED"}, {0x0008, "ACC_STATIC"},
    {0x0010, "ACC_FINAL"}, {0x0020, "ACC_SYNCHRONIZED"}, {0x0040, "ACC_BRIDGE"}, {0x0080, "ACC_VARARGS"},
    {0x0100, "ACC_NATIVE"}, {0x0400, "ACC_ABSTRACT"}, {0x0800, "ACC_STRICT"}, {0x1000, "ACC_SYNTHETIC"},
};
const Flag kParameterFlags[] = {
    {0x0010, "ACC_FINAL"}, {0x1000, "ACC_SYNTHETIC"}, {0x8000, "ACC_MANDATED"},
};

// The modifiers javap writes in declarations, in its order.
const Flag kClassModifiers[] = {{0x0001, "public"}, {0x0010, "final"}, {0x0400, "abstract"}};
const Flag kInnerClassModifiers[] = {
    {0x0001, "public"}, {0x0002, "private"}, {0x0004, "protected"},
    {0x0008, "static"}, {0x0010, "final"},   {0x0400, "abstract"},
};
const Flag kFieldModifiers[] = {
    {0x0001, "public"}, {0x0002, "private"},  {0x0004, "protected"}, {0x0008, "static"},
    {0x0010, "final"},  {0x0040, "volatile"}, {0x0080, "transient"},
};
const Flag kMethodModifiers[] = {
    {0x0001, "public"}, {0x0002, "private"},      {0x0004, "protected"}, {0x0008, "static"},   {0x0010, "final"},
    {0x0020, "synchronized"}, {0x0100, "native"}, {0x0400, "abstract"},  {0x0800, "strictfp"},
};
const Flag kParameterModifiers[] = {{0x0010, "final"}};

// Copies a fixed table into a vector, so that tables of different lengths can sit in one array.
template <std::size_t N>
std::vector<Flag> listOf(const Flag (&flags)[N])
{
    return std::vector<Flag>(flags, flags + N);
}

const std::vector<Flag>& namesFor(FlagContext context)
{
    // The array is indexed by the context's integer value, so the lists must be in the order of
    // FlagContext's values; modifiersFor keeps the same order.
    static const std::vector<Flag> lists[] = {listOf(kClassFlags), listOf(kInnerClassFlags), listOf(kFieldFlags),
                                              listOf(kMethodFlags), listOf(kParameterFlags)};
    return lists[static_cast<int>(context)];
}

const std::vector<Flag>& modifiersFor(FlagContext context)
{
    static const std::vector<Flag> lists[] = {listOf(kClassModifiers), listOf(kInnerClassModifiers),
                                              listOf(kFieldModifiers), listOf(kMethodModifiers),
                                              listOf(kParameterModifiers)};
    return lists[static_cast<int>(context)];
}

} // namespace

std::vector<std::string> flagNames(std::uint16_t flags, FlagContext context)
{
    std::vector<std::string> names;
    unsigned rest = flags;
    // Each named bit is taken out of rest, so every bit is named once, and whatever remains has no
    // name in this context.
    for (const Flag& flag : namesFor(context)) {
        if (rest & flag.bit) {
            names.push_back(flag.name);
            rest &= ~unsigned(flag.bit);
        }
    }
    // Remaining bits are written as hex from high to low, so field flags 0x0101 give ACC_PUBLIC
    // then 0x100.
    for (unsigned bit = 0x8000; bit != 0; bit >>= 1) {
        if (rest & bit) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%x", bit);
            names.push_back(hex);
        }
    }
    return names;
}

std::string flagsText(std::uint16_t flags, FlagContext context)
{
    char text[16];
    // Zero flags give just "(0x0000)", while class flags 0x0021 give "(0x0021) ACC_PUBLIC,
    // ACC_SUPER".
    std::snprintf(text, sizeof text, "(0x%04x)", static_cast<unsigned>(flags));
    std::string line = text;
    const char* separator = " ";
    for (const std::string& name : flagNames(flags, context)) {
        line += separator + name;
        separator = ", ";
    }
    return line;
}

std::string modifiersText(std::uint16_t flags, FlagContext context)
{
    // For a class or inner class that is an interface, abstract is not written, so 0x0601 gives
    // "public ".
    if ((context == FlagContext::Class || context == FlagContext::InnerClass) && (flags & 0x0200))
        flags &= ~0x0400;
    // Each modifier is followed by a space, so the text ends in one, and it is empty when no
    // modifier is set.
    std::string text;
    for (const Flag& flag : modifiersFor(context))
        if (flags & flag.bit)
            text += std::string(flag.name) + " ";
    return text;
}

std::vector<NamedFlag> namedFlags(FlagContext context)
{
    std::vector<NamedFlag> flags;
    for (const Flag& flag : namesFor(context))
        flags.push_back({flag.bit, flag.name});
    return flags;
}

bool flagsFromText(const std::string& text, FlagContext context, std::uint16_t& flags, std::string& error)
{
    std::string lower;
    for (const char c : text)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A leading 0x makes the whole text a hex number that must use every character and fit in 16
    // bits, so "0x1g" and "0x10000" fail; a plain "0x" falls through to the word reading and fails
    // there.
    if (lower.size() > 2 && lower.compare(0, 2, "0x") == 0) {
        unsigned long value = 0;
        std::size_t used = 0;
        try {
            value = std::stoul(lower.substr(2), &used, 16);
        } catch (const std::exception&) {
            // stoul throws when there are no digits or the value overflows; setting used to 0
            // sends both cases to the same error.
            used = 0;
        }
        if (used + 2 != lower.size() || value > 0xFFFF) {
            error = "\"" + text + "\" is not a hex number of 16 bits";
            return false;
        }
        flags = static_cast<std::uint16_t>(value);
        return true;
    }
    unsigned result = 0;
    std::size_t at = 0;
    while (at < lower.size()) {
        // Words are split at commas, spaces, bars and plus signs; runs of separators give empty
        // words, which are skipped.
        const std::size_t end = lower.find_first_of(", |+", at);
        const std::string word = lower.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? lower.size() : end + 1;
        if (word.empty())
            continue;
        // The acc_ prefix is optional and case does not matter, so "public | ACC_STATIC" for a
        // method gives 0x0009.
        const std::string bare = word.compare(0, 4, "acc_") == 0 ? word.substr(4) : word;
        bool found = false;
        for (const Flag& flag : namesFor(context)) {
            std::string name = std::string(flag.name).substr(4);
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // strictfp, the modifier word, is also accepted for ACC_STRICT.
            if (bare == name || (bare == "strictfp" && name == "strict")) {
                result |= flag.bit;
                found = true;
            }
        }
        // One unknown word fails the whole text and leaves flags as they were; a text with no
        // words gives 0.
        if (!found) {
            error = "\"" + word + "\" is not a flag here";
            return false;
        }
    }
    flags = static_cast<std::uint16_t>(result);
    return true;
}
