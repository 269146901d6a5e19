#include "InternedStrings.hpp"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kBlock = 256 * 1024;
constexpr std::size_t kFirstSlots = 1024;

} // namespace

InternedStrings::InternedStrings() : m_texts(1), m_slots(kFirstSlots, Slot{0, 0}) {}

std::uint32_t InternedStrings::hashOf(std::string_view text)
{
    // Eight bytes at a time, each step a multiply and a shift.
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ text.size();
    const char* p = text.data();
    std::size_t left = text.size();
    for (; left >= 8; left -= 8, p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        h = (h ^ word) * 0xbf58476d1ce4e5b9ull;
        h ^= h >> 31;
    }
    if (left > 0) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, left);
        h = (h ^ word) * 0xbf58476d1ce4e5b9ull;
        h ^= h >> 31;
    }
    h *= 0x94d049bb133111ebull;
    return static_cast<std::uint32_t>(h >> 32);
}

std::size_t InternedStrings::slotOf(std::string_view text, std::uint32_t hash) const
{
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = m_slots[at];
        if (slot.id == 0 || (slot.hash == hash && m_texts[slot.id] == text))
            return at;
    }
}

std::uint32_t InternedStrings::find(std::string_view text) const
{
    if (text.empty())
        return 0;
    return m_slots[slotOf(text, hashOf(text))].id;
}

std::uint32_t InternedStrings::intern(std::string_view text)
{
    if (text.empty())
        return 0;
    const std::uint32_t hash = hashOf(text);
    std::size_t at = slotOf(text, hash);
    if (m_slots[at].id != 0)
        return m_slots[at].id;
    const auto id = static_cast<std::uint32_t>(m_texts.size());
    m_texts.push_back(store(text));
    m_textBytes += text.size();
    m_slots[at] = Slot{hash, id};
    if (m_texts.size() * 2 > m_slots.size())
        grow();
    return id;
}

std::string_view InternedStrings::store(std::string_view text)
{
    if (text.size() > kBlock / 4) {
        // A long text has a block of its own; the open block stays open.
        m_blocks.push_back(std::make_unique<char[]>(text.size()));
        m_blockBytes += text.size();
        std::memcpy(m_blocks.back().get(), text.data(), text.size());
        return std::string_view(m_blocks.back().get(), text.size());
    }
    if (m_left < text.size()) {
        m_blocks.push_back(std::make_unique<char[]>(kBlock));
        m_blockBytes += kBlock;
        m_open = m_blocks.back().get();
        m_left = kBlock;
    }
    char* place = m_open + (kBlock - m_left);
    std::memcpy(place, text.data(), text.size());
    m_left -= text.size();
    return std::string_view(place, text.size());
}

void InternedStrings::grow()
{
    std::vector<Slot> slots(m_slots.size() * 2, Slot{0, 0});
    const std::size_t mask = slots.size() - 1;
    for (const Slot& slot : m_slots) {
        if (slot.id == 0)
            continue;
        std::size_t at = slot.hash & mask;
        while (slots[at].id != 0)
            at = (at + 1) & mask;
        slots[at] = slot;
    }
    m_slots = std::move(slots);
}

std::size_t InternedStrings::memoryBytes() const
{
    return m_blockBytes + m_blocks.capacity() * sizeof(std::unique_ptr<char[]>)
        + m_texts.capacity() * sizeof(std::string_view) + m_slots.capacity() * sizeof(Slot);
}

namespace {

// How rare a character of a search is in the texts of classes: higher is
// rarer. Letters by how often they stand in English and in identifiers;
// the punctuation of names and descriptors as the commonest.
int rarity(char c)
{
    static const char kLettersByFrequency[] = "etaoinsrlcdhumpgfybwvkxjqz";
    if (c >= 'a' && c <= 'z')
        return static_cast<int>(std::strchr(kLettersByFrequency, c) - kLettersByFrequency);
    if (std::strchr("/;.()$_ ", c))
        return -1;
    return 26;
}

} // namespace

void InternedStrings::markContaining(std::string_view needle, bool foldCase, std::vector<std::int8_t>& marks) const
{
    const auto same = [foldCase](char c, char wanted) {
        return (foldCase && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == wanted;
    };
    // The texts are searched for the needle's rarest character (in either
    // case), and the needle compared around each place it stands.
    std::size_t anchor = 0;
    for (std::size_t at = 1; at < needle.size(); ++at) {
        if (rarity(needle[at]) > rarity(needle[anchor]))
            anchor = at;
    }
    const char lower = needle[anchor];
    const char upper = foldCase && lower >= 'a' && lower <= 'z' ? static_cast<char>(lower - 'a' + 'A') : lower;
    std::fill(marks.begin(), marks.end(), std::int8_t(0));
    std::uint32_t id = 1;
    while (id < m_texts.size()) {
        // A run of texts stored one after another.
        const char* const begin = m_texts[id].data();
        std::uint32_t end = id + 1;
        while (end < m_texts.size() && m_texts[end].data() == m_texts[end - 1].data() + m_texts[end - 1].size())
            ++end;
        const char* const stop = m_texts[end - 1].data() + m_texts[end - 1].size();
        // `skip` characters on from `from`, or nothing past the run's end.
        const auto next = [stop](char c, const char* from, std::size_t skip) -> const char* {
            if (static_cast<std::size_t>(stop - from) <= skip)
                return nullptr;
            from += skip;
            return static_cast<const char*>(std::memchr(from, c, static_cast<std::size_t>(stop - from)));
        };
        const char* atLower = next(lower, begin, anchor);
        const char* atUpper = upper == lower ? nullptr : next(upper, begin, anchor);
        std::uint32_t holder = id; // the text that holds the place being looked at
        while (atLower || atUpper) {
            const char* const at = !atUpper || (atLower && atLower < atUpper) ? atLower : atUpper;
            while (m_texts[holder].data() + m_texts[holder].size() <= at)
                ++holder;
            const char* const textBegin = m_texts[holder].data();
            const char* const textEnd = textBegin + m_texts[holder].size();
            // The next place to look: after this one, or, once the text
            // matches, where a match in the texts after it could anchor.
            const char* from = at;
            std::size_t skip = 1;
            const std::size_t before = static_cast<std::size_t>(at - textBegin);
            if (before >= anchor && static_cast<std::size_t>(textEnd - at) >= needle.size() - anchor
                && std::equal(at - anchor, at - anchor + needle.size(), needle.begin(), same)) {
                marks[holder] = 1;
                from = textEnd;
                skip = anchor;
            }
            if (atLower && (atLower < from || static_cast<std::size_t>(atLower - from) < skip))
                atLower = next(lower, from, skip);
            if (atUpper && (atUpper < from || static_cast<std::size_t>(atUpper - from) < skip))
                atUpper = next(upper, from, skip);
        }
        id = end;
    }
}
