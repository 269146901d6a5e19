/*
 * Builds two small class files for tests byte by byte with ClassFileBuilder. Each offset named in
 * the header's listing is where an instruction or operand lands. Pool indices returned by the
 * builder go into operands and tables, so those entries are added before the code that uses them.
 */
#include "CodeClass.hpp"

namespace {

// max_stack and max_locals are both written as 2. The exception table arrives as raw bytes, so the
// caller passes its entry count, with each entry taking eight bytes.
Bytes codeAttribute(ClassFileBuilder& b, const Bytes& code, const Bytes& exceptionTable, unsigned exceptionCount,
                    const std::vector<Bytes>& attributes)
{
    Bytes info;
    info.u2(2).u2(2).u4(static_cast<std::uint32_t>(code.size())).raw(code);
    info.u2(exceptionCount).raw(exceptionTable);
    info.u2(static_cast<unsigned>(attributes.size()));
    for (const Bytes& attribute : attributes)
        info.raw(attribute);
    return b.attribute("Code", info);
}

} // namespace

ByteVector codeClass()
{
    ClassFileBuilder b;
    b.thisClass("c/Code").superClass("java/lang/Object");
    const std::uint16_t failure = b.classRef("c/Failure");
    const std::uint16_t nest = b.classRef("c/Code$Inner");

    // The tableswitch opcode is at 1, so two padding bytes bring its operands to offset 4. Its
    // jumps count from 1: default 29 lands on 30, and 23 lands on 24.
    const Bytes code = Bytes()
                           .u1(0x1b)                      // 0: iload_1
                           .u1(0xaa).u1(0).u1(0)          // 1: tableswitch, two bytes of padding
                           .u4(29).u4(0).u4(1).u4(23).u4(29) // default, low, high, the two offsets
                           .u1(0xc4).u1(0x84).u2(1).u2(5) // 24: wide iinc 1, 5
                           .u1(0xb1);                     // 30: return
    // Each entry is start, end, handler, catch type. A catch type of 0 catches anything.
    const Bytes exceptions =
        Bytes().u2(0).u2(24).u2(30).u2(failure).u2(24).u2(30).u2(30).u2(0).u2(1).u2(30).u2(30).u2(0);
    // A count of 3 comes first, then pairs of start offset and line number.
    const Bytes lines = Bytes().u2(3).u2(0).u2(10).u2(3).u2(12).u2(24).u2(11);
    b.addMethod(0x0001, "run", "(I)V",
                {codeAttribute(b, code, exceptions, 3,
                               {b.attribute("LineNumberTable", lines),
                                b.attribute("StackMapTable", Bytes().u2(1).u1(30))})});
    b.addMethod(0x0401, "later", "()V");
    // The code is iload_1 followed by an opcode byte that the listing calls unknown.
    b.addMethod(0x0001, "broken", "()V", {codeAttribute(b, Bytes{0x1b, 0xcb}, Bytes(), 0, {})});

    b.addAttribute(b.attribute("NestMembers", Bytes().u2(1).u2(nest)));
    b.addAttribute(b.attribute("Quirk", Bytes{1, 2, 3}));
    // The info is three bytes, one more than a single class index fills, so it does not decode as
    // a NestHost.
    b.addAttribute(b.attribute("NestHost", Bytes().u2(nest).u1(9)));
    return b.build();
}

ByteVector linkClass()
{
    ClassFileBuilder b;
    b.thisClass("c/Links").superClass("java/lang/Object");
    // A String entry (tag 8) points at a Utf8 entry of six bytes for five characters.
    const std::uint16_t text = b.rawEntry(Bytes().u1(8).u2(b.utf8("h\xc3\xa9llo")));
    const std::uint16_t owner = b.classRef("c/Links");
    // A NameAndType entry (tag 12) feeds a Methodref (tag 10) owned by the class's own Class
    // entry.
    const std::uint16_t nameAndType = b.rawEntry(Bytes().u1(12).u2(b.nameIndex("helper")).u2(b.nameIndex("()V")));
    const std::uint16_t helper = b.rawEntry(Bytes().u1(10).u2(owner).u2(nameAndType));
    // The goto at 5 with offset 3 lands on 8. The lookupswitch at 9 pads to 12, and default 27
    // lands on 36. The goto at 37 writes 0x10000 - 34, which reads as -34 when signed, so it lands
    // on 3.
    const Bytes run = Bytes()
                          .u1(0x12).u1(text)          // 0: ldc
                          .u1(0xb8).u2(helper)        // 2: invokestatic
                          .u1(0xa7).u2(3)             // 5: goto 8
                          .u1(0x1b)                   // 8: iload_1
                          .u1(0xab).u1(0).u1(0)       // 9: lookupswitch, padding at 10 and 11
                          .u4(27).u4(2)               // default 36, two pairs
                          .u4(1).u4(28).u4(5).u4(27)  // 1 -> 37, 5 -> 36
                          .u1(0x00)                   // 36: nop
                          .u1(0xa7).u2(0x10000 - 34)  // 37: goto 3
                          .u1(0x12).u1(99)            // 40: ldc #99
                          .u1(0xb1);                  // 42: return
    b.addMethod(0x0009, "run", "(I)V", {codeAttribute(b, run, Bytes(), 0, {})});
    // The goto at 0 jumps 4 to offset 4, over the opcode byte at 3.
    b.addMethod(0x0009, "broken", "()V", {codeAttribute(b, Bytes{0xa7, 0, 4, 0xcb, 0}, Bytes(), 0, {})});
    b.addMethod(0x0009, "helper", "()V", {codeAttribute(b, Bytes{0xb1}, Bytes(), 0, {})});
    return b.build();
}
