// The diagnostics of class loading: one line each on the standard error
// stream, the last of them also kept so that a caller can name the reason
// a class did not load (the command-line tool's check does).
#ifndef QUILLON_CLASSPATH_LOADDIAGNOSTICS_HPP
#define QUILLON_CLASSPATH_LOADDIAGNOSTICS_HPP

#include <string>

// Writes `text` and a newline to the standard error stream, and keeps it.
void reportLoadProblem(const std::string& text);

// The text of the last report since clearLastLoadProblem(), or "".
std::string lastLoadProblem();
void clearLastLoadProblem();

#endif
