/*
 * Parses a pasted VerifyError or ClassFormatError text into a VerifyErrorReport. The text is first
 * flattened to one line, so wrapped and indented pastes look alike. The exception name anchors the
 * message, which runs to the first section heading, and the Location and Reason sections are then
 * cut out between headings. The older verifier's bracketed form is read from the message itself,
 * and a later Reason section replaces the reason it gave.
 */
#include "VerifyErrorText.hpp"

#include <cctype>
#include <vector>

namespace {

// The text with every run of white space (line breaks too) made one blank.
std::string oneLine(const std::string& text)
{
    // Leading white space is dropped because blank is only set once the line has text, and
    // trailing white space because a blank is only written before a following character: "  a", a
    // line break and " b  " give "a b".
    std::string line;
    bool blank = false;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            blank = !line.empty();
            continue;
        }
        if (blank)
            line += ' ';
        blank = false;
        line += c;
    }
    return line;
}

// The headings of the sections the JVM prints after "Exception Details:".
const std::vector<std::string>& sectionHeadings()
{
    static const std::vector<std::string> headings = {
        "Exception Details:", "Location:", "Reason:", "Current Frame:", "Stackmap Frame:", "Bytecode:",
        "Exception Handler Table:", "Stackmap Table:"};
    return headings;
}

// Where the first section heading at or after `from` begins, or npos.
std::size_t nextSection(const std::string& line, std::size_t from)
{
    // npos is the largest size_t, so min keeps it only when no heading is found.
    std::size_t first = std::string::npos;
    for (const std::string& heading : sectionHeadings())
        first = std::min(first, line.find(heading, from));
    return first;
}

std::string trimmed(const std::string& text)
{
    // Only blanks are trimmed; oneLine has already turned every other white space into blanks.
    const std::size_t start = text.find_first_not_of(' ');
    const std::size_t end = text.find_last_not_of(' ');
    return start == std::string::npos ? "" : text.substr(start, end - start + 1);
}

// "p/A.run(I)V" into class, name and descriptor.
bool splitMethod(const std::string& text, VerifyErrorReport& report)
{
    const std::size_t open = text.find('(');
    if (open == std::string::npos)
        return false;
    // The last dot before the parenthesis splits class from method, as internal class names use
    // slashes: "p/A.run(I)V" gives p/A, run and (I)V. A dot at 0 would leave no class name.
    const std::size_t dot = text.rfind('.', open);
    if (dot == std::string::npos || dot == 0)
        return false;
    report.className = text.substr(0, dot);
    report.methodName = text.substr(dot + 1, open - dot - 1);
    report.descriptor = text.substr(open);
    return !report.methodName.empty();
}

// The older verifier's "(class: p/A, method: run signature: (I)V) reason".
void readOldForm(const std::string& message, VerifyErrorReport& report)
{
    const std::string classKey = "(class: ", methodKey = ", method: ", signatureKey = " signature: ";
    if (message.compare(0, classKey.size(), classKey) != 0)
        return;
    const std::size_t method = message.find(methodKey);
    const std::size_t signature = message.find(signatureKey, method == std::string::npos ? 0 : method);
    const std::size_t close = message.find(") ", signature == std::string::npos ? 0 : signature);
    // Without ", method: " the message is the class-only form "(class: p/A) reason", cut at its
    // first closing parenthesis.
    if (method == std::string::npos) {
        const std::size_t end = message.find(')');
        report.className = message.substr(classKey.size(), end == std::string::npos ? std::string::npos : end - classKey.size());
        report.reason = end == std::string::npos ? "" : trimmed(message.substr(end + 1));
        report.headline = report.reason;
        return;
    }
    report.className = message.substr(classKey.size(), method - classKey.size());
    // With a class but no signature or closing bracket, only the class name is kept.
    if (signature == std::string::npos || close == std::string::npos)
        return;
    report.methodName = message.substr(method + methodKey.size(), signature - method - methodKey.size());
    report.descriptor = message.substr(signature + signatureKey.size(), close - signature - signatureKey.size());
    report.reason = trimmed(message.substr(close + 1));
    report.headline = report.reason;
}

} // namespace

VerifyErrorReport parseVerifyErrorText(const std::string& text)
{
    VerifyErrorReport report;
    const std::string line = oneLine(text);
    std::size_t at = std::string::npos;
    // VerifyError is looked for first, so a text naming both takes it.
    for (const char* exception : {"java.lang.VerifyError", "java.lang.ClassFormatError"}) {
        at = line.find(exception);
        if (at != std::string::npos) {
            report.exception = exception;
            break;
        }
    }
    if (at == std::string::npos)
        return report;
    report.recognised = true;
    std::size_t messageStart = at + report.exception.size();
    // Skips the colon so the message starts after "java.lang.VerifyError:".
    if (messageStart < line.size() && line[messageStart] == ':')
        ++messageStart;
    const std::size_t details = nextSection(line, messageStart);
    const std::string message = trimmed(line.substr(messageStart, details == std::string::npos ? std::string::npos
                                                                                               : details - messageStart));
    report.headline = message;
    readOldForm(message, report);

    const std::size_t location = line.find("Location:", messageStart);
    if (location != std::string::npos) {
        // 9 is the length of "Location:".
        const std::size_t start = location + 9;
        const std::size_t end = nextSection(line, start);
        const std::string where = trimmed(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        // "p/A.run(I)V @5: invokevirtual"
        const std::size_t atSign = where.find(" @");
        // With no " @", npos makes substr take the whole location as the method; a location
        // without a parenthesis leaves the names as readOldForm set them.
        splitMethod(trimmed(where.substr(0, atSign)), report);
        if (atSign != std::string::npos) {
            std::size_t digits = atSign + 2;
            long bci = 0;
            bool any = false;
            while (digits < where.size() && std::isdigit(static_cast<unsigned char>(where[digits]))) {
                bci = bci * 10 + (where[digits++] - '0');
                any = true;
                // Stopping once the number passes 0xffffff keeps a long run of digits from
                // overflowing the long; "@5: invokevirtual" gives bci 5.
                if (bci > 0xffffff)
                    break;
            }
            if (any)
                report.bci = bci;
            // The instruction follows the colon after the digits: "invokevirtual" in that example.
            if (digits < where.size() && where[digits] == ':')
                report.instruction = trimmed(where.substr(digits + 1));
        }
    }
    const std::size_t reason = line.find("Reason:", messageStart);
    if (reason != std::string::npos) {
        // 7 is the length of "Reason:"; this reason replaces any that the older form gave.
        const std::size_t start = reason + 7;
        const std::size_t end = nextSection(line, start);
        report.reason = trimmed(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    }
    return report;
}
