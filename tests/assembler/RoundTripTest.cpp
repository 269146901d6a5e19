// Classes with what compilers rarely write come back byte for byte from
// their text: each case is a small class that holds one kind of oddity,
// and the text shows it the way a user can read and keep it.
#include "AssemblerTestSupport.hpp"

#include "ClassText.hpp"
#include "DetachedParse.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

// A method's Code attribute info: max_stack 2, max_locals 2, the code,
// no exception table, and `attributes`.
Bytes codeInfo(const Bytes& code, const std::vector<Bytes>& attributes = {})
{
    // The code goes in raw after its u4 length, and each entry of `attributes` is appended as it
    // is, so it must already be a whole attribute with name index and length, as b.attribute
    // makes.
    Bytes info;
    info.u2(2).u2(2).u4(static_cast<std::uint32_t>(code.size())).raw(code).u2(0).u2(static_cast<unsigned>(attributes.size()));
    for (const Bytes& attribute : attributes)
        info.raw(attribute);
    return info;
}

ClassFileBuilder baseClass()
{
    // Each case starts from a fresh builder that names p/Odd and its superclass.
    ClassFileBuilder builder;
    builder.thisClass("p/Odd").superClass("java/lang/Object");
    return builder;
}

struct OddClass {
    const char* name;
    std::function<ByteVector()> build;
    std::vector<std::string> textHolds; // lines or parts of lines the text must show
};

std::vector<OddClass> oddClasses()
{
    return {
        {"duplicate and unused pool entries, an attribute named by the first of two spellings",
         [] {
             ClassFileBuilder b = baseClass();
             // Two Utf8 entries spell Code and the method's attribute names the first, so the text
             // must state which index it uses, shown as "Code: name=#".
             const std::uint16_t firstCode = b.utf8("Code");
             b.utf8("Code");
             b.integer(7); // used by nothing
             // A Utf8 that spells the superclass's name once more.
             b.utf8("java/lang/Object");
             b.addMethod(0x0009, "m", "()V", {attributeBytes(firstCode, codeInfo(Bytes().u1(0xb1)))});
             return b.build();
         },
         {"Code: name=#"}},
        {"Unicode entries, surrogates and NUL among their units",
         [] {
             ClassFileBuilder b = baseClass();
             b.rawEntry(Bytes().u1(2).u2(5).u2(0x41).u2(0xD800).u2(0).u2(0xE9).u2(0xDC00));
             return b.build();
         },
         {"Unicode            \"A\\ud800\\u0000é\\udc00\""}},
        {"Utf8 entries in encodings other than the shortest",
         [] {
             ClassFileBuilder b = baseClass();
             // Overlong, truncated, invalid and surrogate encodings sit beside ordinary strings;
             // bytes that decode to no character come back as \x escapes, and a surrogate pair
             // written as two three-byte sequences comes back as the one character it forms.
             for (const std::string& text :
                  {std::string("\xC1\x81"), std::string("\xE0\x80\x80"), std::string("a\0b", 3), std::string("\xF5"),
                   std::string("\xED\xA0\x80"), std::string("\xED\xA0\xBD\xED\xB8\x80"), std::string("\xC0\x80"),
                   std::string("\x01\x7F"), std::string(" lead"), std::string("a//b"), std::string(""),
                   std::string("\"q\\"), std::string("\xE2\x80\xA8"), std::string("\xC3"), std::string("\x80")})
                 b.utf8(text);
             return b.build();
         },
         {"\"\\xc1\\x81\"", "\"\\xe0\\x80\\x80\"", "\"a\\x00b\"", "\"\\ud800\"", "\"😀\"", "\"\\u0000\"", "\"\"",
          "\"\\\"q\\\\\"", "\"\\u2028\""}},
        {"NaNs of other bits, negative zero and awkward reals",
         [] {
             ClassFileBuilder b = baseClass();
             // Float entries (tag 4) given by their bits: NaNs with unusual bits are written by
             // their bits, while negative zero and the smallest positive value get a decimal form.
             b.rawEntry(Bytes().u1(4).u4(0x7FC00001));
             b.rawEntry(Bytes().u1(4).u4(0xFF800001));
             b.rawEntry(Bytes().u1(4).u4(0x80000000));
             b.rawEntry(Bytes().u1(4).u4(0x00000001));
             // A Double (tag 6) takes two pool slots, hence the 2.
             b.rawEntry(Bytes().u1(6).u8(0x7FF0000000000001ull), 2);
             b.rawEntry(Bytes().u1(6).u8(0x44C78C5E0B8D8A04ull), 2); // 2.2240000000000002E23
             return b.build();
         },
         {"bits=0x7fc00001", "bits=0xff800001", "-0.0f", "1.4E-45f", "bits=0x7ff0000000000001"}},
        {"a Long in the last slot, its second slot past the count",
         [] {
             ClassFileBuilder b = baseClass();
             b.longConstant(5);
             ByteVector bytes = b.build();
             // Bytes 8 and 9 hold constant_pool_count, after the magic and the two versions; one
             // less leaves the Long's second slot outside the count, which the text records as an
             // explicit count.
             --bytes[9]; // constant_pool_count, low byte
             return bytes;
         },
         {"Constant pool: count="}},
        {"attribute lengths that disagree with the contents",
         [] {
             ClassFileBuilder b = baseClass();
             // The stated length 5 exceeds the two-byte index the attribute holds, and the text
             // keeps it as length=5.
             b.addAttribute(Bytes().u2(b.nameIndex("Signature")).u4(5).u2(b.utf8("Ljava/lang/Object;")));
             // The last attribute of the file, cut short: its length states more than the file holds.
             b.addAttribute(Bytes().u2(b.nameIndex("Cut")).u4(10).u1(1).u1(2).u1(3));
             return b.build();
         },
         {"Signature: #", "length=5", "Cut: bytes length=10", "01 02 03"}},
        {"code that javap does not show whole",
         [] {
             ClassFileBuilder b = baseClass();
             // Tag 11 is an InterfaceMethodref and 12 a NameAndType; the invokedynamic's tag 18
             // entry names bootstrap method 0.
             const std::uint16_t list = b.rawEntry(Bytes().u1(11).u2(b.classRef("java/util/List")).u2(
                 b.rawEntry(Bytes().u1(12).u2(b.utf8("size")).u2(b.utf8("()I")))));
             const std::uint16_t indy = b.rawEntry(Bytes().u1(18).u2(0).u2(
                 b.rawEntry(Bytes().u1(12).u2(b.utf8("run")).u2(b.utf8("()V")))));
             Bytes code;
             // Each instruction carries a value javap does not print: nonzero switch padding, the
             // wide form of iload, invokeinterface's last byte 5, invokedynamic's trailing 0x0102
             // (258), a goto of 0xFFE8, that is -24, from 34 to 10 inside the switch, and an
             // unknown opcode kept as three raw bytes up to the end at 40.
             code.u1(0x1a)                                                      // 0: iload_0
                 .u1(0xaa).u1(7).u1(9).u4(19).u4(0).u4(0).u4(19)                // 1: tableswitch, padding 07 09
                 .u1(0xc4).u1(0x15).u2(3)                                        // 20: wide iload 3
                 .u1(0xb9).u2(list).u1(1).u1(5)                                  // 24: invokeinterface, last byte 5
                 .u1(0xba).u2(indy).u2(0x0102)                                   // 29: invokedynamic, 0x0102
                 .u1(0xa7).u2(0xFFE8)                                            // 34: goto 10, inside the switch
                 .u1(0xcb).u1(0xff).u1(0x00);                                     // 37: no such opcode
             b.addMethod(0x0009, "m", "(I)V", {b.attribute("Code", codeInfo(code))});
             return b.build();
         },
         {"tableswitch   padding=0709 { // 0 to 0", "#", ",  1, 5", ",  258", "goto          10",
          "iload_w       3", "37: bytes cb ff 00", "40:"}},
        {"frames in the forms a compiler would not choose, and frames that do not decode",
         [] {
             ClassFileBuilder b = baseClass();
             const std::uint16_t object = b.classRef("java/lang/Object");
             Bytes code;
             code.u1(0xbb).u2(object).u1(0x59).u1(0x57).u1(0x57).u1(0x00).u1(0xb1); // new, dup, pop, pop, nop, return
             // Frame type 251 with delta 4 puts a frame at 4, where a plain same frame would do;
             // the full frame's delta 0 puts it at 4 + 0 + 1 = 5, with one local of tag 8,
             // uninitialized at offset 0, the new.
             const Bytes table = Bytes().u2(2).u1(251).u2(4)                       // same_frame_extended at 4
                                     .u1(255).u2(0).u2(1).u1(8).u2(0).u2(0);      // full at 5: uninitialized 0
             // Type 200 lies in the reserved range, so the whole table is shown as bytes; the
             // StackMap entry beside it has a local of tag 9, which the text shows as "tag 9".
             const Bytes broken = Bytes().u2(1).u1(200);                          // a reserved frame type
             const Bytes stackMap = Bytes().u2(1).u2(4).u2(2).u1(1).u1(9).u2(1).u1(7).u2(object);
             b.addMethod(0x0009, "m", "()V",
                         {b.attribute("Code", codeInfo(code, {b.attribute("StackMapTable", table)}))});
             b.addMethod(0x0009, "n", "()V",
                         {b.attribute("Code", codeInfo(code, {b.attribute("StackMapTable", broken),
                                                              b.attribute("StackMap", stackMap)}))});
             return b.build();
         },
         {"4: same_extended", "5: full locals=[ uninitialized 0 ] stack=[]", "StackMapTable: bytes",
          "4: frame locals=[ int, tag 9 ] stack=[ #"}},
        {"names with line breaks, in the comments that show them",
         [] {
             ClassFileBuilder b = baseClass();
             // A carriage return and a line feed in a method name, and a line feed in a field
             // name; the text escapes them in quoted entries, comments and signatures.
             const std::string name("a\rb\nc");
             const std::uint16_t self = b.rawEntry(Bytes().u1(10).u2(b.classRef("p/Odd")).u2(
                 b.rawEntry(Bytes().u1(12).u2(b.utf8(name)).u2(b.utf8("()V")))));
             const Bytes code = Bytes().u1(0xb8).u2(self).u1(0xb1);
             b.addField(0x0002, "x\ny", "I");
             b.addMethod(0x000a, name, "()V", {b.attribute("Code", codeInfo(code))});
             return b.build();
         },
         {"// Method p/Odd.\"a\\rb\\nc\":()V", "#7 = Utf8               \"a\\rb\\nc\"", "void a\\rb\\nc()"}},
        {"a list that states more entries than the class, which ends inside it, holds",
         [] {
             ClassFileBuilder b = baseClass();
             const std::uint16_t type = b.utf8("Lp/A;");
             // Length 6 holds the count 2 and one annotation with no pairs; the attribute ends the
             // class before any second annotation, and the text keeps the stated count.
             b.addAttribute(Bytes().u2(b.nameIndex("RuntimeVisibleAnnotations")).u4(6).u2(2).u2(type).u2(0));
             return b.build();
         },
         {"RuntimeVisibleAnnotations: count=2"}},
        {"annotations of every element kind, and a default",
         [] {
             ClassFileBuilder b = baseClass();
             const std::uint16_t type = b.utf8("Lp/A;");
             const std::uint16_t name = b.utf8("v");
             const std::uint16_t value = b.integer(3);
             Bytes annotations;
             // One annotation with five pairs, all named v: an int, an enum, a class, an array of
             // a string and a J value, and a nested annotation with no pairs.
             annotations.u2(1).u2(type).u2(5)
                 .u2(name).u1('I').u2(value)
                 .u2(name).u1('e').u2(type).u2(name)
                 .u2(name).u1('c').u2(type)
                 .u2(name).u1('[').u2(2).u1('s').u2(name).u1('J').u2(value)
                 .u2(name).u1('@').u2(type).u2(0);
             // Flags 0x0401 make m public and abstract, so it has no Code, only the annotations
             // and an empty array as its default.
             b.addMethod(0x0401, "m", "()I",
                         {b.attribute("RuntimeInvisibleAnnotations", annotations),
                          b.attribute("AnnotationDefault", Bytes().u1('[').u2(0))});
             return b.build();
         },
         {"(#", "=I#", "=e#", "=c#", "=[s#", ",J#", "=@#", "default_value: []"}},
    };
}

TEST(ClassTextRoundTrip, ClassesWithWhatCompilersRarelyWriteComeBackByteForByte)
{
    for (const OddClass& odd : oddClasses()) {
        SCOPED_TRACE(odd.name);
        const ByteVector bytes = odd.build();
        const std::string text = classText(bytes);
        for (const std::string& part : odd.textHolds)
            EXPECT_NE(text.find(part), std::string::npos) << "the text lacks " << part << ":\n" << text;
        // A round trip counts only when the assembly gives no message at all and the bytes equal
        // the built ones.
        const AssemblyResult result = assembleClass(text);
        EXPECT_EQ(messages(result), "");
        EXPECT_EQ(result.bytes, bytes) << text;
    }
}

TEST(ClassTextRoundTrip, AClassTheTextCannotHoldIsSaidSo)
{
    // The class ends inside an annotation that states two element values
    // and holds none: no text gives that back, so none is written.
    ClassFileBuilder b = baseClass();
    const std::uint16_t type = b.utf8("Lp/A;");
    // Length 6 ends after the annotation's type and its count of 2 pairs, and the class ends
    // there.
    b.addAttribute(Bytes().u2(b.nameIndex("RuntimeVisibleAnnotations")).u4(6).u2(1).u2(type).u2(2));
    const ByteVector bytes = b.build();
    const DetachedParse parsed = parseDetached(bytes);
    ASSERT_TRUE(parsed.tree) << parsed.error;
    std::ostringstream text;
    std::string error;
    // The class parses but writing its text fails, unlike a list whose count overstates its
    // entries, which the text can record.
    EXPECT_FALSE(writeClassText(text, parsed.tree, bytes, error));
    EXPECT_NE(error.find("states more element values than the class holds"), std::string::npos) << error;
}

} // namespace
