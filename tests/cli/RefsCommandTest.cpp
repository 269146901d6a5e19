// quillon-cli refs and search over a small workspace that javac compiles at
// test time (skipped without a JDK): calls through an interface, super,
// static and private methods, a lambda and a method reference
// (invokedynamic), string concatenation, field reads and writes, and
// classes used only in a signature, an annotation or a catch clause.
#include "JavapReference.hpp"
#include "RunProgram.hpp"
#include "TestFiles.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Sources keyed by their path below src/, one public type per file in a w/ folder for package w;
// the code offsets in the expected places follow from javac's bytes for these exact bodies.
const char* const kSources[][2] = {
    {"w/Shape.java", "package w; public interface Shape { double area(); }"},
    {"w/Square.java", "package w; public class Square implements Shape {\n"
                      "  final double side; Square(double s) { side = s; }\n"
                      "  public double area() { return side * side; } }"},
    {"w/Base.java", "package w; public class Base {\n"
                    "  protected int count;\n"
                    "  public void touch() { count++; }\n"
                    "  static int twice(int x) { return 2 * x; } }"},
    {"w/Derived.java", "package w; public class Derived extends Base {\n"
                       "  @Override public void touch() { super.touch(); secret(); }\n"
                       "  private void secret() { count = twice(count); } }"},
    {"w/OnlySignature.java", "package w; public class OnlySignature {}"},
    {"w/Marker.java", "package w; @java.lang.annotation.Retention(java.lang.annotation.RetentionPolicy.RUNTIME)\n"
                      "public @interface Marker {}"},
    {"w/Failure.java", "package w; public class Failure extends Exception {}"},
    {"w/User.java", "package w; public class User {\n"
                    "  static final String GREETING = \"hello\";\n"
                    "  java.util.List<OnlySignature> items;\n"
                    "  @Marker void marked() {}\n"
                    "  double total(Shape s) { return s.area(); }\n"
                    "  Runnable lambda() { return () -> System.out.println(GREETING); }\n"
                    "  java.util.function.Consumer<Base> reference() { return Base::touch; }\n"
                    "  String concat(String a, int b) { return a + b + \"!\"; }\n"
                    "  void guarded() { try { risky(); } catch (Failure f) { } }\n"
                    "  void risky() throws Failure {}\n"
                    "  int fields(Base b) { b.count = 3; return b.count; } }"},
};

CommandResult runCli(const std::vector<std::string>& args) { return runProgram(QUILLON_CLI, args); }

// Splits the output into lines and splits each line at every tab, keeping empty fields:
// a<TAB>b<TAB> gives a, b and an empty third field, and a line with no tab gives one field holding
// the whole line.
std::vector<std::vector<std::string>> rows(const std::string& out)
{
    std::vector<std::vector<std::string>> result;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        result.push_back(fields);
    }
    return result;
}

// CLASS, MEMBER and PLACE of each line, and whether TEXT holds `mnemonic`.
std::vector<std::string> places(const std::string& out)
{
    std::vector<std::string> result;
    for (const auto& fields : rows(out)) {
        // Each line must have exactly four tab-separated fields; a line with any other count fails
        // here and is left out, which also makes the caller's list comparison fail.
        EXPECT_EQ(fields.size(), 4u) << out;
        if (fields.size() == 4)
            result.push_back(fields[0] + " | " + fields[1] + " | " + fields[2]);
    }
    return result;
}

class Workspace : public ::testing::Test {
protected:
    // Writes each source, compiles them all in one javac run into classes/, and stops the test if
    // compilation reports anything.
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and the body does not run, so without a JDK every test in
        // this fixture is skipped.
        if (!haveJdk())
            GTEST_SKIP() << "no JDK";
        std::vector<std::string> files;
        for (const auto& source : kSources) {
            const std::string path = m_dir.file("src/" + std::string(source[0]));
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            std::ofstream(path) << source[1];
            files.push_back(path);
        }
        m_classes = m_dir.file("classes");
        const std::string errors = compileJava(files, m_classes);
        ASSERT_EQ(errors, "");
    }

    // Builds refs CLASSES followed by `extra`, so the name being searched and any flags come after
    // the classes folder.
    CommandResult refs(const std::vector<std::string>& extra)
    {
        std::vector<std::string> args{"refs", m_classes};
        args.insert(args.end(), extra.begin(), extra.end());
        return runCli(args);
    }

    // Holds src/ and classes/; m_classes is the javac output folder that every refs and search run
    // reads.
    TemporaryDirectory m_dir;
    std::string m_classes;
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(Workspace, CallsFieldsAndClassesAreFoundWhereTheyStand)
{
    // In fields(), aload_1 is at 0 and iconst_3 at 1, so putfield lands at 2 and, after aload_1 at
    // 5, getfield at 6; count++ in touch() gives getfield at 2 and putfield at 7.
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> places;
    } cases[] = {
        {{"w.Shape.area"}, {"w.User | double total(w.Shape) | code 1"}},
        {{"w/Base.touch()V"},
         {"w.Derived | public void touch() | code 1", "w.User | java.util.function.Consumer<w.Base> reference() | code 0"}},
        {{"w.Base.count"},
         {"w.Base | public void touch() | code 2", "w.Base | public void touch() | code 7",
          "w.User | int fields(w.Base) | code 2", "w.User | int fields(w.Base) | code 6"}},
        {{"w.OnlySignature"},
         {"w.OnlySignature | - | this class", "w.User | java.util.List<w.OnlySignature> items | Signature"}},
        {{"w.Marker"}, {"w.Marker | - | this class", "w.User | void marked() | annotation"}},
        {{"w.Failure"},
         {"w.Failure | - | this class", "w.User | void guarded() | exception table",
          "w.User | void risky() throws w.Failure | Exceptions"}},
        {{"w.Square.<init>"}, {}},
    };
    for (const auto& c : cases) {
        const CommandResult result = refs(c.args);
        // No place means status 1, as with grep, so the w.Square.<init> case, whose constructor no
        // source calls, must exit with status 1 and print nothing.
        EXPECT_EQ(result.status, c.places.empty() ? 1 : 0) << c.args[0] << result.err;
        EXPECT_EQ(places(result.out), c.places) << c.args[0] << "\n" << result.out;
    }
}

TEST_F(Workspace, TextIsTheInstructionAsJavapWritesIt)
{
    const CommandResult result = refs({"w.Shape.area"});
    const auto lines = rows(result.out);
    ASSERT_EQ(lines.size(), 1u);
    // invokeinterface is fifteen characters long, so TEXT must begin with the mnemonic, with
    // javap's constant comment following later in the field.
    EXPECT_EQ(lines[0][3].substr(0, 15), "invokeinterface");
    EXPECT_TRUE(has(lines[0][3], "// InterfaceMethod w/Shape.area:()D")) << lines[0][3];
}

TEST_F(Workspace, HierarchyAddsSubclassesThatInheritTheMember)
{
    const CommandResult plain = refs({"w.Base.count"});
    const CommandResult inherited = refs({"w.Base.count", "--hierarchy"});
    // Without --hierarchy, only instructions that name w/Base.count match, so Derived does not
    // appear.
    EXPECT_FALSE(has(plain.out, "w.Derived")) << plain.out;
    // Derived reads and writes count as w/Derived.count.
    EXPECT_TRUE(has(inherited.out, "w.Derived\tprivate void secret()\tcode 2\tgetfield")) << inherited.out;
    // Only the presence of some putfield line is checked; in secret() it comes after the
    // invokestatic of twice.
    EXPECT_TRUE(has(inherited.out, "\tputfield")) << inherited.out;
    // Derived declares touch itself: a call naming w/Derived.touch is not Base's.
    const CommandResult touch = refs({"w.Base.touch", "--hierarchy"});
    // Only CLASS, MEMBER and PLACE are compared, so both runs must list the same places in the
    // same order.
    EXPECT_EQ(places(touch.out), places(refs({"w.Base.touch"}).out));
}

TEST_F(Workspace, LambdasStringsAndConcatenationAreSearchable)
{
    // The constant is inlined: the ConstantValue of the field and the ldc
    // in the lambda's body.
    const CommandResult hello = runCli({"search", m_classes, "--string", "HELLO", "--ignore-case"});
    EXPECT_EQ(hello.status, 0) << hello.err;
    const std::vector<std::string> helloPlaces = places(hello.out);
    ASSERT_EQ(helloPlaces.size(), 2u) << hello.out;
    EXPECT_EQ(helloPlaces[0], "w.User | static final java.lang.String GREETING | ConstantValue");
    // The lambda body is a synthetic method whose full name javac chooses, so only its lambda$
    // prefix is checked.
    EXPECT_TRUE(has(helloPlaces[1], "lambda$")) << helloPlaces[1];

    // The concatenation's recipe is an argument of its bootstrap method.
    const CommandResult recipe = runCli({"search", m_classes, "--regex", "\x01!$"});
    // concat() loads a at 0 and b at 1, so the invokedynamic carrying the recipe is at 2; the
    // pattern requires the recipe to end with the literal ! right after a \x01 byte.
    EXPECT_EQ(places(recipe.out), std::vector<std::string>{"w.User | java.lang.String concat(java.lang.String, int) | code 2"})
        << recipe.out;
    EXPECT_TRUE(has(recipe.out, "invokedynamic")) << recipe.out;

    // iconst_3 is the number 3 as much as bipush 3 would be.
    const CommandResult number = runCli({"search", m_classes, "--number", "3"});
    // Only fields() holds the value 3, at offset 1, and it must be found even though iconst_3 has
    // no operand.
    EXPECT_EQ(places(number.out), std::vector<std::string>{"w.User | int fields(w.Base) | code 1"}) << number.out;
    EXPECT_TRUE(has(number.out, "\ticonst_3")) << number.out;

    const CommandResult text = runCli({"search", m_classes, "--text", "RetentionPolicy"});
    EXPECT_EQ(text.status, 0);
    // The name reaches Marker through its Retention annotation, so the match is a constant pool
    // entry that belongs to no member.
    EXPECT_TRUE(has(text.out, "w.Marker\t-\tconstant pool #")) << text.out;
}

// Status 0 means something was found, 1 means nothing was, and 2 means trouble: a missing file, no
// name to look for, a regex that does not compile, or a number that does not parse.
TEST_F(Workspace, ExitStatusIsGreps)
{
    EXPECT_EQ(refs({"w.Nothing"}).status, 1);
    EXPECT_EQ(runCli({"refs", m_dir.file("missing.jar"), "w.Shape"}).status, 2);
    EXPECT_EQ(runCli({"refs", m_classes}).status, 2);
    EXPECT_EQ(runCli({"search", m_classes, "--regex", "("}).status, 2);
    EXPECT_EQ(runCli({"search", m_classes, "--number", "many"}).status, 2);
    // A class that does not parse is trouble, whatever else is found.
    writeFile(m_classes + "/w/Broken.class", ByteVector{0xca, 0xfe});
    EXPECT_EQ(refs({"w.Shape"}).status, 2);
}

} // namespace
