// Value nodes: texts, class-file bytes, kind tests, copy initialisation,
// type names and the factory's registration.
#include "ClassFileBuilder.hpp"
#include "ParseBytes.hpp"
#include "ClassFileLexer.hpp"
#include "ClassFileParser.hpp"
#include "ValueAST.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <sstream>

namespace {

using T = ClassFileTokenTypes;

// Copies exactly getByteLength() bytes from the pointer getBytes() returns, so the tests compare
// the node's encoded contents and not a pointer.
ByteVector bytesOf(ValueAST& node)
{
    const unsigned char* p = node.getBytes();
    return ByteVector(p, p + node.getByteLength());
}

// Builds a float with an exact bit pattern through memcpy, so NaN sign and payload bits reach the
// node unchanged, which an arithmetic conversion would not promise.
float floatWithBits(std::uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The 8-byte counterpart of floatWithBits, used to give a DoubleAST a NaN with its sign bit set.
double doubleWithBits(std::uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// The parser's vocabulary, installed as the loader installs it.
class ValueNodes : public ::testing::Test {
protected:
    // typeName() looks names up in the installed vocabulary, so every test here installs it before
    // making nodes.
    void SetUp() override { installParserVocabulary(); }
};

TEST_F(ValueNodes, TextsAndBytes)
{
    // An empty text means getText() is not checked for that case; the NaN cases use this and check
    // only their bytes.
    struct Case {
        const char* what;
        RefAST node;
        std::string text;
        ByteVector bytes;
    };
    // Bytes are big-endian and the text rules differ by class: a ShortAST is unsigned (0x8000
    // shows 32768), a long's text ends in 'l', a byte array shows "[Value Size:n]" then two
    // upper-case hex digits per byte, a wide string shows UTF-8 but encodes UTF-16 code units, and
    // a StringAST keeps an embedded NUL. Every float NaN, whatever its sign or payload, encodes as
    // 7F C0 00 00, and the double NaN as 7F F8 00 … 00; 2^32 as a long gives 00 00 00 01 00 00 00
    // 00.
    const Case cases[] = {
        {"short max", RefAST(new ShortAST(T::MAJOR, 0xFFFF)), "65535", {0xFF, 0xFF}},
        {"short high bit", RefAST(new ShortAST(T::MAJOR, 0x8000)), "32768", {0x80, 0x00}},
        {"int all bits", RefAST(new IntAST(T::CONSTANT_INTEGER, -1)), "-1", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"long 2^32", RefAST(new LongAST(T::CONSTANT_LONG, 4294967296LL)), "4294967296l",
         {0, 0, 0, 1, 0, 0, 0, 0}},
        {"long -1", RefAST(new LongAST(T::CONSTANT_LONG, -1)), "-1l",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"float 1.0", RefAST(new FloatAST(T::CONSTANT_FLOAT, 1.0f)), "1.000000e+00", {0x3F, 0x80, 0, 0}},
        {"float NaN with payload", RefAST(new FloatAST(T::CONSTANT_FLOAT, floatWithBits(0x7FC00001))), "",
         {0x7F, 0xC0, 0, 0}},
        {"float negative NaN", RefAST(new FloatAST(T::CONSTANT_FLOAT, floatWithBits(0xFF800001))), "",
         {0x7F, 0xC0, 0, 0}},
        {"double NaN", RefAST(new DoubleAST(T::CONSTANT_DOUBLE, doubleWithBits(0xFFF0000000000001ull))), "",
         {0x7F, 0xF8, 0, 0, 0, 0, 0, 0}},
        {"double 0.5", RefAST(new DoubleAST(T::CONSTANT_DOUBLE, 0.5)), "0.5", {0x3F, 0xE0, 0, 0, 0, 0, 0, 0}},
        {"empty byte array", RefAST(new ByteArrayAST(T::CODE_BYTES, {})), "[Value Size:0]", {}},
        {"magic", RefAST(new ByteArrayAST(T::MAGIC_NUMBER, {0xCA, 0xFE, 0xBA, 0xBE})),
         "[Value Size:4]CAFEBABE", {0xCA, 0xFE, 0xBA, 0xBE}},
        {"wide string", RefAST(new WStringAST(T::CONSTANT_UNICODE, u"A\u00E9")), "A\xC3\xA9",
         {0x00, 0x41, 0x00, 0xE9}},
        {"string", RefAST(new StringAST(T::CONSTANT_UTF8, std::string("a\0b", 3))), std::string("a\0b", 3),
         {'a', 0, 'b'}},
    };
    for (const Case& c : cases) {
        // Labels any failure below with the case's name, since all cases share one test.
        SCOPED_TRACE(c.what);
        auto* node = dynamic_cast<ValueAST*>(c.node.get());
        // ASSERT_NE returns from the whole test, so a node that is not a ValueAST stops the
        // remaining cases as well.
        ASSERT_NE(node, nullptr);
        if (!c.text.empty()) {
            EXPECT_EQ(node->getText(), c.text);
        }
        EXPECT_EQ(bytesOf(*node), c.bytes);
        // The reported length must equal the buffer's size, including 0 for the empty byte array.
        EXPECT_EQ(node->getByteLength(), c.bytes.size());
        // A second call gives the same bytes from the kept buffer.
        EXPECT_EQ(bytesOf(*node), c.bytes);
    }
}

// bytesOf is called before setValue so a buffer is already built; the later checks fail if
// setValue leaves that old buffer in place.
TEST_F(ValueNodes, BufferFollowsChangedValue)
{
    ByteArrayAST node(T::CODE_BYTES, {1, 2});
    EXPECT_EQ(bytesOf(node), (ByteVector{1, 2}));
    node.setValue({3, 4, 5});
    EXPECT_EQ(bytesOf(node), (ByteVector{3, 4, 5}));
    // Three bytes give "[Value Size:3]" followed by 03, 04 and 05 as two hex digits each.
    EXPECT_EQ(node.getText(), "[Value Size:3]030405");

    // Two UTF-16 code units encode as 4 bytes; after setValue(u"abc") there are 6, each unit high
    // byte first.
    WStringAST wide(T::CONSTANT_UNICODE, u"ab");
    EXPECT_EQ(bytesOf(wide).size(), 4u);
    wide.setValue(u"abc");
    EXPECT_EQ(bytesOf(wide), (ByteVector{0, 'a', 0, 'b', 0, 'c'}));
}

TEST_F(ValueNodes, WideStringTextReplacesUnpairedSurrogates)
{
    // A high surrogate followed by a low one is joined into one code point and written as a single
    // 4-byte UTF-8 sequence.
    WStringAST paired(T::CONSTANT_UNICODE, std::u16string{0xD83D, 0xDE00});
    EXPECT_EQ(paired.getText(), "\xF0\x9F\x98\x80");
    // A low surrogate with no high one before it is written as U+FFFD (EF BF BD) while the
    // characters around it are kept.
    WStringAST lone(T::CONSTANT_UNICODE, std::u16string{u'x', 0xDC00, u'y'});
    EXPECT_EQ(lone.getText(), "x\xEF\xBF\xBDy");
}

TEST_F(ValueNodes, KindTestsAreTrueOnlyForTheirClass)
{
    // The node's type number plays no part in the kind tests; a StringAST made with T::VERSION
    // still counts as a string.
    const RefAST nodes[] = {
        RefAST(new StringAST(T::VERSION, "")),   RefAST(new WStringAST(T::CONSTANT_UNICODE, u"")),
        RefAST(new DoubleAST(T::CONSTANT_DOUBLE, 0)), RefAST(new FloatAST(T::CONSTANT_FLOAT, 0)),
        RefAST(new IntAST(T::CONSTANT_INTEGER, 0)),   RefAST(new LongAST(T::CONSTANT_LONG, 0)),
        RefAST(new ShortAST(T::MAJOR, 0)),            RefAST(new ByteArrayAST(T::CODE_BYTES, {})),
    };
    // Rows: string, wide string, double, float, int, long, short, byte array.
    const bool expected[8][7] = {
        {1, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0},
        {0, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 0, 1},
    };
    for (int i = 0; i < 8; ++i) {
        auto* node = dynamic_cast<ValueAST*>(nodes[i].get());
        // The order of these seven calls fixes the columns of expected; both StringAST and
        // WStringAST answer true to isString(), and no call tells them apart.
        const bool actual[7] = {node->isString(), node->isDouble(), node->isFloat(), node->isInt(),
                                node->isLong(),   node->isShort(),  node->isByteArray()};
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(actual[k], expected[i][k]) << "node " << i << " test " << k;
    }
}

TEST_F(ValueNodes, TypeNameComesFromTheInstalledVocabulary)
{
    // The name comes from the type number alone: T::CONSTANT_POOL gives "CONSTANT_POOL", while
    // 1000, outside the vocabulary, gives an empty string.
    ShortAST pool(T::CONSTANT_POOL, 24);
    EXPECT_STREQ(pool.typeName(), "CONSTANT_POOL");
    ShortAST outside(1000, 0);
    EXPECT_STREQ(outside.typeName(), "");
    antlr::CommonAST generic;
    EXPECT_STREQ(generic.typeName(), "CommonAST");
}

TEST_F(ValueNodes, StringTextIsItsValue)
{
    StringAST made(T::CONSTANT_UTF8, "java/lang/Object");
    EXPECT_EQ(made.getText(), "java/lang/Object");

    // Made by the factory, with a text but no value: the text shown is empty.
    StringAST fromFactory;
    // initialize() with a text sets no value, and getText() shows the value, so the text "ignored"
    // is not what it returns.
    fromFactory.initialize(T::CONSTANT_UTF8, "ignored");
    EXPECT_EQ(fromFactory.getText(), "");
}

TEST_F(ValueNodes, CopyInitialisationTakesTypeTextAndValue)
{
    RefAST source(new LongAST(T::CONSTANT_LONG, 7));
    LongAST copy;
    // initialize(RefAST) copies the type and the value; the text "7l" is then derived from the
    // copied value.
    copy.initialize(source);
    EXPECT_EQ(copy.getType(), T::CONSTANT_LONG);
    EXPECT_EQ(copy.getValue(), 7);
    EXPECT_EQ(copy.getText(), "7l");

    RefAST text(new StringAST(T::CONSTANT_UTF8, "abc"));
    StringAST textCopy;
    textCopy.initialize(text);
    EXPECT_EQ(textCopy.getText(), "abc");
}

TEST_F(ValueNodes, FactoryMakesTheRegisteredClassPerType)
{
    // The empty stream is never read; the lexer and parser exist only to reach the vocabulary and
    // initializeASTFactory.
    std::istringstream none;
    ClassFileLexer lexer(none);
    ClassFileParser parser(lexer);
    antlr::ASTFactory factory;
    // Registers, for each token type, the node class the factory makes for it.
    parser.initializeASTFactory(factory);

    struct Case { int type; const char* className; };
    const Case cases[] = {
        {T::MAGIC_NUMBER, "ByteArrayAST"}, {T::CODE_BYTES, "ByteArrayAST"}, {T::ATTR_UNKNOWN, "ByteArrayAST"},
        {T::CONSTANT_UNICODE, "WStringAST"}, {T::CONSTANT_INTEGER, "IntAST"},
        {T::ATTRIBUTE_INFO_LENGTH, "IntAST"}, {T::CONSTANT_FLOAT, "FloatAST"}, {T::CONSTANT_LONG, "LongAST"},
        {T::CONSTANT_DOUBLE, "DoubleAST"}, {T::VERSION, "StringAST"}, {T::ITEM_UNINITIALIZEDTHIS, "StringAST"},
        {T::UNKNOWN_ATTRIBUTE_NAME, "StringAST"}, {T::MAJOR, "ShortAST"}, {T::ITEM_OBJECT, "ShortAST"},
        {T::DEBUG_ATTRIBUTES, "ShortAST"},
    };
    for (const Case& c : cases) {
        RefAST node = factory.create(c.type);
        ASSERT_TRUE(node) << c.type;
        auto* value = dynamic_cast<ValueAST*>(node.get());
        ASSERT_NE(value, nullptr) << c.type;
        // The class is checked through the kind tests, and for the two string classes by
        // dynamic_cast, because isString() is true for both of them.
        const bool isClass = (std::string(c.className) == "ShortAST" && value->isShort())
            || (std::string(c.className) == "IntAST" && value->isInt())
            || (std::string(c.className) == "FloatAST" && value->isFloat())
            || (std::string(c.className) == "LongAST" && value->isLong())
            || (std::string(c.className) == "DoubleAST" && value->isDouble())
            || (std::string(c.className) == "ByteArrayAST" && value->isByteArray())
            || (std::string(c.className) == "StringAST" && dynamic_cast<StringAST*>(value))
            || (std::string(c.className) == "WStringAST" && dynamic_cast<WStringAST*>(value));
        EXPECT_TRUE(isClass) << parser.getTokenName(c.type) << " should be " << c.className;
    }
    // BYTE and the reserved numbers stay generic nodes.
    EXPECT_EQ(dynamic_cast<ValueAST*>(factory.create(T::BYTE).get()), nullptr);
}

TEST_F(ValueNodes, VocabularyLookups)
{
    std::istringstream none;
    ClassFileLexer lexer(none);
    ClassFileParser parser(lexer);
    // Token numbers run 0 to 109; 0 and 100 have no real name and appear as "<0>" and "<100>" in
    // the names array.
    EXPECT_EQ(parser.getNumTokens(), 110);
    EXPECT_STREQ(parser.getTokenName(0), "<0>");
    EXPECT_STREQ(parser.getTokenName(4), "MAGIC_NUMBER");
    EXPECT_STREQ(parser.getTokenName(98), "UNKNOWN_ATTRIBUTE_NAME");
    EXPECT_STREQ(parser.getTokenName(99), "BYTE");
    EXPECT_EQ(parser.getTokenName(100), nullptr); // the writer's ATT_SKIP
    EXPECT_STREQ(parser.getTokenNames()[100], "<100>");
    EXPECT_STREQ(parser.getTokenName(101), "CONSTANT_METHODHANDLE");
    EXPECT_STREQ(parser.getTokenName(106), "CONSTANT_PACKAGE");
    EXPECT_STREQ(parser.getTokenName(109), "BOOTSTRAP_METHOD_ATTR_INDEX");
    // Past the last token, and below zero, getTokenName returns nullptr, and the array's entry at
    // 110 is nullptr as well.
    EXPECT_EQ(parser.getTokenName(110), nullptr);
    EXPECT_EQ(parser.getTokenName(-1), nullptr);
    EXPECT_EQ(parser.getTokenNames()[110], nullptr);
    EXPECT_EQ(parser.getTokenNames()[T::ATTR_STACK_MAP_ITEMS], std::string("ATTR_STACK_MAP_ITEMS"));
}

// Dropping a list of 65,535 siblings must not nest one destructor per node.
TEST_F(ValueNodes, WideSiblingListIsReleasedWithoutRecursion)
{
    // The loop builds 200,000 siblings under one parent, well beyond the 65,535 the test's comment
    // names.
    RefAST parent(new ShortAST(T::CONSTANT_POOL, 0));
    RefAST last;
    for (int i = 0; i < 200000; ++i) {
        RefAST node(new StringAST(T::CONSTANT_CONTINUED, ""));
        // The first node becomes the parent's first child; each later one hangs off the previous
        // sibling, giving one long chain.
        if (last)
            last->setNextSibling(node);
        else
            parent->setFirstChild(node);
        last = node;
    }
    // Clearing last first leaves the parent as the only owner of the chain, so dropping the parent
    // is what frees all 200,000 nodes.
    last = nullAST;
    parent = nullAST; // would overflow the stack if released recursively
    // Reaching this line without a crash is the whole check.
    SUCCEED();
}

} // namespace
