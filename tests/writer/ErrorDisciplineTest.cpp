// Trees that are not well formed: each fault gives one message on the
// standard error stream, and the walk resumes where the rules say.
#include "WriterTestSupport.hpp"

#include "ParseBytes.hpp"
#include "TreeBuilding.hpp"

#include <gtest/gtest.h>

namespace {

// The top level is a chain of siblings that starts at the root itself, not a list of the root's
// children, so the search walks siblings from the root. It gives nullAST when no node has the
// type.
RefAST topLevel(const RefAST& root, int type)
{
    for (RefAST node = root; node; node = node->getNextSibling())
        if (node->getType() == type)
            return node;
    return nullAST;
}

// Searches only the direct children of parent and returns the first match; parent must not be
// null.
RefAST childOfType(const RefAST& parent, int type)
{
    for (RefAST node = parent->getFirstChild(); node; node = node->getNextSibling())
        if (node->getType() == type)
            return node;
    return nullAST;
}

// Offset of the single occurrence of needle in the original bytes. The test fails when needle is
// missing or appears twice, so every range cut out below points at one known place.
std::size_t find(const std::string& haystack, const Bytes& needle)
{
    const std::size_t at = haystack.find(asString(needle.vector()));
    EXPECT_NE(at, std::string::npos) << "test class lacks " << hexOf(needle.vector());
    EXPECT_EQ(haystack.find(asString(needle.vector()), at + 1), std::string::npos) << "pattern not unique";
    return at;
}

class ErrorDiscipline : public ::testing::Test {
protected:
    // Parses `bytes`, failing the test when the parser rejects them.
    RefAST parse(const ByteVector& bytes)
    {
        // Kept so that each test can build its expected output by cutting ranges out of the bytes
        // that went in.
        m_original = asString(bytes);
        ParseOutcome outcome = parseBytes(bytes);
        EXPECT_TRUE(outcome.ok()) << outcome.error;
        return outcome.tree;
    }

    std::string m_original;
};

TEST_F(ErrorDiscipline, BrokenFieldrefEndsThePoolAndTheClassBodyFollows)
{
    ClassFileBuilder builder;
    builder.thisClass("p/A").superClass("java/lang/Object").addMethod(0x0001, "m", "()V");
    // A five-byte Fieldref entry (tag 9, then two indexes) placed before the Utf8 entry that
    // spells the class attribute's name.
    builder.rawEntry(Bytes().u1(9).u2(2).u2(2));
    builder.addAttribute(builder.attribute("Synthetic", Bytes())); // its name comes after the Fieldref
    RefAST root = parse(builder.build());
    ASSERT_TRUE(root);

    RefAST fieldref = childOfType(topLevel(root, W::CONSTANT_POOL), W::CONSTANT_FIELDREF);
    fieldref->getFirstChild()->setNextSibling(nullAST); // drop NAME_AND_TYPE_INDEX

    CerrCapture messages;
    ClassFileWriter writer;
    const std::string written = writeClass(writer, root);

    // The Utf8 entry is 12 bytes: tag 1, a 2-byte length and 9 letters. The 5-byte Fieldref sits
    // right before it. Both are cut because the pool ends at the broken entry, while the pool
    // count bytes stay as parsed.
    const std::size_t name = find(m_original, Bytes().u1(1).u2(9).text("Synthetic"));
    std::string expected = m_original.substr(0, name - 5) + m_original.substr(name + 12);
    // The class attribute ends the file as a 2-byte name index and a 4-byte zero length. The bytes
    // at size-6 and size-5 are therefore its name index, which is expected as zero.
    expected[expected.size() - 6] = expected[expected.size() - 5] = 0; // "Synthetic" was never seen
    EXPECT_EQ(hexOf(written), hexOf(expected));
    EXPECT_EQ(messages.lineCount(), 1) << messages.text();
    EXPECT_NE(messages.text().find("NAME_AND_TYPE_INDEX"), std::string::npos) << messages.text();
    EXPECT_EQ(writer.attributeNameIndex("Synthetic"), 0);
}

TEST_F(ErrorDiscipline, TopLevelNotStartingWithTheMagicNumberLosesOnlyTheMagicNumber)
{
    ClassFileBuilder builder;
    builder.thisClass("p/A").superClass("java/lang/Object").addField(0x0002, "f", "I");
    RefAST root = parse(builder.build());
    ASSERT_TRUE(root);

    // A node of the wrong type carrying the magic bytes takes the magic node's place at the head
    // of the chain; everything after it is the parsed tree.
    RefAST stray = byteArrayNode(W::CODE_BYTES, {0xCA, 0xFE, 0xBA, 0xBE});
    stray->setNextSibling(root->getNextSibling());

    CerrCapture messages;
    // Only the first four bytes go missing; the version and all that follows are written as
    // parsed.
    EXPECT_EQ(hexOf(writeClass(stray)), hexOf(m_original.substr(4)));
    EXPECT_EQ(messages.lineCount(), 1) << messages.text();
    EXPECT_NE(messages.text().find("MAGIC_NUMBER"), std::string::npos) << messages.text();
}

// The class header of an interface: access flags 0x0601, this class,
// super class, one interface, at a known offset after the pool.
class InterfaceHeader : public ErrorDiscipline {
protected:
    void SetUp() override
    {
        ClassFileBuilder builder;
        builder.accessFlags(0x0601).thisClass("p/I").superClass("java/lang/Object").addInterface("p/J");
        m_root = parse(builder.build());
        ASSERT_TRUE(m_root);
        // From the magic node, three steps along the sibling chain pass the version and the pool
        // to reach the class header.
        m_header = m_root;
        for (int i = 0; i < 3; ++i)
            m_header = m_header->getNextSibling();
        ASSERT_EQ(m_header->getType(), W::THIS_INTERFACE);
        // The fields, methods and attributes counts are 2 bytes each, 6 in all. The header is
        // flags, this class, super class, interface count and one interface, 2 bytes each, 10 in
        // all. So the header starts 16 bytes before the end.
        m_headerAt = m_original.size() - 6 - 10; // header, then three empty lists
    }

    RefAST m_root;
    RefAST m_header;
    std::size_t m_headerAt = 0;
};

TEST_F(InterfaceHeader, FourthTopLevelNodeOfAnotherTypeWritesNoHeader)
{
    RefAST stray = stringNode(W::TAG, "x");
    // The stray node is linked between the pool and whatever followed the header, which takes the
    // header out of the chain.
    stray->setNextSibling(m_header->getNextSibling());
    RefAST pool = topLevel(m_root, W::CONSTANT_POOL);
    pool->setNextSibling(stray);

    CerrCapture messages;
    ClassFileWriter writer;
    // Output is the original without its 10 header bytes; the three lists after the header are
    // still written.
    EXPECT_EQ(hexOf(writeClass(writer, m_root)),
              hexOf(m_original.substr(0, m_headerAt) + m_original.substr(m_headerAt + 10)));
    // The header was never reached, so the writer does not report an interface.
    EXPECT_FALSE(writer.isInterface());
    EXPECT_EQ(messages.lineCount(), 1) << messages.text();
}

TEST_F(InterfaceHeader, MistypedAccessFlagsCostOnlyTheFlags)
{
    RefAST flags = m_header->getFirstChild();
    // Same value under the wrong node type, so only the two flag bytes are expected to go missing.
    RefAST mistyped = shortNode(W::NAME, 0x0601);
    mistyped->setNextSibling(flags->getNextSibling());
    m_header->setFirstChild(mistyped);

    CerrCapture messages;
    ClassFileWriter writer;
    EXPECT_EQ(hexOf(writeClass(writer, m_root)),
              hexOf(m_original.substr(0, m_headerAt) + m_original.substr(m_headerAt + 2)));
    // The writer still reports an interface even though the access flags were not written.
    EXPECT_TRUE(writer.isInterface());
    EXPECT_EQ(messages.lineCount(), 1) << messages.text();
}

TEST_F(ErrorDiscipline, AttributeWithoutAlternativeIsSkippedAndItsListGoesOn)
{
    ClassFileBuilder builder;
    builder.thisClass("p/A").superClass("java/lang/Object");
    const Bytes signature = builder.attribute("Signature", Bytes().u2(3));
    builder.addMethod(0x0001, "m", "()V",
                      {builder.attribute("Deprecated", Bytes()), signature, builder.attribute("Synthetic", Bytes())});
    RefAST root = parse(builder.build());
    ASSERT_TRUE(root);

    RefAST method = childOfType(topLevel(root, W::METHODS), W::METHOD_INFO);
    // The second entry of the method's attribute list, the one holding the Signature attribute.
    RefAST middle = childOfType(method, W::METHOD_ATTRIBUTES)->getFirstChild()->getNextSibling();
    // Replacing the attribute under the entry with a TYPE node leaves the entry with a child the
    // writer does not accept.
    middle->setFirstChild(shortNode(W::TYPE, 1));

    CerrCapture messages;
    const std::size_t at = find(m_original, signature);
    // The whole Signature attribute goes, including its name index and length. The Deprecated
    // before it and the Synthetic after it stay, and the method's attribute count is kept as
    // parsed.
    EXPECT_EQ(hexOf(writeClass(root)), hexOf(m_original.substr(0, at) + m_original.substr(at + signature.size())));
    EXPECT_EQ(messages.lineCount(), 1) << messages.text();
}

TEST_F(ErrorDiscipline, BrokenTableEntryEndsItsTableAndTheNextAttributeIsWritten)
{
    ClassFileBuilder builder;
    builder.thisClass("p/A").superClass("java/lang/Object");
    // Two line-number entries, each a start pc and a line, 8 bytes in all.
    const Bytes entries = Bytes().u2(0).u2(10).u2(4).u2(11);
    // Max stack 1, max locals 1, five code bytes, an empty handler table, then a count of two
    // nested attributes.
    const Bytes code = Bytes().u2(1).u2(1).u4(5).raw(ByteVector{0x2A, 0xB7, 0x00, 0x01, 0xB1}).u2(0).u2(2)
                           .raw(builder.attribute("LineNumberTable", Bytes().u2(2).raw(entries)))
                           .raw(builder.attribute("Synthetic", Bytes()));
    builder.addMethod(0x0001, "m", "()V", {builder.attribute("Code", code)});
    RefAST root = parse(builder.build());
    ASSERT_TRUE(root);

    RefAST method = childOfType(topLevel(root, W::METHODS), W::METHOD_INFO);
    // Attribute entries wrap each attribute in a length node, hence the two getFirstChild steps
    // here and on the next line.
    RefAST codeNode = childOfType(method, W::METHOD_ATTRIBUTES)->getFirstChild()->getFirstChild();
    RefAST lines = childOfType(codeNode, W::DEBUG_ATTRIBUTES)->getFirstChild()->getFirstChild();
    ASSERT_EQ(lines->getType(), W::ATTR_LINE_NUMBER_TABLE);
    lines->getFirstChild()->getFirstChild()->setNextSibling(nullAST); // first entry loses LINE_NUMBER

    CerrCapture messages;
    const std::size_t at = find(m_original, entries);
    // Both entries are dropped, while the table's name, length and count of 2 stay. The Synthetic
    // attribute after the table is still written.
    EXPECT_EQ(hexOf(writeClass(root)), hexOf(m_original.substr(0, at) + m_original.substr(at + entries.size())));
    EXPECT_EQ(messages.lineCount(), 1) << messages.text();
}

TEST_F(ErrorDiscipline, BrokenFieldEndsTheFieldListAndTheMethodsFollow)
{
    ClassFileBuilder builder;
    builder.thisClass("p/A").superClass("java/lang/Object");
    builder.addField(0x0002, "f", "I").addField(0x0002, "g", "J").addMethod(0x0001, "m", "()V");
    RefAST root = parse(builder.build());
    ASSERT_TRUE(root);

    RefAST field = childOfType(topLevel(root, W::FIELDS), W::FIELD_INFO);
    field->getFirstChild()->setNextSibling(field->getFirstChild()->getNextSibling()->getNextSibling()); // no NAME

    CerrCapture messages;
    // fields_count 2, then two fields of 8 bytes each, then the methods.
    const std::size_t fields = find(m_original, Bytes().u2(2).u2(0x0002));
    // Each field is flags, name, type and attribute count, 8 bytes. Cutting 16 bytes after the
    // 2-byte count removes both fields, since the broken first field ends the list. The methods
    // follow unchanged.
    EXPECT_EQ(hexOf(writeClass(root)), hexOf(m_original.substr(0, fields + 2) + m_original.substr(fields + 2 + 16)));
    EXPECT_EQ(messages.lineCount(), 1) << messages.text();
}

TEST_F(ErrorDiscipline, PoolWithoutEntriesWritesItsCountAndTheClassBodyFollows)
{
    ClassFileBuilder builder;
    builder.thisClass("p/A").superClass("java/lang/Object");
    RefAST root = parse(builder.build());
    ASSERT_TRUE(root);
    // The pool node loses all its children while its count value stays as parsed.
    topLevel(root, W::CONSTANT_POOL)->setFirstChild(nullAST);

    CerrCapture messages;
    // Magic, version and the count, then access flags 0x0021 and the rest.
    const std::size_t body = find(m_original, Bytes().u2(0x0021));
    // Offset 10 covers the magic (4 bytes), the version (4) and the 2-byte count. An empty pool is
    // expected to give no message at all.
    EXPECT_EQ(hexOf(writeClass(root)), hexOf(m_original.substr(0, 10) + m_original.substr(body)));
    EXPECT_EQ(messages.text(), "");
}

TEST_F(ErrorDiscipline, NoRecognitionErrorReachesTheCaller)
{
    CerrCapture messages;
    ClassFileWriter writer;
    // Neither a null tree nor a tree of the wrong type may escape as an exception; both must be
    // reported on the error stream instead.
    EXPECT_NO_THROW(writer.classFile(nullAST));
    EXPECT_NO_THROW(writer.classFile(stringNode(W::TAG, "x")));
    EXPECT_GT(messages.lineCount(), 0);
}

} // namespace
