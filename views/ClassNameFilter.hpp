// What the class list's filter box matches: plain code over the dotted class
// names, so that the matching can be tested and measured without widgets.
//
// A name matches a pattern (surrounding blanks ignored) when
// - the pattern holds a '*': its pieces between the stars occur in the name
//   in that order, ignoring ASCII case ("Local*Segment");
// - otherwise, the pattern occurs in the name, ignoring ASCII case
//   ("lang.str" matches java.lang.String); or
// - the pattern's camel humps begin humps of the simple name (the part after
//   the last '.'), in order, each hump of the pattern starting at one of its
//   capitals: "CRange" matches CharRange, "LCS" matches LocalCache$Segment.
//   A hump of a name starts at a capital, at a digit after a non-digit, and
//   after a '$' or '_'; humps may be skipped.
// The empty pattern matches every name.
#ifndef QUILLON_VIEWS_CLASSNAMEFILTER_HPP
#define QUILLON_VIEWS_CLASSNAMEFILTER_HPP

#include <cstddef>
#include <string>
#include <vector>

class ClassNameMatcher {
public:
    explicit ClassNameMatcher(const std::string& pattern);

    bool matchesEverything() const { return m_lowerPattern.empty(); }
    bool matches(const std::string& dottedName) const;
    // The same, for a name already lower-cased with lowerAscii (`lowerName`):
    // what a list that filters often keeps beside each name.
    bool matches(const std::string& dottedName, const std::string& lowerName) const;

private:
    bool matchesPieces(const std::string& lowerName) const;
    bool matchesHumps(const std::string& dottedName) const;

    std::string m_lowerPattern;
    std::vector<std::string> m_pieces; // between the stars, when there are any
    std::vector<std::string> m_humps;  // lower-cased, when there are two or more
};

// The names of a list, kept beside their lower-cased spelling, filtered as
// often as the user types.
class ClassNameFilter {
public:
    ClassNameFilter() = default;
    explicit ClassNameFilter(std::vector<std::string> names);

    std::size_t size() const { return m_names.size(); }
    const std::string& name(std::size_t position) const { return m_names[position]; }
    // The positions, in ascending order, of the names that match `pattern`.
    std::vector<std::size_t> matching(const std::string& pattern) const;

private:
    std::vector<std::string> m_names;
    std::vector<std::string> m_lowerNames;
};

std::string lowerAscii(std::string text);

// "37 of 2,040 classes": how many lines a filtered list shows.
std::string filterCountText(std::size_t shown, std::size_t total);

#endif
