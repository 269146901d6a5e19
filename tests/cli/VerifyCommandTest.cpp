// quillon-cli verify beyond the format rules: the types of the code, a
// class that cannot be decided, the versions a JVM takes, a class file at
// another path than its class, and classes of nested archives.
#include "RunProgram.hpp"
#include "TestFiles.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

CommandResult runCli(const std::vector<std::string>& args) { return runProgram(QUILLON_CLI, args); }

// The lines of `text`.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The fields of a verify line: CLASS, [start,end), LEVEL, ITEM, MESSAGE.
std::vector<std::string> fieldsOf(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');)
        fields.push_back(field);
    return fields;
}

// A class of version 52 with one static method m`descriptor` whose code
// is `code`.
ByteVector classWithMethod(const std::string& name, const std::string& descriptor, const Bytes& code,
                           std::uint16_t major = 52, std::uint16_t minor = 0)
{
    ClassFileBuilder b;
    b.version(minor, major).thisClass(name).superClass("java/lang/Object");
    Bytes info;
    info.u2(2).u2(2).u4(static_cast<std::uint32_t>(code.size())).raw(code).u2(0).u2(0);
    b.addMethod(0x0009, "m", descriptor, {b.attribute("Code", info)});
    return b.build();
}

ByteVector classWithFlags(const std::string& name, std::uint16_t fieldFlags)
{
    ClassFileBuilder b;
    b.thisClass(name).superClass("java/lang/Object");
    b.addField(fieldFlags, "x", "I");
    return b.build();
}

class VerifyCommand : public ::testing::Test {
protected:
    TemporaryDirectory m_dir;
};

TEST_F(VerifyCommand, TypeProblemsAreCodeProblemsAtTheJvmsBci)
{
    const std::string jar = m_dir.file("types.jar");
    // iconst_0; areturn: an int where an object is returned.
    writeArchive(jar, {{"q/R.class", classWithMethod("q/R", "()Ljava/lang/Object;", Bytes{0x03, 0xb0})},
                       {"q/S.class", classWithMethod("q/S", "()I", Bytes{0x03, 0xac})}});
    const CommandResult r = runCli({"verify", jar});
    EXPECT_EQ(r.status, 1) << r.err;
    const std::vector<std::string> lines = linesOf(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    const std::vector<std::string> fields = fieldsOf(lines[0]);
    ASSERT_EQ(fields.size(), 5u) << lines[0];
    EXPECT_EQ(fields[0], "q.R");
    EXPECT_EQ(fields[2], "code");
    EXPECT_EQ(fields[3], "METHODS / public static java.lang.Object m() / Code / 1: areturn");
    EXPECT_EQ(fields[4].rfind("VerifyError: Bad type on operand stack: type int (stack[0]) is not assignable to "
                              "reference type; current frame (bci 1): flags { } locals { } stack { int }",
                              0),
              0u)
        << fields[4];
    EXPECT_EQ(lines[1], "2 classes verified, 1 with problems (0 format, 1 code)");

    // Without the types, only the format and the static constraints.
    const CommandResult formatOnly = runCli({"verify", "--no-types", jar});
    EXPECT_EQ(formatOnly.status, 0) << formatOnly.out;
}

TEST_F(VerifyCommand, AClassThatCannotBeFoundLeavesTheCheckUndecided)
{
    const std::string jar = m_dir.file("missing.jar");
    // aload_0; areturn: a String returned as a q.Missing, which only the
    // missing class could allow (were it an interface).
    writeArchive(jar, {{"q/U.class", classWithMethod("q/U", "(Ljava/lang/String;)Lq/Missing;", Bytes{0x2a, 0xb0})}});
    const CommandResult r = runCli({"verify", "--jdk", m_dir.file("no-jdk"), jar});
    EXPECT_EQ(r.status, 1) << r.out;
    const std::vector<std::string> lines = linesOf(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    const std::vector<std::string> fields = fieldsOf(lines[0]);
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[2], "unresolved");
    EXPECT_EQ(fields[4].rfind("cannot decide: class q.Missing not found; ", 0), 0u) << fields[4];
    EXPECT_EQ(lines[1], "1 class verified, 1 with problems (0 format, 0 code, 1 unresolved)");
    // The JDK that could not be read is said once.
    EXPECT_NE(r.err.find("no JDK there"), std::string::npos) << r.err;
}

TEST_F(VerifyCommand, TheJvmReleaseDecidesTheVersionsTaken)
{
    const Bytes ret{0xb1};
    const struct {
        std::uint16_t major, minor;
        const char* jvm;
        bool taken;
    } cases[] = {
        {61, 0, "17", true},  {62, 0, "17", false}, {69, 0, "17", false}, {69, 0, "25", true},
        {60, 3, "17", false}, {52, 3, "17", true},  {61, 65535, "17", false}, {52, 0, "8", true},
        {53, 0, "8", false},  {44, 0, "17", false},
    };
    for (const auto& each : cases) {
        const std::string cls = m_dir.file("V.class");
        writeFile(cls, classWithMethod("V", "()V", ret, each.major, each.minor));
        const CommandResult r = runCli({"verify", "--jvm", each.jvm, cls});
        const std::string what = std::to_string(each.major) + "." + std::to_string(each.minor) + " on " + each.jvm;
        EXPECT_EQ(r.status, each.taken ? 0 : 1) << what << "\n" << r.out << r.err;
        if (!each.taken) {
            EXPECT_NE(r.out.find("\tformat\tVERSION\tUnsupportedClassVersionError: version "), std::string::npos)
                << what << "\n" << r.out;
        }
    }
    EXPECT_EQ(runCli({"verify", "--jvm", "7", m_dir.file("V.class")}).status, 2);
}

TEST_F(VerifyCommand, AClassFileAtAnotherPathIsNoteNotFault)
{
    // The class p/W in a folder that is not p/: the JVM's defineClass
    // takes it; a class path would not find it there.
    const std::string file = m_dir.file("elsewhere/W.class");
    writeFile(file, classWithMethod("p/W", "()V", Bytes{0xb1}));
    const CommandResult r = runCli({"verify", file});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<std::string> lines = linesOf(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    const std::vector<std::string> fields = fieldsOf(lines[0]);
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[2], "path");
    EXPECT_EQ(fields[4].rfind("Wrong Path!", 0), 0u) << fields[4];
    EXPECT_EQ(lines[1], "1 class verified, 0 with problems (0 format, 0 code); 1 class file at another path than its class");

    // Its problems are still found.
    writeFile(file, classWithMethod("p/W", "()I", Bytes{0xb1}));
    const CommandResult broken = runCli({"verify", file});
    EXPECT_EQ(broken.status, 1) << broken.out;
    EXPECT_NE(broken.out.find("\tcode\tMETHODS / public static int m() / Code / 0: return\tVerifyError: Method expects a return value"),
              std::string::npos)
        << broken.out;
}

// A class of a nested archive is verified from its own bytes, and named as
// list names it: a broken p.B in a nested jar behind a sound p.B outside
// is found.
TEST_F(VerifyCommand, NestedClassesAreVerifiedFromTheirOwnArchive)
{
    const std::string nested = m_dir.file("n.jar");
    writeArchive(nested, {{"p/B.class", classWithFlags("p/B", 0x0003)}});
    std::ifstream in(nested, std::ios::binary);
    const ByteVector nestedBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string outer = m_dir.file("outer.jar");
    writeArchive(outer, {{"p/B.class", classWithFlags("p/B", 0x0001)}, {"lib/n.jar", nestedBytes, true}});

    const CommandResult r = runCli({"verify", outer});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const std::vector<std::string> lines = linesOf(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    const std::vector<std::string> fields = fieldsOf(lines[0]);
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[0], "lib/n.jar!/p.B");
    EXPECT_EQ(fields[2], "format");
    EXPECT_EQ(fields[3], "FIELDS / public private int x");
    EXPECT_EQ(lines[1], "2 classes verified, 1 with problems (1 format, 0 code)");

    // The nested class alone, by the name list gives it.
    const CommandResult one = runCli({"verify", outer, "lib/n.jar!/p.B"});
    EXPECT_EQ(one.status, 1) << one.out << one.err;
    EXPECT_EQ(linesOf(one.out).back(), "1 class verified, 1 with problems (1 format, 0 code)");
}

// frames: the frame before each instruction, the declared ones where the
// StackMapTable stands, and the JVM's verdict on each method.
TEST_F(VerifyCommand, FramesListEachInstructionAfterItsFrame)
{
    const std::string jar = m_dir.file("frames.jar");
    // iload_0; ifeq 6; iconst_1; ireturn; 6: iconst_0; ireturn, with a
    // StackMapTable frame at 6 (same).
    ClassFileBuilder b;
    b.version(0, 52).thisClass("q/F").superClass("java/lang/Object");
    Bytes code;
    code.u2(1).u2(1).u4(8).raw(Bytes{0x1a, 0x99, 0x00, 0x05, 0x04, 0xac, 0x03, 0xac}).u2(0);
    code.u2(1).raw(b.attribute("StackMapTable", Bytes().u2(1).u1(6)));
    b.addMethod(0x0009, "m", "(I)I", {b.attribute("Code", code)});
    writeArchive(jar, {{"q/F.class", b.build()}, {"q/R.class", classWithMethod("q/R", "()Ljava/lang/Object;", Bytes{0x03, 0xb0})}});

    const CommandResult sound = runCli({"frames", jar, "q.F", "m"});
    EXPECT_EQ(sound.status, 0) << sound.out << sound.err;
    EXPECT_EQ(sound.out, "q.F\n"
                         "  public static int m(int);\n"
                         "    Code: checked against the StackMapTable\n"
                         "           frame: locals { int } stack { }\n"
                         "       0: iload_0\n"
                         "           frame: locals { int } stack { int }\n"
                         "       1: ifeq          6\n"
                         "           frame: locals { int } stack { }\n"
                         "       4: iconst_1\n"
                         "           frame: locals { int } stack { int }\n"
                         "       5: ireturn\n"
                         "           stack map: locals { int } stack { }\n"
                         "           frame: locals { int } stack { }\n"
                         "       6: iconst_0\n"
                         "           frame: locals { int } stack { int }\n"
                         "       7: ireturn\n"
                         "    verified\n");

    const CommandResult refused = runCli({"frames", jar, "q.R"});
    EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
    EXPECT_NE(refused.out.find("    refused at 1: Bad type on operand stack: type int (stack[0])"), std::string::npos)
        << refused.out;
    EXPECT_EQ(runCli({"frames", jar}).status, 2); // CLASS is needed
}

} // namespace
