/*
 * Gives each distinct non-empty text an id, its index in a deque, with a hash map from text to id
 * for lookup; slot 0 is the empty text the constructor puts first.
 */
#include "InternedStrings.hpp"

std::uint32_t InternedStrings::intern(std::string_view text)
{
    if (text.empty())
        return 0;
    const auto found = m_ids.find(text);
    if (found != m_ids.end())
        return found->second;
    m_strings.emplace_back(text);
    m_textBytes += text.size();
    const auto id = static_cast<std::uint32_t>(m_strings.size() - 1);
    // The key views the deque's own copy; emplace_back on a deque never moves existing elements,
    // so earlier keys stay valid.
    m_ids.emplace(std::string_view(m_strings.back()), id);
    return id;
}

std::uint32_t InternedStrings::find(std::string_view text) const
{
    const auto found = m_ids.find(text);
    return found == m_ids.end() ? 0 : found->second;
}

std::size_t InternedStrings::memoryBytes() const
{
    std::size_t bytes = 0;
    // A capacity of 15 or less is counted as held inside the string object itself.
    for (const std::string& text : m_strings)
        bytes += sizeof(std::string) + (text.capacity() > 15 ? text.capacity() + 1 : 0);
    // A hash node: the key, the value, the link and the cached hash.
    bytes += m_ids.size() * (sizeof(std::string_view) + 3 * sizeof(void*)) + m_ids.bucket_count() * sizeof(void*);
    return bytes;
}
