// Module: what a module requires, exports, opens, uses and provides, read
// once and written two ways: javap -v's pool indexes with flags in
// hexadecimal and comments, and javap -c's module declaration.
#include "AttributeDecoding.hpp"
#include "ModuleAttribute.hpp"

#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"

#include <cstdio>

using M = ModuleAttribute;
using T = ClassFileTokenTypes;

// Reads the fields in their stored order: the module's name, flags and version, then the requires,
// exports, opens, uses and provides tables. Any short read throws from inside, and no partial
// ModuleAttribute is returned.
ModuleAttribute readModuleAttribute(InfoReader& in)
{
    ModuleAttribute m;
    m.name = in.u2("module_name_index");
    m.flags = in.u2("module_flags");
    m.version = in.u2("module_version_index");
    const std::uint16_t requires = in.u2("requires_count");
    for (unsigned i = 0; i < requires; ++i) {
        M::Requires entry{};
        entry.module = in.u2("requires_index");
        entry.flags = in.u2("requires_flags");
        entry.version = in.u2("requires_version_index");
        m.requires.push_back(entry);
    }
    // Exports and opens share one layout. The loop reads both tables the same way and changes only
    // the field names that appear in fault messages.
    for (auto* list : {&m.exports, &m.opens}) {
        const bool exports = list == &m.exports;
        const std::uint16_t count = in.u2(exports ? "exports_count" : "opens_count");
        for (unsigned i = 0; i < count; ++i) {
            M::Exports entry{};
            entry.package = in.u2(exports ? "exports_index" : "opens_index");
            entry.flags = in.u2(exports ? "exports_flags" : "opens_flags");
            const std::uint16_t targets = in.u2(exports ? "exports_to_count" : "opens_to_count");
            for (unsigned t = 0; t < targets; ++t)
                entry.to.push_back(in.u2(exports ? "exports_to_index" : "opens_to_index"));
            list->push_back(entry);
        }
    }
    const std::uint16_t uses = in.u2("uses_count");
    for (unsigned i = 0; i < uses; ++i)
        m.uses.push_back(in.u2("uses_index"));
    const std::uint16_t provides = in.u2("provides_count");
    for (unsigned i = 0; i < provides; ++i) {
        M::Provides entry{};
        entry.service = in.u2("provides_index");
        const std::uint16_t count = in.u2("provides_with_count");
        for (unsigned w = 0; w < count; ++w)
            entry.with.push_back(in.u2("provides_with_index"));
        m.provides.push_back(entry);
    }
    return m;
}

namespace {

// Lower-case hex without a prefix, so 0x8000 is printed as "8000".
std::string hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

std::string index(std::uint16_t value) { return "#" + std::to_string(value); }

struct FlagName {
    std::uint16_t flag;
    const char* name;
};
// kAccOpen and kAccTransitive share the bit 0x0020, so each table gives the bit the meaning it has
// for its own kind of entry.
const FlagName kModuleFlags[] = {{M::kAccOpen, "ACC_OPEN"}, {M::kAccMandated, "ACC_MANDATED"},
                                 {M::kAccSynthetic, "ACC_SYNTHETIC"}};
const FlagName kRequiresFlags[] = {{M::kAccTransitive, "ACC_TRANSITIVE"}, {M::kAccStaticPhase, "ACC_STATIC_PHASE"},
                                   {M::kAccSynthetic, "ACC_SYNTHETIC"}, {M::kAccMandated, "ACC_MANDATED"}};
const FlagName kExportsFlags[] = {{M::kAccMandated, "ACC_MANDATED"}, {M::kAccSynthetic, "ACC_SYNTHETIC"}};

// "#14,8000 // "java.base" ACC_MANDATED", without the line end.
template <std::size_t N>
void flaggedEntry(Decoding& d, std::uint16_t entry, std::uint16_t flags, const FlagName (&names)[N])
{
    // Leaves the line open and in comment mode so callers can append more comment text or end it.
    // With kRequiresFlags and flags 0x0060, for example, the comment gains " ACC_TRANSITIVE
    // ACC_STATIC_PHASE".
    d.out.print(index(entry) + "," + hex(flags)).tab().print("// " + d.describe(entry));
    for (const FlagName& name : names) {
        if (flags & name.flag)
            d.out.print(std::string(" ") + name.name);
    }
}

// "#15 // 17.0.15", or "#0" for no version.
void versionLine(Decoding& d, std::uint16_t version)
{
    d.out.print(index(version));
    // Version index 0 means no version, so it is never looked up in the pool.
    if (version != 0)
        d.out.tab().print("// " + d.describe(version));
    d.out.println();
}

void exportOrOpen(Decoding& d, const M::Exports& entry)
{
    flaggedEntry(d, entry.package, entry.flags, kExportsFlags);
    if (entry.to.empty()) {
        d.out.println();
        return;
    }
    // The line is still in comment mode from flaggedEntry, so " to ... 2" lands at the end of the
    // comment, not the text.
    d.out.println(" to ... " + std::to_string(entry.to.size()));
    d.out.indent(+1);
    for (std::uint16_t module : entry.to)
        d.out.print(index(module)).tab().println("// ... to " + d.describe(module));
    d.out.indent(-1);
}

void tableHeader(Decoding& d, std::size_t count, const char* title)
{
    // A table's header line is its entry count, with the table's name in the comment.
    d.out.print(std::to_string(count)).tab().println(std::string("// ") + title);
}

// A Module or Package entry's name, a Class entry's name, in Java form
// (slashes become dots); what is wrong with the index otherwise.
std::string javaNameAt(const ConstantPoolView& pool, std::uint16_t index)
{
    std::string name;
    const RefAST entry = pool.entry(index);
    // Module and Package entries hold a Utf8 index, which shortValue reads. Any other entry is
    // treated as a Class entry. If neither lookup gives a name, the pool's description of the
    // index is returned instead.
    const bool named = entry && (entry->getType() == T::CONSTANT_MODULE || entry->getType() == T::CONSTANT_PACKAGE)
                           ? pool.utf8At(shortValue(entry), name)
                           : pool.classNameAt(index, name);
    if (!named)
        return pool.describe(index);
    for (char& ch : name) {
        if (ch == '/')
            ch = '.';
    }
    return name;
}

// "exports p;" or "exports p to" with one target module a line below.
void writeDirective(std::ostream& out, const char* keyword, const std::string& subject,
                    const std::vector<std::string>& targets, const char* joiner)
{
    out << "  " << keyword << subject;
    // Traced for exports p to a, b: "  exports p to\n    a,\n    b;\n". With no targets it gives "
    // exports p;\n". The keyword carries its own trailing blank.
    for (std::size_t i = 0; i < targets.size(); ++i)
        out << (i == 0 ? std::string(" ") + joiner + "\n" : std::string(",\n")) << "    " << targets[i];
    out << ";\n";
}

} // namespace

void decodeModule(Decoding& d)
{
    // The whole attribute is read before any line is written, so a malformed Module yields no
    // lines, only the error.
    const M m = readModuleAttribute(d.in);
    d.out.println("Module:");
    d.out.indent(+1);
    flaggedEntry(d, m.name, m.flags, kModuleFlags);
    d.out.println();
    versionLine(d, m.version);

    tableHeader(d, m.requires.size(), "requires");
    d.out.indent(+1);
    for (const M::Requires& entry : m.requires) {
        flaggedEntry(d, entry.module, entry.flags, kRequiresFlags);
        d.out.println();
        versionLine(d, entry.version);
    }
    d.out.indent(-1);

    tableHeader(d, m.exports.size(), "exports");
    d.out.indent(+1);
    for (const M::Exports& entry : m.exports)
        exportOrOpen(d, entry);
    d.out.indent(-1);

    tableHeader(d, m.opens.size(), "opens");
    d.out.indent(+1);
    for (const M::Exports& entry : m.opens)
        exportOrOpen(d, entry);
    d.out.indent(-1);

    tableHeader(d, m.uses.size(), "uses");
    d.out.indent(+1);
    for (std::uint16_t service : m.uses)
        d.out.print(index(service)).tab().println("// " + d.describe(service));
    d.out.indent(-1);

    tableHeader(d, m.provides.size(), "provides");
    // This level is not closed after the provides loop. The indent(-2) below closes it together
    // with the level opened after "Module:".
    d.out.indent(+1);
    for (const M::Provides& entry : m.provides) {
        d.out.print(index(entry.service))
            .tab()
            .println("// " + d.describe(entry.service) + " with ... " + std::to_string(entry.with.size()));
        d.out.indent(+1);
        for (std::uint16_t implementation : entry.with)
            d.out.print(index(implementation)).tab().println("// ... with " + d.describe(implementation));
        d.out.indent(-1);
    }
    d.out.indent(-2);
}

bool writeJavapModuleDeclaration(std::ostream& out, const RefAST& classRoot, const ConstantPoolView& pool)
{
    const ClassNodes parts(classRoot);
    const std::uint16_t kAccModule = 0x8000;
    // The access flags come from the class header's ACCESS_FLAGS node, and 0x8000 is tested there.
    if (!(shortValue(childOfType(parts.header, T::ACCESS_FLAGS)) & kAccModule))
        return false;
    const std::vector<AttributeNode> attributes = attributesUnder(parts.attributes);
    const AttributeNode* raw = findRawAttribute(attributes, "Module");
    if (!raw)
        return false;
    InfoReader in(raw->raw->data(), raw->raw->size());
    M m;
    try {
        // A read failure returns false before anything has been written to `out`, so the stream is
        // never left with half a declaration.
        m = readModuleAttribute(in);
    } catch (const InfoReader::Stop&) {
        return false;
    }

    out << ((m.flags & M::kAccOpen) ? "open module " : "module ") << javaNameAt(pool, m.name);
    std::string version;
    // The "@version" suffix is written only when the index is nonzero and names a Utf8 entry.
    // Otherwise it is left out silently.
    if (m.version != 0 && pool.utf8At(m.version, version))
        out << "@" << version;
    out << " {\n";
    for (const M::Requires& entry : m.requires) {
        std::string keyword = "requires";
        // "static" is written before "transitive" when both bits are set.
        if (entry.flags & M::kAccStaticPhase)
            keyword += " static";
        if (entry.flags & M::kAccTransitive)
            keyword += " transitive";
        writeDirective(out, (keyword + " ").c_str(), javaNameAt(pool, entry.module), {}, "");
    }
    // All exports are written before all opens, each in its stored order, and each target goes on
    // its own line.
    for (const auto* list : {&m.exports, &m.opens}) {
        for (const M::Exports& entry : *list) {
            std::vector<std::string> targets;
            for (std::uint16_t module : entry.to)
                targets.push_back(javaNameAt(pool, module));
            writeDirective(out, list == &m.exports ? "exports " : "opens ", javaNameAt(pool, entry.package), targets,
                           "to");
        }
    }
    for (std::uint16_t service : m.uses)
        writeDirective(out, "uses ", javaNameAt(pool, service), {}, "");
    for (const M::Provides& entry : m.provides) {
        std::vector<std::string> implementations;
        for (std::uint16_t implementation : entry.with)
            implementations.push_back(javaNameAt(pool, implementation));
        // javap writes two blanks after "provides".
        writeDirective(out, "provides  ", javaNameAt(pool, entry.service), implementations, "with");
    }
    return true;
}
