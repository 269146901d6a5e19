/*
 * Runs the verify command. It parses the options, then opens every listed file or picks the one
 * named class. For each chosen class it gathers format, version and (unless --no-types) type
 * problems, and prints one tab-separated line per problem followed by a summary line. One Verifier
 * holds the options and the per-root hierarchies for the whole run, and one Tally accumulates
 * counts over every verify call. A class that fails to load or parse becomes a single format
 * problem at the stop offset. A loose file at a wrong path is parsed from its own bytes and
 * checked, with an extra path-level problem. The exit status is a failure when any class has a
 * problem that is not path-level.
 */
#include "CliSupport.hpp"
#include "Commands.hpp"
#include "LabelEscaping.hpp"
#include "OpenClassHierarchy.hpp"

#include "ClassChecks.hpp"
#include "ClassFileLexer.hpp"
#include "ClassFileParser.hpp"
#include "ClassLoading.hpp"
#include "ArchiveIndex.hpp"
#include "OpenFiles.hpp"
#include "TypeChecks.hpp"
#include "VersionChecks.hpp"

#include <antlr/ANTLRException.hpp>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>

namespace {

const char* const kUsage = "verify takes [--jdk JAVA_HOME] [--jvm N] [--no-types] FILE... [CLASS]";

// The defaults are release kDefaultJvm, types checked and no JDK home named. rest keeps every
// argument that is not one of these options, in order, for the later split into files and class.
struct Options {
    std::string jdk;
    int jvm = kDefaultJvm;
    bool types = true;
    std::vector<std::string> rest;
};

Options parseOptions(const Arguments& args)
{
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Both options take the next argument as their value: --jdk keeps it as given, and --jvm
        // must be a whole integer within the supported range.
        if (arg == "--jdk" || arg == "--jvm") {
            if (i + 1 >= args.size())
                throw UsageError{arg + " needs a value"};
            const std::string& value = args[++i];
            if (arg == "--jdk") {
                options.jdk = value;
                continue;
            }
            // used counts the characters stoi consumed. With "17x", used is 2, short of the length
            // 3, so the value is refused; a value stoi throws on sets used to 0 and is refused
            // too.
            std::size_t used = 0;
            try {
                options.jvm = std::stoi(value, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used != value.size() || options.jvm < kOldestJvm || options.jvm > kNewestJvm)
                throw UsageError{"--jvm takes a release from " + std::to_string(kOldestJvm) + " to " +
                                 std::to_string(kNewestJvm) + ", not " + value};
        } else if (arg == "--no-types") {
            options.types = false;
        } else {
            options.rest.push_back(arg);
        }
    }
    return options;
}

// These counters cover the whole run: classes verified, classes with at least one problem that is
// not path-level, and problems per level.
struct Tally {
    std::size_t classes = 0, withProblems = 0, format = 0, code = 0, unresolved = 0, path = 0;
};

void printLine(const std::string& className, ByteRange range, const char* level, const std::string& item,
               const std::string& message)
{
    std::cout << className << '\t' << '[' << range.start << ',' << range.end << ")\t" << level << '\t'
              << escapeLabel(item) << '\t' << escapeLabel(message) << '\n';
}

// A loose class file parsed from its bytes alone, without the class
// sources: for the offset where a parse stops, and for a class file whose
// path does not match its class (which the JVM's defineClass takes).
struct LooseParse {
    RefAST tree;
    std::uint32_t stop = 0;
};
// Reads the whole file and parses it with no expected class name. On a parse error the tree stays
// null. stop is taken from the parser either way, so it marks where the parse ended or failed.
LooseParse parseLooseFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ByteInput input(bytes.data(), bytes.size());
    ClassFileLexer lexer(input);
    ClassFileParser parser(lexer);
    LooseParse result;
    try {
        parser.classFile("");
        result.tree = parser.getAST();
    } catch (const antlr::ANTLRException&) {
    }
    result.stop = parser.byteOffset();
    return result;
}

// Counts the class as having problems and one format problem, and prints a one-byte range at the
// stop offset: stop 10 gives [10,11).
void reportParseFailure(const std::string& className, std::uint32_t stop, const std::string& message, Tally& tally)
{
    ++tally.withProblems;
    ++tally.format;
    printLine(className, ByteRange{stop, stop + 1}, "format", "(class file)",
              message + " (JVMS \xc2\xa7" "4.1)");
}

void report(const std::string& name, std::vector<Problem>& problems, Tally& tally)
{
    // Within a method, the problems in the order of the code, as the JVM
    // meets them; the format's first.
    std::stable_sort(problems.begin(), problems.end(), [](const Problem& a, const Problem& b) {
        // Only two problems with the same method index and both with a bci are ordered, lower bci
        // first. Any other pair compares as equal, and stable_sort keeps its relative order.
        return a.method >= 0 && a.method == b.method && a.bci >= 0 && b.bci >= 0 && a.bci < b.bci;
    });
    // counted makes withProblems rise once per class, however many problems it has. Path problems
    // never set it, so a class whose only problem is its path does not make the run fail.
    bool counted = false;
    for (const Problem& problem : problems) {
        switch (problem.rule->level) {
        case ProblemLevel::Format: ++tally.format; break;
        case ProblemLevel::Code: ++tally.code; break;
        case ProblemLevel::Unresolved: ++tally.unresolved; break;
        case ProblemLevel::Path: ++tally.path; break;
        }
        if (problem.rule->level != ProblemLevel::Path && !counted) {
            counted = true;
            ++tally.withProblems;
        }
        printLine(name, problem.range, problem.levelName(), problem.item, problem.text());
    }
}

class Verifier {
public:
    // The hierarchies are built once per Verifier from the --jdk value and kept across all verify
    // calls.
    explicit Verifier(const Options& options) : m_options(options), m_hierarchies(options.jdk) {}

    void verify(const ListedClassRef& ref, Tally& tally)
    {
        ++tally.classes;
        const OpenFile& file = openFiles().files()[ref.file];
        const std::string name = shownClassName(ref);
        // A loose class file has no listed name, so its path is shown instead.
        const std::string shownName = name.empty() ? file.path : name;
        std::vector<Problem> problems;
        RefAST tree;
        if (name.empty() && !file.problem.empty()) {
            // A loose class file that did not parse where it lies; one
            // that does parse from its bytes alone lies at the wrong path.
            const LooseParse loose = parseLooseFile(file.path);
            // Any case other than a successful loose parse of a file whose problem mentions Wrong
            // Path! is reported as a parse failure at loose.stop. Otherwise the loose tree is
            // checked, and a path problem with the empty range [0,0) goes ahead of its other
            // problems.
            if (!loose.tree || file.problem.find("Wrong Path!") == std::string::npos) {
                reportParseFailure(shownName, loose.stop, file.problem, tally);
                return;
            }
            tree = loose.tree;
            problems.push_back(Problem{findFormatRule("WrongPath"), ByteRange{0, 0}, "(class file)", file.path});
        } else {
            const LoadOutcome loaded = loadOpenClass(ref);
            if (!loaded.tree) {
                // Earlier load failures are keyed by the slash-separated name, so com.example.Foo
                // is looked up as com/example/Foo. When no record exists, the failure is placed at
                // offset 0.
                std::string key = classNameOfListed(openFiles().className(ref));
                std::replace(key.begin(), key.end(), '.', '/');
                const LoadFailure* failure = earlierLoadFailure(key);
                reportParseFailure(shownName, failure ? static_cast<std::uint32_t>(failure->stopOffset) : 0,
                                   failureText(loaded), tally);
                return;
            }
            tree = loaded.tree;
        }
        // Problems are gathered in this order: structural checks, then the version check against
        // --jvm, then the types with the hierarchy for this class's root. They are appended after
        // any path problem already held.
        std::vector<Problem> found = checkClass(tree);
        addVersionProblem(tree, m_options.jvm, found);
        if (m_options.types)
            addTypeProblems(tree, m_hierarchies.forClass(ref), found);
        problems.insert(problems.end(), found.begin(), found.end());
        report(shownName, problems, tally);
    }

    const std::string& jdkProblem() const { return m_hierarchies.jdkProblem(); }

private:
    // This refers to the caller's Options, which must outlive the Verifier; runVerify keeps both
    // on its stack.
    const Options& m_options;
    OpenClassHierarchies m_hierarchies;
};

} // namespace

// Checks every listed class of the FILEs, opened together (or only CLASS),
// against the rules of the format and the types of the code, as the JVM
// applies them.
int runVerify(const Arguments& args)
{
    const Options options = parseOptions(args);
    const FilesAndRest split = splitFilesAndRest(options.rest, 1, kUsage);
    std::vector<ListedClassRef> chosen;
    // Without CLASS, every file must be readable before any is opened, and all their classes are
    // verified; with CLASS, only that one class is.
    if (split.rest.empty()) {
        for (const std::string& file : split.files)
            requireReadableFile(file);
        openListedFiles(split.files);
        chosen = openFiles().allClasses();
    } else {
        chosen.push_back(chooseOpenClass(split.files, split.rest.front()));
    }

    Verifier verifier(options);
    // A JDK problem is only a warning: verification continues, and checks that need JDK classes
    // come out as unresolved. With --no-types it is not mentioned at all.
    if (options.types && !verifier.jdkProblem().empty())
        std::cerr << "quillon-cli verify: " << verifier.jdkProblem()
                  << "; what needs its classes is reported as unresolved (--jdk JAVA_HOME names another)\n";
    // One snapshot of the archives for the whole run, as check takes.
    const ArchiveReadRound round;
    Tally tally;
    ProgressLine progress("verified", chosen.size());
    for (const ListedClassRef& ref : chosen) {
        verifier.verify(ref, tally);
        progress.advance();
    }
    // The unresolved and path counts are written only when non-zero.
    std::cout << countOf(tally.classes, "class", "classes") << " verified, " << tally.withProblems << " with problems ("
              << tally.format << " format, " << tally.code << " code";
    if (tally.unresolved)
        std::cout << ", " << tally.unresolved << " unresolved";
    std::cout << ")";
    if (tally.path)
        std::cout << "; " << countOf(tally.path, "class file", "class files") << " at another path than its class";
    std::cout << "\n";
    // Path problems do not raise withProblems, so on their own they leave the exit status at
    // success.
    return tally.withProblems ? kExitFailures : kExitOk;
}
