// The constant pool: every entry kind, the second slot of Long and Double,
// the parser's index of entries, NaN canonicalisation and short input.
#include "ClassFileBuilder.hpp"
#include "ClassFileTokenTypes.hpp"
#include "ParseBytes.hpp"
#include "TreeDump.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A class file whose pool holds `entries` (tag and body bytes) under the
// given count, followed by an empty class body.
ByteVector classWithPool(unsigned count, const Bytes& entries)
{
    // The count is written as given, whatever the entries hold, so a test can make it disagree
    // with them; after the pool come access flags 0x21, this and super class 0, and zero
    // interfaces, fields, methods and attributes.
    return Bytes()
        .u4(0xCAFEBABE).u2(0).u2(49)
        .u2(count).raw(entries)
        .u2(0x21).u2(0).u2(0).u2(0).u2(0).u2(0).u2(0)
        .vector();
}

// The pool node is the third top-level sibling, after MAGIC_NUMBER and VERSION.
RefAST poolOf(const ParseOutcome& r) { return r.tree->getNextSibling()->getNextSibling(); }

TEST(ConstantPool, EachEntryKindHasItsShape)
{
    struct Case {
        const char* what;
        Bytes entry;
        const char* dump;
    };
    // Each case holds one entry, so the count is 2: slot 0 unused plus that entry. The dumps show
    // values decoded: MethodHandle's index 0x1234 prints as 4660, and Float bits 0x3F800000 print
    // as 1.0.
    const Case cases[] = {
        {"Utf8", Bytes().u1(1).u2(3).text("abc"), "CONSTANT_UTF8:abc"},
        {"Utf8 modified NUL", Bytes().u1(1).u2(2).u1(0xC0).u1(0x80), "CONSTANT_UTF8:\xC0\x80"},
        {"Unicode", Bytes().u1(2).u2(1).u2(0x41), "CONSTANT_UNICODE:A"},
        {"Integer -1", Bytes().u1(3).u4(0xFFFFFFFF), "CONSTANT_INTEGER:-1"},
        {"Float 1.0", Bytes().u1(4).u4(0x3F800000), "CONSTANT_FLOAT:1.000000e+00"},
        {"Class", Bytes().u1(7).u2(2), "CONSTANT_CLASS:2"},
        {"String", Bytes().u1(8).u2(65535), "CONSTANT_STRING:(STRING_INDEX:65535)"},
        {"Fieldref", Bytes().u1(9).u2(1).u2(2), "CONSTANT_FIELDREF:(CLASS_INDEX:1 NAME_AND_TYPE_INDEX:2)"},
        {"Methodref", Bytes().u1(10).u2(3).u2(4), "CONSTANT_METHODREF:(CLASS_INDEX:3 NAME_AND_TYPE_INDEX:4)"},
        {"InterfaceMethodref", Bytes().u1(11).u2(5).u2(6),
         "CONSTANT_INTERFACEMETHODREF:(CLASS_INDEX:5 NAME_AND_TYPE_INDEX:6)"},
        {"NameAndType", Bytes().u1(12).u2(7).u2(8), "CONSTANT_NAMEANDTYPE:(NAME:7 TYPE:8)"},
        {"MethodHandle", Bytes().u1(15).u1(6).u2(0x1234),
         "CONSTANT_METHODHANDLE:(REFERENCE_KIND:6 REFERENCE_INDEX:4660)"},
        {"MethodType", Bytes().u1(16).u2(9), "CONSTANT_METHODTYPE:9"},
        {"Dynamic", Bytes().u1(17).u2(0).u2(3),
         "CONSTANT_DYNAMIC:(BOOTSTRAP_METHOD_ATTR_INDEX:0 NAME_AND_TYPE_INDEX:3)"},
        {"InvokeDynamic", Bytes().u1(18).u2(65535).u2(4),
         "CONSTANT_INVOKEDYNAMIC:(BOOTSTRAP_METHOD_ATTR_INDEX:65535 NAME_AND_TYPE_INDEX:4)"},
        {"Module", Bytes().u1(19).u2(5), "CONSTANT_MODULE:5"},
        {"Package", Bytes().u1(20).u2(6), "CONSTANT_PACKAGE:6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParseOutcome r = parseBytes(classWithPool(2, c.entry));
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(dumpNode(poolOf(r)), std::string("CONSTANT_POOL:2(") + c.dump + ")");
        // The parser's index has one slot per pool slot, with slot 0 left empty.
        ASSERT_EQ(r.constantPool.size(), 2u);
        EXPECT_FALSE(r.constantPool[0]);
        // The index holds the very node of the tree, not a copy.
        EXPECT_EQ(r.constantPool[1].get(), poolOf(r)->getFirstChild().get());
    }
}

TEST(ConstantPool, LongAndDoubleTakeTwoSlots)
{
    // Count 5 covers slot 0, the Long in slots 1 and 2 and the Double in 3 and 4; the Long has
    // high word 0 and low word 0x80000000, which gives 2147483648, not a negative number.
    ParseOutcome r = parseBytes(classWithPool(5, Bytes()
                                                     .u1(5).u4(0).u4(0x80000000)
                                                     .u1(6).u8(0x3FF0000000000000ull)));
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(dumpNode(poolOf(r)),
              "CONSTANT_POOL:5(CONSTANT_LONG:2147483648l CONSTANT_CONTINUED: CONSTANT_DOUBLE:1 CONSTANT_CONTINUED:)");
    ASSERT_EQ(r.constantPool.size(), 5u);
    EXPECT_TRUE(r.constantPool[1]);
    EXPECT_FALSE(r.constantPool[2]);
    EXPECT_TRUE(r.constantPool[3]);
    EXPECT_FALSE(r.constantPool[4]);
}

// The two words are joined into one signed 64-bit value with the low word taken unsigned:
// 0x00000000FFFFFFFF reads 4294967295, all ones reads -1, and the sign bit alone reads the
// smallest long.
TEST(ConstantPool, LongValuesAreSignedWithUnsignedLowWord)
{
    struct Case { std::uint64_t bits; const char* text; };
    const Case cases[] = {
        {0x00000000FFFFFFFFull, "CONSTANT_LONG:4294967295l"},
        {0xFFFFFFFFFFFFFFFFull, "CONSTANT_LONG:-1l"},
        {0x8000000000000000ull, "CONSTANT_LONG:-9223372036854775808l"},
    };
    for (const Case& c : cases) {
        ParseOutcome r = parseBytes(classWithPool(3, Bytes().u1(5).u8(c.bits)));
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(dumpNode(poolOf(r)->getFirstChild()), c.text);
    }
}

// A wide entry in the last slot still gets its placeholder, so the pool node
// then has one child more than the pool has slots.
TEST(ConstantPool, DoubleInTheLastSlotStillGetsItsPlaceholder)
{
    // Count 2 leaves room for slot 1 only, yet the Double also fills slot 2, so the index grows to
    // 3.
    ParseOutcome r = parseBytes(classWithPool(2, Bytes().u1(6).u8(0)));
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(dumpNode(poolOf(r)), "CONSTANT_POOL:2(CONSTANT_DOUBLE:0 CONSTANT_CONTINUED:)");
    EXPECT_EQ(r.constantPool.size(), 3u);
}

TEST(ConstantPool, NaNsBecomeTheCanonicalQuietNaN)
{
    // A float NaN with payload 1, and a double NaN with the sign bit and payload 1, are each
    // stored with the bytes of the positive quiet NaN, as the two byte checks below show.
    ParseOutcome r = parseBytes(classWithPool(4, Bytes().u1(4).u4(0x7FC00001).u1(6).u8(0xFFF0000000000001ull)));
    ASSERT_TRUE(r.ok()) << r.error;
    auto* f = dynamic_cast<FloatAST*>(r.constantPool[1].get());
    auto* d = dynamic_cast<DoubleAST*>(r.constantPool[2].get());
    ASSERT_TRUE(f && d);
    EXPECT_TRUE(std::isnan(f->getValue()));
    EXPECT_EQ(ByteVector(f->getBytes(), f->getBytes() + 4), (ByteVector{0x7F, 0xC0, 0, 0}));
    EXPECT_EQ(ByteVector(d->getBytes(), d->getBytes() + 8), (ByteVector{0x7F, 0xF8, 0, 0, 0, 0, 0, 0}));
}

// With count 0 or 1 there are no entries, and the index still holds slot 0, so its size is 1
// either way.
TEST(ConstantPool, CountsOfZeroAndOneGiveAnEmptyPool)
{
    for (unsigned count : {0u, 1u}) {
        ParseOutcome r = parseBytes(classWithPool(count, Bytes()));
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(dumpNode(poolOf(r)), "CONSTANT_POOL:" + std::to_string(count));
        EXPECT_EQ(r.constantPool.size(), 1u);
    }
}

TEST(ConstantPool, BadTagsAndShortEntriesFail)
{
    struct Case {
        const char* what;
        ByteVector bytes;
        const char* kind;
    };
    const Bytes header = Bytes().u4(0xCAFEBABE).u2(0).u2(49);
    // Tags 0, 13, 14, 21 and 255 are no pool kind, so no alternative matches. Where input ends
    // right after a tag byte ("cut Module", "tag as the last byte") the failure is
    // NoViableAltException; once at least one body byte follows the tag, the entry's rule fails
    // with MismatchedTokenException. A count of 100 with a single entry fails the same way.
    const Case cases[] = {
        {"tag 0", classWithPool(2, Bytes().u1(0).u2(0)), "NoViableAltException"},
        {"tag 13", classWithPool(2, Bytes().u1(13).u2(0)), "NoViableAltException"},
        {"tag 14", classWithPool(2, Bytes().u1(14).u2(0)), "NoViableAltException"},
        {"tag 21", classWithPool(2, Bytes().u1(21).u2(0)), "NoViableAltException"},
        {"tag 255", classWithPool(2, Bytes().u1(255).u2(0)), "NoViableAltException"},
        {"cut MethodHandle", Bytes(header).u2(2).u1(15).u1(6).vector(), "MismatchedTokenException"},
        {"cut MethodType", Bytes(header).u2(2).u1(16).u1(0).vector(), "MismatchedTokenException"},
        {"cut Dynamic", Bytes(header).u2(2).u1(17).u2(0).vector(), "MismatchedTokenException"},
        {"cut InvokeDynamic", Bytes(header).u2(2).u1(18).u2(0).u1(0).vector(), "MismatchedTokenException"},
        {"cut Module", Bytes(header).u2(2).u1(19).vector(), "NoViableAltException"},
        {"cut Package", Bytes(header).u2(2).u1(20).u1(1).vector(), "MismatchedTokenException"},
        {"tag as the last byte", Bytes(header).u2(2).u1(7).vector(), "NoViableAltException"},
        {"cut Integer", Bytes(header).u2(2).u1(3).u2(0).vector(), "MismatchedTokenException"},
        {"cut Long", Bytes(header).u2(3).u1(5).u4(0).vector(), "MismatchedTokenException"},
        {"cut Fieldref", Bytes(header).u2(2).u1(9).u2(1).vector(), "MismatchedTokenException"},
        // A short Utf8 entry keeps the bytes it has; the next rule then fails.
        {"cut Utf8", Bytes(header).u2(2).u1(1).u2(10).text("abc").vector(), "MismatchedTokenException"},
        {"pool shorter than its count", Bytes(header).u2(100).u1(7).u2(1).vector(), "MismatchedTokenException"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParseOutcome r = parseBytes(c.bytes);
        EXPECT_EQ(r.errorKind, c.kind) << r.error;
    }
}

// A full pool of 65,534 entries parses, and the tree is released without
// recursing once per entry.
TEST(ConstantPool, FullPool)
{
    // Entries 1 to 0xFFFE make 65,534 Class entries, each pointing at slot 1, under the largest
    // count a u2 can hold.
    Bytes entries;
    for (int i = 1; i < 0xFFFF; ++i)
        entries.u1(7).u2(1);
    ParseOutcome r = parseBytes(classWithPool(0xFFFF, entries));
    ASSERT_TRUE(r.ok()) << r.error;
    // The pool node has one child per entry, with none for slot 0.
    EXPECT_EQ(childCount(poolOf(r)), 0xFFFE);
}

} // namespace
