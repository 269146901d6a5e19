/*
 * Runs the diff command. It parses options and exactly two sides, opens both together, loads one
 * class per side or every class of each side, and prints differences followed by a summary line. A
 * side is an existing path, a "path:Class" form, or an archive or folder followed by a bare class
 * name. When whole archives or folders are compared, the two name-ordered maps are walked like a
 * merge: names found on one side only are reported, and shared names are compared. Report keeps
 * the tally and turns it into the exit status: 2 when any class did not load, 1 on any difference,
 * 0 otherwise.
 */
#include "ArchiveIndex.hpp"
#include "ClassComparison.hpp"
#include "ClassTreeProjection.hpp"
#include "CliSupport.hpp"
#include "Commands.hpp"
#include "FileOpening.hpp"
#include "LabelEscaping.hpp"
#include "OpenFiles.hpp"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>

namespace {

namespace fs = std::filesystem;

// One side of the comparison: a class file, one class of an archive, or a
// whole archive or folder.
struct Side {
    std::string path;
    std::string className; // dotted; "" for every class of an archive or folder
    // A class file is never whole, even without a class name; an archive or folder is whole until
    // a class is named for it.
    bool whole() const { return className.empty() && !isClassFilePath(path); }
};

struct LoadedClass {
    RefAST tree;
    std::string problem; // why it did not load, when tree is null
};

using LoadedClasses = std::map<std::string, LoadedClass>;

bool exists(const std::string& path)
{
    std::error_code error;
    // The error_code overload makes a path that cannot be inspected read as missing instead of
    // throwing.
    return fs::exists(path, error);
}

// "lib.jar:com.example.Foo" names one class of an archive when lib.jar exists.
bool splitArchiveClass(const std::string& argument, Side& side)
{
    // Splitting at the last colon keeps a colon inside the path, and the colon needs text on both
    // sides. Example: "C:/x.jar:p.Q" gives path "C:/x.jar" and class "p.Q".
    const std::size_t colon = argument.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == argument.size())
        return false;
    const std::string path = argument.substr(0, colon);
    // Only a regular file qualifies, so a folder followed by a colon is not split.
    if (!fs::is_regular_file(path))
        return false;
    side = {path, argument.substr(colon + 1)};
    return true;
}

// The sides in the order given: each an existing path, optionally followed
// by a class name (or joined to it by a colon).
std::vector<Side> parseSides(const std::vector<std::string>& operands)
{
    std::vector<Side> sides;
    // named records that the last side already has a class, so a second bare name cannot attach to
    // it.
    bool named = false;
    for (const std::string& operand : operands) {
        Side side;
        // An existing path always starts a new side, before any other reading of the operand.
        if (exists(operand)) {
            sides.push_back({operand, {}});
            named = false;
        } else if (splitArchiveClass(operand, side)) {
            sides.push_back(side);
            named = true;
        } else if (!sides.empty() && !named && !isClassFilePath(sides.back().path)) {
            sides.back().className = operand;
            named = true;
        } else {
            throw UsageError{operand + ": no such file"
                             + (sides.empty() || named ? std::string() : " (nor a class of " + sides.back().path + ")")};
        }
    }
    // Example: "a.jar b.jar" and "a.class b.jar:p.C" pass the checks below, while "a.jar b.class"
    // fails the second.
    if (sides.size() != 2)
        throw UsageError{"diff takes two sides: A B, each a class file, an archive or folder, or an archive and a class"};
    if (sides[0].whole() != sides[1].whole())
        throw UsageError{"diff compares a class with a class, or an archive or folder with an archive or folder"};
    return sides;
}

LoadedClass load(const std::string& dottedName, const std::string& openProblem)
{
    // An empty name stands for a loose class file that did not parse, with the opening problem as
    // the reason when there is one.
    if (dottedName.empty())
        return {nullAST, openProblem.empty() ? "did not parse" : openProblem};
    const LoadOutcome outcome = loadListedClass(dottedName);
    return {outcome.tree, outcome.tree ? std::string() : failureText(outcome)};
}

// Loads one class of a side; the class sources are set up anew for it.
std::pair<std::string, LoadedClass> loadOne(const Side& side)
{
    requireReadableFile(side.path);
    std::string openProblem;
    // Opening this side alone sets up the class sources that load uses next.
    const std::vector<std::string> names = listedClasses(side.path, &openProblem);
    // A loose class file holds one class, which must match a requested name. One that did not
    // parse is keyed by its path.
    if (isClassFilePath(side.path)) {
        const std::string name = names.empty() ? std::string() : names.front();
        if (!side.className.empty() && name != side.className)
            throw UsageError{side.path + " holds " + (name.empty() ? "no class that parses" : name) + ", not "
                             + side.className};
        return {name.empty() ? side.path : name, load(name, openProblem)};
    }
    if (std::find(names.begin(), names.end(), side.className) == names.end())
        throw UsageError{side.path + ": no class " + side.className + " (see: quillon-cli list " + side.path + ")"};
    return {side.className, load(side.className, openProblem)};
}

// Every class of an archive, or of a folder: the folder's own listing when
// the opening code lists folders, otherwise each class file below it.
LoadedClasses loadWhole(const std::string& path)
{
    LoadedClasses loaded;
    std::error_code error;
    std::vector<std::string> names;
    // A folder that the opening does not list falls back to each class file below it, loaded on
    // its own in sorted path order; the walk stops at the first iteration error.
    if (fs::is_directory(path, error)) {
        names = listedClasses(path);
        if (names.empty()) {
            std::vector<std::string> files;
            for (fs::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
                if (it->is_regular_file(error) && isClassFilePath(it->path().string()))
                    files.push_back(it->path().string());
            }
            std::sort(files.begin(), files.end());
            ProgressLine progress("loading", files.size());
            for (const std::string& file : files) {
                auto [name, one] = loadOne({file, {}});
                // emplace keeps the first entry when two files declare the same class, so the
                // earlier path in sorted order wins.
                loaded.emplace(name, std::move(one));
                progress.advance();
            }
            return loaded;
        }
    } else {
        requireReadableFile(path);
        names = listedClasses(path);
    }
    ProgressLine progress("loading", names.size());
    for (const std::string& name : names) {
        // Classes of a listed archive or folder carry no opening problem of their own.
        loaded.emplace(name, load(name, {}));
        progress.advance();
    }
    return loaded;
}

// The class of side `index` among the two sides opened together, loaded
// from that side's own file.
std::pair<std::string, LoadedClass> loadOneOfOpen(const Side& side, std::size_t index)
{
    // index is the side's position in the pair opened in runDiff, so files()[index] is that side's
    // entry.
    const OpenFile& file = openFiles().files()[index];
    std::string name = side.className;
    if (isClassFilePath(side.path)) {
        const std::string declared = file.classes.empty() ? std::string() : file.classes.front();
        if (!side.className.empty() && declared != side.className)
            throw UsageError{side.path + " holds " + (declared.empty() ? "no class that parses" : declared) + ", not "
                             + side.className};
        // A loose file that did not parse is keyed by its path and reported with the problem found
        // when it was opened.
        if (declared.empty())
            return {side.path, LoadedClass{nullAST, file.problem.empty() ? "did not parse" : file.problem}};
        name = declared;
    }
    const std::optional<ListedClassRef> ref = openFiles().findListed(index, name);
    if (!ref)
        throw UsageError{side.path + ": no class " + side.className + " (see: quillon-cli list " + side.path + ")"};
    const LoadOutcome outcome = loadOpenClass(*ref);
    return {name, LoadedClass{outcome.tree, outcome.tree ? std::string() : failureText(outcome)}};
}

// Every class of side `index` among the two sides opened together.
LoadedClasses loadWholeOfOpen(std::size_t index)
{
    LoadedClasses loaded;
    const OpenFile& file = openFiles().files()[index];
    ProgressLine progress("loading", file.classes.size());
    const ArchiveReadRound round; // each archive looked at once for the whole side
    for (std::size_t i = 0; i < file.classes.size(); ++i) {
        const LoadOutcome outcome = loadOpenClass(ListedClassRef{index, i});
        // Keys are the listed names, so the same class gets the same key on both sides.
        loaded.emplace(file.classes[i], LoadedClass{outcome.tree, outcome.tree ? std::string() : failureText(outcome)});
        progress.advance();
    }
    return loaded;
}

std::set<std::string> splitNames(const std::string& list)
{
    std::set<std::string> names;
    std::size_t start = 0;
    // The loop runs while start is at most the size so that the last segment is read, and empty
    // segments are skipped. Example: "A,,B," gives {A, B}.
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        if (comma > start)
            names.insert(list.substr(start, comma - start));
        start = comma + 1;
    }
    return names;
}

struct Tally {
    std::size_t same = 0, changed = 0, onlyLeft = 0, onlyRight = 0, differences = 0, failed = 0;
};

class Report {
public:
    // The options are held by reference, so they must outlive the Report; runDiff keeps both in
    // one scope.
    explicit Report(const ComparisonOptions& options) : m_options(options) {}

    void compare(const std::string& title, const LoadedClass& left, const LoadedClass& right)
    {
        // When either side failed, each failing side gets its own "!" line, and the pair counts
        // once as failed without being compared.
        if (!left.tree || !right.tree) {
            for (const LoadedClass* side : {&left, &right}) {
                if (!side->tree)
                    std::cout << "! " << title << ": " << escapeLabel(side->problem) << "\n";
            }
            ++m_tally.failed;
            return;
        }
        const std::vector<Difference> differences = compareClasses(left.tree, right.tree, m_options);
        if (differences.empty()) {
            ++m_tally.same;
            return;
        }
        // changed counts classes, while differences counts the lines printed for them.
        ++m_tally.changed;
        m_tally.differences += differences.size();
        std::cout << "== " << escapeLabel(title) << "\n";
        for (const Difference& difference : differences)
            std::cout << escapeLabel(difference.text()) << "\n";
    }

    void only(Difference::Side side, const std::string& name)
    {
        std::cout << (side == Difference::Side::Left ? "- class " : "+ class ") << escapeLabel(name) << "\n";
        ++(side == Difference::Side::Left ? m_tally.onlyLeft : m_tally.onlyRight);
    }

    int finish() const
    {
        std::cout << m_tally.changed << " changed (" << countOf(m_tally.differences, "difference", "differences") << "), " << m_tally.same
                  << " same, " << m_tally.onlyLeft << " only left, " << m_tally.onlyRight << " only right";
        if (m_tally.failed)
            std::cout << ", " << m_tally.failed << " not loaded";
        std::cout << "\n";
        // A load failure outranks differences: the exit status is 2 even when other classes also
        // differed.
        if (m_tally.failed)
            return kExitUsage;
        return m_tally.changed || m_tally.onlyLeft || m_tally.onlyRight ? kExitFailures : kExitOk;
    }

private:
    const ComparisonOptions& m_options;
    Tally m_tally;
};

} // namespace

// Compares two classes, or every class of two archives or folders, by
// meaning (or item by item with --raw).
int runDiff(const Arguments& args)
{
    ComparisonOptions options;
    std::vector<std::string> operands;
    // Options may appear anywhere among the operands.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--raw") {
            options.raw = true;
        } else if (arg == "--ignore" || arg.rfind("--ignore=", 0) == 0) {
            std::string list;
            if (arg == "--ignore") {
                if (++i == args.size())
                    throw UsageError{"--ignore needs a list of attribute names"};
                list = args[i];
            } else {
                // 9 is the length of "--ignore=".
                list = arg.substr(9);
            }
            const std::set<std::string> names = splitNames(list);
            options.ignoredAttributes.insert(names.begin(), names.end());
        } else if (arg.size() > 1 && arg[0] == '-' && !exists(arg)) {
            throw UsageError{"unknown option " + arg};
        } else {
            operands.push_back(arg);
        }
    }
    if (options.raw)
        options.rawLabel = [](int poolNumber, const RefAST& node) { return nodeItemLabel(poolNumber, node); };
    const std::vector<Side> sides = parseSides(operands);
    Report report(options);

    // Both sides open together as one class path, each class loaded from
    // its own side's file.
    for (const Side& side : sides)
        requireReadableFile(side.path);
    // The pair is opened in side order, so entries 0 and 1 match sides 0 and 1.
    const std::vector<OpenFile>& open = openListedFiles({sides[0].path, sides[1].path});
    // parseSides made both sides agree on whole(), so checking side 0 decides for both.
    if (!sides[0].whole()) {
        const auto left = loadOneOfOpen(sides[0], 0);
        const auto right = loadOneOfOpen(sides[1], 1);
        report.compare(left.first == right.first ? left.first : left.first + " / " + right.first, left.second,
                       right.second);
        return report.finish();
    }

    LoadedClasses left, right;
    if (open[0].classes.empty() || open[1].classes.empty()) {
        // A folder whose classes the opening does not list: each class file
        // below it on its own.
        left = loadWhole(sides[0].path);
        right = loadWhole(sides[1].path);
    } else {
        left = loadWholeOfOpen(0);
        right = loadWholeOfOpen(1);
    }
    // A merge walk over the two name-ordered maps. Example: left {A, B} and right {B, C} give "-
    // class A", a comparison of B, then "+ class C".
    auto l = left.begin();
    auto r = right.begin();
    while (l != left.end() || r != right.end()) {
        if (r == right.end() || (l != left.end() && l->first < r->first)) {
            report.only(Difference::Side::Left, (l++)->first);
        } else if (l == left.end() || r->first < l->first) {
            report.only(Difference::Side::Right, (r++)->first);
        } else {
            report.compare(l->first, l->second, r->second);
            ++l;
            ++r;
        }
    }
    return report.finish();
}
