// Pieces the commands of quillon-cli share: exit codes, the usage error,
// opening a FILE the way the viewer does, and loading a listed class.
#ifndef QUILLON_CLI_CLISUPPORT_HPP
#define QUILLON_CLI_CLISUPPORT_HPP

#include "ValueAST.hpp"

#include <functional>
#include <string>
#include <vector>

enum ExitCode { kExitOk = 0, kExitFailures = 1, kExitUsage = 2 };

// Thrown for unusable arguments, a missing or unreadable FILE or an unknown
// CLASS; main prints the text as one line and exits with kExitUsage.
struct UsageError {
    std::string text;
};

// Throws UsageError unless `path` names a regular file that can be read, or
// a folder.
void requireReadableFile(const std::string& path);

// The class list for FILE as File > Open fills it, in the list's ascending
// order (byte order of the dotted names); the class sources are left set up
// for loading them. `openProblem`, when given, receives the diagnostic of
// opening (a loose class file that did not parse), or "". Where an archive
// disagrees with itself or with the JVM's reading of it, one line
// "FILE: what; what" goes to the standard error stream.
std::vector<std::string> listedClasses(const std::string& path, std::string* openProblem = nullptr);

// Opens the files together (OpenFiles.hpp) and returns them, each with its
// class list; one line of disagreements per archive goes to the standard
// error stream, as for listedClasses.
struct OpenFile;
const std::vector<OpenFile>& openListedFiles(const std::vector<std::string>& paths);

// Lists FILE and returns the class to show: `requested` when it is listed
// (throws UsageError otherwise), the first listed class when `requested` is
// empty (throws UsageError when FILE lists none).
std::string chooseListedClass(const std::string& file, const std::string& requested);

// Loads a listed class the way choosing it in the list does; the loader's
// diagnostics go to the standard error stream as in the viewer. On failure
// the tree is null and `message` holds the last of them (the parser's text),
// or is empty when the class was not found.
struct LoadOutcome {
    RefAST tree;
    std::string message;
};
// A class of a nested archive, listed as "ENTRY!/DOTTED", loads by its
// DOTTED name over the class path.
LoadOutcome loadListedClass(const std::string& dottedName);

// One listed class among the files open together (OpenFiles.hpp).
struct ListedClassRef;

// Splits "FILE... [CLASS ...]": the leading arguments that name existing
// files or folders (at least one; a missing first FILE is reported as
// such), and what follows them, at most `maxRest` arguments. Throws
// UsageError with `usage` when there is no FILE or too much follows.
struct FilesAndRest {
    std::vector<std::string> files;
    std::vector<std::string> rest;
};
FilesAndRest splitFilesAndRest(const std::vector<std::string>& args, std::size_t maxRest, const std::string& usage);

// Opens the files together and returns the class to show: `requested` as
// list prints it (NAME; with several files FILE: NAME, or a NAME alone for
// the first file that lists it), or the first listed class when `requested`
// is empty. Throws UsageError when there is no such class.
ListedClassRef chooseOpenClass(const std::vector<std::string>& files, const std::string& requested);

// A listed class's name as list prints it: with several files open,
// "FILE: NAME".
std::string shownClassName(const ListedClassRef& ref);

// Loads a listed class from its own file (OpenFiles::loadListedClass), as
// loadListedClass below does by name.
LoadOutcome loadOpenClass(const ListedClassRef& ref);

// The bytes of a listed class: the loose file itself, or what the class
// path that opening FILE set up holds under the class's name (an archive's
// entry under its layout's prefixes, a folder's file). False when they
// cannot be read.
bool readListedClassBytes(const std::string& file, const std::string& dottedName, std::vector<unsigned char>& bytes);

// The bytes of a listed class among the files open together: from its own
// file (OpenFiles::readClassBytes); with one file and no nested archive as
// readListedClassBytes reads them.
bool readOpenClassBytes(const ListedClassRef& ref, std::vector<unsigned char>& bytes);

// The class name of a listed name: DOTTED of "ENTRY!/DOTTED", else the name.
std::string classNameOfListed(const std::string& listedName);

// The text reported for a class that did not load.
std::string failureText(const LoadOutcome& outcome);

// For check and roundtrip: opens the FILEs together (after checking that
// all can be read), runs `problemOf` on every listed class, prints
// "FILE: CLASS: problem" for each class whose problem is not "" (escaped as
// tree labels are, so it stays on one line), then "N passed, M failed", and
// returns the exit status.
int reportOverListedClasses(const std::vector<std::string>& files, const char* verb,
                            const std::function<std::string(const ListedClassRef& ref)>& problemOf);

// Shows "<verb> N/M" on the standard error stream, rewriting one line, when
// there are many classes and the stream is a terminal; silent otherwise.
class ProgressLine {
public:
    ProgressLine(const char* verb, std::size_t total);
    ~ProgressLine();
    void advance();

private:
    const char* m_verb;
    std::size_t m_total;
    std::size_t m_done = 0;
    bool m_enabled;
};

// "1 class", "2 classes": a count with its noun in the number it takes.
std::string countOf(std::size_t count, const char* one, const char* many);

#endif
