/*
 * Maps an attribute name to the function that decodes its info bytes and runs that function over
 * the bytes, collecting javap-style lines into a DecodedAttribute. Each decoder reads fields
 * through an InfoReader, names pool entries through the ConstantPoolView and writes through a
 * DecodedLineWriter, all bundled in one Decoding. A fault anywhere surfaces as an
 * InfoReader::Stop. The top-level call turns that Stop into an incomplete result and keeps the
 * lines written so far. The nested call rethrows it with its offset moved into the outer
 * attribute's bytes.
 */
#include "AttributeDecoders.hpp"

#include "AttributeDecoding.hpp"

#include <cstdio>
#include <vector>

namespace {

// One row of the name-to-decoder table; the name is compared exactly, including case.
struct NamedDecoder {
    const char* name;
    AttributeDecoder decode;
};

const NamedDecoder kDecoders[] = {
    {"StackMapTable", decodeStackMapTable},
    {"BootstrapMethods", decodeBootstrapMethods},
    {"NestHost", decodeNestHost},
    {"NestMembers", decodeNestMembers},
    {"PermittedSubclasses", decodePermittedSubclasses},
    {"Record", decodeRecord},
    {"Module", decodeModule},
    {"ModulePackages", decodeModulePackages},
    {"ModuleMainClass", decodeModuleMainClass},
    {"MethodParameters", decodeMethodParameters},
    {"RuntimeVisibleParameterAnnotations", decodeRuntimeVisibleParameterAnnotations},
    {"RuntimeInvisibleParameterAnnotations", decodeRuntimeInvisibleParameterAnnotations},
    {"RuntimeVisibleTypeAnnotations", decodeRuntimeVisibleTypeAnnotations},
    {"RuntimeInvisibleTypeAnnotations", decodeRuntimeInvisibleTypeAnnotations},
    {"LocalVariableTypeTable", decodeLocalVariableTypeTable},
    {"SourceDebugExtension", decodeSourceDebugExtension},
    // Inside a record component these come as raw bytes too.
    {"Signature", decodeSignature},
    {"RuntimeVisibleAnnotations", decodeRuntimeVisibleAnnotations},
    {"RuntimeInvisibleAnnotations", decodeRuntimeInvisibleAnnotations},
};

// Decoders read only the fields they know, so any bytes after them count as a fault rather than
// being ignored silently.
void checkNothingLeft(const InfoReader& in)
{
    if (!in.atEnd())
        in.stop(std::to_string(in.left()) + " bytes left over after the attribute's contents");
}

} // namespace

// Linear scan of kDecoders; the first row whose name equals `name` wins, and an unknown name
// yields null.
AttributeDecoder findAttributeDecoder(const std::string& name)
{
    for (const NamedDecoder& decoder : kDecoders) {
        if (name == decoder.name)
            return decoder.decode;
    }
    return nullptr;
}

bool hasAttributeDecoder(const std::string& name)
{
    return findAttributeDecoder(name) != nullptr;
}

// Unknown names return at once with no lines and `complete` left true. `out` writes straight into
// `decoded.lines`, so the lines survive even when the decoder stops partway.
DecodedAttribute decodeAttribute(const std::string& name, const unsigned char* info, std::size_t size,
                                 const ConstantPoolView& pool)
{
    DecodedAttribute decoded;
    const AttributeDecoder decoder = findAttributeDecoder(name);
    if (!decoder)
        return decoded;
    InfoReader in(info, size);
    DecodedLineWriter out(decoded.lines);
    Decoding d{in, out, pool};
    try {
        decoder(d);
        // Runs only after the decoder returned normally; leftover bytes then end the result the
        // same way a short read would.
        checkNothingLeft(in);
    } catch (const InfoReader::Stop& stop) {
        // Commits a line the decoder had opened but not ended, so the partial line before the
        // fault is kept.
        out.flush();
        decoded.complete = false;
        decoded.errorOffset = stop.offset;
        decoded.problem = stop.problem;
    }
    return decoded;
}

// The whole info block is taken with bytes() before the name is resolved, so the outer reader ends
// up past this attribute whether or not a decoder exists.
void decodeNestedAttribute(Decoding& d)
{
    const std::size_t start = d.in.offset();
    const std::uint16_t nameIndex = d.in.u2("attribute_name_index");
    const std::uint32_t length = d.in.u4("attribute_length");
    const std::size_t infoStart = d.in.offset();
    const unsigned char* info = d.in.bytes(length, "attribute info");
    std::string name;
    // A bad name index is reported at `start`, the nested attribute's first byte, rather than at
    // the current read position.
    if (!d.pool.utf8At(nameIndex, name))
        d.in.stopAt(start, "attribute name #" + std::to_string(nameIndex) + " is no Utf8 entry");
    const AttributeDecoder decoder = findAttributeDecoder(name);
    // With no decoder, the nested attribute becomes one line such as "Foo: length = 0x1A" for a
    // length of 26, and its bytes are skipped.
    if (!decoder) {
        d.out.println(name + ": length = 0x" + [&] {
            char text[16];
            std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(length));
            return std::string(text);
        }());
        return;
    }
    // A separate reader confined to `length` bytes, so the nested decoder cannot read into the
    // bytes that follow it.
    InfoReader nested(info, length);
    Decoding inner{nested, d.out, d.pool};
    try {
        decoder(inner);
        checkNothingLeft(nested);
    } catch (const InfoReader::Stop& stop) {
        // Rebases the fault into the outer bytes. For example, with infoStart 16 and a fault at
        // nested offset 3, the reported offset is 19, and the problem is prefixed with the
        // attribute's name.
        throw InfoReader::Stop{static_cast<std::uint32_t>(infoStart + stop.offset), name + ": " + stop.problem};
    }
}

// ---- Attributes of a few fields each ----

void decodeNestHost(Decoding& d)
{
    d.out.println("NestHost: " + d.reference(d.in.u2("host_class_index")));
}

namespace {

// NestMembers and PermittedSubclasses: a counted list of classes.
void decodeClassList(Decoding& d, const char* title)
{
    // Each of the `count` entries is a two-byte pool index, described one per line one level
    // deeper than the title.
    const std::uint16_t count = d.in.u2("number_of_classes");
    d.out.println(std::string(title) + ":");
    d.out.indent(+1);
    for (unsigned i = 0; i < count; ++i)
        d.out.println(d.describe(d.in.u2("classes")));
    d.out.indent(-1);
}

// Turns internal names into Java form, so "java/util/List" becomes "java.util.List".
std::string dotted(std::string name)
{
    for (char& ch : name) {
        if (ch == '/')
            ch = '.';
    }
    return name;
}

} // namespace

void decodeNestMembers(Decoding& d) { decodeClassList(d, "NestMembers"); }
void decodePermittedSubclasses(Decoding& d) { decodeClassList(d, "PermittedSubclasses"); }

void decodeBootstrapMethods(Decoding& d)
{
    const std::uint16_t count = d.in.u2("num_bootstrap_methods");
    d.out.println("BootstrapMethods:");
    // Each method opens three levels: one for its entry, one for "Method arguments:" and one for
    // the arguments. The indent(-3) at the end of the loop body closes all three before the next
    // method.
    for (unsigned i = 0; i < count; ++i) {
        const std::uint16_t method = d.in.u2("bootstrap_method_ref");
        d.out.indent(+1);
        d.out.println(std::to_string(i) + ": #" + std::to_string(method) + " " + d.describe(method));
        d.out.indent(+1);
        d.out.println("Method arguments:");
        d.out.indent(+1);
        const std::uint16_t arguments = d.in.u2("num_bootstrap_arguments");
        for (unsigned a = 0; a < arguments; ++a) {
            const std::uint16_t argument = d.in.u2("bootstrap_arguments");
            d.out.println("#" + std::to_string(argument) + " " + d.describe(argument));
        }
        d.out.indent(-3);
    }
}

void decodeMethodParameters(Decoding& d)
{
    // The count is one byte here, unlike the two-byte counts of the other lists.
    const std::uint8_t count = d.in.u1("parameters_count");
    d.out.println("MethodParameters:");
    d.out.indent(+1);
    // Pads the first column to 30 characters so that the flags line up under the "Flags" header.
    auto row = [&d](const std::string& name, const std::string& flags) {
        std::string text = name;
        if (text.size() < 30)
            text.append(30 - text.size(), ' ');
        d.out.println(text + " " + flags);
    };
    row("Name", "Flags");
    for (unsigned i = 0; i < count; ++i) {
        const std::uint16_t name = d.in.u2("name_index");
        const std::uint16_t flags = d.in.u2("access_flags");
        std::string flagText;
        // Flag words are appended in the order final, mandated, synthetic, whatever the order of
        // the bits. A parameter with no set bits gets an empty flag column, which println then
        // trims.
        if (flags & 0x0010)
            flagText += "final ";
        if (flags & 0x8000)
            flagText += "mandated ";
        if (flags & 0x1000)
            flagText += "synthetic";
        // Name index 0 means the parameter has no name, so it is shown as "<no name>" instead of
        // being looked up.
        row(name != 0 ? d.describe(name) : std::string("<no name>"), flagText);
    }
    d.out.indent(-1);
}

void decodeLocalVariableTypeTable(Decoding& d)
{
    const std::uint16_t count = d.in.u2("local_variable_type_table_length");
    d.out.println("LocalVariableTypeTable:");
    d.out.indent(+1);
    d.out.println("Start  Length  Slot  Name   Signature");
    for (unsigned i = 0; i < count; ++i) {
        // The fields are read in their stored order (start, length, name, signature, slot) but
        // printed as Start, Length, Slot, Name, Signature.
        const unsigned start = d.in.u2("start_pc");
        const unsigned length = d.in.u2("length");
        const std::uint16_t name = d.in.u2("name_index");
        const std::uint16_t signature = d.in.u2("signature_index");
        const unsigned slot = d.in.u2("index");
        char numbers[64];
        std::snprintf(numbers, sizeof numbers, "%5u %7u %5u ", start, length, slot);
        std::string nameText = d.describe(name);
        // Right-aligns short names in a five-character column; longer names push the signature
        // further right.
        if (nameText.size() < 5)
            nameText.insert(0, 5 - nameText.size(), ' ');
        d.out.println(numbers + nameText + "   " + d.describe(signature));
    }
    d.out.indent(-1);
}

void decodeSourceDebugExtension(Decoding& d)
{
    // The attribute has no count; its payload is every remaining byte, so checkNothingLeft cannot
    // fail afterwards.
    const std::size_t size = d.in.left();
    const unsigned char* bytes = d.in.bytes(size, "debug_extension");
    d.out.println("SourceDebugExtension:");
    d.out.indent(+1);
    // javap splits the text at every run of line ends and drops the empty
    // pieces at the end.
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // Traced on "a\n\nb\n": the first piece is "a", the run "\n\n" is skipped, then comes "b", and
    // the trailing newline ends the loop. Empty input yields one empty piece, which the loop below
    // removes.
    while (start <= text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = text.find_first_not_of("\r\n", end);
        if (start == std::string::npos)
            break;
    }
    // Only trailing empty pieces are dropped. An empty piece caused by a line end at the very
    // start stays as a blank line.
    while (!pieces.empty() && pieces.back().empty())
        pieces.pop_back();
    for (const std::string& piece : pieces)
        d.out.println(piece);
    d.out.indent(-1);
}

void decodeSignature(Decoding& d)
{
    const std::uint16_t index = d.in.u2("signature_index");
    // tab() moves the "// ..." text into the comment, which javapText places at the comment
    // column.
    d.out.print("Signature: #" + std::to_string(index)).tab().println("// " + d.describe(index));
}

void decodeModulePackages(Decoding& d)
{
    const std::uint16_t count = d.in.u2("package_count");
    d.out.println("ModulePackages:");
    d.out.indent(+1);
    for (unsigned i = 0; i < count; ++i) {
        const std::uint16_t index = d.in.u2("package_index");
        // Package entries are described with slashes, so dotted() converts them to Java form.
        d.out.print("#" + std::to_string(index)).tab().println("// " + dotted(d.describe(index)));
    }
    d.out.indent(-1);
}

void decodeModuleMainClass(Decoding& d)
{
    const std::uint16_t index = d.in.u2("main_class_index");
    // The main class is described with slashes and shown dotted, as for the packages above.
    d.out.print("ModuleMainClass: #" + std::to_string(index)).tab().println("// " + dotted(d.describe(index)));
}
