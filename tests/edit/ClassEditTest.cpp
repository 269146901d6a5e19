// Edits of hand-made classes: each result reads back, and differs from the
// original only in the bytes of the value and the counts and lengths that
// enclose it.
#include "ClassEdit.hpp"
#include "ClassFileBuilder.hpp"
#include "ClassFileTokenTypes.hpp"
#include "ParseBytes.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A class with an entry of every kind that can be edited; the indexes are
// kept so that the cases can name them.
struct PoolClass {
    ByteVector bytes;
    // Each index is the pool slot the builder returned for that entry, so the cases below can
    // refer to entries by kind rather than by number.
    std::uint16_t utf8, integer, floatEntry, longEntry, doubleEntry, string, classEntry, nameAndType, methodref,
        methodHandle, methodType;
};

PoolClass poolClass()
{
    ClassFileBuilder b;
    PoolClass c{};
    b.thisClass("p/K").superClass("java/lang/Object");
    c.utf8 = b.utf8("hello");
    c.integer = b.integer(7);
    // Float and double entries are written as raw bits with their pool tags, so their starting
    // values are exact and need no parsing of text.
    c.floatEntry = b.rawEntry(Bytes().u1(4).u4(0x3FC00000)); // 1.5f
    c.longEntry = b.longConstant(5);
    // A double takes two pool slots in a class file, as a long does, hence the extra argument.
    c.doubleEntry = b.rawEntry(Bytes().u1(6).u8(0x4004000000000000ull), 2); // 2.5
    // The String entry refers to the utf8 entry, so a Utf8 edit that changes the length of "hello"
    // shifts this entry and every later one.
    c.string = b.rawEntry(Bytes().u1(8).u2(c.utf8));
    c.classEntry = b.classRef("p/Other");
    const std::uint16_t name = b.utf8("run"), type = b.utf8("()V");
    c.nameAndType = b.rawEntry(Bytes().u1(12).u2(name).u2(type));
    c.methodref = b.rawEntry(Bytes().u1(10).u2(c.classEntry).u2(c.nameAndType));
    c.methodHandle = b.rawEntry(Bytes().u1(15).u1(6).u2(c.methodref));
    c.methodType = b.rawEntry(Bytes().u1(16).u2(type));
    b.addField(0x0002, "count", "I");
    // The Code body is max stack 1, max locals 1, a one-byte code array, an empty exception table
    // and no nested attributes.
    b.addMethod(0x0001, "run", "()V", {b.attribute("Code", Bytes().u2(1).u2(1).u4(1).u1(0xB1).u2(0).u2(0))});
    c.bytes = b.build();
    return c;
}

// The offset of the entry at `index` of the pool of `bytes` and its length.
struct EntrySpan {
    std::size_t start, size;
};
// Reparses the whole class on each call and reads the byte range of the pool node; at() throws if
// the index is past the parsed pool.
EntrySpan entrySpan(const ByteVector& bytes, std::uint16_t index)
{
    const ParseOutcome parsed = parseBytes(bytes);
    const auto* node = dynamic_cast<const ValueAST*>(parsed.constantPool.at(index).get());
    return {node->byteRange().start, node->byteRange().size()};
}

// `after` is `before` with the bytes [start, start + oldSize) replaced by
// `newSize` bytes, and nothing else changed.
void expectOnlyChanged(const ByteVector& before, const ByteVector& after, std::size_t start, std::size_t oldSize,
                       std::size_t newSize)
{
    // Checked first, as a fatal assertion, so the std::equal calls below never read past the end
    // of after. Replacing the 8-byte entry for "hello" (tag, two-byte length, five bytes) with
    // "hello, world" gives 15 bytes, so the class grows by 7.
    ASSERT_EQ(after.size(), before.size() - oldSize + newSize);
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(start), after.begin()));
    // The tail is compared shifted by newSize - oldSize, so a change anywhere outside the entry,
    // such as in a count, fails here.
    EXPECT_TRUE(std::equal(before.begin() + static_cast<std::ptrdiff_t>(start + oldSize), before.end(),
                           after.begin() + static_cast<std::ptrdiff_t>(start + newSize)));
}

struct PoolCase {
    const char* kind;
    // A pointer to member, so one static table can pick an index out of whichever PoolClass the
    // test builds.
    std::uint16_t PoolClass::*index;
    const char* text;
    Bytes stored; // the entry as it must stand afterwards, tag included
};

TEST(PoolEntryEdit, EachKindStoresTheValueAndNothingElse)
{
    const PoolClass c = poolClass();
    // Each row gives the text an editor would type and the exact entry bytes expected. Utf8 text
    // is stored as modified UTF-8: the escapes in the third row give 'a', NUL as C0 80, a newline
    // and C3 A9, 6 bytes in all, and a four-byte UTF-8 character becomes two three-byte surrogate
    // forms, again 6. Integer -2 is stored as the two's complement FFFFFFFE, while hex 0x80000000
    // is taken as its bit pattern. Pool references are accepted with or without a leading #.
    const PoolCase cases[] = {
        {"Utf8 longer", &PoolClass::utf8, "hello, world", Bytes().u1(1).u2(12).text("hello, world")},
        {"Utf8 shorter", &PoolClass::utf8, "hi", Bytes().u1(1).u2(2).text("hi")},
        {"Utf8 NUL and escapes", &PoolClass::utf8, "a\\0\\n\\u00e9", Bytes().u1(1).u2(6).u1('a').u1(0xC0).u1(0x80).u1('\n').u1(0xC3).u1(0xA9)},
        {"Utf8 beyond U+FFFF", &PoolClass::utf8, "\xF0\x9F\x98\x80",
         Bytes().u1(1).u2(6).u1(0xED).u1(0xA0).u1(0xBD).u1(0xED).u1(0xB8).u1(0x80)},
        {"Utf8 empty", &PoolClass::utf8, "", Bytes().u1(1).u2(0)},
        {"Integer", &PoolClass::integer, "-2", Bytes().u1(3).u4(0xFFFFFFFE)},
        {"Integer hex", &PoolClass::integer, "0x80000000", Bytes().u1(3).u4(0x80000000)},
        {"Float", &PoolClass::floatEntry, "2.0f", Bytes().u1(4).u4(0x40000000)},
        {"Float infinity", &PoolClass::floatEntry, "-Infinity", Bytes().u1(4).u4(0xFF800000)},
        {"Long", &PoolClass::longEntry, "-1L", Bytes().u1(5).u8(0xFFFFFFFFFFFFFFFFull)},
        {"Double", &PoolClass::doubleEntry, "0.1", Bytes().u1(6).u8(0x3FB999999999999Aull)},
        {"String", &PoolClass::string, "#3", Bytes().u1(8).u2(3)},
        {"Class", &PoolClass::classEntry, "1", Bytes().u1(7).u2(1)},
        {"NameAndType", &PoolClass::nameAndType, "#1:#2", Bytes().u1(12).u2(1).u2(2)},
        {"Methodref", &PoolClass::methodref, "#3.#4", Bytes().u1(10).u2(3).u2(4)},
        {"MethodHandle", &PoolClass::methodHandle, "REF_invokeVirtual:#9", Bytes().u1(15).u1(5).u2(9)},
        {"MethodType", &PoolClass::methodType, "#2", Bytes().u1(16).u2(2)},
    };
    for (const PoolCase& test : cases) {
        SCOPED_TRACE(test.kind);
        // Reads the index this case names out of the built class.
        const std::uint16_t index = c.*test.index;
        // c.bytes is never modified: every case edits the same original, and the result comes back
        // in outcome.bytes.
        const EditOutcome outcome = setPoolEntry(c.bytes, index, test.text);
        ASSERT_TRUE(outcome.done) << outcome.error;
        // The step name quotes the typed text, such as Set #N to "hi" for the shorter Utf8 case.
        EXPECT_EQ(outcome.stepName, "Set #" + std::to_string(index) + " to \"" + test.text + "\"");
        // The span is taken from the unedited class; since the bytes before the entry must not
        // move, the entry starts at the same offset in the result.
        const EntrySpan span = entrySpan(c.bytes, index);
        expectOnlyChanged(c.bytes, outcome.bytes, span.start, span.size, test.stored.size());
        // Copies the new entry out of the result, from its start for the expected length, tag
        // included.
        const ByteVector stored(outcome.bytes.begin() + static_cast<std::ptrdiff_t>(span.start),
                                outcome.bytes.begin() + static_cast<std::ptrdiff_t>(span.start + test.stored.size()));
        EXPECT_EQ(stored, test.stored.vector());
        // A final reparse confirms that the edited class still reads back as a whole.
        EXPECT_TRUE(parseBytes(outcome.bytes).ok());
    }
}

TEST(PoolEntryEdit, RefusalsSayWhyAndGiveNoBytes)
{
    const PoolClass c = poolClass();
    // The index is an int so that values outside the pool, such as 5000, can be written.
    // 4294967296 is 2^32, past any 32-bit pattern, unlike the accepted 0x80000000; 0 and 5000 are
    // not pool entries, and longEntry + 1 is the second slot of the long.
    struct Refusal {
        int index;
        const char* text;
        const char* says;
    } cases[] = {
        {c.integer, "seven", "is not an int"},
        {c.integer, "4294967296", "out of the range"},
        {c.floatEntry, "1.5x", "is not a float"},
        {c.string, "#0", "is not a pool index"},
        {c.nameAndType, "#1", "two pool indexes"},
        {c.methodHandle, "REF_jump:#3", "is not a reference kind"},
        {c.utf8, "bad \\q", "not an escape"},
        {c.utf8, "\xC3", "not valid UTF-8"},
        {0, "1", "#0 is not an entry of the pool"},
        {c.longEntry + 1, "1", "second slot"},
        {5000, "1", "is not an entry of the pool"},
        {c.string, "#", "is not a pool index"},
    };
    for (const Refusal& test : cases) {
        SCOPED_TRACE(std::to_string(test.index) + " = " + test.text);
        const EditOutcome outcome = setPoolEntry(c.bytes, test.index, test.text);
        EXPECT_FALSE(outcome.done);
        // A refusal carries an empty byte vector rather than a copy of the input, and its error
        // must contain the expected phrase.
        EXPECT_TRUE(outcome.bytes.empty());
        EXPECT_NE(outcome.error.find(test.says), std::string::npos) << outcome.error;
    }
}

TEST(PoolEntryEdit, ResultThatDoesNotParseIsRefused)
{
    // A Synthetic attribute has no bytes: renaming the one-byte attribute
    // "Custom" to it leaves a class that no longer reads back.
    ClassFileBuilder b;
    b.thisClass("p/K").superClass("java/lang/Object");
    // nameIndex adds the Utf8 that names the attribute below, so editing that entry renames the
    // attribute.
    const std::uint16_t custom = b.nameIndex("Custom");
    b.addField(0x0002, "count", "I", {b.attribute("Custom", Bytes().u1(1))});
    const EditOutcome outcome = setPoolEntry(b.build(), custom, "Synthetic");
    // The typed text is valid Utf8; the refusal comes from reparsing the result.
    EXPECT_FALSE(outcome.done);
    EXPECT_NE(outcome.error.find("does not read back"), std::string::npos) << outcome.error;
}

TEST(PoolEntryEdit, WriterThatWouldRenameAttributesIsRefused)
{
    // The writer names an attribute by the last Utf8 entry spelling its name:
    // a later entry set to "Code" would move every Code attribute's name.
    ClassFileBuilder b;
    b.thisClass("p/K").superClass("java/lang/Object");
    b.addMethod(0x0001, "run", "()V", {b.attribute("Code", Bytes().u2(1).u2(1).u4(1).u1(0xB1).u2(0).u2(0))});
    // Added after the Code attribute's name, so once edited it is the last Utf8 spelling "Code".
    const std::uint16_t later = b.utf8("spare");
    const EditOutcome outcome = setPoolEntry(b.build(), later, "Code");
    EXPECT_FALSE(outcome.done);
    // The entry's own bytes would be written as asked; the refusal comes from bytes elsewhere that
    // would change when the class is written back.
    EXPECT_NE(outcome.error.find("bytes this edit does not touch"), std::string::npos) << outcome.error;
}

TEST(PoolEntryEdit, ClassTheWriterWouldNotGiveBackIsRefused)
{
    // The parser holds every NaN as the canonical one, so this float would
    // come back with other bits: no edit of the class may write that.
    ClassFileBuilder b;
    b.thisClass("p/K").superClass("java/lang/Object");
    b.rawEntry(Bytes().u1(4).u4(0x7FC00001));
    const ByteVector bytes = b.build();
    // The version change touches only four bytes, far from the float, yet it is refused all the
    // same.
    const EditOutcome outcome = setClassVersion(bytes, 52, 0);
    EXPECT_FALSE(outcome.done);
    EXPECT_NE(outcome.error.find("bytes this edit does not touch"), std::string::npos) << outcome.error;
}

TEST(FlagsAndVersionEdit, ChangeOnlyTheirTwoBytes)
{
    const PoolClass c = poolClass();
    for (const char* target : {"class", "count", "run()V", "run"}) {
        SCOPED_TRACE(target);
        std::uint32_t offset = 0;
        std::string error;
        // Each target resolves to the offset of a two-byte access flags field: the class's own,
        // the field, the method by name and descriptor, and the method by name alone, which works
        // here because only one method is called run.
        ASSERT_TRUE(accessFlagsOffsetOf(c.bytes, target, offset, error)) << error;
        // 0x1019 is written big-endian, so the checks below expect 0x10 and then 0x19.
        const EditOutcome outcome = setAccessFlags(c.bytes, offset, 0x1019);
        ASSERT_TRUE(outcome.done) << outcome.error;
        expectOnlyChanged(c.bytes, outcome.bytes, offset, 2, 2);
        EXPECT_EQ(outcome.bytes[offset], 0x10);
        EXPECT_EQ(outcome.bytes[offset + 1], 0x19);
    }
    std::uint32_t offset = 0;
    std::string error;
    ASSERT_TRUE(accessFlagsOffsetOf(c.bytes, "run", offset, error));
    // Although the method was found by its bare name, the step name shows it with its descriptor,
    // and the flags as four hex digits.
    EXPECT_EQ(setAccessFlags(c.bytes, offset, 9).stepName, "Set flags of method run()V to 0x0009");
    EXPECT_FALSE(accessFlagsOffsetOf(c.bytes, "missing", offset, error));
    EXPECT_NE(error.find("no field or method \"missing\""), std::string::npos);
    // Offset 3 lies inside the class's first four bytes, not at any access flags field, so the
    // edit is refused.
    EXPECT_FALSE(setAccessFlags(c.bytes, 3, 1).done);

    const EditOutcome version = setClassVersion(c.bytes, 52, 3);
    ASSERT_TRUE(version.done) << version.error;
    // The version occupies bytes 4 to 8, minor first and then major, each big-endian, so 52.3 is
    // stored as 0 3 0 52.
    expectOnlyChanged(c.bytes, version.bytes, 4, 4, 4);
    EXPECT_EQ(ByteVector(version.bytes.begin() + 4, version.bytes.begin() + 8), (ByteVector{0, 3, 0, 52}));
    EXPECT_EQ(version.stepName, "Set version to 52.3");
}

TEST(FlagsAndVersionEdit, MethodNameAloneMustBeUnique)
{
    ClassFileBuilder b;
    b.thisClass("p/K").superClass("java/lang/Object");
    b.addMethod(0x0001, "run", "()V");
    b.addMethod(0x0001, "run", "(I)V");
    std::uint32_t offset = 0;
    std::string error;
    // Two overloads named run make the bare name ambiguous; adding the descriptor picks one.
    EXPECT_FALSE(accessFlagsOffsetOf(b.build(), "run", offset, error));
    EXPECT_NE(error.find("names 2 methods"), std::string::npos) << error;
    EXPECT_TRUE(accessFlagsOffsetOf(b.build(), "run(I)V", offset, error));
}

// A class with debug attributes on the class and in a method's Code, built
// with or without them over the same constant pool: removing them must give
// exactly the class built without.
ByteVector debugClass(bool withLines, bool withLocals, bool withSource, bool withOther)
{
    ClassFileBuilder b;
    b.thisClass("p/K").superClass("java/lang/Object");
    // Every name is added up front, whether or not its attribute is built, so the full and the
    // stripped builds share one pool and can be compared byte for byte.
    for (const char* name : {"Code", "LineNumberTable", "LocalVariableTable", "LocalVariableTypeTable",
                             "SourceFile", "Deprecated", "Custom"})
        b.nameIndex(name);
    // Pool values used only by the debug attributes are added in every build too, for the same
    // reason.
    const std::uint16_t source = b.utf8("K.java");
    const std::uint16_t thisName = b.utf8("this"), type = b.utf8("Lp/K;");
    Bytes nested;
    int nestedCount = 0;
    if (withLines) {
        nested.raw(b.attribute("LineNumberTable", Bytes().u2(1).u2(0).u2(3)));
        ++nestedCount;
    }
    if (withLocals) {
        // One local: start pc 0, length 1, named this with the class's type, in slot 0; the type
        // table repeats the same entry.
        nested.raw(b.attribute("LocalVariableTable", Bytes().u2(1).u2(0).u2(1).u2(thisName).u2(type).u2(0)));
        nested.raw(b.attribute("LocalVariableTypeTable", Bytes().u2(1).u2(0).u2(1).u2(thisName).u2(type).u2(0)));
        nestedCount += 2;
    }
    // The attribute count of Code follows the nested attributes actually added, so each variant is
    // a valid class.
    const Bytes code = Bytes().u2(1).u2(1).u4(1).u1(0xB1).u2(0).u2(static_cast<unsigned>(nestedCount)).raw(nested);
    std::vector<Bytes> methodAttributes = {b.attribute("Code", code)};
    // Deprecated and the field's Custom attribute are not debug attributes and survive stripping,
    // which is why the stripped class equals debugClass(false, false, false, true).
    if (withOther)
        methodAttributes.push_back(b.attribute("Deprecated", Bytes()));
    b.addMethod(0x0001, "run", "()V", methodAttributes);
    b.addField(0x0002, "count", "I", withOther ? std::vector<Bytes>{b.attribute("Custom", Bytes().u1(1))}
                                                : std::vector<Bytes>{});
    if (withSource)
        b.addAttribute(b.attribute("SourceFile", Bytes().u2(source)));
    return b.build();
}

TEST(AttributeRemoval, StripDebugGivesTheClassBuiltWithout)
{
    const ByteVector full = debugClass(true, true, true, true);
    const EditOutcome stripped = stripDebugAttributes(full);
    ASSERT_TRUE(stripped.done) << stripped.error;
    EXPECT_EQ(stripped.bytes, debugClass(false, false, false, true));
    // Four are removed: the line table, both local variable tables and SourceFile.
    EXPECT_EQ(stripped.attributesRemoved, 4);
    EXPECT_EQ(stripped.stepName, "Strip debug attributes");

    // Stripping is idempotent: a second pass finds nothing to remove and leaves the bytes
    // unchanged.
    const EditOutcome again = stripDebugAttributes(stripped.bytes);
    ASSERT_TRUE(again.done);
    EXPECT_FALSE(again.changed(stripped.bytes));
}

TEST(AttributeRemoval, OneAttributeByOffsetOrEveryOneByName)
{
    const ByteVector full = debugClass(true, true, true, true);
    const EditOutcome lines = removeAttributesNamed(full, "LineNumberTable");
    ASSERT_TRUE(lines.done) << lines.error;
    EXPECT_EQ(lines.bytes, debugClass(false, true, true, true));

    // The LineNumberTable is the first attribute inside Code: find its
    // offset through the tree, as the window does.
    const ParseOutcome parsed = parseBytes(full);
    std::uint32_t offset = 0;
    // Held in a std::function so that the lambda can call itself for each node's children.
    std::function<void(const RefAST&)> find = [&](const RefAST& node) {
        for (RefAST n = node; n; n = n->getNextSibling()) {
            // The recorded offset is the start of the attribute's length node whose first child is
            // the line table, and removeAttributeAt accepts that offset.
            if (n->getType() == ClassFileTokenTypes::ATTRIBUTE_INFO_LENGTH && n->getFirstChild() &&
                n->getFirstChild()->getType() == ClassFileTokenTypes::ATTR_LINE_NUMBER_TABLE)
                offset = dynamic_cast<const ValueAST*>(n.get())->byteRange().start;
            find(n->getFirstChild());
        }
    };
    find(parsed.tree);
    // Zero means not found: a class starts with its magic, so no attribute lies at offset 0.
    ASSERT_NE(offset, 0u);
    const EditOutcome one = removeAttributeAt(full, offset);
    ASSERT_TRUE(one.done) << one.error;
    EXPECT_EQ(one.bytes, lines.bytes);
    EXPECT_EQ(one.stepName, "Remove LineNumberTable");

    const EditOutcome code = removeAttributesNamed(full, "Code");
    ASSERT_TRUE(code.done) << code.error;
    EXPECT_EQ(code.attributesRemoved, 1); // the attributes inside went with it
    EXPECT_TRUE(parseBytes(code.bytes).ok());

    // One byte past the attribute's start is not an attribute start, so the removal is refused.
    EXPECT_FALSE(removeAttributeAt(full, offset + 1).done);
    // An absent name leaves the bytes as they were.
    EXPECT_FALSE(removeAttributesNamed(full, "Missing").changed(full));
}

} // namespace
