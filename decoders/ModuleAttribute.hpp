// The Module attribute read into its parts, for the two ways javap shows
// it: as pool indexes with comments (javap -v, ModuleDecoder.cpp) and as
// the module declaration that javap -c and -p write for module-info.
#ifndef QUILLON_INSPECT_MODULEATTRIBUTE_HPP
#define QUILLON_INSPECT_MODULEATTRIBUTE_HPP

#include "ConstantPoolView.hpp"
#include "InfoReader.hpp"

#include <cstdint>
#include <ostream>
#include <vector>

struct ModuleAttribute {
    struct Requires {
        std::uint16_t module, flags, version;
    };
    struct Exports { // also opens
        std::uint16_t package, flags;
        std::vector<std::uint16_t> to;
    };
    struct Provides {
        std::uint16_t service;
        std::vector<std::uint16_t> with;
    };

    std::uint16_t name = 0, flags = 0, version = 0;
    std::vector<Requires> requires;
    std::vector<Exports> exports;
    std::vector<Exports> opens;
    std::vector<std::uint16_t> uses;
    std::vector<Provides> provides;

    static const std::uint16_t kAccOpen = 0x0020;       // of the module
    static const std::uint16_t kAccTransitive = 0x0020; // of a requires
    static const std::uint16_t kAccStaticPhase = 0x0040;
    static const std::uint16_t kAccSynthetic = 0x1000;
    static const std::uint16_t kAccMandated = 0x8000;
};

// Reads the whole attribute; throws InfoReader::Stop where it cannot.
ModuleAttribute readModuleAttribute(InfoReader& in);

// For a class whose access flags say it is a module (ACC_MODULE) and that
// has a Module attribute: writes "[open ]module NAME[@VERSION] {" and the
// directives (requires, exports, opens, uses, provides) one level in, as
// javap -c -p does, without the closing brace. False, writing nothing, when
// the class is no module, has no Module attribute or the attribute does not
// decode.
bool writeJavapModuleDeclaration(std::ostream& out, const RefAST& classRoot, const ConstantPoolView& pool);

#endif
