// quillon-cli edit as a user runs it: what it prints and its exit status,
// what it writes; with a JDK, that an edited class still runs and says the
// new text, and that a stripped class runs and javap reads it.
#include "ClassFileBuilder.hpp"
#include "ClassFileTokenTypes.hpp"
#include "ParseBytes.hpp"
#include "RunProgram.hpp"
#include "TestFiles.hpp"
#include "ZipRewrite.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Runs the built CLI named by QUILLON_CLI and captures its status, stdout and stderr.
CommandResult runCli(const std::vector<std::string>& args) { return runProgram(QUILLON_CLI, args); }

// Reads the whole file in binary. A file that cannot be opened reads as an empty string, because
// the stream iterator then starts at end.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class EditCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_jar = m_dir.file("lib.jar");
        // The archive stores b/B before a/A and has notes.txt as its third entry. A later test
        // checks that this entry comes through an edit byte for byte.
        writeArchive(m_jar, {{"b/B.class", simpleClass("b/B")},
                             {"a/A.class", simpleClass("a/A")},
                             {"notes.txt", Bytes().text("kept as stored"), true}});
        m_class = m_dir.file("pkg/K.class");
        writeFile(m_class, simpleClass("pkg/K"));
    }

    TemporaryDirectory m_dir;
    std::string m_jar, m_class;
};

TEST_F(EditCommand, UnusableArgumentsExitWith2AndWriteNothing)
{
    const std::string out = m_dir.file("out.jar");
    // Each of these must be rejected before any edit, with status 2 and the "quillon-cli edit: "
    // prefix on stderr.
    const std::vector<std::vector<std::string>> cases = {
        {"edit", m_jar, "--strip-debug"},                                   // neither -o nor --in-place
        {"edit", m_jar, "--strip-debug", "-o", out, "--in-place"},          // both
        {"edit", m_jar, "-o", out},                                         // no operation
        {"edit", m_jar, "--set-version", "52", "-o", out},                  // needs CLASS in an archive
        {"edit", m_jar, "z.Z", "--strip-debug", "-o", out},                 // no such class
        {"edit", m_jar, "--frobnicate", "-o", out},
        {"edit", m_dir.file("missing.jar"), "--strip-debug", "-o", out},
        {"edit", m_dir.path(), "--strip-debug", "-o", out},                 // a folder is edited in place
    };
    for (const auto& args : cases) {
        // Attaches the third argument to any failure message from this iteration.
        SCOPED_TRACE(args.at(2));
        const CommandResult result = runCli(args);
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_NE(result.err.find("quillon-cli edit: "), std::string::npos) << result.err;
    }
    // All cases share the same output path, so this one check after the loop shows that none of
    // them wrote it.
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(EditCommand, RefusedEditExitsWith1AndWritesNothing)
{
    const std::string out = m_dir.file("out.class");
    const std::string before = readFile(m_class);
    // Each operation parses as an argument but is refused when applied. That gives status 1 and
    // "nothing was written", not the status 2 used for unusable arguments.
    for (const std::vector<std::string>& operation :
         {std::vector<std::string>{"--set-pool", "1=\\q"}, {"--set-flags", "run()V=publik"},
          {"--set-flags", "nothing=public"}, {"--set-version", "52.x"}}) {
        SCOPED_TRACE(operation[1]);
        std::vector<std::string> args = {"edit", m_class};
        args.insert(args.end(), operation.begin(), operation.end());
        args.insert(args.end(), {"--in-place"});
        const CommandResult result = runCli(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("nothing was written"), std::string::npos) << result.err;
    }
    // With --in-place, a refused edit must leave the class file unchanged byte for byte.
    EXPECT_EQ(readFile(m_class), before);
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(EditCommand, EveryClassOfAnArchiveWithoutClass)
{
    const std::string out = m_dir.file("out.jar");
    const CommandResult result = runCli({"edit", m_jar, "--remove-attribute", "Code", "-o", out});
    ASSERT_EQ(result.status, 0) << result.err;
    // With no class named, every class in the archive is edited. The lines come out a.A first even
    // though the archive stores b/B first.
    EXPECT_EQ(result.out, "a.A: Remove every Code attribute (1 removed)\nb.B: Remove every Code attribute (1 removed)\n");
    // The written archive must pass the CLI's own check and roundtrip commands.
    EXPECT_EQ(runCli({"check", out}).status, 0);
    EXPECT_EQ(runCli({"roundtrip", out}).status, 0);

    const std::string before = readFile(m_jar), after = readFile(out);
    ZipLayout a, b;
    std::string error;
    ASSERT_TRUE(readZipLayout(before, a, error) && readZipLayout(after, b, error)) << error;
    ASSERT_EQ(b.entries.at(2).name, "notes.txt");
    // notes.txt is the last entry in both archives, so the bytes from its local header up to the
    // central directory are its whole stored form. They must match exactly.
    EXPECT_EQ(after.substr(b.entries[2].localOffset, b.centralStart - b.entries[2].localOffset),
              before.substr(a.entries[2].localOffset, a.centralStart - a.entries[2].localOffset));

    // One class named: only it changes, in place.
    const CommandResult one = runCli({"edit", m_jar, "b.B", "--set-flags", "class=public,final,super", "--in-place"});
    ASSERT_EQ(one.status, 0) << one.err;
    // The flag names public, final and super are reported as the combined value 0x0031.
    EXPECT_EQ(one.out, "b.B: Set flags of class to 0x0031\n");
    // Giving the same flags again, this time in hex, changes no bytes, and the CLI reports
    // "nothing changed".
    const CommandResult again = runCli({"edit", m_jar, "b.B", "--set-flags", "class=0x0031", "--in-place"});
    EXPECT_EQ(again.out, "nothing changed\n");
}

// A class with a SourceFile attribute, which --strip-debug removes.
ByteVector classWithSourceFile(const std::string& internalName)
{
    ClassFileBuilder builder;
    builder.thisClass(internalName).superClass("java/lang/Object");
    // The SourceFile value is the u2 index of a UTF-8 constant added to the pool by utf8().
    builder.addAttribute(builder.attribute("SourceFile", Bytes().u2(builder.utf8("Source.java"))));
    return builder.build();
}

// The stored bytes of the entry `name` (local header, data, descriptor).
std::string storedEntry(const std::string& archive, const std::string& name, std::uint16_t* method = nullptr)
{
    ZipLayout layout;
    std::string error;
    if (!readZipLayout(archive, layout, error))
        return "unreadable: " + error;
    for (const ZipEntryPlace& entry : layout.entries) {
        if (entry.name != name)
            continue;
        // Entries are not assumed to be in offset order, so every other entry is checked for the
        // closest start after this one.
        std::size_t end = layout.centralStart;
        for (const ZipEntryPlace& other : layout.entries)
            if (other.localOffset > entry.localOffset && other.localOffset < end)
                end = other.localOffset;
        if (method)
            *method = entry.method;
        return archive.substr(entry.localOffset, end - entry.localOffset);
    }
    return "no entry " + name;
}

// In a jar of jars, the outer file's own classes are edited and the nested
// jars copied as they are stored; --nested rewrites them, stored.
TEST_F(EditCommand, NestedJarsAreCopiedUnlessAskedFor)
{
    writeArchive(m_dir.file("inner.jar"), {{"p/C.class", classWithSourceFile("p/C")}, {"p/D.class", simpleClass("p/D")}});
    const ByteVector inner = [&] {
        const std::string bytes = readFile(m_dir.file("inner.jar"));
        return ByteVector(bytes.begin(), bytes.end());
    }();
    const std::string fat = m_dir.file("fat.jar");
    // The same inner archive bytes are stored under two names. Both must be reported, and both
    // must count 2 classes.
    writeArchive(fat, {{"BOOT-INF/classes/app/Main.class", classWithSourceFile("app/Main")},
                       {"BOOT-INF/lib/n.jar", inner, true},
                       {"BOOT-INF/lib/empty.jar", inner, true}});
    const std::string out = m_dir.file("out.jar");
    const CommandResult plain = runCli({"edit", fat, "--strip-debug", "-o", out});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, "app.Main: Strip debug attributes (1 removed)\n"
                         "BOOT-INF/lib/empty.jar: left as it is, a nested archive of 2 classes (--nested edits its classes too)\n"
                         "BOOT-INF/lib/n.jar: left as it is, a nested archive of 2 classes (--nested edits its classes too)\n");
    // Without --nested, the nested jar's stored bytes are copied unchanged.
    EXPECT_EQ(storedEntry(readFile(out), "BOOT-INF/lib/n.jar"), storedEntry(readFile(fat), "BOOT-INF/lib/n.jar"));
    EXPECT_EQ(runCli({"tree", out, "app.Main"}).out.find("ATTR_SOURCE_FILE"), std::string::npos);

    const std::string nested = m_dir.file("nested.jar");
    const CommandResult deep = runCli({"edit", fat, "--strip-debug", "--nested", "-o", nested});
    ASSERT_EQ(deep.status, 0) << deep.err;
    // With --nested, only p.C is reported in each nested jar, because p.D has no debug attribute
    // to strip. Nested classes are named as archive!/class.
    EXPECT_EQ(deep.out, "BOOT-INF/lib/empty.jar!/p.C: Strip debug attributes (1 removed)\n"
                        "BOOT-INF/lib/n.jar!/p.C: Strip debug attributes (1 removed)\n"
                        "app.Main: Strip debug attributes (1 removed)\n");
    // Set to 8 so the check below fails unless storedEntry finds the entry and writes its method.
    // 0 is the ZIP method for stored data.
    std::uint16_t method = 8;
    storedEntry(readFile(nested), "BOOT-INF/lib/n.jar", &method);
    EXPECT_EQ(method, 0);
    const CommandResult tree = runCli({"tree", nested, "BOOT-INF/lib/n.jar!/p.C"});
    ASSERT_EQ(tree.status, 0) << tree.err;
    EXPECT_EQ(tree.out.find("ATTR_SOURCE_FILE"), std::string::npos);
    EXPECT_EQ(runCli({"roundtrip", nested}).status, 0);

    // One nested class named: only with --nested.
    const CommandResult named = runCli({"edit", fat, "BOOT-INF/lib/n.jar!/p.C", "--strip-debug", "-o", m_dir.file("x.jar")});
    EXPECT_EQ(named.status, 2);
    EXPECT_NE(named.err.find("lies in the nested archive BOOT-INF/lib/n.jar, which is copied as it is: give --nested"),
              std::string::npos) << named.err;
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("x.jar")));
    const CommandResult one =
        runCli({"edit", fat, "BOOT-INF/lib/n.jar!/p.C", "--strip-debug", "--nested", "-o", m_dir.file("x.jar")});
    EXPECT_EQ(one.status, 0) << one.err;
    // Even with --nested, when one nested class is named, the other nested jar is still copied as
    // stored.
    EXPECT_EQ(storedEntry(readFile(m_dir.file("x.jar")), "BOOT-INF/lib/empty.jar"),
              storedEntry(readFile(fat), "BOOT-INF/lib/empty.jar"));
}

// The JDK compiles, runs and disassembles; the tests skip without it.
bool haveJdk()
{
    // Both javac and java must run and exit 0 for the JDK tests to run.
    return runProgram("javac", {"-version"}).status == 0 && runProgram("java", {"-version"}).status == 0;
}

// Returns the constant-pool index of the first UTF-8 constant equal to the text. The scan starts
// at 1 and skips empty slots. It returns 0 when there is no match, which callers treat as not
// found.
std::uint16_t utf8IndexOf(const ByteVector& bytes, const std::string& text)
{
    const ParseOutcome parsed = parseBytes(bytes);
    for (std::size_t i = 1; i < parsed.constantPool.size(); ++i)
        if (parsed.constantPool[i] && parsed.constantPool[i]->getType() == ClassFileTokenTypes::CONSTANT_UTF8 &&
            parsed.constantPool[i]->getText() == text)
            return static_cast<std::uint16_t>(i);
    return 0;
}

TEST_F(EditCommand, CompiledClassRunsWithTheNewTextAndStripped)
{
    if (!haveJdk())
        GTEST_SKIP() << "no JDK";
    const std::string source = m_dir.file("src/Greeting.java");
    std::filesystem::create_directories(m_dir.file("src"));
    // The "Hello" literal is printed first and the "world" local second, so the output shows that
    // only the edited constant changed.
    std::ofstream(source) << "public class Greeting {\n"
                             "    public static void main(String[] args) {\n"
                             "        String who = \"world\";\n"
                             "        System.out.println(\"Hello\");\n"
                             "        System.out.println(who);\n"
                             "    }\n"
                             "}\n";
    // With -g, javac emits the debug attributes that --strip-debug later removes and that javap is
    // checked for.
    const CommandResult compiled = runProgram("javac", {"-g", "-d", m_dir.file("classes"), source});
    ASSERT_EQ(compiled.status, 0) << compiled.err;
    const std::string original = m_dir.file("classes/Greeting.class");
    const std::string text = readFile(original);
    const std::uint16_t hello = utf8IndexOf(ByteVector(text.begin(), text.end()), "Hello");
    ASSERT_NE(hello, 0);

    const std::string edited = m_dir.file("edited/Greeting.class");
    std::filesystem::create_directories(m_dir.file("edited"));
    const CommandResult edit =
        runCli({"edit", original, "--set-pool", std::to_string(hello) + "=Grüß dich\\t\\u00e9", "-o", edited});
    ASSERT_EQ(edit.status, 0) << edit.err;
    const CommandResult run = runProgram("java", {"-cp", m_dir.file("edited"), "Greeting"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Grüß dich\t\xC3\xA9\nworld\n");

    const CommandResult strip = runCli({"edit", edited, "--strip-debug", "--in-place"});
    ASSERT_EQ(strip.status, 0) << strip.err;
    EXPECT_EQ(strip.out, "Greeting: Strip debug attributes (5 removed)\n");
    // Stripping the debug attributes must not change what the class prints.
    EXPECT_EQ(runProgram("java", {"-cp", m_dir.file("edited"), "Greeting"}).out, run.out);
    const CommandResult javap = runProgram("javap", {"-v", "-p", edited});
    EXPECT_EQ(javap.status, 0) << javap.err;
    // javap prints no line-number table, local-variable table or "Compiled from" line, so those
    // attributes are gone.
    EXPECT_EQ(javap.out.find("LineNumberTable:"), std::string::npos);
    EXPECT_EQ(javap.out.find("LocalVariableTable:"), std::string::npos);
    EXPECT_EQ(javap.out.find("Compiled from"), std::string::npos);
}

// A signed jar, signed here with the JDK's keytool and jarsigner: an edit
// is refused, naming the signature; with --unsign the signature goes and
// the JVM runs the edited jar as an unsigned one.
TEST_F(EditCommand, SignedJarIsRefusedOrUnsigned)
{
    // A status of 127 from keytool or jarsigner is taken to mean the tool could not be run.
    if (!haveJdk() || runProgram("keytool", {"-help"}).status == 127 || runProgram("jarsigner", {"-help"}).status == 127)
        GTEST_SKIP() << "no JDK with javac, jar, keytool and jarsigner: a signed jar cannot be made";
    std::filesystem::create_directories(m_dir.file("src"));
    std::ofstream(m_dir.file("src/Hello.java")) << "public class Hello {\n"
                                                   "    public static void main(String[] args) {\n"
                                                   "        System.out.println(\"hello\");\n"
                                                   "    }\n"
                                                   "}\n";
    const CommandResult compiled = runProgram("javac", {"-g", "-d", m_dir.file("classes"), m_dir.file("src/Hello.java")});
    ASSERT_EQ(compiled.status, 0) << compiled.err;
    const std::string jar = m_dir.file("hello.jar");
    const CommandResult packed = runProgram("jar", {"--create", "--file", jar, "-C", m_dir.file("classes"), "."});
    ASSERT_EQ(packed.status, 0) << packed.err;
    const std::string keys = m_dir.file("keys.p12");
    // The key alias "signer" is why the signature files expected below are META-INF/SIGNER.SF and
    // META-INF/SIGNER.RSA.
    const CommandResult key =
        runProgram("keytool", {"-genkeypair", "-keystore", keys, "-storetype", "PKCS12", "-storepass", "test-only",
                               "-alias", "signer", "-dname", "CN=Quillon Test", "-keyalg", "RSA", "-keysize", "2048",
                               "-validity", "2"});
    ASSERT_EQ(key.status, 0) << key.out << key.err;
    const CommandResult signedJar = runProgram("jarsigner", {"-keystore", keys, "-storepass", "test-only", jar, "signer"});
    ASSERT_EQ(signedJar.status, 0) << signedJar.out << signedJar.err;
    // The signed jar must run before any edit, so a later failure points to the edit.
    ASSERT_EQ(runProgram("java", {"-cp", jar, "Hello"}).out, "hello\n");

    const std::string out = m_dir.file("out.jar");
    // An edit of a signed jar is refused with status 1. Nothing is printed to stdout, and the
    // output file is not written.
    const CommandResult refused = runCli({"edit", jar, "--strip-debug", "-o", out});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find(jar + " is signed (META-INF/SIGNER.SF, META-INF/SIGNER.RSA)"), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("--unsign removes the signature\nnothing was written"), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(out));

    // With --unsign, the signature entries are dropped. The edited jar must then run, and
    // jarsigner must report it as unsigned.
    const CommandResult unsigned_ = runCli({"edit", jar, "--strip-debug", "--unsign", "-o", out});
    ASSERT_EQ(unsigned_.status, 0) << unsigned_.err;
    EXPECT_EQ(unsigned_.out, "Hello: Strip debug attributes (5 removed)\n");
    const CommandResult run = runProgram("java", {"-cp", out, "Hello"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "hello\n");
    const CommandResult verified = runProgram("jarsigner", {"-verify", out});
    EXPECT_NE(verified.out.find("jar is unsigned"), std::string::npos) << verified.out << verified.err;
}

} // namespace
