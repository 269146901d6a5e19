// The diagnostics of class loading: one line each on the standard error
// stream, the last of them also kept so that a caller can name the reason
// a class did not load (the command-line tool's check does).
#ifndef QUILLON_CLASSPATH_LOADDIAGNOSTICS_HPP
#define QUILLON_CLASSPATH_LOADDIAGNOSTICS_HPP

#include <string>
#include <utility>
#include <vector>

// Writes `text` and a newline to the standard error stream, and keeps it.
void reportLoadProblem(const std::string& text);

// The text of the last report since clearLastLoadProblem(), or "".
std::string lastLoadProblem();
void clearLastLoadProblem();

// A class named by another was found in an archive only through the
// viewer's own readings of entry names (ASCII case ignored, '\\' or '.'
// read as '/'), where the JVM would not find it: one clause, kept until
// taken, each (archive, clause) once until forgetReadingDisagreements.
void noteReadingDisagreement(const std::string& archivePath, const std::string& clause);
// The (archive, clause) pairs noted since the last call, in the order noted.
std::vector<std::pair<std::string, std::string>> takeReadingDisagreements();
// The class sources' reset calls it.
void forgetReadingDisagreements();

#endif
