// The format checks on hand-made classes: one fault per case, each with the
// rule and the bytes that must be reported, and the names and descriptors
// as the JVM judges them.
#include "ClassFileBuilder.hpp"
#include "ParseBytes.hpp"

#include "ClassChecks.hpp"
#include "FormatNames.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// A class p/A extending java/lang/Object with a method m()V that returns.
struct Fixture {
    ClassFileBuilder b;
    // Sets minor version 0 and the given major. Cases whose rule depends on the class version (the
    // interface-method and <clinit> ones) pass 51 here; every other case passes 52.
    explicit Fixture(std::uint16_t major = 52)
    {
        b.version(0, major).thisClass("p/A").superClass("java/lang/Object");
    }
    // Builds a Code attribute from max_stack, max_locals, a code_length taken from `bytes`, the
    // code itself, `handlers` and a zero attribute count. By default `handlers` is just a zero
    // exception_table_length, so one return byte gives a body of 2+2+4+1+2+2 = 13 bytes. Cases
    // that predict a pool index call this before nextIndex, so whatever the attribute adds to the
    // pool lands before the predicted slot.
    Bytes code(std::uint16_t maxStack, std::uint16_t maxLocals, const Bytes& bytes, const Bytes& handlers = Bytes().u2(0))
    {
        return b.attribute("Code", Bytes().u2(maxStack).u2(maxLocals).u4(static_cast<std::uint32_t>(bytes.size())).raw(bytes)
                                        .raw(handlers).u2(0));
    }
};

// The index the next entry added to the pool gets (an Integer entry is
// added to learn it): addField and addMethod add the name there, then the
// descriptor.
std::uint16_t nextIndex(Fixture& f) { return static_cast<std::uint16_t>(f.b.integer(0) + 1); }

// The two bytes at `offset` from the end of the class.
ByteRange fromEnd(const ByteVector& bytes, std::uint32_t offset)
{
    // The class must be at least `offset` bytes long. A class with no interfaces, fields, methods
    // or attributes ends with access_flags, this_class, super_class and four u2 counts. So 14
    // bytes from the end is access_flags and 10 is super_class.
    const auto start = static_cast<std::uint32_t>(bytes.size()) - offset;
    return ByteRange{start, start + 2};
}

// Where `pattern` first stands in `bytes`, plus `skip`, for `length` bytes.
ByteRange find(const ByteVector& bytes, const Bytes& pattern, std::uint32_t skip, std::uint32_t length)
{
    // Only the first match counts, so patterns are kept specific, for example by pairing flags
    // with the name index that nextIndex predicted.
    const auto at = std::search(bytes.begin(), bytes.end(), pattern.vector().begin(), pattern.vector().end());
    EXPECT_NE(at, bytes.end()) << "pattern not in the class";
    const auto start = static_cast<std::uint32_t>(at - bytes.begin()) + skip;
    return ByteRange{start, start + length};
}

// Describes one faulty class. The test expects exactly one problem, whose rule id equals `rule`
// and whose range equals what `build` returns.
struct Case {
    const char* name;
    // Builds the faulty class; returns the bytes that must be reported.
    std::function<ByteRange(Fixture&, ByteVector&)> build;
    const char* rule;
    // The class file major version handed to the Fixture.
    std::uint16_t major;
};

// A class that does not parse fails here and yields an empty list, so the case's own assertion on
// the problem list fails too.
std::vector<Problem> problemsOf(const ByteVector& bytes)
{
    const ParseOutcome parsed = parseBytes(bytes);
    EXPECT_TRUE(parsed.ok()) << parsed.error;
    return parsed.ok() ? checkClass(parsed.tree) : std::vector<Problem>{};
}

const Case kCases[] = {
    {"field public and private",
     [](Fixture& f, ByteVector& out) {
         // Flags 0x0003 set ACC_PUBLIC and ACC_PRIVATE together. The two flag bytes are located by
         // the flags followed by the predicted name index.
         const std::uint16_t name = nextIndex(f);
         f.b.addField(0x0003, "x", "I");
         out = f.b.build();
         return find(out, Bytes().u2(0x0003).u2(name), 0, 2);
     },
     "FieldFlags", 52},
    {"interface field not static",
     [](Fixture& f, ByteVector& out) {
         const std::uint16_t name = nextIndex(f);
         // 0x0601 makes the class a public abstract interface, and its field is public final
         // without ACC_STATIC, which interface fields must have.
         f.b.accessFlags(0x0601).addField(0x0011, "x", "I");
         out = f.b.build();
         return find(out, Bytes().u2(0x0011).u2(name), 0, 2);
     },
     "FieldFlags", 52},
    {"class abstract and final",
     [](Fixture& f, ByteVector& out) {
         // 0x0431 sets ACC_ABSTRACT and ACC_FINAL together, which no class may combine; the
         // class's own flags are reported.
         f.b.accessFlags(0x0431);
         out = f.b.build();
         return fromEnd(out, 14);
     },
     "ClassFlags", 52},
    {"two fields of one name and type",
     [](Fixture& f, ByteVector& out) {
         f.b.addField(0x0001, "x", "I");
         // The first field is added before nextIndex, so `name` belongs to the second field. That
         // field's whole 8-byte header is reported: flags, name, descriptor and attribute count.
         const std::uint16_t name = nextIndex(f);
         f.b.addField(0x0002, "x", "I");
         out = f.b.build();
         return find(out, Bytes().u2(0x0002).u2(name), 0, 8);
     },
     "FieldTwice", 52},
    {"field name with a dot",
     [](Fixture& f, ByteVector& out) {
         const std::uint16_t name = nextIndex(f);
         f.b.addField(0x0001, "a.b", "I");
         out = f.b.build();
         // Skipping 2 past the flags reports the name index instead of the flags.
         return find(out, Bytes().u2(0x0001).u2(name), 2, 2);
     },
     "FieldName", 52},
    {"field descriptor that is no type",
     [](Fixture& f, ByteVector& out) {
         const std::uint16_t name = nextIndex(f);
         f.b.addField(0x0001, "x", "Q");
         out = f.b.build();
         // Skipping 4, past flags and name, reports the descriptor index.
         return find(out, Bytes().u2(0x0001).u2(name), 4, 2);
     },
     "FieldDescriptor", 52},
    {"no super class",
     [](Fixture& f, ByteVector& out) {
         // Only java/lang/Object may lack a super class; the super_class bytes, 10 from the end,
         // are reported.
         f.b.superClass("");
         out = f.b.build();
         return fromEnd(out, 10);
     },
     "SuperClass", 52},
    {"interface extending another class",
     [](Fixture& f, ByteVector& out) {
         // An interface's super class must be java/lang/Object, so p/B is refused at the
         // super_class bytes.
         f.b.accessFlags(0x0601).superClass("p/B");
         out = f.b.build();
         return fromEnd(out, 10);
     },
     "InterfaceSuper", 52},
    {"method without code that is not abstract",
     [](Fixture& f, ByteVector& out) {
         const std::uint16_t name = nextIndex(f);
         // A public method that is neither abstract nor native needs a Code attribute, and this
         // one has none; the whole 8-byte method header is reported.
         f.b.addMethod(0x0001, "m", "()V");
         out = f.b.build();
         return find(out, Bytes().u2(0x0001).u2(name), 0, 8);
     },
     "CodePresence", 52},
    {"private method of an interface before version 52",
     [](Fixture& f, ByteVector& out) {
         const std::uint16_t name = nextIndex(f);
         // 0x0402 is private abstract, which an interface method in this version-51 class may not
         // be; only its flags are reported.
         f.b.accessFlags(0x0601).addMethod(0x0402, "m", "()V");
         out = f.b.build();
         return find(out, Bytes().u2(0x0402).u2(name), 0, 2);
     },
     "InterfaceMethodFlags49", 51},
    {"<clinit> not static from version 51",
     [](Fixture& f, ByteVector& out) {
         // The Code attribute is built before nextIndex so its pool additions come before the
         // predicted name index. From version 51 <clinit> must be ACC_STATIC, which 0x0000 leaves
         // out.
         const Bytes code = f.code(0, 1, Bytes().u1(0xb1));
         const std::uint16_t name = nextIndex(f);
         f.b.addMethod(0x0000, "<clinit>", "()V", {code});
         out = f.b.build();
         return find(out, Bytes().u2(0x0000).u2(name), 0, 2);
     },
     "ClinitNotStatic", 51},
    {"method descriptor without its parenthesis",
     [](Fixture& f, ByteVector& out) {
         const Bytes code = f.code(0, 2, Bytes().u1(0xb1));
         const std::uint16_t name = nextIndex(f);
         // "(I" lacks its closing parenthesis and return type. max_locals 2 covers this and the
         // int, so only the descriptor index is at fault, 4 bytes past the flags.
         f.b.addMethod(0x0001, "m", "(I", {code});
         out = f.b.build();
         return find(out, Bytes().u2(0x0001).u2(name), 4, 2);
     },
     "MethodDescriptor", 52},
    {"empty code",
     [](Fixture& f, ByteVector& out) {
         // 0x0009 is public static, and a zero-length code array is refused. The pattern max_stack
         // 0, max_locals 0, code_length 0 and two zero counts puts code_length at skip 4.
         f.b.addMethod(0x0009, "m", "()V", {f.code(0, 0, Bytes())});
         out = f.b.build();
         return find(out, Bytes().u2(0).u2(0).u4(0).u2(0).u2(0), 4, 4);
     },
     "CodeLength", 52},
    {"max_locals smaller than the parameters",
     [](Fixture& f, ByteVector& out) {
         // An instance method taking a long needs 1 slot for this plus 2 for the long, 3 in all,
         // but max_locals is 2. Skip 2 lands on max_locals.
         f.b.addMethod(0x0001, "m", "(J)V", {f.code(0, 2, Bytes().u1(0xb1))});
         out = f.b.build();
         return find(out, Bytes().u2(0).u2(2).u4(1).u1(0xb1), 2, 2);
     },
     "CodeMaxLocals", 52},
    {"Code longer than its contents",
     [](Fixture& f, ByteVector& out) {
         // Built with attribute() directly, so its length field reads 13 (2+2+4+1+2+2). The built
         // class is then patched so the attribute claims one byte more than it holds.
         f.b.addMethod(0x0009, "m", "()V", {f.b.attribute("Code", Bytes().u2(0).u2(0).u4(1).u1(0xb1).u2(0).u2(0))});
         out = f.b.build();
         const ByteRange length = find(out, Bytes().u4(13).u2(0).u2(0).u4(1).u1(0xb1), 0, 4);
         // Only the lowest byte of the big-endian u4 changes, since 13 and 14 both fit in it.
         out[length.start + 3] = 14;
         return length;
     },
     "AttributeLength", 52},
    {"exception handler past the code",
     [](Fixture& f, ByteVector& out) {
         // The code is nop then return, length 2. The one handler covers [0,1) but jumps to
         // handler_pc 2, past the last instruction, with catch_type 0 for any exception. The whole
         // 8-byte handler entry is reported.
         f.b.addMethod(0x0009, "m", "()V", {f.code(0, 0, Bytes().u1(0x00).u1(0xb1), Bytes().u2(1).u2(0).u2(1).u2(2).u2(0))});
         out = f.b.build();
         return find(out, Bytes().u2(0).u2(1).u2(2).u2(0), 0, 8);
     },
     "ExceptionRange", 52},
    {"goto into the middle of an instruction",
     [](Fixture& f, ByteVector& out) {
         // bipush 1 sits at 0 and goto at 2. Its offset -1 (0xffff) aims at 1, bipush's operand
         // byte. max_stack 1 holds the pushed value, and the goto's 3 bytes are reported.
         f.b.addMethod(0x0009, "m", "()V", {f.code(1, 0, Bytes().u1(0x10).u1(1).u1(0xa7).u2(0xffff).u1(0xb1))});
         out = f.b.build();
         return find(out, Bytes().u1(0xa7).u2(0xffff), 0, 3);
     },
     "BranchTarget", 52},
    {"ldc of a Utf8 entry",
     [](Fixture& f, ByteVector& out) {
         const std::uint16_t text = f.b.utf8("text");
         // ldc takes a one-byte index, so the Utf8 entry must sit below 256. pop keeps the stack
         // balanced, leaving only the operand's kind wrong; ldc and its operand are reported.
         f.b.addMethod(0x0009, "m", "()V", {f.code(1, 0, Bytes().u1(0x12).u1(text).u1(0x57).u1(0xb1))});
         out = f.b.build();
         return find(out, Bytes().u1(0x12).u1(text).u1(0x57), 0, 2);
     },
     "OperandKind", 52},
    {"load of a local past max_locals",
     [](Fixture& f, ByteVector& out) {
         // iload 5 reads local 5 while max_locals is 1; the pop and return after it are sound.
         f.b.addMethod(0x0009, "m", "()V", {f.code(1, 1, Bytes().u1(0x15).u1(5).u1(0x57).u1(0xb1))});
         out = f.b.build();
         return find(out, Bytes().u1(0x15).u1(5).u1(0x57), 0, 2);
     },
     "LocalIndex", 52},
    {"unknown opcode",
     [](Fixture& f, ByteVector& out) {
         // nop is followed by the undefined opcode 0xcb, and skip 1 reports that single byte. No
         // return follows, yet only the decoding problem is expected.
         f.b.addMethod(0x0009, "m", "()V", {f.code(0, 0, Bytes().u1(0x00).u1(0xcb))});
         out = f.b.build();
         return find(out, Bytes().u1(0x00).u1(0xcb), 1, 1);
     },
     "CodeDecoding", 52},
    {"Class entry naming an Integer",
     [](Fixture& f, ByteVector& out) {
         const std::uint16_t number = f.b.integer(7);
         // A raw Class entry (tag 7) whose name index points at the Integer just added instead of
         // a Utf8. The whole 3-byte entry is reported.
         const std::uint16_t entry = f.b.rawEntry(Bytes().u1(7).u2(number));
         out = f.b.build();
         (void)entry;
         return find(out, Bytes().u1(7).u2(number), 0, 3);
     },
     "PoolReference", 52},
    {"class name with an empty part",
     [](Fixture& f, ByteVector& out) {
         const std::uint16_t entry = f.b.classRef("p//B"); // its name just before it
         out = f.b.build();
         // "p//B" has an empty part between its slashes; the 3-byte Class entry is reported, not
         // the Utf8 it names.
         return find(out, Bytes().u1(7).u2(entry - 1u), 0, 3);
     },
     "PoolClassName", 52},
    {"NameAndType of a method called <clinit> that takes a parameter",
     [](Fixture& f, ByteVector& out) {
         const std::uint16_t name = f.b.nameIndex("<clinit>");
         const std::uint16_t type = f.b.nameIndex("(I)V");
         // Tag 12 is NameAndType. <clinit> may take no parameters from version 51, so this 5-byte
         // entry is reported whole.
         f.b.rawEntry(Bytes().u1(12).u2(name).u2(type));
         out = f.b.build();
         return find(out, Bytes().u1(12).u2(name).u2(type), 0, 5);
     },
     "PoolNameAndType", 52},
    {"SourceFile twice",
     [](Fixture& f, ByteVector& out) {
         const std::uint16_t file = f.b.utf8("A.java");
         f.b.addAttribute(f.b.attribute("SourceFile", Bytes().u2(file)));
         f.b.addAttribute(f.b.attribute("SourceFile", Bytes().u2(file)));
         out = f.b.build();
         // Each SourceFile attribute is 8 bytes: name index, length 2 and file index. The second
         // directly follows the first, so its 8 bytes start where the first ends.
         const ByteRange first = find(out, Bytes().u2(f.b.nameIndex("SourceFile")).u4(2).u2(file), 0, 8);
         return ByteRange{first.end, first.end + 8};
     },
     "AttributeTwice", 52},
};

class FormatCheckCase : public ::testing::TestWithParam<Case> {};

TEST_P(FormatCheckCase, ReportsTheRuleAtItsBytes)
{
    const Case& c = GetParam();
    Fixture fixture(c.major);
    ByteVector bytes;
    const ByteRange expected = c.build(fixture, bytes);
    const std::vector<Problem> problems = problemsOf(bytes);
    // ASSERT rather than EXPECT, because front() below needs at least one problem.
    ASSERT_FALSE(problems.empty()) << c.name;
    const Problem& first = problems.front();
    EXPECT_STREQ(first.rule->id, c.rule) << c.name << ": " << first.item << ": " << first.text();
    EXPECT_EQ(first.range, expected) << c.name << ": [" << first.range.start << "," << first.range.end << ") reported, ["
                                     << expected.start << "," << expected.end << ") expected";
    // Exactly one problem is allowed, so no case may carry a second fault, not even one that
    // follows from the first.
    EXPECT_EQ(problems.size(), 1u) << c.name << ": also " << problems.back().item << ": " << problems.back().text();
}

// Names come from the index because gtest test names may hold only letters, digits and
// underscores, and the case names contain spaces.
INSTANTIATE_TEST_SUITE_P(OneFaultEach, FormatCheckCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

TEST(FormatChecksTest, SoundClassHasNoProblem)
{
    Fixture f;
    // The class has a public static final long with a ConstantValue naming a Long entry, a
    // one-slot constructor, a static method taking a String array, and n with no code. 0x0421
    // gives the class ACC_ABSTRACT, which n's ACC_ABSTRACT requires.
    f.b.addField(0x0019, "X", "J", {f.b.attribute("ConstantValue", Bytes().u2(f.b.longConstant(5)))});
    f.b.addMethod(0x0001, "<init>", "()V", {f.code(1, 1, Bytes().u1(0x2a).u1(0xb1))});
    f.b.addMethod(0x0009, "m", "([Ljava/lang/String;)V", {f.code(0, 1, Bytes().u1(0xb1))});
    f.b.addMethod(0x0401, "n", "()I");
    f.b.accessFlags(0x0421);
    // Each problem is reported on its own, so one run shows all of them.
    const std::vector<Problem> problems = problemsOf(f.b.build());
    for (const Problem& problem : problems)
        ADD_FAILURE() << problem.item << ": " << problem.text();
}

TEST(FormatChecksTest, ProblemLineNamesTheSection)
{
    Fixture f;
    // Public and private at once give one problem, whose item names the section, then the field
    // with its flags and type.
    f.b.addField(0x0003, "x", "I");
    const std::vector<Problem> problems = problemsOf(f.b.build());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].item, "FIELDS / public private int x");
    // "(JVMS " is 6 bytes, the section sign 2 in UTF-8 and "4.5)" 4, so 12 in all. The literal is
    // split because a hex escape would otherwise swallow the following digit 4.
    EXPECT_EQ(problems[0].text().substr(problems[0].text().size() - 12), "(JVMS \xc2\xa7" "4.5)");
    EXPECT_STREQ(problems[0].levelName(), "format");
}

TEST(FormatNamesTest, NamesAndDescriptorsAsTheJvmJudgesThem)
{
    // The expected answers of the four judges for one text in one class version.
    struct NameCase {
        const char* text;
        std::uint16_t major;
        bool className, fieldName, methodName, fieldDescriptor;
    };
    // "<x>" passes as a class or field name but not as a method name, where only <init> and
    // <clinit> may carry angle brackets. "[V" is an array of void and "L;" names no class.
    const NameCase cases[] = {
        {"p/q/Name", 52, true, false, false, false},
        {"Name", 52, true, true, true, false},
        {"[Ljava/lang/String;", 52, true, false, false, true},
        {"a-b", 52, true, true, true, false},  // unqualified names take almost anything
        {"a-b", 48, false, false, false, false}, // Java identifiers before version 49
        {"p//q", 52, false, false, false, false},
        {"/p", 52, false, false, false, false},
        {"<init>", 52, true, true, true, false},
        {"<x>", 52, true, true, false, false},
        {"", 52, false, false, false, false},
        {"I", 52, true, true, true, true},
        {"[V", 52, false, false, false, false},
        {"L;", 52, false, false, false, false},
        {"Lp/q;x", 52, false, false, false, false},
    };
    for (const NameCase& c : cases) {
        // Tags every failure below with the text and version being judged.
        SCOPED_TRACE(std::string(c.text) + " in version " + std::to_string(c.major));
        EXPECT_EQ(isLegalClassName(c.text, c.major), c.className);
        EXPECT_EQ(isLegalFieldName(c.text, c.major), c.fieldName);
        EXPECT_EQ(isLegalMethodName(c.text, c.major), c.methodName);
        EXPECT_EQ(isLegalFieldDescriptor(c.text, c.major), c.fieldDescriptor);
    }
    // 255 array dimensions are the most a descriptor may have, so 256 is refused.
    EXPECT_EQ(isLegalFieldDescriptor(std::string(255, '[') + "I", 52), true);
    EXPECT_EQ(isLegalFieldDescriptor(std::string(256, '[') + "I", 52), false);

    EXPECT_EQ(methodDescriptorSlots("m", "(IJ[D)V", 52), 4);
    EXPECT_EQ(methodDescriptorSlots("<init>", "()I", 52), -1);  // special methods return void
    EXPECT_EQ(methodDescriptorSlots("<clinit>", "(I)V", 51), -1);
    EXPECT_EQ(methodDescriptorSlots("<clinit>", "(I)V", 50), 1); // older classes may
    // A method descriptor must end with its return type.
    EXPECT_EQ(methodDescriptorSlots("m", "()", 52), -1);

    EXPECT_TRUE(isLegalUtf8("caf\xc3\xa9", 52));
    EXPECT_TRUE(isLegalUtf8(std::string("\xc0\x80", 2), 52)); // the two-byte NUL of modified UTF-8
    // A raw zero byte is refused; NUL must use the two-byte form.
    EXPECT_FALSE(isLegalUtf8(std::string("a\0b", 3), 52));
    EXPECT_FALSE(isLegalUtf8("\xc1\x81", 52));                // overlong
    EXPECT_TRUE(isLegalUtf8("\xc1\x81", 47));                 // which the oldest versions allow
    // A lone continuation byte with no lead byte is refused.
    EXPECT_FALSE(isLegalUtf8("\x80", 52));
    EXPECT_FALSE(isLegalUtf8("\xe2\x82", 52));                // cut short
}

} // namespace
