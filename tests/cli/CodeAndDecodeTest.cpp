// quillon-cli code (choosing methods, malformed code) and tree --decode
// (where the decoded lines go and how they are marked), on a small
// hand-built class. The listings themselves are compared with javap in the
// inspection tests.
#include "RunProgram.hpp"
#include "TestFiles.hpp"

#include <gtest/gtest.h>

namespace {

// Runs the built quillon-cli as a separate process and returns its standard output, standard error
// and exit status.
CommandResult runCli(const std::vector<std::string>& args) { return runProgram(QUILLON_CLI, args); }

// Lays out a Code attribute body: max_stack 1, max_locals 2, the code length and bytes, an empty
// exception table, then the count and the given attributes; two locals cover the istore_1 and
// iload_1 that the methods use.
Bytes codeAttribute(ClassFileBuilder& b, const Bytes& code, const std::vector<Bytes>& attributes = {})
{
    Bytes info;
    info.u2(1).u2(2).u4(static_cast<std::uint32_t>(code.size())).raw(code).u2(0);
    info.u2(static_cast<unsigned>(attributes.size()));
    for (const Bytes& attribute : attributes)
        info.raw(attribute);
    return b.attribute("Code", info);
}

// m()V with a StackMapTable, m(I)V whose code holds an unknown opcode and
// whose StackMapTable has a reserved frame type, and n()V.
ByteVector classWithMethods()
{
    ClassFileBuilder b;
    b.thisClass("a/A").superClass("java/lang/Object");
    // iconst_0, istore_1, return are the three lines the listing test expects; the StackMapTable
    // holds one entry, frame type 2, a same frame.
    b.addMethod(0, "m", "()V",
                {codeAttribute(b, Bytes{0x03, 0x3c, 0xb1}, {b.attribute("StackMapTable", Bytes().u2(1).u1(2))})});
    // iload_1 is followed by 0xcb, which is no opcode, and the single frame has type 200, in the
    // reserved range.
    b.addMethod(0, "m", "(I)V",
                {codeAttribute(b, Bytes{0x1b, 0xcb}, {b.attribute("StackMapTable", Bytes().u2(1).u1(200))})});
    b.addMethod(0, "n", "()V", {codeAttribute(b, Bytes{0xb1})});
    return b.build();
}

class CodeAndDecode : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_jar = m_dir.file("lib.jar");
        writeArchive(m_jar, {{"a/A.class", classWithMethods()}});
    }
    TemporaryDirectory m_dir;
    std::string m_jar;
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(CodeAndDecode, CodeListsTheChosenMethods)
{
    const CommandResult all = runCli({"code", m_jar});
    EXPECT_TRUE(has(all.out, "  void m();\n    Code:\n       0: iconst_0\n       1: istore_1\n       2: return\n"))
        << all.out;
    EXPECT_TRUE(has(all.out, "  void n();\n")) << all.out;

    // A name with a descriptor picks one overload; a bare name picks every method of that name.
    const CommandResult byDescriptor = runCli({"code", m_jar, "a.A", "m()V"});
    EXPECT_EQ(0, byDescriptor.status) << byDescriptor.err;
    EXPECT_TRUE(has(byDescriptor.out, "  void m();\n"));
    EXPECT_FALSE(has(byDescriptor.out, "m(int)"));
    EXPECT_FALSE(has(byDescriptor.out, "n()"));

    const CommandResult byName = runCli({"code", m_jar, "a.A", "m"});
    EXPECT_TRUE(has(byName.out, "  void m();\n"));
    EXPECT_TRUE(has(byName.out, "  void m(int);\n"));
    EXPECT_FALSE(has(byName.out, "n()"));
}

TEST_F(CodeAndDecode, MalformedCodeIsListedToItsFaultAndFailsTheCommand)
{
    // The listing goes as far as offset 1, prints the error in place of the bad instruction,
    // closes the class and exits 1.
    const CommandResult r = runCli({"code", m_jar, "a.A", "m(I)V"});
    EXPECT_EQ(1, r.status);
    EXPECT_TRUE(has(r.out, "    Code:\n       0: iload_1\n    error: offset 1: unknown opcode 0xcb\n}\n")) << r.out;
}

TEST_F(CodeAndDecode, CodeReportsWhatCannotBeShown)
{
    // A method that is not there gives status 1 and one message; a missing operand, an extra
    // operand or an unknown class is a usage error, status 2, with nothing on standard output.
    const CommandResult missing = runCli({"code", m_jar, "a.A", "x"});
    EXPECT_EQ(1, missing.status);
    EXPECT_EQ("quillon-cli code: a.A has no method x\n", missing.err);

    for (const std::vector<std::string>& args : {std::vector<std::string>{"code"},
                                                 {"code", m_jar, "a.A", "m", "extra"},
                                                 {"code", m_jar, "no.Such"}}) {
        const CommandResult r = runCli(args);
        EXPECT_EQ(2, r.status) << args.size();
        EXPECT_EQ("", r.out);
    }
}

TEST_F(CodeAndDecode, TreeDecodeMarksDecodedLinesUnderTheirAttribute)
{
    // Without --decode, no line carries the '| ' mark.
    const CommandResult plain = runCli({"tree", m_jar});
    EXPECT_FALSE(has(plain.out, "| ")) << plain.out;

    const CommandResult decoded = runCli({"tree", "--decode", m_jar});
    EXPECT_EQ(0, decoded.status) << decoded.err;
    // The decoded lines follow the attribute's own line at its indent; the error's offset 2 is the
    // frame type byte, just past the two-byte entry count.
    const std::string name = "                  UNKNOWN_ATTRIBUTE_NAME:StackMapTable\n";
    EXPECT_TRUE(has(decoded.out, name + "                  | StackMapTable: number_of_entries = 1\n"
                                        "                  |   frame_type = 2 /* same */\n"))
        << decoded.out;
    EXPECT_TRUE(has(decoded.out, name + "                  | StackMapTable: number_of_entries = 1\n"
                                        "                  |   error: offset 2: reserved frame type 200\n"))
        << decoded.out;
    // Apart from the marked lines, the tree is the same.
    std::string unmarked;
    // Each line is cut with its line feed, and lines whose first non-space character is '|' are
    // dropped, so the rest must rebuild plain.out byte for byte if --decode only adds lines.
    for (std::size_t start = 0; start < decoded.out.size();) {
        const std::size_t end = decoded.out.find('\n', start);
        const std::string line = decoded.out.substr(start, end - start + 1);
        if (line.find_first_not_of(' ') == std::string::npos || line[line.find_first_not_of(' ')] != '|')
            unmarked += line;
        start = end + 1;
    }
    EXPECT_EQ(plain.out, unmarked);
}

} // namespace
