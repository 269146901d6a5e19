// Collects what the class loader writes on the standard error stream while
// it is in scope, so a command can report a class's failure on one line of
// its own and still pass the other diagnostics on.
#ifndef QUILLON_CLI_DIAGNOSTICCAPTURE_HPP
#define QUILLON_CLI_DIAGNOSTICCAPTURE_HPP

#include <iostream>
#include <sstream>
#include <string>

class DiagnosticCapture {
public:
    DiagnosticCapture() : m_saved(std::cerr.rdbuf(m_text.rdbuf())) {}
    ~DiagnosticCapture() { forwardAllButLastLine(0); }
    DiagnosticCapture(const DiagnosticCapture&) = delete;
    DiagnosticCapture& operator=(const DiagnosticCapture&) = delete;

    // The last non-empty line written so far, without its newline.
    std::string lastLine() const;
    // Stops capturing and writes what was captured to the real stream,
    // less the last `keep` lines, which the caller reports itself.
    void forwardAllButLastLine(int keep);

private:
    void release();

    std::ostringstream m_text;
    std::streambuf* m_saved;
};

#endif
