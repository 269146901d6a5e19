// The constant pool read back for people: every entry kind described as
// javap -v comments it, operands as javap -c comments them, and every kind
// of wrong index named.
#include "ConstantPoolView.hpp"
#include "JavapText.hpp"
#include "ClassFileTokenTypes.hpp"
#include "ParseBytes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A pool with one entry of each kind, a class of its own at #8, and the
// wrong references after #31.
ByteVector poolFixture()
{
    // Entries are numbered in the trailing comments, and Long #17 and Double #19 each take two
    // slots. Index 0 is the second field of Class #32 and of NameAndType #34, and a pool index at
    // #26 and #27, where it is a bootstrap index.
    Bytes pool;
    pool.u1(1).u2(16).text("java/lang/Object")   // 1
        .u1(7).u2(1)                              // 2
        .u1(1).u2(6).text("<init>")               // 3
        .u1(1).u2(3).text("()V")                  // 4
        .u1(12).u2(3).u2(4)                       // 5
        .u1(10).u2(2).u2(5)                       // 6
        .u1(1).u2(5).text("p/Own")                // 7
        .u1(7).u2(7)                              // 8
        .u1(1).u2(5).text("start")                // 9
        .u1(1).u2(1).text("C")                    // 10
        .u1(12).u2(9).u2(10)                      // 11
        .u1(9).u2(8).u2(11)                       // 12
        .u1(8).u2(14)                             // 13
        .u1(1).u2(9).text("t\t\"q\"'\\\x01\n")   // 14
        .u1(3).u4(100000)                         // 15
        .u1(4).u4(0x3FC00000)                     // 16: 1.5f
        .u1(5).u8(123)                            // 17, 18
        .u1(6).u8(0x4004000000000000ull)          // 19, 20: 2.5
        .u1(1).u2(2).text("[I")                   // 21
        .u1(7).u2(21)                             // 22
        .u1(11).u2(2).u2(5)                       // 23
        .u1(15).u1(6).u2(6)                       // 24
        .u1(16).u2(4)                             // 25
        .u1(18).u2(0).u2(5)                       // 26
        .u1(17).u2(3).u2(11)                      // 27
        .u1(1).u2(6).text("my.mod")               // 28
        .u1(19).u2(28)                            // 29
        .u1(1).u2(3).text("p/q")                  // 30
        .u1(20).u2(30)                            // 31
        .u1(7).u2(2)                              // 32: Class naming a Class
        .u1(10).u2(1).u2(5)                       // 33: Methodref of a Utf8
        .u1(9).u2(2).u2(0)                        // 34: NameAndType #0
        .u1(8).u2(18)                             // 35: the Long's second slot
        .u1(7).u2(999)                            // 36: past the pool
        .u1(1).u2(3).u1('a').u1(0xFF).u1('b')     // 37: not modified UTF-8
        .u1(7).u2(37)                             // 38
        .u1(15).u1(12).u2(6)                      // 39: no such reference kind
        .u1(15).u1(5).u2(1);                      // 40: handle of a Utf8
    // The header has minor 0, major 52 and constant_pool_count 41 for the last entry #40. It is
    // followed by flags 0x21, this_class #8 and super_class #2, then zero interfaces, fields,
    // methods and attributes.
    return Bytes()
        .u4(0xCAFEBABE).u2(0).u2(52)
        .u2(41).raw(pool)
        .u2(0x21).u2(8).u2(2).u2(0).u2(0).u2(0).u2(0)
        .vector();
}

class PoolFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a freshly parsed tree, and a parse failure stops the test with the
        // parser's message.
        parsed = parseBytes(poolFixture());
        ASSERT_TRUE(parsed.ok()) << parsed.error;
    }
    ParseOutcome parsed;
};

TEST_F(PoolFixture, DescribesEveryKindAsJavapCommentsIt)
{
    const ConstantPoolView pool(parsed.tree);
    // count() is the header's constant_pool_count, one past the last valid index, not the number
    // of entries.
    EXPECT_EQ(pool.count(), 41);
    EXPECT_EQ(pool.thisClassIndex(), 8);
    EXPECT_EQ(pool.thisClassName(), "p/Own");
    const std::pair<unsigned, const char*> cases[] = {
        {1, "java/lang/Object"},
        {2, "java/lang/Object"},
        {5, "\"<init>\":()V"},
        {6, "java/lang/Object.\"<init>\":()V"},
        {12, "p/Own.start:C"},
        {13, "t\\t\\\"q\\\"\\'\\\\\\u0001\\n"},
        {15, "100000"},
        {16, "1.5f"},
        {17, "123l"},
        {19, "2.5d"},
        {22, "\"[I\""},
        {23, "java/lang/Object.\"<init>\":()V"},
        {24, "REF_invokeStatic java/lang/Object.\"<init>\":()V"},
        {25, "()V"},
        {26, "#0:\"<init>\":()V"},
        {27, "#3:start:C"},
        {29, "\"my.mod\""},
        {31, "p/q"},
    };
    for (const auto& [index, text] : cases)
        EXPECT_EQ(pool.describe(index), text) << "#" << index;
}

TEST_F(PoolFixture, NamesEveryWrongReference)
{
    const ConstantPoolView pool(parsed.tree);
    // A reference that is itself wrong names its own index, like #0, #18, #41 and #65535. An entry
    // whose operand is wrong names the operand instead: #32 reports #2 and #36 reports #999. For
    // #37 and #38 the byte is counted from the start of the Utf8 contents. A handle with kind 5
    // pointing at Utf8 #1 is reported as expecting a Methodref.
    const std::pair<unsigned, const char*> cases[] = {
        {0, "#0 is not an entry of the pool"},
        {18, "#18 is the second slot of the Long at #17"},
        {20, "#20 is the second slot of the Double at #19"},
        {41, "#41 is past the end of the pool (count 41)"},
        {65535, "#65535 is past the end of the pool (count 41)"},
        {32, "#2 is Class, expected Utf8"},
        {33, "#1 is Utf8, expected Class"},
        {34, "#0 is not an entry of the pool"},
        {35, "#18 is the second slot of the Long at #17"},
        {36, "#999 is past the end of the pool (count 41)"},
        {37, "#37 is not valid modified UTF-8 (byte 1)"},
        {38, "#37 is not valid modified UTF-8 (byte 1)"},
        {39, "#39 has reference kind 12, expected 1 to 9"},
        {40, "#1 is Utf8, expected Methodref"},
    };
    // A wrong reference must give the same text from both methods, so an operand comment shows the
    // fault with no kind word before it.
    for (const auto& [index, text] : cases) {
        EXPECT_EQ(pool.describe(index), text) << "#" << index;
        EXPECT_EQ(pool.instructionComment(index), text) << "#" << index;
    }
    // With 0 as the expected kind, any usable entry passes. With a kind, only a matching tag
    // passes, and a mismatch names the found and expected kinds.
    EXPECT_EQ(pool.wrongReference(2, 0), "");
    EXPECT_EQ(pool.wrongReference(2, ClassFileTokenTypes::CONSTANT_CLASS), "");
    EXPECT_EQ(pool.wrongReference(1, ClassFileTokenTypes::CONSTANT_STRING), "#1 is Utf8, expected String");
}

TEST_F(PoolFixture, CommentsOperandsAsJavapDoes)
{
    const ConstantPoolView pool(parsed.tree);
    // Each comment starts with javap's kind word. Field #12 belongs to this_class #8, so its class
    // is dropped, while Method #6 of java/lang/Object keeps it.
    const std::pair<unsigned, const char*> cases[] = {
        {6, "Method java/lang/Object.\"<init>\":()V"},
        {12, "Field start:C"}, // a member of the class itself
        {13, "String t\\t\\\"q\\\"\\'\\\\\\u0001\\n"},
        {15, "int 100000"},
        {16, "float 1.5f"},
        {17, "long 123l"},
        {19, "double 2.5d"},
        {2, "class java/lang/Object"},
        {22, "class \"[I\""},
        {23, "InterfaceMethod java/lang/Object.\"<init>\":()V"},
        {24, "MethodHandle REF_invokeStatic java/lang/Object.\"<init>\":()V"},
        {25, "MethodType ()V"},
        {26, "InvokeDynamic #0:\"<init>\":()V"},
        {27, "Dynamic #3:start:C"},
    };
    for (const auto& [index, text] : cases)
        EXPECT_EQ(pool.instructionComment(index), text) << "#" << index;
}

TEST(ConstantPoolViewEmpty, TreeWithoutPoolHasNoEntries)
{
    installParserVocabulary();
    // A null tree has no pool, so the count is 0, index 1 is already past the end, and there is no
    // class name.
    const ConstantPoolView pool(nullAST);
    EXPECT_EQ(pool.count(), 0);
    EXPECT_EQ(pool.describe(1), "#1 is past the end of the pool (count 0)");
    EXPECT_EQ(pool.thisClassName(), "");
}

TEST(JavapText, NumbersAsJavaWritesThem)
{
    // Java's notation is plain from 10^-3 up to below 10^7 with at least one fraction digit, and E
    // notation outside that range. Examples are 1e7f giving 1.0E7 and 1e-5f giving 1.0E-5. NaN,
    // the infinities and negative zero are spelt out.
    const std::pair<float, const char*> floats[] = {
        {1.5f, "1.5"}, {0.1f, "0.1"}, {1e-5f, "1.0E-5"}, {1e7f, "1.0E7"}, {1234567.0f, "1234567.0"},
        {0.001f, "0.001"}, {100.0f, "100.0"}, {-0.0f, "-0.0"}, {3.4028235e38f, "3.4028235E38"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"}, {-std::numeric_limits<float>::infinity(), "-Infinity"},
        {1.4e-45f, "1.4E-45"},
    };
    for (const auto& [value, text] : floats)
        EXPECT_EQ(javaFloatText(value), text) << text;
    // 0.1 + 0.2 needs seventeen digits to read back as the same double, so no shorter text is
    // allowed.
    const std::pair<double, const char*> doubles[] = {
        {2.5, "2.5"}, {1e10, "1.0E10"}, {0.0001, "1.0E-4"}, {-123.456, "-123.456"}, {4.9e-324, "4.9E-324"},
        {1.7976931348623157e308, "1.7976931348623157E308"}, {9999999.0, "9999999.0"}, {0.1 + 0.2, "0.30000000000000004"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
    };
    for (const auto& [value, text] : doubles)
        EXPECT_EQ(javaDoubleText(value), text) << text;
}

TEST(JavapText, StringsEscapedAsJavapWritesThem)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a\tb\nc\rd\be\ff", "a\\tb\\nc\\rd\\be\\ff"},
        {"\"'\\", "\\\"\\'\\\\"},
        {"nul\xC0\x80", "nul\\u0000"},
        {"\x7F\xC2\x85", "\\u007f\\u0085"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xED\xA0\xBD\xED\xB8\x80", "\xF0\x9F\x98\x80"}, // a surrogate pair
        {"\xED\xA0\x80x\xED\xBF\xBF", "?x?"},                 // surrogates without their pairs
        {"bad\xFF" "byte", "bad\xFF" "byte"},
    };
    for (const auto& [text, written] : cases)
        EXPECT_EQ(javapStringText(text), written) << text;
}

TEST(JavapText, NamesQuotedUnlessDottedIdentifiers)
{
    // A name stays bare only as identifiers joined by single slashes, with $, _ and non-ASCII
    // letters allowed. An empty name, an empty segment, a leading digit, a dot or any other
    // character makes it quoted, with javapStringText's escapes inside.
    const std::pair<const char*, const char*> cases[] = {
        {"java/lang/Object", "java/lang/Object"}, {"Outer$1Local", "Outer$1Local"}, {"_x/$y", "_x/$y"},
        {"<init>", "\"<init>\""}, {"[Ljava/lang/String;", "\"[Ljava/lang/String;\""}, {"", "\"\""},
        {"a//b", "\"a//b\""}, {"1a", "\"1a\""}, {"my.mod", "\"my.mod\""}, {"a\"b\\c\td", "\"a\\\"b\\\\c\\td\""},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const auto& [name, text] : cases)
        EXPECT_EQ(javapName(name), text) << name;
}

} // namespace
