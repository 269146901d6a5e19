// Access flags by the context they stand in, from one table per context:
// the names javap -v lists ("ACC_PUBLIC, ACC_SUPER"), with every bit that has
// no name in the context written in hex ("0x2"), and the Java modifiers that
// javap writes in declarations ("public static final").
#ifndef QUILLON_INSPECT_ACCESSFLAGS_HPP
#define QUILLON_INSPECT_ACCESSFLAGS_HPP

#include <cstdint>
#include <string>
#include <vector>

enum class FlagContext { Class, InnerClass, Field, Method, MethodParameter };

// The flags' names in table order, then the unnamed bits from the highest,
// each as 0x and lower-case hex: {"ACC_PUBLIC", "ACC_SUPER", "0x2"}.
std::vector<std::string> flagNames(std::uint16_t flags, FlagContext context);

// javap -v's flags line after "flags: ": "(0x0021) ACC_PUBLIC, ACC_SUPER",
// or "(0x0000)".
std::string flagsText(std::uint16_t flags, FlagContext context);

// The Java modifiers of a declaration in javap's order, each followed by a
// blank: "public static final ". The ACC_ABSTRACT of a class or inner class
// is left out when it is an interface, as javap writes interfaces.
std::string modifiersText(std::uint16_t flags, FlagContext context);

// The flags that have a name in `context`, in javap's order, for a dialog
// of check boxes: {0x0001, "ACC_PUBLIC"}, ...
struct NamedFlag {
    std::uint16_t bit;
    const char* name;
};
std::vector<NamedFlag> namedFlags(FlagContext context);

// The flags written as a hex number ("0x0021") or as names of `context`
// separated by commas, blanks or '|': javap's ("ACC_PUBLIC") or Java's
// ("public", "strictfp"), in any case. False with `error` naming a word that
// is no flag of the context.
bool flagsFromText(const std::string& text, FlagContext context, std::uint16_t& flags, std::string& error);

#endif
