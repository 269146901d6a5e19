// Texts kept once each and named by a number: the names, descriptors and
// strings of the index of references. Id 0 is the empty text.
#ifndef QUILLON_INSPECT_INTERNEDSTRINGS_HPP
#define QUILLON_INSPECT_INTERNEDSTRINGS_HPP

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

class InternedStrings {
public:
    InternedStrings() : m_strings(1) {}

    std::uint32_t intern(std::string_view text);
    // The id of `text`, or 0 when it was never interned.
    std::uint32_t find(std::string_view text) const;
    const std::string& text(std::uint32_t id) const { return m_strings[id]; }
    std::size_t size() const { return m_strings.size(); }
    // The characters held, without the containers' own bytes.
    std::size_t textBytes() const { return m_textBytes; }
    // By their own accounting: the strings, the hash table's nodes and buckets.
    std::size_t memoryBytes() const;

private:
    std::deque<std::string> m_strings;
    std::unordered_map<std::string_view, std::uint32_t> m_ids;
    std::size_t m_textBytes = 0;
};

#endif
