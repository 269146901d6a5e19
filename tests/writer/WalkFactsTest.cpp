// The facts a walk derives (interface, native methods), with and without an
// output stream, and walks repeated on one writer.
#include "WriterTestSupport.hpp"

#include "ParseBytes.hpp"

#include <gtest/gtest.h>

namespace {

// Parses the bytes and records a non-fatal failure with the parser's error text when parsing
// fails. The tree is returned either way, so each caller checks it with ASSERT_TRUE before using
// it.
RefAST parsed(const ByteVector& bytes)
{
    ParseOutcome outcome = parseBytes(bytes);
    EXPECT_TRUE(outcome.ok()) << outcome.error;
    return outcome.tree;
}

ByteVector interfaceWithTwoSuperinterfaces()
{
    ClassFileBuilder builder;
    // The case built from these bytes expects isInterface true. Every case built by
    // classWithMethodFlags leaves the class flags unset and expects false.
    builder.accessFlags(0x0601).thisClass("p/I").superClass("java/lang/Object");
    builder.addInterface("p/J").addInterface("p/K");
    // One method, so this case's expectation that hasNativeMethods is false rests on the flags
    // 0x0401 alone.
    builder.addMethod(0x0401, "run", "()V");
    return builder.build();
}

ByteVector classWithMethodFlags(std::initializer_list<std::uint16_t> flags)
{
    ClassFileBuilder builder;
    builder.thisClass("p/A").superClass("java/lang/Object");
    // Every class built here carries one class-level Synthetic attribute with no info bytes,
    // beside its methods.
    builder.addAttribute(builder.attribute("Synthetic", Bytes()));
    int n = 0;
    for (std::uint16_t f : flags)
        builder.addMethod(f, "m" + std::to_string(n++), "()V");
    return builder.build();
}

// One parameter: the input bytes and the two facts a walk of them must report.
struct FactsCase {
    const char* name;
    ByteVector bytes;
    bool isInterface;
    bool hasNativeMethods;
};

// Lets gtest label each instance by its case name instead of dumping the byte vector.
void PrintTo(const FactsCase& c, std::ostream* os) { *os << c.name; }

class WalkFacts : public ::testing::TestWithParam<FactsCase> {};

TEST_P(WalkFacts, AreDerivedWithAndWithoutAStream)
{
    RefAST root = parsed(GetParam().bytes);
    ASSERT_TRUE(root);

    ClassFileWriter withStream;
    EXPECT_EQ(writeClass(withStream, root), asString(GetParam().bytes));
    EXPECT_EQ(withStream.isInterface(), GetParam().isInterface);
    EXPECT_EQ(withStream.hasNativeMethods(), GetParam().hasNativeMethods);

    // No stream is ever set on this writer, so classFile must derive the same facts without
    // writing anything.
    ClassFileWriter withoutStream;
    withoutStream.classFile(root);
    EXPECT_EQ(withoutStream.isInterface(), GetParam().isInterface);
    EXPECT_EQ(withoutStream.hasNativeMethods(), GetParam().hasNativeMethods);
}

// In these expectations only method flags 0x0100 and 0x0101 count as native. The case "native
// method last" has two non-native methods before the native one, so the fact must still be set by
// a later method.
INSTANTIATE_TEST_SUITE_P(
    Classes, WalkFacts,
    ::testing::Values(FactsCase{"interface", interfaceWithTwoSuperinterfaces(), true, false},
                      FactsCase{"plain class", classWithMethodFlags({0x0001, 0x0009}), false, false},
                      FactsCase{"native method last", classWithMethodFlags({0x0001, 0x0001, 0x0100}), false, true},
                      FactsCase{"public native", classWithMethodFlags({0x0101}), false, true},
                      FactsCase{"no methods", classWithMethodFlags({}), false, false}));

TEST(WalkWithoutStream, FillsTheNameIndexAndBalancesTheLengthStack)
{
    ClassFileBuilder builder;
    builder.thisClass("p/A").superClass("java/lang/Object");
    const Bytes lines = builder.attribute("LineNumberTable", Bytes().u2(1).u2(0).u2(3));
    // The u4 1 is followed by exactly one byte, 0xB1. The final u2 1 is followed by one nested
    // attribute, so the walk pushes attribute lengths two deep.
    const Bytes code = Bytes().u2(1).u2(1).u4(1).u1(0xB1).u2(0).u2(1).raw(lines);
    builder.addMethod(0x0001, "m", "()V", {builder.attribute("Code", code)});
    const ByteVector bytes = builder.build();
    RefAST root = parsed(bytes);
    ASSERT_TRUE(root);

    std::ostringstream unused(std::ios::binary);
    ClassFileWriter writer(&unused);
    // The writer was built with a stream and then given none, so the walk must leave the first
    // stream untouched.
    writer.setOut(nullptr);
    CerrCapture messages;
    writer.classFile(root);
    EXPECT_EQ(unused.str(), "");
    EXPECT_EQ(messages.text(), "");
    // Zero means that every length pushed for Code and for the nested LineNumberTable was popped
    // again, even though nothing was written.
    EXPECT_EQ(writer.pendingAttributeLengths(), 0u);
    // Both names must be in the index after a walk without output, including the name that appears
    // only inside Code.
    EXPECT_NE(writer.attributeNameIndex("Code"), 0);
    EXPECT_NE(writer.attributeNameIndex("LineNumberTable"), 0);
}

TEST(WalkRepeated, SameWriterGivesTheSameBytesAndForgetsEarlierFacts)
{
    RefAST interface = parsed(interfaceWithTwoSuperinterfaces());
    RefAST native = parsed(classWithMethodFlags({0x0101}));
    RefAST plain = parsed(classWithMethodFlags({0x0001}));
    ASSERT_TRUE(interface && native && plain);

    ClassFileWriter writer;
    const std::string first = writeClass(writer, native);
    // A second walk of the same tree on the same writer must give identical bytes.
    EXPECT_EQ(writeClass(writer, native), first);
    EXPECT_TRUE(writer.hasNativeMethods());

    writeClass(writer, interface);
    EXPECT_TRUE(writer.isInterface());
    // The interface walk must clear the native fact set by the earlier walks, and the next walk
    // must clear isInterface.
    EXPECT_FALSE(writer.hasNativeMethods());

    writeClass(writer, plain);
    EXPECT_FALSE(writer.isInterface());
    EXPECT_FALSE(writer.hasNativeMethods());
}

// Counts flushes; optionally fails them, which puts the stream in its bad state.
class FlushCountingBuffer : public std::stringbuf {
public:
    explicit FlushCountingBuffer(bool failFlushes) : m_failFlushes(failFlushes) {}
    int flushes = 0;

protected:
    int sync() override
    {
        ++flushes;
        // std::ostream::flush sets badbit when sync returns -1, so the first flush breaks the
        // stream.
        return m_failFlushes ? -1 : 0;
    }

private:
    bool m_failFlushes;
};

TEST(WalkOutput, FlushesOnceAfterEveryPoolEntryAndNowhereElse)
{
    ClassFileBuilder builder;
    builder.thisClass("p/A").superClass("java/lang/Object").longConstant(1);
    builder.addMethod(0x0001, "m", "()V", {builder.attribute("Synthetic", Bytes())});
    const ByteVector bytes = builder.build();
    RefAST root = parsed(bytes);
    ASSERT_TRUE(root);

    FlushCountingBuffer buffer(false);
    std::ostream out(&buffer);
    // The stream is given at construction rather than through writeClass, so the count covers
    // exactly one walk.
    ClassFileWriter writer(&out);
    writer.classFile(root);
    EXPECT_EQ(buffer.str(), asString(bytes));
    // p/A, its Class, java/lang/Object, its Class, the Long and its
    // placeholder, m, ()V, Synthetic.
    EXPECT_EQ(buffer.flushes, 9);
}

TEST(WalkOutput, FailingStreamDoesNotStopTheWalk)
{
    RefAST root = parsed(classWithMethodFlags({0x0101}));
    ASSERT_TRUE(root);

    FlushCountingBuffer buffer(true);
    std::ostream out(&buffer);
    ClassFileWriter writer(&out);
    CerrCapture messages;
    // With the stream bad from the first flush on, the walk must still finish and derive its
    // facts. It must not throw, leave lengths pending or report anything on std::cerr.
    EXPECT_NO_THROW(writer.classFile(root));
    EXPECT_TRUE(out.bad());
    EXPECT_TRUE(writer.hasNativeMethods());
    EXPECT_EQ(writer.pendingAttributeLengths(), 0u);
    EXPECT_EQ(messages.text(), "");
}

} // namespace
