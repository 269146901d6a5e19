// Module: what a module requires, exports, opens, uses and provides, in
// javap -v's form of pool indexes, flags in hexadecimal and comments.
#include "AttributeDecoding.hpp"

#include <cstdio>

namespace {

// ACC_OPEN and ACC_TRANSITIVE share bit 0x0020. Which name applies depends on the table the flags
// were read from: module_flags or requires_flags.
const std::uint16_t kAccOpen = 0x0020;       // module
const std::uint16_t kAccTransitive = 0x0020; // requires
const std::uint16_t kAccStaticPhase = 0x0040;
const std::uint16_t kAccSynthetic = 0x1000;
const std::uint16_t kAccMandated = 0x8000;

// Lowercase hexadecimal without a prefix, as javap writes flags. For example, 0x8020 becomes
// "8020". A 16-bit flags value needs at most four digits.
std::string hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

// A pool index as javap writes it, for example "#12".
std::string index(std::uint16_t value) { return "#" + std::to_string(value); }

// "#12,0 // q to ... 2" and one line per target module below it.
void exportOrOpen(Decoding& d, const char* targetsName)
{
    // Each exports or opens entry is read in class-file order: package, flags, target count, then
    // the targets. The reads consume the input, so they cannot be reordered.
    const std::uint16_t package = d.in.u2("package index");
    const std::uint16_t flags = d.in.u2("flags");
    d.out.print(index(package) + "," + hex(flags)).tab().print("// " + d.describe(package));
    // Only these two flag names are appended to the package line; other set bits show only in the
    // hexadecimal.
    if (flags & kAccMandated)
        d.out.print(" ACC_MANDATED");
    if (flags & kAccSynthetic)
        d.out.print(" ACC_SYNTHETIC");
    const std::uint16_t count = d.in.u2(targetsName);
    // An entry with no target modules ends its line with no " to ..." part.
    if (count == 0) {
        d.out.println();
        return;
    }
    // For example, two targets give " to ... 2", followed by two lines indented one level deeper.
    d.out.println(" to ... " + std::to_string(count));
    d.out.indent(+1);
    for (unsigned i = 0; i < count; ++i) {
        const std::uint16_t module = d.in.u2("target module index");
        d.out.print(index(module)).tab().println("// ... to " + d.describe(module));
    }
    d.out.indent(-1);
}

// A table's count, then its name as a comment, for example "3", a tab, and "// requires".
void tableHeader(Decoding& d, unsigned count, const char* title)
{
    d.out.print(std::to_string(count)).tab().println(std::string("// ") + title);
}

} // namespace

// Reads the Module attribute field by field in its fixed order while writing each part. The header
// is followed by the requires, exports, opens, uses and provides tables, each with its count line.
// Every read advances d.in, so the order of the reads is the order of the attribute's bytes.
void decodeModule(Decoding& d)
{
    d.out.println("Module:");
    // Everything below "Module:" sits one level in; the final indent(-1) undoes this.
    d.out.indent(+1);
    // All three header fields are read before anything is printed, because the flag names go on
    // the name's line and the version goes on a line of its own.
    const std::uint16_t name = d.in.u2("module_name_index");
    const std::uint16_t flags = d.in.u2("module_flags");
    const std::uint16_t version = d.in.u2("module_version_index");
    d.out.print(index(name) + "," + hex(flags)).tab().print("// " + d.describe(name));
    if (flags & kAccOpen)
        d.out.print(" ACC_OPEN");
    if (flags & kAccMandated)
        d.out.print(" ACC_MANDATED");
    if (flags & kAccSynthetic)
        d.out.print(" ACC_SYNTHETIC");
    d.out.println();
    d.out.print(index(version));
    // A version index of 0 means no version: "#0" is printed with no comment.
    if (version != 0)
        d.out.tab().print("// " + d.describe(version));
    d.out.println();

    const std::uint16_t requires = d.in.u2("requires_count");
    tableHeader(d, requires, "requires");
    d.out.indent(+1);
    for (unsigned i = 0; i < requires; ++i) {
        const std::uint16_t module = d.in.u2("requires_index");
        const std::uint16_t requiresFlags = d.in.u2("requires_flags");
        const std::uint16_t requiresVersion = d.in.u2("requires_version_index");
        d.out.print(index(module) + "," + hex(requiresFlags)).tab().print("// " + d.describe(module));
        // In requires_flags, bit 0x0020 is ACC_TRANSITIVE. It is the same bit that means ACC_OPEN
        // in module_flags.
        if (requiresFlags & kAccTransitive)
            d.out.print(" ACC_TRANSITIVE");
        if (requiresFlags & kAccStaticPhase)
            d.out.print(" ACC_STATIC_PHASE");
        if (requiresFlags & kAccSynthetic)
            d.out.print(" ACC_SYNTHETIC");
        if (requiresFlags & kAccMandated)
            d.out.print(" ACC_MANDATED");
        d.out.println();
        d.out.print(index(requiresVersion));
        // As with the module's own version, a requires_version_index of 0 prints as "#0" alone.
        if (requiresVersion != 0)
            d.out.tab().print("// " + d.describe(requiresVersion));
        d.out.println();
    }
    d.out.indent(-1);

    const std::uint16_t exports = d.in.u2("exports_count");
    tableHeader(d, exports, "exports");
    d.out.indent(+1);
    for (unsigned i = 0; i < exports; ++i)
        exportOrOpen(d, "exports_to_count");
    d.out.indent(-1);

    const std::uint16_t opens = d.in.u2("opens_count");
    tableHeader(d, opens, "opens");
    d.out.indent(+1);
    for (unsigned i = 0; i < opens; ++i)
        exportOrOpen(d, "opens_to_count");
    d.out.indent(-1);

    const std::uint16_t uses = d.in.u2("uses_count");
    tableHeader(d, uses, "uses");
    d.out.indent(+1);
    for (unsigned i = 0; i < uses; ++i) {
        const std::uint16_t service = d.in.u2("uses_index");
        d.out.print(index(service)).tab().println("// " + d.describe(service));
    }
    d.out.indent(-1);

    const std::uint16_t provides = d.in.u2("provides_count");
    tableHeader(d, provides, "provides");
    d.out.indent(+1);
    for (unsigned i = 0; i < provides; ++i) {
        const std::uint16_t service = d.in.u2("provides_index");
        const std::uint16_t count = d.in.u2("provides_with_count");
        // Each service carries its own count of implementations, for example "// ... with ... 2",
        // followed by one indented line per implementation.
        d.out.print(index(service)).tab().println("// " + d.describe(service) + " with ... " + std::to_string(count));
        d.out.indent(+1);
        for (unsigned w = 0; w < count; ++w) {
            const std::uint16_t implementation = d.in.u2("provides_with_index");
            d.out.print(index(implementation)).tab().println("// ... with " + d.describe(implementation));
        }
        d.out.indent(-1);
    }
    // The first indent(-1) closes the provides table opened above. The second undoes the "Module:"
    // level.
    d.out.indent(-1);
    d.out.indent(-1);
}
