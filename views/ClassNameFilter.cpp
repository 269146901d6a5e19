/*
 * Matches class names against what the user types, and filters a fixed list of names with it. A
 * ClassNameMatcher parses the trimmed pattern once: into star pieces when it has a '*', otherwise
 * into camel humps, and then tests each name. ClassNameFilter lowers every name once up front, so
 * each filter pass only compares. Case is folded for ASCII letters only.
 */
#include "ClassNameFilter.hpp"

#include <utility>

namespace {

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHumpSeparator(char c) { return c == '$' || c == '_'; }

std::string trimmed(const std::string& text)
{
    // Only spaces and tabs are trimmed; an all-blank pattern becomes empty and so matches every
    // name.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The pattern's humps: a new one at each capital and at a digit after a
// non-digit; separators only divide.
std::vector<std::string> patternHumps(const std::string& pattern)
{
    std::vector<std::string> humps;
    char previous = '\0';
    for (char c : pattern) {
        if (isHumpSeparator(c)) {
            previous = c;
            continue;
        }
        // "getV2x" gives the humps "get", "v" and "2x", and "a_b" gives "a" and "b"; separators
        // themselves are never kept.
        const bool starts = humps.empty() || isUpper(c) || isHumpSeparator(previous)
            || (isDigit(c) && !isDigit(previous));
        if (starts)
            humps.emplace_back();
        humps.back() += c;
        previous = c;
    }
    for (std::string& hump : humps)
        hump = lowerAscii(hump);
    return humps;
}

bool startsHump(const std::string& name, std::size_t at, std::size_t begin)
{
    if (at == begin)
        return true;
    const char c = name[at];
    const char before = name[at - 1];
    if (isHumpSeparator(c))
        return false;
    // These rules mirror patternHumps, so a pattern hump can only line up with a place that starts
    // a hump of the name.
    return isUpper(c) || isHumpSeparator(before) || (isDigit(c) && !isDigit(before));
}

// Whether `lowerHump` begins at `at` in `name` (compared ignoring case), not
// running past the name's end.
bool beginsAt(const std::string& name, std::size_t at, const std::string& lowerHump)
{
    // Callers pass `at` below the name's size, so this does not wrap; a hump longer than the rest
    // of the name fails at once.
    if (name.size() - at < lowerHump.size())
        return false;
    for (std::size_t i = 0; i < lowerHump.size(); ++i) {
        char c = name[at + i];
        if (isUpper(c))
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerHump[i])
            return false;
    }
    return true;
}

std::string withThousandsSeparators(std::size_t n)
{
    std::string digits = std::to_string(n);
    // Commas go in from the right every three digits: 1234567 becomes "1,234,567".
    for (std::size_t i = digits.size(); i > 3; i -= 3)
        digits.insert(i - 3, 1, ',');
    return digits;
}

} // namespace

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (isUpper(c))
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

ClassNameMatcher::ClassNameMatcher(const std::string& pattern)
{
    const std::string typed = trimmed(pattern);
    m_lowerPattern = lowerAscii(typed);
    // With a star the pattern becomes pieces only, never humps. "*Foo*Bar" gives "foo" and "bar",
    // and the empty pieces between adjacent stars are dropped.
    if (typed.find('*') != std::string::npos) {
        std::string::size_type start = 0, star;
        while ((star = m_lowerPattern.find('*', start)) != std::string::npos) {
            if (star > start)
                m_pieces.push_back(m_lowerPattern.substr(start, star - start));
            start = star + 1;
        }
        if (start < m_lowerPattern.size())
            m_pieces.push_back(m_lowerPattern.substr(start));
        return;
    }
    m_humps = patternHumps(typed);
    if (m_humps.size() < 2) // one hump is a substring, tested anyway
        m_humps.clear();
}

bool ClassNameMatcher::matches(const std::string& dottedName) const
{
    return matches(dottedName, lowerAscii(dottedName));
}

bool ClassNameMatcher::matches(const std::string& dottedName, const std::string& lowerName) const
{
    if (m_lowerPattern.empty())
        return true;
    // The second test catches a pattern of stars alone, which has no pieces and so matches every
    // name.
    if (!m_pieces.empty() || m_lowerPattern.find('*') != std::string::npos)
        return matchesPieces(lowerName);
    // Plain text matches anywhere in the whole dotted name, ignoring case; humps are tried only
    // after that fails.
    return lowerName.find(m_lowerPattern) != std::string::npos || (!m_humps.empty() && matchesHumps(dottedName));
}

bool ClassNameMatcher::matchesPieces(const std::string& lowerName) const
{
    std::string::size_type from = 0;
    for (const std::string& piece : m_pieces) {
        const auto found = lowerName.find(piece, from);
        if (found == std::string::npos)
            return false;
        // Each piece must come after the end of the previous one: "foo*bar" matches "a.foobar" but
        // not "a.barfoo".
        from = found + piece.size();
    }
    return true;
}

bool ClassNameMatcher::matchesHumps(const std::string& name) const
{
    const auto lastDot = name.rfind('.');
    // Humps are matched only in the simple name after the last dot.
    const std::size_t begin = lastDot == std::string::npos ? 0 : lastDot + 1;
    // Each pattern hump takes the first hump of the name, after the one the
    // previous took, that it begins: taking the earliest leaves the most room.
    std::size_t at = begin;
    for (const std::string& hump : m_humps) {
        while (at < name.size() && !(startsHump(name, at, begin) && beginsAt(name, at, hump)))
            ++at;
        if (at >= name.size())
            return false;
        // The next hump is looked for just after this one. "FoBa" against "x.FooBar" takes "Fo",
        // skips the second "o", and finds "Ba" at the capital B.
        at += hump.size();
    }
    return true;
}

ClassNameFilter::ClassNameFilter(std::vector<std::string> names) : m_names(std::move(names))
{
    m_lowerNames.reserve(m_names.size());
    for (const std::string& name : m_names)
        m_lowerNames.push_back(lowerAscii(name));
}

std::vector<std::size_t> ClassNameFilter::matching(const std::string& pattern) const
{
    const ClassNameMatcher matcher(pattern);
    std::vector<std::size_t> shown;
    shown.reserve(matcher.matchesEverything() ? m_names.size() : 64);
    for (std::size_t i = 0; i < m_names.size(); ++i)
        if (matcher.matches(m_names[i], m_lowerNames[i]))
            shown.push_back(i);
    return shown;
}

std::string filterCountText(std::size_t shown, std::size_t total)
{
    // 1200 of 35000 gives "1,200 of 35,000 classes"; the noun agrees with the total only.
    return withThousandsSeparators(shown) + " of " + withThousandsSeparators(total)
        + (total == 1 ? " class" : " classes");
}
