// Parse, then write: hand-built class files come back byte for byte, one
// per attribute kind and one per constant-pool tag.
#include "WriterTestSupport.hpp"

#include "ParseBytes.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The five code bytes shared by every Code attribute the cases build.
const ByteVector kCode = {0x2A, 0xB7, 0x00, 0x01, 0xB1};

// Body of a Code attribute: max stack 2, max locals 1, the code length and bytes, and the handler
// table (a zero count by default). Then come the nested count and the nested attributes, each
// already a whole attribute with name and length.
Bytes codeInfo(const std::vector<Bytes>& nested, const Bytes& handlers = Bytes().u2(0))
{
    Bytes info;
    info.u2(2).u2(1).u4(static_cast<std::uint32_t>(kCode.size())).raw(kCode).raw(handlers);
    info.u2(static_cast<unsigned>(nested.size()));
    for (const Bytes& a : nested)
        info.raw(a);
    return info;
}

// An annotation of type 5 with one pair for every element-value tag.
Bytes annotationWithEveryTag()
{
    Bytes pairs;
    int count = 0;
    // Nine tags that take a single constant index; each pair uses name index 6 and value index 7.
    for (char tag : std::string("BCDFIJSZs")) {
        pairs.u2(6).u1(static_cast<unsigned char>(tag)).u2(7);
        ++count;
    }
    // An enum takes two indexes and a class one. A nested annotation takes its type and its pairs.
    // An array takes a count and values, here one int value and an empty array.
    pairs.u2(6).u1('e').u2(8).u2(9);
    pairs.u2(6).u1('c').u2(10);
    pairs.u2(6).u1('@').u2(11).u2(1).u2(6).u1('Z').u2(7);
    pairs.u2(6).u1('[').u2(2).u1('I').u2(7).u1('[').u2(0);
    // Thirteen pairs in all: nine from the loop plus these four.
    count += 4;
    return Bytes().u2(5).u2(static_cast<unsigned>(count)).raw(pairs);
}

struct RoundTripCase {
    const char* name;
    std::function<void(ClassFileBuilder&)> build;
};

// Lets googletest print a case by its name instead of the raw bytes of the struct.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

const RoundTripCase kCases[] = {
    {"ConstantValue",
     [](ClassFileBuilder& b) {
         // integer returns the pool index of the new entry, which the ConstantValue body then
         // refers to.
         const std::uint16_t value = b.integer(42);
         b.addField(0x0019, "F", "I", {b.attribute("ConstantValue", Bytes().u2(value))});
     }},
    {"Code", [](ClassFileBuilder& b) { b.addMethod(0x0001, "m", "()V", {b.attribute("Code", codeInfo({}))}); }},
    {"Code with handlers",
     [](ClassFileBuilder& b) {
         // A handler count of 2, then two handlers of four indexes each.
         b.addMethod(0x0001, "m", "()V",
                     {b.attribute("Code", codeInfo({}, Bytes().u2(2).u2(0).u2(4).u2(4).u2(0).u2(1).u2(2).u2(4).u2(3)))});
     }},
    {"Exceptions",
     [](ClassFileBuilder& b) {
         const std::uint16_t thrown = b.classRef("java/io/IOException");
         b.addMethod(0x0401, "m", "()V", {b.attribute("Exceptions", Bytes().u2(1).u2(thrown))});
     }},
    {"LineNumberTable",
     [](ClassFileBuilder& b) {
         const Bytes lines = b.attribute("LineNumberTable", Bytes().u2(2).u2(0).u2(3).u2(4).u2(5));
         b.addMethod(0x0001, "m", "()V", {b.attribute("Code", codeInfo({lines}))});
     }},
    {"LocalVariableTable",
     [](ClassFileBuilder& b) {
         const Bytes locals = b.attribute("LocalVariableTable", Bytes().u2(1).u2(0).u2(5).u2(1).u2(2).u2(0));
         b.addMethod(0x0001, "m", "()V", {b.attribute("Code", codeInfo({locals}))});
     }},
    {"SourceFile", [](ClassFileBuilder& b) { b.addAttribute(b.attribute("SourceFile", Bytes().u2(b.utf8("A.java")))); }},
    {"StackMap",
     [](ClassFileBuilder& b) {
         Bytes frames;
         frames.u2(2);
         frames.u2(0).u2(3).u1(1).u1(7).u2(5).u1(6).u2(2).u1(8).u2(3).u1(0);
         frames.u2(4).u2(0).u2(4).u1(2).u1(3).u1(4).u1(5);
         b.addMethod(0x0001, "m", "()V", {b.attribute("Code", codeInfo({b.attribute("StackMap", frames)}))});
     }},
    {"InnerClasses",
     [](ClassFileBuilder& b) {
         const std::uint16_t inner = b.classRef("p/A$B");
         b.addAttribute(b.attribute("InnerClasses", Bytes().u2(1).u2(inner).u2(1).u2(b.utf8("B")).u2(0x0009)));
     }},
    {"Synthetic", [](ClassFileBuilder& b) { b.addField(0x1000, "s", "I", {b.attribute("Synthetic", Bytes())}); }},
    {"Deprecated", [](ClassFileBuilder& b) { b.addAttribute(b.attribute("Deprecated", Bytes())); }},
    {"PMGClass", [](ClassFileBuilder& b) { b.addAttribute(b.attribute("PMGClass", Bytes().u2(1).u2(2))); }},
    {"Signature",
     [](ClassFileBuilder& b) { b.addAttribute(b.attribute("Signature", Bytes().u2(b.utf8("Ljava/lang/Object;")))); }},
    {"EnclosingMethod", [](ClassFileBuilder& b) { b.addAttribute(b.attribute("EnclosingMethod", Bytes().u2(2).u2(0))); }},
    {"RuntimeVisibleAnnotations",
     [](ClassFileBuilder& b) {
         b.addAttribute(b.attribute("RuntimeVisibleAnnotations", Bytes().u2(1).raw(annotationWithEveryTag())));
     }},
    {"RuntimeInvisibleAnnotations",
     [](ClassFileBuilder& b) {
         b.addMethod(0x0001, "m", "()V",
                     {b.attribute("RuntimeInvisibleAnnotations", Bytes().u2(2).u2(5).u2(0).u2(6).u2(0))});
     }},
    {"AnnotationDefault",
     [](ClassFileBuilder& b) {
         b.addMethod(0x0401, "value", "()[I",
                     {b.attribute("AnnotationDefault", Bytes().u1('[').u2(2).u1('I').u2(3).u1('I').u2(4))});
     }},
    {"attribute of another name",
     [](ClassFileBuilder& b) {
         b.addAttribute(b.attribute("Custom", Bytes().u1(1).u1(2).u1(3)));
         b.addMethod(0x0001, "m", "()V",
                     {b.attribute("Code", codeInfo({b.attribute("StackMapTable", Bytes().u2(0))}))});
     }},
    {"every pool tag",
     [](ClassFileBuilder& b) {
         b.utf8("");
         b.rawEntry(Bytes().u1(2).u2(3).u2(0x41).u2(0xE9).u2(0x4E2D));
         b.integer(-7);
         b.rawEntry(Bytes().u1(4).u4(0x3F800000));
         b.longConstant(-2);
         // Added raw with a second argument of 2, because an eight-byte entry takes two pool
         // slots; the Long above goes through longConstant instead.
         b.rawEntry(Bytes().u1(6).u8(0x400921FB54442D18ULL), 2);
         b.rawEntry(Bytes().u1(8).u2(1));
         b.rawEntry(Bytes().u1(9).u2(2).u2(3));
         b.rawEntry(Bytes().u1(10).u2(2).u2(3));
         b.rawEntry(Bytes().u1(11).u2(2).u2(3));
         b.rawEntry(Bytes().u1(12).u2(1).u2(1));
     }},
};

ByteVector classWith(const RoundTripCase& c)
{
    ClassFileBuilder builder;
    // Each case is built on top of the same base class p/A, which implements one interface.
    builder.thisClass("p/A").superClass("java/lang/Object").addInterface("java/io/Serializable");
    c.build(builder);
    return builder.build();
}

void expectRoundTrip(const ByteVector& bytes)
{
    ParseOutcome outcome = parseBytes(bytes);
    ASSERT_TRUE(outcome.ok()) << outcome.error;
    CerrCapture messages;
    // The capture starts after parsing, so the empty-text check covers the write.
    const std::string written = writeClass(outcome.tree);
    EXPECT_EQ(hexOf(written), hexOf(bytes));
    EXPECT_EQ(messages.text(), "");
}

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, GivesBackTheOriginalBytes) { expectRoundTrip(classWith(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Kinds, RoundTrip, ::testing::ValuesIn(kCases));

TEST(RoundTripAll, ClassCarryingEveryKindAtOnce)
{
    ClassFileBuilder builder;
    builder.thisClass("p/A").superClass("java/lang/Object");
    // Every case adds to one builder, so one pool and one body hold all kinds together; unlike
    // classWith, no interface is added here.
    for (const RoundTripCase& c : kCases)
        c.build(builder);
    expectRoundTrip(builder.build());
}

// Class files that once lost bytes on the way back, each with what it shows.
struct RecordedInput {
    // Shown with any failure through SCOPED_TRACE.
    const char* fault;
    const char* hex;
};

// Each hex string is one whole class file, split over adjacent literals that join into one.
const RecordedInput kRecordedInputs[] = {
    {"a stack-map verification tag above 8 (no operand), and the entries after it",
     "cafebabe000000340002010008537461636b4d6170002100000000000000"
     "0000000001000100000009000100000001090000"},
    {"a constant pool without entries, and the class body after it",
     "cafebabe0000003400000021000000000000000000000000"},
};

ByteVector fromHex(const std::string& hex)
{
    ByteVector bytes;
    // Reads two hex digits at a time and ignores a trailing odd digit; stoi throws when a pair
    // does not begin with a hex digit.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

TEST(RoundTripRecorded, InputsThatOnceLostBytesComeBackWhole)
{
    for (const RecordedInput& input : kRecordedInputs) {
        // All inputs run in one test, so the trace names the one that failed.
        SCOPED_TRACE(input.fault);
        expectRoundTrip(fromHex(input.hex));
    }
}

} // namespace
