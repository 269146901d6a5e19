// A class that fails to parse still tells what was read whole before the
// fault: the top-level items in order, each list with the entries read.
#include "ClassFileBuilder.hpp"
#include "ParseBytes.hpp"
#include "TreeDump.hpp"

#include <gtest/gtest.h>

namespace {

// p/A with a field and two methods; the bytes of the class and where the
// second method begins.
ByteVector twoMethodClass(std::size_t& secondMethod)
{
    ClassFileBuilder b;
    b.thisClass("p/A").superClass("java/lang/Object");
    b.addField(0x0001, "x", "I");
    b.addMethod(0x0401, "a", "()V");
    const ByteVector one = b.build();
    b.addMethod(0x0401, "b", "()V");
    const ByteVector two = b.build();
    // The second method adds two Utf8 entries to the pool and 8 bytes to the methods.
    secondMethod = two.size() - 2 - 8;
    (void)one;
    return two;
}

std::vector<std::string> topLevelTypes(RefAST node)
{
    std::vector<std::string> types;
    for (; node; node = node->getNextSibling())
        types.push_back(std::string(node->typeName()) + "(" + std::to_string(childCount(node)) + ")");
    return types;
}

TEST(ReadBeforeFaultTest, ListsTheItemsReadWholeBeforeTheFault)
{
    installParserVocabulary();
    std::size_t secondMethod = 0;
    const ByteVector whole = twoMethodClass(secondMethod);
    ASSERT_TRUE(parseBytes(whole).ok());

    // Cut inside the second method: magic, version, the whole pool, the
    // header, the field and the first method were read.
    const ByteVector cut(whole.begin(), whole.begin() + static_cast<long>(secondMethod) + 5);
    const ParseOutcome outcome = parseBytes(cut);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(topLevelTypes(outcome.readBeforeFault),
              (std::vector<std::string>{"MAGIC_NUMBER(0)", "VERSION(2)", "CONSTANT_POOL(10)", "THIS_CLASS(4)", "FIELDS(1)",
                                        "METHODS(1)"}));
    // The methods read cover their count and the first method, no more.
    RefAST methods = outcome.readBeforeFault;
    while (methods && std::string(methods->typeName()) != "METHODS")
        methods = methods->getNextSibling();
    ASSERT_TRUE(methods);
    const ByteRange range = dynamic_cast<ValueAST*>(methods.get())->byteRange();
    EXPECT_EQ(range.end, secondMethod);
}

TEST(ReadBeforeFaultTest, PoolCutShortKeepsTheEntriesRead)
{
    installParserVocabulary();
    std::size_t secondMethod = 0;
    const ByteVector whole = twoMethodClass(secondMethod);
    // 10 header bytes, then Utf8 "p/A" (6 bytes) and Class (3 bytes); cut in the third entry.
    const ByteVector cut(whole.begin(), whole.begin() + 10 + 6 + 3 + 2);
    const ParseOutcome outcome = parseBytes(cut);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(topLevelTypes(outcome.readBeforeFault),
              (std::vector<std::string>{"MAGIC_NUMBER(0)", "VERSION(2)", "CONSTANT_POOL(2)"}));
}

TEST(ReadBeforeFaultTest, NothingReadBeforeABadMagic)
{
    const ParseOutcome outcome = parseBytes(ByteVector{0xca, 0xfe, 0xba, 0xbf, 0, 0, 0, 49});
    ASSERT_FALSE(outcome.ok());
    EXPECT_FALSE(outcome.readBeforeFault);
}

} // namespace
