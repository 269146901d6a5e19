#include "ReferenceQuery.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

std::string foldCase(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string slashed(std::string name)
{
    std::replace(name.begin(), name.end(), '.', '/');
    return name;
}

bool namesClassInDescriptor(const std::string& descriptor, const std::string& internalName)
{
    if (descriptor.size() < internalName.size() + 2)
        return false;
    for (std::size_t at = descriptor.find(internalName); at != std::string::npos;
         at = descriptor.find(internalName, at + 1)) {
        const std::size_t end = at + internalName.size();
        if (at > 0 && descriptor[at - 1] == 'L' && end < descriptor.size() && descriptor[end] == ';')
            return true;
    }
    return false;
}

// Whether `c` is `folded` once an ASCII capital is taken as lower case.
bool sameFolded(char c, char folded) { return (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) == folded; }

// Where the character class opening at `at` ends: at its first ']' that is
// neither escaped, nor its first character ("[]a]" and "[^]a]" hold ']'),
// nor the end of a named class such as "[:alpha:]"; the pattern's size when
// it does not end.
std::size_t classEnd(const std::string& pattern, std::size_t at)
{
    std::size_t end = at + 1;
    if (end < pattern.size() && pattern[end] == '^')
        ++end;
    if (end < pattern.size() && pattern[end] == ']')
        ++end;
    while (end < pattern.size() && pattern[end] != ']') {
        if (pattern[end] == '\\') {
            end += 2;
            continue;
        }
        if (pattern[end] == '[' && end + 1 < pattern.size() && std::strchr(":.=", pattern[end + 1])) {
            // A named class runs to the same mark before ']', if no ']'
            // comes first; else the '[' is a character of the class.
            const char mark = pattern[end + 1];
            std::size_t close = end + 2;
            while (close < pattern.size() && pattern[close] != ']' && !(pattern[close] == mark && close + 1 < pattern.size() && pattern[close + 1] == ']'))
                ++close;
            if (close < pattern.size() && pattern[close] == mark) {
                end = close + 2;
                continue;
            }
        }
        ++end;
    }
    return std::min(end, pattern.size());
}

// Where the escape starting at `at` (a '\') ends: past what follows it as
// far as it could belong to it (\d, \1, \x41, \x{41}, \p{^Lu}, \cJ,
// \k<name>, \g'name').
std::size_t escapeEnd(const std::string& pattern, std::size_t at)
{
    std::size_t end = at + 2;
    const auto closing = [&](char open) -> char {
        switch (open) {
        case '{': return '}';
        case '<': return '>';
        case '\'': return '\'';
        default: return 0;
        }
    };
    if (at + 1 < pattern.size() && pattern[at + 1] == 'c')
        ++end; // \c and the character it controls, whatever it is
    while (end < pattern.size()) {
        if (std::isalnum(static_cast<unsigned char>(pattern[end]))) {
            ++end;
        } else if (const char close = closing(pattern[end])) {
            const std::size_t found = pattern.find(close, end + 1);
            end = found == std::string::npos ? pattern.size() : found + 1;
        } else {
            break;
        }
    }
    return std::min(end, pattern.size());
}

// Whether `pattern` holds what changes how the plain characters after it
// read, or whether they are reached at all: an option set in the middle
// ("(?i)", "(?x)"), a verb ("(*ACCEPT)", "(*UTF)"), or quoting ("\Q...\E").
bool changesReading(const std::string& pattern)
{
    if (pattern.find("(*") != std::string::npos || pattern.find("\\Q") != std::string::npos)
        return true;
    for (std::size_t at = pattern.find("(?"); at != std::string::npos; at = pattern.find("(?", at + 1)) {
        std::size_t end = at + 2;
        while (end < pattern.size() && (std::isalpha(static_cast<unsigned char>(pattern[end])) || pattern[end] == '-' || pattern[end] == '^'))
            ++end;
        if (end > at + 2 && end < pattern.size() && pattern[end] == ')')
            return true;
    }
    return false;
}

// The longest run of plain characters that every match of the expression
// `pattern` must hold, or "". Only what is surely required is taken:
// nothing from an expression with an alternative or one that changes how it
// reads, nor from groups, classes, escapes of classes or the bounds of a
// quantifier; a character a quantifier may leave out ends the run before it.
std::string requiredCharacters(const std::string& pattern)
{
    if (changesReading(pattern))
        return std::string();
    std::string best, run;
    bool lastInRun = false; // whether the last atom read is the run's last character
    const auto endRun = [&] {
        if (run.size() > best.size())
            best = run;
        run.clear();
        lastInRun = false;
    };
    int depth = 0; // of groups
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        const char c = pattern[at];
        if (c == '|')
            return std::string();
        if (c == '\\') {
            if (at + 1 < pattern.size() && !std::isalnum(static_cast<unsigned char>(pattern[at + 1])) && depth == 0) {
                run += pattern[++at]; // an escaped character stands for itself
                lastInRun = true;
                continue;
            }
            // A class, an anchor, a back-reference or a character by its
            // code: none is taken.
            endRun();
            at = escapeEnd(pattern, at) - 1;
            continue;
        }
        if (c == '[') {
            endRun();
            at = classEnd(pattern, at);
            continue;
        }
        if (c == '(' || c == ')') {
            endRun();
            depth += c == '(' ? 1 : -1;
            continue;
        }
        if (c == '*' || c == '?' || c == '{') {
            // The atom before may stand no times: not required.
            if (lastInRun)
                run.pop_back();
            endRun();
            if (c == '{')
                at = std::min(pattern.find('}', at), pattern.size());
            continue;
        }
        if (c == '+' || c == ']' || c == '}' || c == '.' || c == '^' || c == '$' || depth > 0) {
            endRun(); // after '+', what follows is not next to the character
            continue;
        }
        run += c;
        lastInRun = true;
    }
    endRun();
    return best;
}

} // namespace

ReferenceQuery ReferenceQuery::forClass(const std::string& internalName)
{
    ReferenceQuery query;
    query.m_kind = Kind::Class;
    query.m_owners = {internalName};
    return query;
}

ReferenceQuery ReferenceQuery::forMember(const std::string& owner, const std::string& name, const std::string& descriptor)
{
    ReferenceQuery query;
    query.m_kind = Kind::Member;
    query.m_owners = {owner};
    query.m_name = name;
    query.m_descriptor = descriptor;
    return query;
}

ReferenceQuery ReferenceQuery::forString(const std::string& text, TextMatch match, bool ignoreCase)
{
    ReferenceQuery query;
    query.m_kind = Kind::String;
    query.m_match = match;
    query.m_ignoreCase = ignoreCase;
    query.m_text = ignoreCase ? foldCase(text) : text;
    if (match == TextMatch::Regex) {
        query.m_regex = std::make_shared<const RegexMatcher>(text, ignoreCase);
        // The expression folds ASCII letters only, as foldCase does.
        query.m_required = ignoreCase ? foldCase(requiredCharacters(text)) : requiredCharacters(text);
    }
    return query;
}

ReferenceQuery ReferenceQuery::forText(const std::string& text, TextMatch match, bool ignoreCase)
{
    ReferenceQuery query = forString(text, match, ignoreCase);
    query.m_kind = Kind::Text;
    return query;
}

ReferenceQuery ReferenceQuery::forNumber(const NumberValue& number)
{
    ReferenceQuery query;
    query.m_kind = Kind::Number;
    query.m_number = number;
    return query;
}

std::vector<ReferenceQuery> ReferenceQuery::readingsOf(const std::string& target)
{
    std::vector<ReferenceQuery> readings;
    std::string name = target;
    std::string descriptor;
    const std::size_t paren = name.find('(');
    if (paren != std::string::npos) {
        descriptor = name.substr(paren);
        name.erase(paren);
    }
    name = slashed(name);
    const std::size_t cut = name.rfind('/');
    if (name.empty() || name.back() == '/' || name.front() == '/')
        return readings;
    const bool memberOnly = !descriptor.empty() || name.find('<') != std::string::npos;
    if (!memberOnly)
        readings.push_back(forClass(name));
    if (cut != std::string::npos)
        readings.push_back(forMember(name.substr(0, cut), name.substr(cut + 1), descriptor));
    return readings;
}

bool ReferenceQuery::parseNumber(const std::string& input, NumberValue& number)
{
    std::string text = input;
    if (text.empty())
        return false;
    const char last = static_cast<char>(std::tolower(static_cast<unsigned char>(text.back())));
    const bool hex = text.find("0x") != std::string::npos || text.find("0X") != std::string::npos;
    bool real = text.find_first_of(".eE") != std::string::npos && !hex;
    if (last == 'l') {
        text.pop_back();
    } else if ((last == 'f' || last == 'd') && !hex) {
        text.pop_back();
        real = true;
    }
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    if (!real) {
        const long long value = std::strtoll(text.c_str(), &end, 0);
        if (errno == 0 && end && *end == '\0') {
            number.integral = true;
            number.integer = value;
            return true;
        }
        return false;
    }
    const double value = std::strtod(text.c_str(), &end);
    if (!end || *end != '\0')
        return false;
    number.integral = false;
    number.real = value;
    return true;
}

bool ReferenceQuery::matchesText(std::string_view text) const
{
    if (m_match == TextMatch::Regex)
        return (m_required.empty() || contains(text, m_required)) && m_regex->search(text);
    if (m_match == TextMatch::Containing)
        return contains(text, m_text);
    if (!m_ignoreCase)
        return text == m_text;
    return text.size() == m_text.size() && std::equal(text.begin(), text.end(), m_text.begin(), sameFolded);
}

bool ReferenceQuery::contains(std::string_view text, const std::string& part) const
{
    if (!m_ignoreCase)
        return text.find(part) != std::string_view::npos;
    // `part` is folded already; the text is folded as it is compared.
    if (part.empty())
        return true;
    if (text.size() < part.size())
        return false;
    // The places where the first character stands, in either case, are
    // found by memchr; the rest is compared there.
    const char lower = part[0];
    const char upper = lower >= 'a' && lower <= 'z' ? static_cast<char>(lower - 'a' + 'A') : lower;
    const char* const begin = text.data();
    const std::size_t last = text.size() - part.size(); // the last place a match can start
    const auto next = [&](char c, std::size_t from) -> std::size_t {
        if (from > last)
            return std::string_view::npos;
        const void* found = std::memchr(begin + from, c, last - from + 1);
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - begin) : std::string_view::npos;
    };
    std::size_t atLower = next(lower, 0);
    std::size_t atUpper = upper == lower ? std::string_view::npos : next(upper, 0);
    while (atLower != std::string_view::npos || atUpper != std::string_view::npos) {
        const bool takeLower = atUpper == std::string_view::npos || (atLower != std::string_view::npos && atLower < atUpper);
        const std::size_t at = takeLower ? atLower : atUpper;
        if (std::equal(begin + at + 1, begin + at + part.size(), part.begin() + 1, sameFolded))
            return true;
        if (takeLower)
            atLower = next(lower, at + 1);
        else
            atUpper = next(upper, at + 1);
    }
    return false;
}

bool ReferenceQuery::matchesNumber(const NumberValue& number) const
{
    if (m_kind != Kind::Number)
        return false;
    if (number.integral && m_number.integral)
        return number.integer == m_number.integer;
    const double a = number.integral ? static_cast<double>(number.integer) : number.real;
    const double b = m_number.integral ? static_cast<double>(m_number.integer) : m_number.real;
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool ReferenceQuery::matchesIgnoringOwner(const ClassReference& ref) const
{
    if (m_kind != Kind::Member || (ref.kind != ReferenceKind::Method && ref.kind != ReferenceKind::Field))
        return false;
    if (ref.kind == ReferenceKind::Field && !m_descriptor.empty() && m_descriptor[0] == '(')
        return false;
    return ref.name == m_name && (m_descriptor.empty() || ref.descriptor == m_descriptor);
}

bool ReferenceQuery::matches(const ClassReference& ref) const
{
    switch (m_kind) {
    case Kind::Class: {
        const std::string& wanted = m_owners.front();
        switch (ref.kind) {
        case ReferenceKind::Class:
            return ref.owner == wanted;
        case ReferenceKind::Field:
        case ReferenceKind::Method:
            return ref.owner == wanted || namesClassInDescriptor(ref.descriptor, wanted);
        case ReferenceKind::CallSite:
            return namesClassInDescriptor(ref.descriptor, wanted);
        default:
            return false;
        }
    }
    case Kind::Member:
        return matchesIgnoringOwner(ref) && std::find(m_owners.begin(), m_owners.end(), ref.owner) != m_owners.end();
    case Kind::String:
        return ref.kind == ReferenceKind::String && matchesText(ref.value);
    case Kind::Text:
        return ref.kind == ReferenceKind::Text && matchesText(ref.value);
    case Kind::Number:
        return ref.kind == ReferenceKind::Number && matchesNumber(ref.number);
    }
    return false;
}
