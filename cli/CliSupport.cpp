#include "CliSupport.hpp"

#include "ArchiveClassEntries.hpp"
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

void requireReadableFile(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        throw UsageError{path + ": no such file"};
    if (std::filesystem::is_directory(path, error))
        return; // a folder of class files; what cannot be read in it is passed over
    if (!std::filesystem::is_regular_file(path, error))
        throw UsageError{path + ": not a regular file"};
    if (!std::ifstream(path, std::ios::binary))
        throw UsageError{path + ": cannot be read"};
}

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
    openListedFiles({path});
    if (openProblem)
        *openProblem = open.files().front().problem;
    return open.files().front().classes;
}

std::string chooseListedClass(const std::string& file, const std::string& requested)
{
    requireReadableFile(file);
    const std::vector<std::string> names = listedClasses(file);
    if (requested.empty()) {
        if (names.empty())
            throw UsageError{file + ": lists no classes"};
        return names.front();
    }
    if (std::find(names.begin(), names.end(), requested) == names.end())
        throw UsageError{file + ": no class " + requested + " (see: quillon-cli list " + file + ")"};
    return requested;
}

LoadOutcome loadListedClass(const std::string& dottedName)
{
    LoadOutcome outcome;
    clearLastLoadProblem();
    CJClassRecord record;
    record.load(classNameOfListed(dottedName));
    outcome.tree = record.syntaxTree();
    if (!outcome.tree)
        outcome.message = lastLoadProblem();
    return outcome;
}

std::string classNameOfListed(const std::string& listedName)
{
    const std::size_t nested = listedName.rfind(kNestedSeparator);
    return nested == std::string::npos ? listedName : listedName.substr(nested + 2);
}

std::string failureText(const LoadOutcome& outcome)
{
    if (!outcome.message.empty())
        return outcome.message;
    return "not found on the class path (or its class file declares another name)";
}

int reportOverListedClasses(const std::vector<std::string>& files, const char* verb,
                            const std::function<std::string(const std::string& file, const std::string& name)>& problemOf)
{
    for (const std::string& file : files)
        requireReadableFile(file);
    std::size_t passed = 0, failed = 0;
    for (const std::string& file : files) {
        std::string openProblem;
        const std::vector<std::string> names = listedClasses(file, &openProblem);
        ProgressLine progress(verb, names.size());
        for (const std::string& name : names) {
            // A class file that did not parse when it was opened is listed
            // without a name; its error came with the opening.
            const std::string problem = name.empty() && !openProblem.empty() ? openProblem : problemOf(file, name);
            if (problem.empty()) {
                ++passed;
            } else {
                ++failed;
                // The run-time's messages can quote a raw byte of the class file.
                std::cout << file << ": " << name << ": " << escapeLabel(problem) << "\n";
            }
            progress.advance();
        }
    }
    std::cout << passed << " passed, " << failed << " failed\n";
    return failed ? kExitFailures : kExitOk;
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
    if (m_enabled && (m_done % 50 == 0 || m_done == m_total))
        std::cerr << "\r" << m_verb << " " << m_done << "/" << m_total << std::flush;
}

bool readListedClassBytes(const std::string& file, const std::string& dottedName, std::vector<unsigned char>& bytes)
{
    if (isClassFilePath(file)) {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return static_cast<bool>(in) || in.eof();
    }
    CJClassSource source;
    const std::unique_ptr<antlr::CharBuffer> input(source.findClass(replaceChar(classNameOfListed(dottedName), '.', '/')));
    if (!input || !source.classBytes())
        return false;
    bytes = *source.classBytes();
    return true;
}

std::string countOf(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}
