// Texts kept once each and named by a number: the names, descriptors and
// strings of the index of references. Id 0 is the empty text.
//
// The characters are kept in large blocks, and the ids in an open hash
// table of (hash, id) pairs: interning a text that is already there reads
// one slot or a few neighbouring ones, and a text costs its characters and
// about 32 bytes besides.
#ifndef QUILLON_INSPECT_INTERNEDSTRINGS_HPP
#define QUILLON_INSPECT_INTERNEDSTRINGS_HPP

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class InternedStrings {
public:
    InternedStrings();

    std::uint32_t intern(std::string_view text);
    // The id of `text`, or 0 when it was never interned.
    std::uint32_t find(std::string_view text) const;
    // Valid as long as the object lives.
    std::string_view text(std::uint32_t id) const { return m_texts[id]; }
    std::size_t size() const { return m_texts.size(); }
    // Sets marks[id] to 1 for each text that contains `needle` (not empty)
    // and to 0 for the others; `marks` holds one mark per id. With
    // `foldCase`, ASCII letters of the texts are compared as lower case
    // (`needle` is folded already). The texts stored one after another are
    // searched as one run of characters, and a match that would run from
    // one text into the next is none.
    void markContaining(std::string_view needle, bool foldCase, std::vector<std::int8_t>& marks) const;
    // The characters held, without the containers' own bytes.
    std::size_t textBytes() const { return m_textBytes; }
    // By their own accounting: the blocks, the texts' places, the table.
    std::size_t memoryBytes() const;

private:
    struct Slot {
        std::uint32_t hash;
        std::uint32_t id; // 0: empty
    };
    static std::uint32_t hashOf(std::string_view text);
    std::size_t slotOf(std::string_view text, std::uint32_t hash) const;
    std::string_view store(std::string_view text);
    void grow();

    std::vector<std::string_view> m_texts; // by id, into m_blocks
    std::vector<Slot> m_slots;             // a power of two, at most half full
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_blockBytes = 0; // the characters the blocks can hold
    char* m_open = nullptr;       // the block being filled
    std::size_t m_left = 0;       // free in it
    std::size_t m_textBytes = 0;
};

#endif
