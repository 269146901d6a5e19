// The byte ranges of the nodes: each kind of node covers what it stands
// for, the ranges hold their invariants, and a failed parse tells where it
// stopped.
#include "ClassFileBuilder.hpp"
#include "ParseBytes.hpp"
#include "RangeInvariants.hpp"

#include <gtest/gtest.h>

namespace {

// Walks index siblings from the root: 0 magic, 1 version, 2 pool, 3 the this-class block, 4
// fields, 5 methods, 6 class attributes. When the tree has fewer nodes it returns null instead of
// following a null sibling.
RefAST topLevelNode(const ParseOutcome& r, int index)
{
    RefAST node = r.tree;
    for (int i = 0; node && i < index; ++i)
        node = node->getNextSibling();
    return node;
}

// rangeInvariantBreak and the expected offsets below take sizes as std::uint32_t, so this narrows
// the vector's size to match.
std::uint32_t sizeOf(const ByteVector& bytes) { return static_cast<std::uint32_t>(bytes.size()); }

// One pool entry as the first of the pool (from offset 10), then the entries
// that name the class.
TEST(ByteRanges, PoolEntryOfEveryTagCoversItsTagAndBody)
{
    // slots is how many sibling nodes dumpRanges prints, starting from the first entry. A long or
    // double fills two pool slots, the second being a CONSTANT_CONTINUED node. Ranges print
    // relative to that first node, so UTF8 "ab" is tag 1 + length 2 + two bytes, which gives
    // [0,5).
    struct Case {
        Bytes entry;
        int slots;
        const char* ranges;
    };
    // Tags 13 and 14 are absent here; ByteOffsetTellsWhereAParseStopped uses 13 as a tag the pool
    // refuses. The method handle's reference kind is one byte, so its entry is 4 bytes, not 5.
    const Case cases[] = {
        {Bytes().u1(1).u2(2).text("ab"), 1, "CONSTANT_UTF8[0,5)"},
        {Bytes().u1(2).u2(1).u2(0x263A), 1, "CONSTANT_UNICODE[0,5)"},
        {Bytes().u1(3).u4(7), 1, "CONSTANT_INTEGER[0,5)"},
        {Bytes().u1(4).u4(0x3F800000), 1, "CONSTANT_FLOAT[0,5)"},
        // The continued slot reads no byte: it stands right after its entry.
        {Bytes().u1(5).u8(1), 2, "CONSTANT_LONG[0,9) CONSTANT_CONTINUED[9,9)"},
        {Bytes().u1(6).u8(0x3FF0000000000000ull), 2, "CONSTANT_DOUBLE[0,9) CONSTANT_CONTINUED[9,9)"},
        {Bytes().u1(7).u2(1), 1, "CONSTANT_CLASS[0,3)"},
        {Bytes().u1(8).u2(1), 1, "CONSTANT_STRING[0,3)(STRING_INDEX[1,3))"},
        {Bytes().u1(9).u2(1).u2(2), 1, "CONSTANT_FIELDREF[0,5)(CLASS_INDEX[1,3) NAME_AND_TYPE_INDEX[3,5))"},
        {Bytes().u1(10).u2(1).u2(2), 1, "CONSTANT_METHODREF[0,5)(CLASS_INDEX[1,3) NAME_AND_TYPE_INDEX[3,5))"},
        {Bytes().u1(11).u2(1).u2(2), 1,
         "CONSTANT_INTERFACEMETHODREF[0,5)(CLASS_INDEX[1,3) NAME_AND_TYPE_INDEX[3,5))"},
        {Bytes().u1(12).u2(1).u2(2), 1, "CONSTANT_NAMEANDTYPE[0,5)(NAME[1,3) TYPE[3,5))"},
        {Bytes().u1(15).u1(6).u2(1), 1, "CONSTANT_METHODHANDLE[0,4)(REFERENCE_KIND[1,2) REFERENCE_INDEX[2,4))"},
        {Bytes().u1(16).u2(1), 1, "CONSTANT_METHODTYPE[0,3)"},
        {Bytes().u1(17).u2(0).u2(2), 1,
         "CONSTANT_DYNAMIC[0,5)(BOOTSTRAP_METHOD_ATTR_INDEX[1,3) NAME_AND_TYPE_INDEX[3,5))"},
        {Bytes().u1(18).u2(0).u2(2), 1,
         "CONSTANT_INVOKEDYNAMIC[0,5)(BOOTSTRAP_METHOD_ATTR_INDEX[1,3) NAME_AND_TYPE_INDEX[3,5))"},
        {Bytes().u1(19).u2(1), 1, "CONSTANT_MODULE[0,3)"},
        {Bytes().u1(20).u2(1), 1, "CONSTANT_PACKAGE[0,3)"},
    };
    for (const Case& c : cases) {
        ClassFileBuilder b;
        // The raw entry is added before thisClass so it is slot 1 and starts at offset 10: magic 4
        // + version 4 + pool count 2.
        b.rawEntry(c.entry, c.slots);
        b.thisClass("C");
        const ByteVector bytes = b.build();
        const ParseOutcome r = parseBytes(bytes);
        ASSERT_TRUE(r.ok()) << c.ranges << ": " << r.error;
        const RefAST pool = topLevelNode(r, 2);
        const RefAST first = pool->getFirstChild();
        // This checks an absolute offset, apart from dumpRanges, whose offsets count from the
        // first entry.
        EXPECT_EQ(static_cast<ValueAST*>(first.get())->byteRange().start, 10u) << c.ranges;
        EXPECT_EQ(dumpRanges(first, c.slots), c.ranges);
        // The whole tree must also pass the invariants against the file's size.
        EXPECT_EQ(rangeInvariantBreak(r.tree, sizeOf(bytes)), "") << c.ranges;
    }
}

TEST(ByteRanges, HeaderAndClassInfo)
{
    ClassFileBuilder plain;
    plain.thisClass("C").superClass("java/lang/Object");
    ClassFileBuilder withInterfaces;
    withInterfaces.thisClass("C").superClass("java/lang/Object").addInterface("I").addInterface("J");

    // The THIS_CLASS block is access flags, this class, super class and the interface count. The
    // count, at [6,8), gets no node, so IMPLEMENTS starts at 8 and, with no interfaces, is empty
    // there.
    const ParseOutcome r = parseBytes(plain.build());
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(dumpRanges(r.tree, 2), "MAGIC_NUMBER[0,4) VERSION[4,8)(MINOR[4,6) MAJOR[6,8))");
    // The pool node starts at offset 8 with its count, two bytes before its first entry.
    EXPECT_EQ(static_cast<ValueAST*>(topLevelNode(r, 2).get())->byteRange().start, 8u);
    // Without interfaces IMPLEMENTS stands, empty, after their count.
    EXPECT_EQ(dumpRanges(topLevelNode(r, 3)),
              "THIS_CLASS[0,8)(ACCESS_FLAGS[0,2) CLASS_INFO[2,4) EXTENDS[4,6)(CLASS_INFO[4,6)) IMPLEMENTS[8,8))");

    const ParseOutcome i = parseBytes(withInterfaces.build());
    ASSERT_TRUE(i.ok()) << i.error;
    // Two u2 interface indices after the count make IMPLEMENTS [8,12), and the block ends at 12.
    EXPECT_EQ(dumpRanges(topLevelNode(i, 3)),
              "THIS_CLASS[0,12)(ACCESS_FLAGS[0,2) CLASS_INFO[2,4) EXTENDS[4,6)(CLASS_INFO[4,6)) "
              "IMPLEMENTS[8,12)(CLASS_INFO[8,10) CLASS_INFO[10,12)))");
}

// Members and attributes: the top-level node `index` (4 fields, 5 methods,
// 6 class attributes), its offsets counted from its own start. Attributes
// start at 2: name index [2,4), length [4,8), body from 8.
TEST(ByteRanges, MembersAndAttributesCoverEverythingTheyStandFor)
{
    // index chooses the top-level node, and each dump counts offsets from that node's own start.
    struct Case {
        const char* what;
        ByteVector bytes;
        int index;
        const char* ranges;
    };
    std::vector<Case> cases;
    // Each such class carries one class attribute, built by b.attribute from name and info.
    auto classWithAttribute = [](const std::string& name, const Bytes& info) {
        ClassFileBuilder b;
        b.thisClass("C");
        b.addAttribute(b.attribute(name, info));
        return b.build();
    };
    {
        // FIELDS[0,26) starts with the 2-byte count. Then comes F: 6 bytes of flags, name and
        // type, a 2-byte attribute count and an 8-byte ConstantValue, spanning [2,18). Then g,
        // with no attribute, spans [18,26). The attribute node spans [10,18) from its name index,
        // while ATTR_CONSTANT_VALUE covers only the 2-byte body.
        ClassFileBuilder b;
        b.thisClass("C");
        b.addField(0x0019, "F", "I", {b.attribute("ConstantValue", Bytes().u2(b.integer(3)))});
        b.addField(0x0002, "g", "J");
        cases.push_back({"fields", b.build(), 4,
                         "FIELDS[0,26)(FIELD_INFO[2,18)(ACCESS_FLAGS[2,4) NAME[4,6) TYPE[6,8) "
                         "FIELD_ATTRIBUTES[8,18)(ATTRIBUTE_INFO_LENGTH[10,18)(ATTR_CONSTANT_VALUE[16,18)))) "
                         "FIELD_INFO[18,26)(ACCESS_FLAGS[18,20) NAME[20,22) TYPE[22,24) FIELD_ATTRIBUTES[24,26)))"});
    }
    {
        // The Code body holds max stack, max locals, a code length of 1, one code byte, one
        // handler (0, 1, 1, 0) and a nested 12-byte LineNumberTable. The code length at [20,24)
        // gets no node, so CODE_BYTES covers only [24,25). ATTR_EXCEPTIONS and DEBUG_ATTRIBUTES
        // each start at their own count.
        ClassFileBuilder b;
        b.thisClass("C");
        const Bytes lines = b.attribute("LineNumberTable", Bytes().u2(1).u2(0).u2(7));
        const Bytes code = Bytes().u2(1).u2(1).u4(1).u1(0xB1).u2(1).u2(0).u2(1).u2(1).u2(0).u2(1).raw(lines);
        b.addMethod(0x0001, "m", "()V", {b.attribute("Code", code)});
        cases.push_back({"method with Code", b.build(), 5,
                         "METHODS[0,49)(METHOD_INFO[2,49)(ACCESS_FLAGS[2,4) NAME[4,6) SIGNATURE[6,8) "
                         "METHOD_ATTRIBUTES[8,49)(ATTRIBUTE_INFO_LENGTH[10,49)(ATTR_CODE[16,49)("
                         "MAXSTACK[16,18) MAXLOCALS[18,20) CODE_BYTES[24,25) "
                         "ATTR_EXCEPTIONS[25,35)(EXCEPTION_INFO[27,35)(START_PC[27,29) END_PC[29,31) "
                         "HANDLER_PC[31,33) CATCH_TYPE[33,35))) "
                         "DEBUG_ATTRIBUTES[35,49)(ATTRIBUTE_INFO_LENGTH[37,49)(ATTR_LINE_NUMBER_TABLE[43,49)("
                         "LINE_NUMBER_ENTRY[45,49)(START_PC[45,47) LINE_NUMBER[47,49))))))))))"});
    }
    // One annotation: an enum pair, then an array of a constant and a
    // nested annotation holding a class value.
    const Bytes annotations = Bytes()
                                  .u2(1)
                                  .u2(5).u2(2)
                                  .u2(6).u1('e').u2(7).u2(8)
                                  .u2(9).u1('[').u2(2)
                                  .u1('I').u2(10)
                                  .u1('@').u2(11).u2(1).u2(12).u1('c').u2(13);
    // The annotation's type and pair count sit at [10,14). The enum pair is a name, a tag and two
    // u2 indices, 7 bytes at [14,21). The array pair runs to 39, which is the 8-byte header plus
    // the 31-byte body.
    cases.push_back({"annotation", classWithAttribute("RuntimeVisibleAnnotations", annotations), 6,
                     "ATTRIBUTES[0,39)(ATTRIBUTE_INFO_LENGTH[2,39)(ATTR_RUNTIMEVISIBLEANNOTATIONS[8,39)("
                     "ANNOTATION[10,39)(TYPE[10,12) VALUE_PAIRS[12,39)("
                     "VALUE_PAIR[14,21)(NAME[14,16) VALUE[16,21)(TAG[16,17) TYPE[17,19) NAME[19,21))) "
                     "VALUE_PAIR[21,39)(NAME[21,23) VALUE[23,39)(TAG[23,24) ARRAY_VALUES[24,39)("
                     "VALUE[26,29)(TAG[26,27) VALUE_INDEX[27,29)) "
                     "VALUE[29,39)(TAG[29,30) ANNOTATION[30,39)(TYPE[30,32) VALUE_PAIRS[32,39)("
                     "VALUE_PAIR[34,39)(NAME[34,36) VALUE[36,39)(TAG[36,37) CLASS_INDEX[37,39))))))))))))))"});
    // The default holds one value and no count, so ANNOTATION_DEFAULT and its VALUE share [8,11).
    cases.push_back({"annotation default", classWithAttribute("AnnotationDefault", Bytes().u1('s').u2(4)), 6,
                     "ATTRIBUTES[0,11)(ATTRIBUTE_INFO_LENGTH[2,11)(ANNOTATION_DEFAULT[8,11)("
                     "VALUE[8,11)(TAG[8,9) VALUE_INDEX[9,11)))))"});
    // The name of an attribute of another name is read from no bytes of its
    // own: it stands, empty, where the attribute's bytes begin.
    cases.push_back({"unknown attribute", classWithAttribute("Whatever", Bytes().u4(0xDEADBEEF)), 6,
                     "ATTRIBUTES[0,12)(ATTRIBUTE_INFO_LENGTH[2,12)(ATTR_UNKNOWN[8,12)(UNKNOWN_ATTRIBUTE_NAME[8,8))))"});
    // An empty body leaves ATTR_SYNTHETIC zero-width at 8, where the body would begin.
    cases.push_back({"empty attribute", classWithAttribute("Synthetic", Bytes()), 6,
                     "ATTRIBUTES[0,8)(ATTRIBUTE_INFO_LENGTH[2,8)(ATTR_SYNTHETIC[8,8)))"});
    // The frame's first u2, at [10,12), falls inside ATTR_STACK_MAP_LOCALS. That node runs on
    // through the locals count [12,14) and two items: an integer of 1 byte and an object of tag
    // plus u2. The stack count [18,20) belongs to ATTR_STACK_MAP_ITEMS, whose one uninitialized
    // item is a tag and a u2.
    cases.push_back({"stack map", classWithAttribute("StackMap", Bytes().u2(1).u2(12).u2(2).u1(1).u1(7).u2(5).u2(1).u1(8).u2(3)), 6,
                     "ATTRIBUTES[0,23)(ATTRIBUTE_INFO_LENGTH[2,23)(ATTR_STACK_MAP[8,23)(ATTR_STACK_MAP[10,23)("
                     "ATTR_STACK_MAP_LOCALS[10,18)(ITEM_INTEGER[14,15) ITEM_OBJECT[15,18)) "
                     "ATTR_STACK_MAP_ITEMS[18,23)(ITEM_UNINITIALIZED[20,23))))))"});
    // As in the other counted tables, the entry count at [8,10) has no node; the one entry is four
    // u2 fields at [10,18).
    cases.push_back({"inner classes", classWithAttribute("InnerClasses", Bytes().u2(1).u2(1).u2(2).u2(3).u2(8)), 6,
                     "ATTRIBUTES[0,18)(ATTRIBUTE_INFO_LENGTH[2,18)(ATTR_INNER_CLASSES[8,18)(INNER_CLASS[10,18)("
                     "INNER_CLASS_INFO[10,12) OUTER_CLASS_INFO[12,14) INNER_CLASS_NAME[14,16) INNER_ACCESS_FLAGS[16,18)))))"});
    // One entry of five u2 fields, 10 bytes at [10,20).
    cases.push_back({"local variables", classWithAttribute("LocalVariableTable", Bytes().u2(1).u2(1).u2(2).u2(3).u2(4).u2(5)), 6,
                     "ATTRIBUTES[0,20)(ATTRIBUTE_INFO_LENGTH[2,20)(ATTR_LOCAL_VARIABLE_TABLE[8,20)("
                     "LOCAL_VARIABLE_TABLE_ENTRY[10,20)(START_PC[10,12) LENGTH[12,14) NAME[14,16) TYPE[16,18) INDEX[18,20)))))"});
    cases.push_back({"exceptions", classWithAttribute("Exceptions", Bytes().u2(1).u2(5)), 6,
                     "ATTRIBUTES[0,12)(ATTRIBUTE_INFO_LENGTH[2,12)(ATTR_EXCEPTIONS[8,12)(EXCEPTION_CLASS[10,12))))"});
    // ATTR_SIGNATURE and its SIGNATURE_INDEX share [8,10), while EnclosingMethod splits its 4
    // bytes into two indices.
    cases.push_back({"signature", classWithAttribute("Signature", Bytes().u2(4)), 6,
                     "ATTRIBUTES[0,10)(ATTRIBUTE_INFO_LENGTH[2,10)(ATTR_SIGNATURE[8,10)(SIGNATURE_INDEX[8,10))))"});
    cases.push_back({"enclosing method", classWithAttribute("EnclosingMethod", Bytes().u2(2).u2(0)), 6,
                     "ATTRIBUTES[0,12)(ATTRIBUTE_INFO_LENGTH[2,12)(ATTR_ENCLOSINGMETHOD[8,12)("
                     "CLASS_INFO[8,10) METHOD_INFO[10,12))))"});

    for (const Case& c : cases) {
        const ParseOutcome r = parseBytes(c.bytes);
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error;
        EXPECT_EQ(dumpRanges(topLevelNode(r, c.index)), c.ranges) << c.what;
        EXPECT_EQ(rangeInvariantBreak(r.tree, sizeOf(c.bytes)), "") << c.what;
    }
}

TEST(ByteRanges, TheCheckOfTheInvariantsNamesTheBreakAndItsOffset)
{
    ClassFileBuilder b;
    b.thisClass("C");
    const ByteVector bytes = b.build();
    const ParseOutcome r = parseBytes(bytes);
    ASSERT_TRUE(r.ok()) << r.error;

    // The size passed is one past the file, so the top level, which ends at the real size, falls
    // short; the message gives both sizes.
    EXPECT_EQ(rangeInvariantBreak(r.tree, sizeOf(bytes) + 1),
              "the top level ends at offset " + std::to_string(bytes.size()) + " of " + std::to_string(bytes.size() + 1));
    // MINOR moved over MAJOR.
    RefAST minor = topLevelNode(r, 1)->getFirstChild();
    // setByteRange edits the parsed tree in place. MINOR at [5,7) now overlaps MAJOR [6,8), and
    // the break is charged to the later sibling, MAJOR, at its start 6.
    static_cast<ValueAST*>(minor.get())->setByteRange({5, 7});
    EXPECT_EQ(rangeInvariantBreak(r.tree, sizeOf(bytes)),
              "/VERSION/MAJOR [6,8): overlaps or precedes its sibling /VERSION/MINOR [5,7), at offset 6");
    // Replacing the range again leaves only one break: [3,5) starts before VERSION's start of 4,
    // so MINOR is reported at offset 3.
    static_cast<ValueAST*>(minor.get())->setByteRange({3, 5});
    EXPECT_EQ(rangeInvariantBreak(r.tree, sizeOf(bytes)),
              "/VERSION/MINOR [3,5): outside its parent /VERSION [4,8), at offset 3");
}

// Where a parse stops: the bytes it consumed, the failing one excluded when
// the failure is a mismatch on a byte it did not take.
TEST(ByteRanges, ByteOffsetTellsWhereAParseStopped)
{
    // Each variant below makes one change to a whole, well-formed class.
    ClassFileBuilder b;
    b.thisClass("C");
    const ByteVector whole = b.build();
    ByteVector trailing = whole;
    trailing.push_back(0);
    ByteVector badMagic = whole;
    // Only the last magic byte differs, yet the expected offset is 4, after all four magic bytes.
    badMagic[3] = 0xBF;
    ByteVector badTag = whole;
    // Offset 10 is the first pool entry's tag. 13 is no tag the pool accepts, and the expected
    // offset 11 counts that tag byte as consumed.
    badTag[10] = 13;

    struct Case {
        const char* what;
        ByteVector bytes;
        bool ok;
        std::uint32_t offset;
    };
    const Case cases[] = {
        {"empty", {}, false, 0},
        {"cut inside the version", ByteVector(whole.begin(), whole.begin() + 6), false, 6},
        {"wrong magic", badMagic, false, 4},
        {"pool tag 13", badTag, false, 11},
        {"a byte after the class", trailing, false, sizeOf(whole)},
        {"whole", whole, true, sizeOf(whole)},
    };
    // byteOffset is set on success too, where a whole class gives its size. A trailing byte fails
    // with the offset still at the class's end, the extra byte not taken; empty input gives 0, and
    // input cut after 6 bytes gives 6.
    for (const Case& c : cases) {
        const ParseOutcome r = parseBytes(c.bytes);
        EXPECT_EQ(r.ok(), c.ok) << c.what << ": " << r.error;
        EXPECT_EQ(r.byteOffset, c.offset) << c.what;
    }
}

} // namespace
