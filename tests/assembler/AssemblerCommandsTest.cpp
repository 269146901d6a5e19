// quillon-cli disasm, asm and edit --code as a user runs them.
#include "ClassFileBuilder.hpp"
#include "RunProgram.hpp"
#include "TestFiles.hpp"
#include "ZipClasses.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

// Reads the whole file in binary mode, so bytes come back exactly as stored, with no newline
// translation.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ByteVector readBytes(const std::string& path)
{
    const std::string text = readText(path);
    return ByteVector(text.begin(), text.end());
}

// A class p/NAME with a method run()V whose code is one return.
ByteVector classWithRun(const std::string& name)
{
    ClassFileBuilder builder;
    builder.thisClass("p/" + name).superClass("java/lang/Object");
    // The Code attribute body: max_stack 2, max_locals 1, code length 1, the single opcode 0xb1
    // (return), then zero exception-table entries and zero attributes.
    const Bytes code = Bytes().u2(2).u2(1).u4(1).u1(0xb1).u2(0).u2(0);
    // 0x0001 is the public access flag.
    builder.addMethod(0x0001, "run", "()V", {builder.attribute("Code", code)});
    return builder.build();
}

std::map<std::string, ByteVector> entriesOf(const std::string& archive)
{
    std::map<std::string, ByteVector> entries;
    // Keys are entry names; if a name repeats, the later entry's bytes replace the earlier.
    forEachZipClass(archive, [&](const std::string& name, const ByteVector& bytes) { entries[name] = bytes; });
    return entries;
}

TEST(AssemblerCommands, DisasmThenAsmGivesTheClassBack)
{
    TemporaryDirectory directory;
    const std::string jar = directory.file("app.jar");
    writeArchive(jar, {{"p/A.class", classWithRun("A")}});
    // Picks the class out of the jar by its dotted name rather than by its entry path.
    const CommandResult disasm = runProgram(QUILLON_CLI, {"disasm", jar, "p.A"});
    ASSERT_EQ(disasm.status, 0) << disasm.err;
    std::ofstream(directory.file("A.txt")) << disasm.out;
    const CommandResult assembled = runProgram(QUILLON_CLI, {"asm", directory.file("A.txt"), "-o", directory.file("A.class")});
    ASSERT_EQ(assembled.status, 0) << assembled.err;
    EXPECT_EQ(assembled.err, "");
    // The round trip passes only if the assembled class is byte-for-byte identical to a freshly
    // built copy.
    EXPECT_EQ(readBytes(directory.file("A.class")), classWithRun("A"));
}

TEST(AssemblerCommands, AsmReportsErrorsAtTheirPlaceAndWritesNothing)
{
    TemporaryDirectory directory;
    writeFile(directory.file("A.class"), classWithRun("A"));
    const CommandResult disasm = runProgram(QUILLON_CLI, {"disasm", directory.file("A.class")});
    ASSERT_EQ(disasm.status, 0) << disasm.err;
    std::string text = disasm.out;
    // Misspells the only instruction by overwriting its nine characters. If the listing has no "0:
    // return", find yields npos and replace throws, failing the test.
    text.replace(text.find("0: return"), 9, "0: retrun");
    const std::string input = directory.file("A.txt");
    std::ofstream(input) << text;
    const CommandResult assembled = runProgram(QUILLON_CLI, {"asm", input, "-o", directory.file("B.class")});
    EXPECT_EQ(assembled.status, 1);
    // The error must name the input file followed by a colon, ahead of its position.
    EXPECT_NE(assembled.err.find(input + ":"), std::string::npos) << assembled.err;
    EXPECT_NE(assembled.err.find(": error: unknown instruction \"retrun\""), std::string::npos) << assembled.err;
    // A failed assembly must not create the output file.
    EXPECT_FALSE(std::ifstream(directory.file("B.class")).good());
    // Without -o the status is 2, which differs from the status 1 given for an error in the text.
    EXPECT_EQ(runProgram(QUILLON_CLI, {"asm", input}).status, 2);
}

TEST(AssemblerCommands, EditCodeReplacesOneMethodAndCopiesEveryOtherEntry)
{
    TemporaryDirectory directory;
    const std::string jar = directory.file("app.jar");
    writeArchive(jar, {{"p/A.class", classWithRun("A")}, {"p/B.class", classWithRun("B")}});
    const CommandResult code = runProgram(QUILLON_CLI, {"disasm", jar, "p.A", "run:()V"});
    ASSERT_EQ(code.status, 0) << code.err;
    // rfind from position 0 checks that the method listing starts with "Code:".
    EXPECT_EQ(code.out.rfind("Code:\n", 0), 0u) << code.out;
    std::string text = code.out;
    // Inserts two instructions five characters ahead of the return's label, so they come before
    // the return and ldc lands at offset 0.
    text.insert(text.find("0: return") - 5, "    ldc // String hello\n    pop\n");
    std::ofstream(directory.file("run.txt")) << text;

    const std::string out = directory.file("out.jar");
    const CommandResult edit =
        runProgram(QUILLON_CLI, {"edit", jar, "p.A", "--code", "run:()V=" + directory.file("run.txt"), "-o", out});
    ASSERT_EQ(edit.status, 0) << edit.err;
    EXPECT_EQ(edit.out, "p.A: Replace the code of run()V\n");
    // The warning goes to stderr while the edit still exits with status 0.
    EXPECT_NE(edit.err.find("frames are not computed yet"), std::string::npos) << edit.err;
    const std::map<std::string, ByteVector> before = entriesOf(jar), after = entriesOf(out);
    // The untouched class must be copied into the new jar unchanged, byte for byte.
    EXPECT_EQ(after.at("p/B.class"), before.at("p/B.class"));
    const CommandResult listing = runProgram(QUILLON_CLI, {"disasm", out, "p.A", "run:()V"});
    EXPECT_NE(listing.out.find("0: ldc           #"), std::string::npos) << listing.out;
    EXPECT_NE(listing.out.find("// String hello"), std::string::npos) << listing.out;

    // An error in the code's text: nothing written, the place in that text named.
    text.replace(text.find("pop"), 3, "pip");
    std::ofstream(directory.file("bad.txt")) << text;
    const CommandResult refused = runProgram(
        QUILLON_CLI, {"edit", jar, "p.A", "--code", "run:()V=" + directory.file("bad.txt"), "-o", directory.file("no.jar")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(directory.file("bad.txt") + ":4:5: error: unknown instruction \"pip\""), std::string::npos)
        << refused.err;
    // A refused edit must leave no output jar behind.
    EXPECT_FALSE(std::ifstream(directory.file("no.jar")).good());
}

} // namespace
