/*
 * Shared command-line plumbing: checking FILE arguments, opening them through the shared
 * openFiles() object, choosing a listed class, loading it and reporting per-class results. Most
 * entry points call requireReadableFile first and then openListedFiles, which opens the whole set
 * at once and prints each file's disagreements to standard error. Later lookups go through
 * openFiles() and the ListedClassRef indices it hands out, so a ref is only meaningful for the set
 * opened last. Each load is followed by reportReadingDisagreements, so disagreements found during
 * that load are printed grouped by archive. reportOverListedClasses drives check-style runs under
 * one ArchiveReadRound and one ProgressLine, counting passes and failures.
 */
#include "CliSupport.hpp"

#include "ArchiveClassEntries.hpp"
#include "ArchiveIndex.hpp"
#include "CJClassRecord.hpp"
#include "CJClassSource.hpp"
#include "FileOpening.hpp"
#include "OpenFiles.hpp"
#include "LabelEscaping.hpp"
#include "LoadDiagnostics.hpp"
#include "Text.hpp"
#include "NestedArchive.hpp"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>

namespace {

// What the loads just made found only by the viewer's own readings of
// entry names: one line per archive, as the archive's other disagreements.
void reportReadingDisagreements()
{
    // Archives are grouped in first-seen order by a linear search, so the output follows the order
    // the disagreements arrived in. Example: pairs (a, x), (b, y), (a, z) give one line for a with
    // clauses x and z, then one line for b with y.
    std::vector<std::pair<std::string, std::vector<std::string>>> byArchive;
    for (auto& [archive, clause] : takeReadingDisagreements()) {
        const auto same = std::find_if(byArchive.begin(), byArchive.end(),
                                       [&](const auto& line) { return line.first == archive; });
        if (same == byArchive.end())
            byArchive.push_back({archive, {clause}});
        else
            same->second.push_back(clause);
    }
    for (const auto& [archive, clauses] : byArchive)
        std::cerr << archive << ": " << escapeMeaning(disagreementLine(clauses)) << "\n";
}

} // namespace

// The error_code overloads keep filesystem errors from throwing; a path whose status cannot be
// read fails exists() and is reported as "no such file".
void requireReadableFile(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        throw UsageError{path + ": no such file"};
    if (std::filesystem::is_directory(path, error))
        return; // a folder of class files; what cannot be read in it is passed over
    if (!std::filesystem::is_regular_file(path, error))
        throw UsageError{path + ": not a regular file"};
    // Opening an ifstream is the readability probe; the temporary stream is closed again at once.
    if (!std::ifstream(path, std::ios::binary))
        throw UsageError{path + ": cannot be read"};
}

// The returned reference belongs to the shared openFiles() object, not to the caller.
const std::vector<OpenFile>& openListedFiles(const std::vector<std::string>& paths)
{
    OpenFiles& open = openFiles();
    open.open(paths);
    for (const OpenFile& file : open.files())
        if (!file.disagreements.empty())
            std::cerr << file.path << ": " << escapeMeaning(disagreementLine(file.disagreements)) << "\n";
    return open.files();
}

std::vector<std::string> listedClasses(const std::string& path, std::string* openProblem)
{
    OpenFiles& open = openFiles();
    // With a single path, front() is that path's entry, so the problem and class list below are
    // read from it.
    openListedFiles({path});
    if (openProblem)
        *openProblem = open.files().front().problem;
    return open.files().front().classes;
}

std::string chooseListedClass(const std::string& file, const std::string& requested)
{
    // The file is checked before opening, so a missing path fails with its own message rather than
    // an empty class list.
    requireReadableFile(file);
    const std::vector<std::string> names = listedClasses(file);
    if (requested.empty()) {
        if (names.empty())
            throw UsageError{file + ": lists no classes"};
        return names.front();
    }
    // An unknown name is rejected with a hint to run list on the same file.
    if (std::find(names.begin(), names.end(), requested) == names.end())
        throw UsageError{file + ": no class " + requested + " (see: quillon-cli list " + file + ")"};
    return requested;
}

LoadOutcome loadListedClass(const std::string& dottedName)
{
    LoadOutcome outcome;
    // Clearing first keeps a problem left by an earlier load from being reported as this class's
    // failure.
    clearLastLoadProblem();
    CJClassRecord record;
    // The record loads by the plain class name, so a nested-archive prefix is stripped first.
    record.load(classNameOfListed(dottedName));
    outcome.tree = record.syntaxTree();
    if (!outcome.tree)
        outcome.message = lastLoadProblem();
    reportReadingDisagreements();
    return outcome;
}

std::string classNameOfListed(const std::string& listedName)
{
    const std::size_t nested = listedName.rfind(kNestedSeparator);
    // The last separator wins and the +2 skips a two-character separator. For a listed name in the
    // form ENTRY!/DOTTED, "a.jar!/p.C" gives "p.C"; a name without the separator comes back
    // unchanged.
    return nested == std::string::npos ? listedName : listedName.substr(nested + 2);
}

std::string failureText(const LoadOutcome& outcome)
{
    // An empty message means the loader reported nothing, which is read as the class not being
    // found.
    if (!outcome.message.empty())
        return outcome.message;
    return "not found on the class path (or its class file declares another name)";
}

int reportOverListedClasses(const std::vector<std::string>& files, const char* verb,
                            const std::function<std::string(const ListedClassRef& ref)>& problemOf)
{
    // Every file is checked before any is opened, so a bad FILE anywhere in the list ends the run
    // as a usage error before any class is reported.
    for (const std::string& file : files)
        requireReadableFile(file);
    const std::vector<OpenFile>& open = openListedFiles(files);
    // One snapshot of the archives for the whole run: each archive is
    // looked at once, not once per class (thousands of nested archives
    // would otherwise each be looked at for every class).
    const ArchiveReadRound round;
    std::size_t passed = 0, failed = 0;
    // The total covers the classes of all files, since the loop below walks them all in one
    // sequence.
    ProgressLine progress(verb, openFiles().classCount());
    for (const ListedClassRef& ref : openFiles().allClasses()) {
        const OpenFile& file = open[ref.file];
        const std::string& name = file.classes[ref.index];
        // A class file that did not parse when it was opened is listed
        // without a name; its error came with the opening.
        const std::string problem = name.empty() && !file.problem.empty() ? file.problem : problemOf(ref);
        // problemOf returns "" for a class that passed; any other text counts it as failed.
        if (problem.empty()) {
            ++passed;
        } else {
            ++failed;
            // The run-time's messages can quote a raw byte of the class file.
            std::cout << file.path << ": " << name << ": " << escapeLabel(problem) << "\n";
        }
        progress.advance();
    }
    std::cout << passed << " passed, " << failed << " failed\n";
    // A single failed class is enough for kExitFailures; usage errors never get here because they
    // throw.
    return failed ? kExitFailures : kExitOk;
}

FilesAndRest splitFilesAndRest(const std::vector<std::string>& args, std::size_t maxRest, const std::string& usage)
{
    if (args.empty())
        throw UsageError{usage};
    // Only the first argument is checked here, so a missing first FILE gets "no such file" rather
    // than the usage text.
    requireReadableFile(args.front());
    std::size_t count = 1;
    std::error_code error;
    // Each following argument that exists on disk counts as a FILE; the first one that does not
    // starts the rest. Example: [a.jar, b.jar, Foo, m] with both jars present and maxRest 2 gives
    // files [a.jar, b.jar] and rest [Foo, m].
    while (count < args.size() && std::filesystem::exists(args[count], error))
        ++count;
    // count is at least 1 and at most args.size(), so the subtraction cannot wrap.
    if (args.size() - count > maxRest)
        throw UsageError{usage};
    const auto split = args.begin() + static_cast<std::ptrdiff_t>(count);
    return FilesAndRest{{args.begin(), split}, {split, args.end()}};
}

ListedClassRef chooseOpenClass(const std::vector<std::string>& files, const std::string& requested)
{
    for (const std::string& file : files)
        requireReadableFile(file);
    const std::vector<OpenFile>& open = openListedFiles(files);
    const OpenFiles& all = openFiles();
    if (requested.empty()) {
        const std::vector<ListedClassRef> classes = all.allClasses();
        if (classes.empty())
            throw UsageError{files.size() == 1 ? files.front() + ": lists no classes" : "the files list no classes"};
        return classes.front();
    }
    // First pass, only with several files: a request starting with "PATH: " is matched against
    // that file's list alone. Example: with a.jar and b.jar open, "b.jar: p.C" looks up p.C in
    // file 1.
    for (std::size_t f = 0; f < open.size(); ++f) {
        // "FILE: NAME" as list prints it with several files.
        const std::string prefix = open[f].path + ": ";
        if (open.size() > 1 && requested.compare(0, prefix.size(), prefix) == 0)
            if (const std::optional<ListedClassRef> ref = all.findListed(f, requested.substr(prefix.size())))
                return *ref;
    }
    // Second pass: the bare name is tried file by file, so the first file listing it wins.
    for (std::size_t f = 0; f < open.size(); ++f)
        if (const std::optional<ListedClassRef> ref = all.findListed(f, requested))
            return *ref;
    // The hint repeats every FILE, so the suggested list command shows the same set.
    std::string listCommand = "quillon-cli list";
    for (const std::string& file : files)
        listCommand += " " + file;
    throw UsageError{(files.size() == 1 ? files.front() + ": no class " : "no class ") + requested + " (see: "
                     + listCommand + ")"};
}

std::string shownClassName(const ListedClassRef& ref)
{
    const OpenFiles& open = openFiles();
    // The "FILE: " prefix appears only with several files, the same form chooseOpenClass accepts.
    if (open.files().size() > 1)
        return open.files()[ref.file].path + ": " + open.className(ref);
    return open.className(ref);
}


LoadOutcome loadOpenClass(const ListedClassRef& ref)
{
    const LoadedListedClass loaded = openFiles().loadListedClass(ref);
    reportReadingDisagreements();
    // The problem text is kept only when no tree was made, so callers can test for success by the
    // message being empty.
    return LoadOutcome{loaded.tree, loaded.tree ? std::string() : loaded.problem};
}

ProgressLine::ProgressLine(const char* verb, std::size_t total)
    : m_verb(verb), m_total(total), m_enabled(total > 300 && isatty(STDERR_FILENO))
{
}

ProgressLine::~ProgressLine()
{
    if (m_enabled)
        std::cerr << "\r\033[K" << std::flush;
}

void ProgressLine::advance()
{
    ++m_done;
    // Redraws on every 50th step and on the last one. Example: 1000 classes redraw 20 times, the
    // last at 1000/1000.
    if (m_enabled && (m_done % 50 == 0 || m_done == m_total))
        std::cerr << "\r" << m_verb << " " << m_done << "/" << m_total << std::flush;
}

bool readListedClassBytes(const std::string& file, const std::string& dottedName, std::vector<unsigned char>& bytes)
{
    if (isClassFilePath(file)) {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Counts as read when the stream is still good or stopped at end of file; a file that
        // failed to open sets neither.
        return static_cast<bool>(in) || in.eof();
    }
    CJClassSource source;
    // Dots become slashes so the class is looked up by path on the class path that opening FILE
    // set up. The buffer is freed on return; only the class bytes are copied out.
    const std::unique_ptr<antlr::CharBuffer> input(source.findClass(replaceChar(classNameOfListed(dottedName), '.', '/')));
    if (!input || !source.classBytes())
        return false;
    bytes = *source.classBytes();
    return true;
}

bool readOpenClassBytes(const ListedClassRef& ref, std::vector<unsigned char>& bytes)
{
    const OpenFiles& open = openFiles();
    const std::string& name = open.className(ref);
    // With one file and a plain name, the class path set up for that file serves; otherwise
    // OpenFiles reads the class from its own file.
    if (open.files().size() == 1 && name.find(kNestedSeparator) == std::string::npos)
        return readListedClassBytes(open.files().front().path, name, bytes);
    return open.readClassBytes(ref, bytes);
}

std::string countOf(std::size_t count, const char* one, const char* many)
{
    // Example: countOf(1, "class", "classes") gives "1 class", and a count of 0 gives "0 classes".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}
