// Attributes: the dispatch by name, every kind's subtree, the checks, and
// the nesting bounds.
#include "ClassFileBuilder.hpp"
#include "ParseBytes.hpp"
#include "TreeDump.hpp"

#include <gtest/gtest.h>

namespace {

// Parses a class whose only class attribute is `name` with `info`, and
// returns the ATTRIBUTE_INFO_LENGTH node.
ParseOutcome parseWithClassAttribute(const std::string& name, const Bytes& info,
                                     std::uint32_t declaredLength = 0xFFFFFFFF)
{
    // The class gets this one attribute and no fields or methods, so the attribute is the first
    // child of the class-attribute node. A declaredLength of 0xFFFFFFFF is a sentinel. Any other
    // value is written as the attribute's length even when the info is shorter or longer, which is
    // how a test claims more bytes than follow, such as a Code attribute of declared length 10
    // with no body.
    ClassFileBuilder b;
    b.thisClass("C");
    const std::uint16_t nameIndex = b.nameIndex(name);
    // With the sentinel the length is the info's own size, so four bytes of info give a length of
    // 4.
    const std::uint32_t length = declaredLength == 0xFFFFFFFF ? static_cast<std::uint32_t>(info.size()) : declaredLength;
    // The attribute is written by hand as name index (u2), length (u4) and info, so the length and
    // the info can disagree.
    b.addAttribute(Bytes().u2(nameIndex).u4(length).raw(info));
    return parseBytes(b.build());
}

// Steps six siblings on from the root, past the magic number, version, pool, this-class block,
// fields and methods, to the class attributes. It follows siblings without a null check, so
// callers use it only after a parse that succeeded.
RefAST classAttributes(const ParseOutcome& r)
{
    RefAST node = r.tree;
    for (int i = 0; i < 6; ++i)
        node = node->getNextSibling();
    return node;
}

// Turns both outcomes into one string so each case is a single EXPECT_EQ. A failed parse gives
// "error: " and the parser's message; a good one gives the dump of the one attribute, which starts
// at its ATTRIBUTE_INFO_LENGTH node.
std::string dumpClassAttribute(const std::string& name, const Bytes& info)
{
    ParseOutcome r = parseWithClassAttribute(name, info);
    if (!r.ok())
        return "error: " + r.error;
    return dumpNode(classAttributes(r)->getFirstChild());
}

// Each expected dump shows the length node with the declared length, then the kind's node and its
// children; byte bodies show as [Value Size:n] and their hex. In the second Code case, 25 is 2 max
// stack + 2 max locals + 4 code length + 5 code + 2 table length + 8 for one handler + 2 attribute
// count.
TEST(Attributes, EachKindHasItsSubtree)
{
    struct Case {
        const char* name;
        Bytes info;
        const char* dump;
    };
    // Names match exactly and whole: "code", "Cod" and "StackMapTable" all fall to ATTR_UNKNOWN,
    // which keeps the info bytes with the name as a child. A known name whose info does not fit
    // its shape falls there too rather than failing the parse, such as a SourceFile of 3 bytes
    // instead of 2.
    const Case cases[] = {
        {"Code", Bytes().u2(2).u2(1).u4(0).u2(0).u2(0),
         "ATTRIBUTE_INFO_LENGTH:12(ATTR_CODE:(MAXSTACK:2 MAXLOCALS:1 CODE_BYTES:[Value Size:0] "
         "ATTR_EXCEPTIONS:0 DEBUG_ATTRIBUTES:0))"},
        {"Code", Bytes().u2(2).u2(1).u4(5).raw(ByteVector{0x2A, 0xB7, 0, 1, 0xB1}).u2(1).u2(0).u2(4).u2(4).u2(0).u2(0),
         "ATTRIBUTE_INFO_LENGTH:25(ATTR_CODE:(MAXSTACK:2 MAXLOCALS:1 CODE_BYTES:[Value Size:5]2AB70001B1 "
         "ATTR_EXCEPTIONS:1(EXCEPTION_INFO:(START_PC:0 END_PC:4 HANDLER_PC:4 CATCH_TYPE:0)) DEBUG_ATTRIBUTES:0))"},
        {"ConstantValue", Bytes().u2(9), "ATTRIBUTE_INFO_LENGTH:2(ATTR_CONSTANT_VALUE:9)"},
        {"Exceptions", Bytes().u2(2).u2(5).u2(6),
         "ATTRIBUTE_INFO_LENGTH:6(ATTR_EXCEPTIONS:2(EXCEPTION_CLASS:5 EXCEPTION_CLASS:6))"},
        {"LineNumberTable", Bytes().u2(1).u2(0).u2(42),
         "ATTRIBUTE_INFO_LENGTH:6(ATTR_LINE_NUMBER_TABLE:1(LINE_NUMBER_ENTRY:(START_PC:0 LINE_NUMBER:42)))"},
        {"LocalVariableTable", Bytes().u2(1).u2(1).u2(2).u2(3).u2(4).u2(5),
         "ATTRIBUTE_INFO_LENGTH:12(ATTR_LOCAL_VARIABLE_TABLE:1(LOCAL_VARIABLE_TABLE_ENTRY:"
         "(START_PC:1 LENGTH:2 NAME:3 TYPE:4 INDEX:5)))"},
        {"SourceFile", Bytes().u2(7), "ATTRIBUTE_INFO_LENGTH:2(ATTR_SOURCE_FILE:7)"},
        {"SourceFile", Bytes().u2(7).u1(1), // not of length 2: kept as bytes with its name
         "ATTRIBUTE_INFO_LENGTH:3(ATTR_UNKNOWN:[Value Size:3]000701(UNKNOWN_ATTRIBUTE_NAME:SourceFile))"},
        {"Synthetic", Bytes(), "ATTRIBUTE_INFO_LENGTH:0(ATTR_SYNTHETIC:)"},
        {"Deprecated", Bytes(), "ATTRIBUTE_INFO_LENGTH:0(ATTR_DEPRECATED:)"},
        {"Whatever", Bytes().u4(0xDEADBEEF),
         "ATTRIBUTE_INFO_LENGTH:4(ATTR_UNKNOWN:[Value Size:4]DEADBEEF(UNKNOWN_ATTRIBUTE_NAME:Whatever))"},
        {"code", Bytes().u2(0), // names compare with case
         "ATTRIBUTE_INFO_LENGTH:2(ATTR_UNKNOWN:[Value Size:2]0000(UNKNOWN_ATTRIBUTE_NAME:code))"},
        {"StackMapTable", Bytes().u2(0), // a known name followed by more is another name
         "ATTRIBUTE_INFO_LENGTH:2(ATTR_UNKNOWN:[Value Size:2]0000(UNKNOWN_ATTRIBUTE_NAME:StackMapTable))"},
        {"Cod", Bytes().u2(0),
         "ATTRIBUTE_INFO_LENGTH:2(ATTR_UNKNOWN:[Value Size:2]0000(UNKNOWN_ATTRIBUTE_NAME:Cod))"},
        {"StackMap", Bytes().u2(1).u2(12).u2(2).u1(1).u1(7).u2(5).u2(0),
         "ATTRIBUTE_INFO_LENGTH:12(ATTR_STACK_MAP:1(ATTR_STACK_MAP:(ATTR_STACK_MAP_LOCALS:12(ITEM_INTEGER: "
         "ITEM_OBJECT:5) ATTR_STACK_MAP_ITEMS:)))"},
        {"StackMap", Bytes().u2(1).u2(0).u2(0).u2(8).u1(0).u1(2).u1(3).u1(4).u1(5).u1(6).u1(8).u2(3).u1(9),
         "ATTRIBUTE_INFO_LENGTH:18(ATTR_STACK_MAP:1(ATTR_STACK_MAP:(ATTR_STACK_MAP_LOCALS:0 ATTR_STACK_MAP_ITEMS:("
         "ITEM_BOGUS: ITEM_FLOAT: ITEM_DOUBLE: ITEM_LONG: ITEM_NULL: ITEM_UNINITIALIZEDTHIS: ITEM_UNINITIALIZED:3 "
         "TYPE:9))))"},
        {"InnerClasses", Bytes().u2(1).u2(1).u2(2).u2(3).u2(8),
         "ATTRIBUTE_INFO_LENGTH:10(ATTR_INNER_CLASSES:1(INNER_CLASS:(INNER_CLASS_INFO:1 OUTER_CLASS_INFO:2 "
         "INNER_CLASS_NAME:3 INNER_ACCESS_FLAGS:8)))"},
        {"PMGClass", Bytes().u2(1).u2(2), "ATTRIBUTE_INFO_LENGTH:4(ATTR_PMG:(NAME:1 CLASS_INFO:2))"},
        {"Signature", Bytes().u2(3), "ATTRIBUTE_INFO_LENGTH:2(ATTR_SIGNATURE:(SIGNATURE_INDEX:3))"},
        {"EnclosingMethod", Bytes().u2(4).u2(0),
         "ATTRIBUTE_INFO_LENGTH:4(ATTR_ENCLOSINGMETHOD:(CLASS_INFO:4 METHOD_INFO:0))"},
        {"RuntimeVisibleAnnotations", Bytes().u2(1).u2(3).u2(0),
         "ATTRIBUTE_INFO_LENGTH:6(ATTR_RUNTIMEVISIBLEANNOTATIONS:1(ANNOTATION:(TYPE:3 VALUE_PAIRS:0)))"},
        {"RuntimeInvisibleAnnotations", Bytes().u2(1).u2(3).u2(1).u2(4).u1('Z').u2(7),
         "ATTRIBUTE_INFO_LENGTH:11(ATTR_RUNTIMEINVISIBLEANNOTATIONS:1(ANNOTATION:(TYPE:3 VALUE_PAIRS:1(VALUE_PAIR:("
         "NAME:4 VALUE:(TAG:'Z' - boolean VALUE_INDEX:7))))))"},
        {"AnnotationDefault", Bytes().u1('[').u2(2).u1('I').u2(3).u1('s').u2(4),
         "ATTRIBUTE_INFO_LENGTH:9(ANNOTATION_DEFAULT:(VALUE:(TAG:'[' - array ARRAY_VALUES:2(VALUE:(TAG:'I' - integer "
         "VALUE_INDEX:3) VALUE:(TAG:'s' - string VALUE_INDEX:4)))))"},
        {"AnnotationDefault", Bytes().u1('e').u2(1).u2(2),
         "ATTRIBUTE_INFO_LENGTH:5(ANNOTATION_DEFAULT:(VALUE:(TAG:'e' - enum TYPE:1 NAME:2)))"},
        {"AnnotationDefault", Bytes().u1('c').u2(9),
         "ATTRIBUTE_INFO_LENGTH:3(ANNOTATION_DEFAULT:(VALUE:(TAG:'c' - class CLASS_INDEX:9)))"},
        {"AnnotationDefault", Bytes().u1('J').u2(9),
         "ATTRIBUTE_INFO_LENGTH:3(ANNOTATION_DEFAULT:(VALUE:(TAG:'J' - long VALUE_INDEX:9)))"},
        {"AnnotationDefault", Bytes().u1('[').u2(1).u1('@').u2(5).u2(1).u2(6).u1('B').u2(7),
         "ATTRIBUTE_INFO_LENGTH:13(ANNOTATION_DEFAULT:(VALUE:(TAG:'[' - array ARRAY_VALUES:1(VALUE:(TAG:'@' - annotation "
         "ANNOTATION:(TYPE:5 VALUE_PAIRS:1(VALUE_PAIR:(NAME:6 VALUE:(TAG:'B' - byte VALUE_INDEX:7)))))))))"},
    };
    // The trace names the attribute only, so cases that share a name, such as the Code, StackMap
    // and AnnotationDefault ones, are told apart by the expected dump in the failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dumpClassAttribute(c.name, c.info), c.dump);
    }
}

// Each constant tag of an element value is followed by a u2 index, so every info here is 3 bytes.
// The dump labels the tag with its character and a word for the type.
TEST(Attributes, ConstantTagLabels)
{
    const std::pair<char, const char*> labels[] = {
        {'B', "'B' - byte"}, {'C', "'C' - char"},    {'D', "'D' - double"},  {'F', "'F' - float"},
        {'I', "'I' - integer"}, {'J', "'J' - long"}, {'S', "'S' - short"},   {'Z', "'Z' - boolean"},
        {'s', "'s' - string"},
    };
    for (const auto& [tag, label] : labels) {
        EXPECT_EQ(dumpClassAttribute("AnnotationDefault", Bytes().u1(tag).u2(1)),
                  "ATTRIBUTE_INFO_LENGTH:3(ANNOTATION_DEFAULT:(VALUE:(TAG:" + std::string(label) + " VALUE_INDEX:1)))");
    }
}

// Only kinds without a structure of their own, such as ATTR_UNKNOWN, skip by the declared length.
// Structured kinds read their own fields and leave the length as written.
TEST(Attributes, LengthIsUsedOnlyWhereTheKindHasNoStructure)
{
    // A line-number table that claims 100 bytes reads its two entries only;
    // the rest of the claimed bytes are read as whatever follows (here: the
    // end of the class), so nothing is skipped.
    ParseOutcome r = parseWithClassAttribute("LineNumberTable", Bytes().u2(2).u2(0).u2(1).u2(4).u2(2), 100);
    ASSERT_TRUE(r.ok()) << r.error;
    // The chain runs from the class attributes to the length node, then to the line-number table,
    // whose children are its entries. Two are read, the count the table gives, however many the
    // 100 claimed bytes could hold.
    EXPECT_EQ(childCount(classAttributes(r)->getFirstChild()->getFirstChild()), 2);

    // Any other name consumes its whole length.
    Bytes big;
    // 70000 bytes is more than a u2 can count, so the unknown kind must take the full u4 length.
    // The byte values cycle through 0..255.
    for (int i = 0; i < 70000; ++i)
        big.u1(i & 0xFF);
    ParseOutcome unknown = parseWithClassAttribute("Big", big);
    ASSERT_TRUE(unknown.ok()) << unknown.error;
}

TEST(Attributes, KnownNameAtTheEndOfInputIsKeptAsBytes)
{
    // A Synthetic attribute as the very last bytes is accepted; a Code
    // attribute whose body is missing falls through to the raw-bytes kind.
    ParseOutcome synthetic = parseWithClassAttribute("Synthetic", Bytes());
    ASSERT_TRUE(synthetic.ok()) << synthetic.error;

    // Declared length 10 with no info at all: the Code body cannot be read, and the parse still
    // succeeds.
    ParseOutcome code = parseWithClassAttribute("Code", Bytes(), 10);
    ASSERT_TRUE(code.ok()) << code.error;
    // The length node keeps the declared 10 while the raw value holds 0 bytes, since none follow
    // the header.
    EXPECT_EQ(dumpNode(classAttributes(code)->getFirstChild()),
              "ATTRIBUTE_INFO_LENGTH:10(ATTR_UNKNOWN:[Value Size:0](UNKNOWN_ATTRIBUTE_NAME:Code))");
}

// Each message is the text of the parser check that failed. Where the message is null, only the
// exception kind is compared, because those cases fail on token matching rather than on a named
// check.
TEST(Attributes, ChecksFailWithTheirText)
{
    struct Case {
        const char* what;
        const char* name;
        Bytes info;
        std::uint32_t length; // 0xFFFFFFFF: the info's size
        const char* kind;
        const char* message;
    };
    // This matches the default of parseWithClassAttribute, so the cases using it write the info's
    // own size. "cut code" declares 10 code bytes but only 2 follow. "long synthetic" claims
    // 65536, past 16 bits, and still fails length == 0. "element tag last" has the tag 'Z' with no
    // index after it.
    const std::uint32_t natural = 0xFFFFFFFF;
    const Case cases[] = {
        {"cut code", "Code", Bytes().u2(1).u2(1).u4(10).u2(0), natural, "SemanticException", "codepos == code_length"},
        {"cut exception table", "Code", Bytes().u2(1).u2(1).u4(0).u2(2).u2(0).u2(0).u2(0).u2(0), natural,
         "SemanticException", "exceptionpos == ((int)exception_table_length & 0xffff)"},
        {"cut nested attributes", "Code", Bytes().u2(1).u2(1).u4(0).u2(0).u2(1), natural, "SemanticException",
         "attributepos == ((int)attribute_count & 0xffff)"},
        {"cut line numbers", "LineNumberTable", Bytes().u2(3).u2(0).u2(1), natural, "SemanticException",
         "entrypos == ((int)line_number_table_length & 0xffff)"},
        {"exception index 0", "Exceptions", Bytes().u2(1).u2(0), natural, "SemanticException", "index != 0"},
        {"long synthetic", "Synthetic", Bytes(), 65536, "SemanticException", "length == 0"},
        {"long deprecated", "Deprecated", Bytes(), 1, "SemanticException", "length == 0"},
        {"cut frames", "StackMap", Bytes().u2(2).u2(0).u2(0).u2(0), natural, "SemanticException",
         "entrypos == frame_count"},
        {"cut locals", "StackMap", Bytes().u2(1).u2(0).u2(2).u1(1), natural, "SemanticException",
         "entrypos == number_of_locals"},
        {"cut stack", "StackMap", Bytes().u2(1).u2(0).u2(0).u2(3).u1(1), natural, "SemanticException",
         "entrypos == number_of_stack_items"},
        {"cut inner classes", "InnerClasses", Bytes().u2(3).u2(1).u2(2).u2(3).u2(4).u2(1).u2(2).u2(3).u2(4),
         natural, "SemanticException", "entrypos == number_of_classes"},
        {"bad element tag", "AnnotationDefault", Bytes().u1('x').u2(1), natural, "NoViableAltException", nullptr},
        {"element tag last", "AnnotationDefault", Bytes().u1('Z'), natural, "NoViableAltException", nullptr},
        {"cut annotation", "RuntimeVisibleAnnotations", Bytes().u2(1).u2(3), natural, "MismatchedTokenException",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParseOutcome r = parseWithClassAttribute(c.name, c.info, c.length);
        EXPECT_EQ(r.errorKind, c.kind) << r.error;
        if (c.message) {
            EXPECT_EQ(r.message, c.message);
        }
    }
}

// Every index tried must be refused by the same check: 0, the slot after a long, an index past the
// pool, the long itself and a Class entry.
TEST(Attributes, NameIndexMustNameAUtf8Entry)
{
    ClassFileBuilder b;
    b.thisClass("C");
    // A long takes two pool slots, so longIndex + 1 is its second slot and holds no entry of its
    // own.
    const std::uint16_t longIndex = b.longConstant(1);
    for (std::uint16_t index : {std::uint16_t(0), std::uint16_t(longIndex + 1), std::uint16_t(1000),
                                std::uint16_t(longIndex), std::uint16_t(2) /* a Class entry */}) {
        // A fresh copy per index keeps b free of earlier attributes, so each class carries exactly
        // one.
        ClassFileBuilder withAttribute = b;
        // Length 0 and no body, so the failure comes from the name index alone.
        withAttribute.addAttribute(Bytes().u2(index).u4(0));
        ParseOutcome r = parseBytes(withAttribute.build());
        EXPECT_EQ(r.errorKind, "SemanticException") << index;
        EXPECT_EQ(r.message, "m_oCPNodeList[attribute_name_index]->getType() == CONSTANT_UTF8");
    }
}

// ---- Nesting bounds ------------------------------------------------------------

Bytes nestedCode(ClassFileBuilder& b, int depth)
{
    // Builds depth Code attributes, each holding the next as its only nested attribute; depth 1 is
    // a single Code with nothing nested. The innermost info is 12 bytes: max stack 1, max locals
    // 1, no code, no handlers and no attributes.
    const std::uint16_t code = b.nameIndex("Code");
    Bytes info = Bytes().u2(1).u2(1).u4(0).u2(0).u2(0);
    // Each pass wraps the current info in an outer Code whose attribute count is 1, so the loop
    // runs depth - 1 times.
    for (int i = 1; i < depth; ++i) {
        Bytes outer = Bytes().u2(1).u2(1).u4(0).u2(0).u2(1).raw(attributeBytes(code, info));
        info = outer;
    }
    return attributeBytes(code, info);
}

// `depth` one-element arrays around an int constant.
Bytes nestedArrays(int depth)
{
    // Each level is the '[' tag and an array count of 1, and the innermost value is an int
    // constant at index 1. Depth 2 gives [ 1 [ 1 I 1, which is 9 bytes: three per level plus
    // three.
    Bytes value;
    for (int i = 0; i < depth; ++i)
        value.u1('[').u2(1);
    return value.u1('I').u2(1);
}

// 16 is the deepest depth accepted, counting the method's own Code, and 17 is the first refused.
// 5000 shows that far deeper input fails with the same exception and message.
TEST(Attributes, CodeNestingIsBounded)
{
    for (int depth : {16, 17, 5000}) {
        ClassFileBuilder b;
        b.thisClass("C");
        b.addMethod(0, "m", "()V", {nestedCode(b, depth)});
        ParseOutcome r = parseBytes(b.build());
        if (depth <= 16) {
            EXPECT_TRUE(r.ok()) << r.error;
        } else {
            EXPECT_EQ(r.errorKind, "RecognitionException") << depth;
            EXPECT_EQ(r.message, "Code attribute nesting deeper than 16");
        }
    }
}

TEST(Attributes, ElementValueNestingIsBounded)
{
    // 63 arrays around a constant make 64 element values.
    EXPECT_EQ(dumpClassAttribute("AnnotationDefault", nestedArrays(63)).rfind("error", 0), std::string::npos);
    // The dump above must not start with "error". 64 arrays make 65 element values, one past the
    // bound, and 100000 is refused the same way.
    for (int depth : {64, 100000}) {
        ParseOutcome r = parseWithClassAttribute("AnnotationDefault", nestedArrays(depth));
        EXPECT_EQ(r.errorKind, "RecognitionException");
        EXPECT_EQ(r.message, "element value nesting deeper than 64");
    }
}

} // namespace
