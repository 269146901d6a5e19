// The lexer's input over class-file bytes held in memory: each byte is read
// where it lies, with no stream behind it and no queue in front of it.
//
// The parser over a lexer on a ByteInput reads the bytes through the same
// memory (see ClassFileParser.hpp); the bytes must outlive both.
#ifndef QUILLON_CLASSFILE_BYTEINPUT_HPP
#define QUILLON_CLASSFILE_BYTEINPUT_HPP

#include <antlr/InputBuffer.hpp>

#include <cstddef>
#include <cstdio>

class ByteInput : public antlr::InputBuffer {
public:
    ByteInput(const unsigned char* data, std::size_t size) : m_begin(data), m_next(data), m_end(data + size) {}

    // The byte `i` ahead (1 is the next one) or EOF past the end.
    int LA(unsigned int i) override
    {
        return static_cast<std::size_t>(m_end - m_next) >= i ? m_next[i - 1] : EOF;
    }
    void consume() override
    {
        if (m_next < m_end)
            ++m_next;
    }
    int getChar() override { return m_next < m_end ? *m_next++ : EOF; }
    void fill(unsigned int) override {}
    unsigned int mark() override { return static_cast<unsigned int>(offset()); }
    void rewind(unsigned int mark) override { seek(mark); }
    void reset() override { m_next = m_begin; }
    unsigned int entries() const override { return static_cast<unsigned int>(m_end - m_next); }

    const unsigned char* begin() const { return m_begin; }
    const unsigned char* end() const { return m_end; }
    std::size_t offset() const { return static_cast<std::size_t>(m_next - m_begin); }
    // Moves to `offset`, at most to the end.
    void seek(std::size_t offset)
    {
        m_next = offset < static_cast<std::size_t>(m_end - m_begin) ? m_begin + offset : m_end;
    }

private:
    const unsigned char* m_begin;
    const unsigned char* m_next;
    const unsigned char* m_end;
};

#endif
