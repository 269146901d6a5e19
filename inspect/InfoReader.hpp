// Reads the big-endian fields of an attribute's info bytes, checked: a read
// past the end, or a check that fails, throws InfoReader::Stop with the
// offset where decoding could not go on.
#ifndef QUILLON_INSPECT_INFOREADER_HPP
#define QUILLON_INSPECT_INFOREADER_HPP

#include <cstddef>
#include <cstdint>
#include <string>

class InfoReader {
public:
    struct Stop {
        std::uint32_t offset;
        std::string problem;
    };

    InfoReader(const unsigned char* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}

    std::uint8_t u1(const char* field) { need(1, field); return m_bytes[m_pos++]; }
    std::uint16_t u2(const char* field)
    {
        need(2, field);
        const std::uint16_t value = static_cast<std::uint16_t>(m_bytes[m_pos] << 8 | m_bytes[m_pos + 1]);
        m_pos += 2;
        return value;
    }
    std::uint32_t u4(const char* field)
    {
        need(4, field);
        const std::uint32_t value = std::uint32_t(m_bytes[m_pos]) << 24 | std::uint32_t(m_bytes[m_pos + 1]) << 16 |
                                    std::uint32_t(m_bytes[m_pos + 2]) << 8 | m_bytes[m_pos + 3];
        m_pos += 4;
        return value;
    }
    // Takes `count` bytes and returns where they start.
    const unsigned char* bytes(std::size_t count, const char* field)
    {
        need(count, field);
        const unsigned char* start = m_bytes + m_pos;
        m_pos += count;
        return start;
    }

    std::size_t offset() const { return m_pos; }
    const unsigned char* position() const { return m_bytes + m_pos; }
    std::size_t left() const { return m_size - m_pos; }
    bool atEnd() const { return m_pos == m_size; }

    // Throws Stop at the current offset (or at `at`).
    [[noreturn]] void stop(const std::string& problem) const { throw Stop{static_cast<std::uint32_t>(m_pos), problem}; }
    [[noreturn]] void stopAt(std::size_t at, const std::string& problem) const
    {
        throw Stop{static_cast<std::uint32_t>(at), problem};
    }

private:
    void need(std::size_t count, const char* field) const
    {
        if (count > m_size - m_pos)
            stop(std::string(field) + " runs past the end of the attribute (" + std::to_string(m_size - m_pos) +
                 " of " + std::to_string(count) + " bytes left)");
    }

    const unsigned char* m_bytes;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

#endif
