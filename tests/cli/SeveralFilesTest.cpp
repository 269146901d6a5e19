// quillon-cli over several files opened together as one class path: a class
// chosen as list prints it (FILE: NAME), each loaded from its own file, and
// each name said with its file.
#include "RunProgram.hpp"

#include "TestFiles.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using Arguments = std::vector<std::string>;

CommandResult runCli(const Arguments& args) { return runProgram(QUILLON_CLI, args); }

// A class `name` with one public int field named `mark`, which tells two
// classes of one name apart.
ByteVector markedClass(const std::string& name, const std::string& mark)
{
    ClassFileBuilder builder;
    builder.thisClass(name).superClass("java/lang/Object").addField(0x0001, mark, "I");
    return builder.build();
}

ByteVector fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class SeveralFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_one = m_dir.file("one.jar");
        writeArchive(m_one, {{"p/Same.class", markedClass("p/Same", "inOne")}});
        m_two = m_dir.file("two.jar");
        writeArchive(m_two, {{"p/Same.class", markedClass("p/Same", "inTwo")},
                             {"q/Only.class", markedClass("q/Only", "only")}});
        const std::string lib = m_dir.file("lib.jar");
        writeArchive(lib, {{"r/R.class", markedClass("r/R", "inLib")}});
        // The same class as two loose class files, each below its own root.
        m_looseOne = m_dir.file("first/p/Same.class");
        writeFile(m_looseOne, markedClass("p/Same", "looseOne"));
        m_looseTwo = m_dir.file("second/p/Same.class");
        writeFile(m_looseTwo, markedClass("p/Same", "looseTwo"));
        m_boot = m_dir.file("boot.jar");
        writeArchive(m_boot, {{"BOOT-INF/classes/a/A.class", markedClass("a/A", "inBoot")},
                              {"BOOT-INF/lib/lib.jar", fileBytes(lib), true}});
    }

    TemporaryDirectory m_dir;
    std::string m_one, m_two, m_boot, m_looseOne, m_looseTwo;
};

} // namespace

// tree and code take FILE... then a class as list prints it; each class
// shows its own file's bytes.
TEST_F(SeveralFiles, TreeAndCodeShowTheClassOfTheFileNamed)
{
    const struct {
        Arguments args;
        int status;
        std::string shows;   // in the output
        std::string hidden;  // not in it
    } cases[] = {
        {{"tree", m_one, m_two, m_two + ": p.Same"}, 0, "inTwo", "inOne"},
        {{"tree", m_one, m_two, m_one + ": p.Same"}, 0, "inOne", "inTwo"},
        {{"tree", m_two, m_one, m_one + ": p.Same"}, 0, "inOne", "inTwo"},
        {{"tree", m_one, m_two, "p.Same"}, 0, "inOne", "inTwo"},        // the first file that lists it
        {{"tree", m_two, m_one}, 0, "inTwo", "inOne"},                  // the first listed class
        {{"tree", "--meanings", m_one, m_two, m_two + ": q.Only"}, 0, "only", "inOne"},
        {{"code", m_one, m_two, m_two + ": p.Same"}, 0, "public int inTwo;", "inOne"},
        {{"code", m_one, m_two, m_two + ": p.Same", "<init>"}, 1, "", "inOne"}, // no such method
        {{"tree", m_one, m_boot, m_boot + ": BOOT-INF/lib/lib.jar!/r.R"}, 0, "inLib", "inBoot"},
        {{"code", m_looseOne, m_looseTwo, m_looseOne + ": p.Same"}, 0, "looseOne", "looseTwo"},
        {{"code", m_looseTwo, m_looseOne, m_looseOne + ": p.Same"}, 0, "looseOne", "looseTwo"},
        {{"code", m_looseOne, m_looseTwo, m_looseTwo + ": p.Same"}, 0, "looseTwo", "looseOne"},
        {{"tree", m_one, m_two, m_one + ": q.Only"}, 2, "", "only"},
        {{"code", m_one, m_two, "x.Missing"}, 2, "", "inOne"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        const CommandResult r = runCli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (!c.shows.empty()) {
            EXPECT_TRUE(contains(r.out, c.shows)) << r.out;
        }
        EXPECT_FALSE(contains(r.out, c.hidden)) << r.out;
    }
}

// One file still loads by the class name alone, as before.
TEST_F(SeveralFiles, OneFileTreeIsUnchanged)
{
    const CommandResult one = runCli({"tree", m_two, "p.Same"});
    const CommandResult named = runCli({"tree", m_one, m_two, m_two + ": p.Same"});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.out, named.out);
    EXPECT_EQ(runCli({"tree", m_two, m_two + ": p.Same"}).status, 2);
}

// check and roundtrip open the files together and name each failure with its
// file; refs and search print a nested class as ENTRY!/NAME and, with several
// files, FILE: before it.
TEST_F(SeveralFiles, CommandsOverAllFilesNameEachClassWithItsFile)
{
    const std::string broken = m_dir.file("broken.jar");
    writeArchive(broken, {{"p/Same.class", Bytes().u4(0xCAFEBABF)}});
    for (const char* command : {"check", "roundtrip"}) {
        const CommandResult r = runCli({command, m_one, broken, m_two});
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_EQ(r.out, broken + ": p.Same:  ca == 0xca && fe == 0xfe && ba == 0xba && be == 0xbe\n"
                                  "3 passed, 1 failed\n")
            << command;
        const CommandResult nested = runCli({command, m_boot, m_two});
        EXPECT_EQ(nested.out, "4 passed, 0 failed\n") << command;
    }

    const struct {
        Arguments args;
        std::vector<std::string> lineStarts;
    } cases[] = {
        {{"search", m_boot, "--text", "inLib"}, {"BOOT-INF/lib/lib.jar!/r.R\t"}},
        {{"search", m_one, m_boot, "--text", "inLib"}, {m_boot + ": BOOT-INF/lib/lib.jar!/r.R\t"}},
        {{"search", m_one, m_two, "--text", "in"}, {m_one + ": p.Same\t", m_two + ": p.Same\t"}},
        {{"refs", m_two, "q.Only"}, {"q.Only\t"}},
        {{"refs", m_one, m_two, "q.Only"}, {m_two + ": q.Only\t"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + std::to_string(c.args.size()));
        const CommandResult r = runCli(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> starts;
        for (std::size_t at = 0; at < r.out.size();) {
            const std::size_t end = r.out.find('\n', at);
            const std::string line = r.out.substr(at, end - at);
            for (const std::string& start : c.lineStarts)
                if (line.rfind(start, 0) == 0 && (starts.empty() || starts.back() != start))
                    starts.push_back(start);
            EXPECT_TRUE(std::any_of(c.lineStarts.begin(), c.lineStarts.end(),
                                    [&](const std::string& start) { return line.rfind(start, 0) == 0; }))
                << line;
            at = end == std::string::npos ? r.out.size() : end + 1;
        }
        EXPECT_EQ(starts, c.lineStarts);
    }
}

// diff opens both sides together; each side's class comes from its own file.
TEST_F(SeveralFiles, DiffLoadsEachSideFromItsOwnFile)
{
    const CommandResult whole = runCli({"diff", m_one, m_two});
    EXPECT_EQ(whole.status, 1) << whole.err;
    EXPECT_TRUE(contains(whole.out, "== p.Same\n")) << whole.out;
    EXPECT_TRUE(contains(whole.out, "inOne")) << whole.out;
    EXPECT_TRUE(contains(whole.out, "inTwo")) << whole.out;
    EXPECT_TRUE(contains(whole.out, "+ class q.Only\n")) << whole.out;

    const CommandResult one = runCli({"diff", m_one, "p.Same", m_two, "p.Same"});
    EXPECT_EQ(one.status, 1) << one.err;
    EXPECT_TRUE(contains(one.out, "inOne") && contains(one.out, "inTwo")) << one.out;

    EXPECT_EQ(runCli({"diff", m_two, m_two}).status, 0);
}
