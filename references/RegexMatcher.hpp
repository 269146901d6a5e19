// One regular expression, compiled once and matched against bytes: a
// Perl-compatible expression (PCRE2), compiled to machine code where the
// platform allows.
//
// The texts of a class file are modified UTF-8 and may be invalid, so the
// expression reads bytes, never UTF-8 characters ("(*UTF)" is refused), and
// ignoring case folds the ASCII letters only.
//
// One matcher may be used by several threads at once: each thread keeps its
// own space for matching.
#ifndef QUILLON_INSPECT_REGEXMATCHER_HPP
#define QUILLON_INSPECT_REGEXMATCHER_HPP

#include <stdexcept>
#include <string>
#include <string_view>

struct pcre2_real_code_8;

// A malformed expression: what() says what is wrong and at which offset.
class RegexError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class RegexMatcher {
public:
    // Throws RegexError for a malformed expression.
    RegexMatcher(const std::string& pattern, bool ignoreCase);
    ~RegexMatcher();
    RegexMatcher(const RegexMatcher&) = delete;
    RegexMatcher& operator=(const RegexMatcher&) = delete;

    // Whether the expression matches somewhere in `text`. A text on which
    // matching gives up (an expression that backtracks without end) is not
    // a match.
    bool search(std::string_view text) const;

private:
    pcre2_real_code_8* m_code = nullptr;
    bool m_compiled = false; // to machine code
};

#endif
