#include "CliSupport.hpp"
#include "Commands.hpp"
#include "LabelEscaping.hpp"

#include "ClassChecks.hpp"
#include "ClassFileLexer.hpp"
#include "ClassFileParser.hpp"
#include "ClassLoading.hpp"
#include "FileOpening.hpp"

#include <antlr/ANTLRException.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace {

struct Tally {
    std::size_t classes = 0, withProblems = 0, format = 0, code = 0;
};

void printLine(const std::string& className, ByteRange range, const char* level, const std::string& item,
               const std::string& message)
{
    std::cout << className << '\t' << '[' << range.start << ',' << range.end << ")\t" << level << '\t'
              << escapeLabel(item) << '\t' << escapeLabel(message) << '\n';
}

// Where the parse of a loose class file stops: the file is parsed again
// from memory, without the class sources, for the offset alone.
std::uint32_t looseFileStop(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ByteInput input(bytes.data(), bytes.size());
    ClassFileLexer lexer(input);
    ClassFileParser parser(lexer);
    try {
        parser.classFile("");
    } catch (const antlr::ANTLRException&) {
    }
    return parser.byteOffset();
}

void reportParseFailure(const std::string& className, std::uint32_t stop, const std::string& message, Tally& tally)
{
    ++tally.withProblems;
    ++tally.format;
    printLine(className, ByteRange{stop, stop + 1}, "format", "(class file)",
              message + " (JVMS \xc2\xa7" "4.1)");
}

void verifyListed(const std::string& name, Tally& tally)
{
    ++tally.classes;
    const LoadOutcome loaded = loadListedClass(name);
    if (!loaded.tree) {
        std::string key = name;
        std::replace(key.begin(), key.end(), '.', '/');
        const LoadFailure* failure = earlierLoadFailure(key);
        reportParseFailure(name, failure ? static_cast<std::uint32_t>(failure->stopOffset) : 0, failureText(loaded), tally);
        return;
    }
    const std::vector<Problem> problems = checkClass(loaded.tree);
    if (problems.empty())
        return;
    ++tally.withProblems;
    for (const Problem& problem : problems) {
        (problem.rule->level == ProblemLevel::Format ? tally.format : tally.code) += 1;
        printLine(name, problem.range, problem.levelName(), problem.item, problem.text());
    }
}

} // namespace

// Checks every listed class of each FILE (or only CLASS) against the rules
// of the format, as the JVM applies them.
int runVerify(const Arguments& args)
{
    if (args.empty())
        throw UsageError{"verify takes one or more FILEs and optionally a CLASS"};
    std::vector<std::string> files = args;
    std::string onlyClass;
    std::error_code error;
    if (files.size() > 1 && !std::filesystem::exists(files.back(), error)) {
        onlyClass = files.back();
        files.pop_back();
    }
    for (const std::string& file : files)
        requireReadableFile(file);

    Tally tally;
    bool classFound = onlyClass.empty();
    for (const std::string& file : files) {
        std::string openProblem;
        const std::vector<std::string> names = listedClasses(file, &openProblem);
        ProgressLine progress("verified", names.size());
        for (const std::string& name : names) {
            if (!onlyClass.empty() && name != onlyClass)
                continue;
            classFound = true;
            if (name.empty() && !openProblem.empty()) {
                ++tally.classes;
                reportParseFailure(file, looseFileStop(file), openProblem, tally);
            } else {
                verifyListed(name, tally);
            }
            progress.advance();
        }
    }
    if (!classFound)
        throw UsageError{"no class " + onlyClass + " in " + files.front() + " (see: quillon-cli list " + files.front() + ")"};
    std::cout << countOf(tally.classes, "class", "classes") << " verified, " << tally.withProblems << " with problems (" << tally.format
              << " format, " << tally.code << " code)\n";
    return tally.withProblems ? kExitFailures : kExitOk;
}
