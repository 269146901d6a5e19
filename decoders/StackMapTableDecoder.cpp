// StackMapTable: the verification frames of a method's code, as javap -v
// writes them.
#include "AttributeDecoding.hpp"

namespace {

// One verification type: "int", "class java/lang/String", "uninitialized 76".
std::string verificationType(Decoding& d)
{
    // The offset is taken before the tag is read, so an unknown tag is reported at the tag byte
    // itself rather than after it.
    const std::size_t at = d.in.offset();
    const std::uint8_t tag = d.in.u1("verification type tag");
    switch (tag) {
    case 0: return "top";
    case 1: return "int";
    case 2: return "float";
    case 3: return "double";
    case 4: return "long";
    case 5: return "null";
    case 6: return "this";
    // Tag 7 carries a two-byte constant-pool index, which d.reference renders, as in "class
    // java/lang/String".
    case 7: return d.reference(d.in.u2("cpool_index"));
    // Tag 8 carries the two-byte code offset of the instruction that created the object.
    case 8: return "uninitialized " + std::to_string(d.in.u2("offset"));
    // Tags above 8 are reported through stopAt at the tag's own offset.
    default: d.in.stopAt(at, "unknown verification type tag " + std::to_string(tag));
    }
}

// "locals = [ int, class X ]"; an empty list is "locals = []".
void typeList(Decoding& d, const char* name, unsigned count)
{
    // With count 2 this gives "locals = [ int, class X ]": a comma after every item but the last,
    // and a space before the closing bracket. With count 0 the loop does not run and the line is
    // "locals = []".
    std::string text = std::string(name) + " = [";
    for (unsigned i = 0; i < count; ++i)
        text += " " + verificationType(d) + (i + 1 == count ? " " : ",");
    d.out.println(text + "]");
}

void frame(Decoding& d)
{
    const std::size_t at = d.in.offset();
    const unsigned type = d.in.u1("frame_type");
    const std::string header = "frame_type = " + std::to_string(type) + " ";
    auto offsetDelta = [&d] { d.out.println("offset_delta = " + std::to_string(d.in.u2("offset_delta"))); };

    // Types 0 to 63 are same frames: the offset delta is the type itself, so no further bytes
    // follow.
    if (type <= 63) {
        d.out.println(header + "/* same */");
        return;
    }
    // Types 64 to 127 hold exactly one stack item and no offset_delta field.
    if (type <= 127) {
        d.out.println(header + "/* same_locals_1_stack_item */");
        d.out.indent(+1);
        typeList(d, "stack", 1);
        d.out.indent(-1);
        return;
    }
    // Types 128 to 246 are reserved in the class file format.
    if (type <= 246)
        d.in.stopAt(at, "reserved frame type " + std::to_string(type));
    if (type == 247) {
        d.out.println(header + "/* same_locals_1_stack_item_frame_extended */");
        d.out.indent(+1);
        offsetDelta();
        typeList(d, "stack", 1);
    } else if (type <= 250) {
        d.out.println(header + "/* chop */");
        d.out.indent(+1);
        offsetDelta();
    } else if (type == 251) {
        d.out.println(header + "/* same_frame_extended */");
        d.out.indent(+1);
        offsetDelta();
    } else if (type <= 254) {
        d.out.println(header + "/* append */");
        d.out.indent(+1);
        offsetDelta();
        // An append frame adds type minus 251 locals; for example, 253 adds 2.
        typeList(d, "locals", type - 251);
    } else {
        d.out.println(header + "/* full_frame */");
        d.out.indent(+1);
        offsetDelta();
        // Each count is read before its list, matching the order of the fields in the frame.
        typeList(d, "locals", d.in.u2("number_of_locals"));
        typeList(d, "stack", d.in.u2("number_of_stack_items"));
    }
    d.out.indent(-1);
}

} // namespace

void decodeStackMapTable(Decoding& d)
{
    const std::uint16_t count = d.in.u2("number_of_entries");
    d.out.println("StackMapTable: number_of_entries = " + std::to_string(count));
    d.out.indent(+1);
    for (unsigned i = 0; i < count; ++i)
        frame(d);
    d.out.indent(-1);
}
