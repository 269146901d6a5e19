#include "CodeClass.hpp"

namespace {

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

    const Bytes code = Bytes()
                           .u1(0x1b)                      // 0: iload_1
                           .u1(0xaa).u1(0).u1(0)          // 1: tableswitch, two bytes of padding
                           .u4(29).u4(0).u4(1).u4(23).u4(29) // default, low, high, the two offsets
                           .u1(0xc4).u1(0x84).u2(1).u2(5) // 24: wide iinc 1, 5
                           .u1(0xb1);                     // 30: return
    const Bytes exceptions =
        Bytes().u2(0).u2(24).u2(30).u2(failure).u2(24).u2(30).u2(30).u2(0).u2(1).u2(30).u2(30).u2(0);
    const Bytes lines = Bytes().u2(3).u2(0).u2(10).u2(3).u2(12).u2(24).u2(11);
    b.addMethod(0x0001, "run", "(I)V",
                {codeAttribute(b, code, exceptions, 3,
                               {b.attribute("LineNumberTable", lines),
                                b.attribute("StackMapTable", Bytes().u2(1).u1(30))})});
    b.addMethod(0x0401, "later", "()V");
    b.addMethod(0x0001, "broken", "()V", {codeAttribute(b, Bytes{0x1b, 0xcb}, Bytes(), 0, {})});

    b.addAttribute(b.attribute("NestMembers", Bytes().u2(1).u2(nest)));
    b.addAttribute(b.attribute("Quirk", Bytes{1, 2, 3}));
    b.addAttribute(b.attribute("NestHost", Bytes().u2(nest).u1(9)));
    return b.build();
}
