/*
 * Computes the dump from the layout constants in the header. Each byte's hex pair and ASCII cell
 * sit at fixed character columns of its row, so a row is built by writing into a blank line of
 * kRowColumns characters. A click is mapped back to a byte by inverting hexColumnOf.
 */
#include "HexLayout.hpp"

#include <algorithm>
#include <cstdio>

namespace HexLayout {

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

void putHexPair(std::string& text, std::size_t at, unsigned char byte)
{
    // The high nibble comes first: 0xCA becomes "CA".
    text[at] = kHexDigits[byte >> 4];
    text[at + 1] = kHexDigits[byte & 0x0F];
}

bool isPrintableAscii(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }

} // namespace

std::size_t rowCount(std::size_t byteCount, std::size_t extraCells)
{
    const std::size_t cells = byteCount + extraCells;
    // Rounds up: 33 bytes need 3 rows, and 32 need 2.
    return cells / kBytesPerRow + (cells % kBytesPerRow ? 1 : 0);
}

std::optional<int> byteColumnAt(int textColumn)
{
    if (textColumn >= kFirstHexColumn && textColumn < hexColumnOf(kBytesPerRow - 1) + 3) {
        // Scanning from the right finds the last pair that starts at or before the column.
        // Example: column 34 lies past pair 7 (columns 31 to 33) and before pair 8 (column 35), so
        // it is the extra blank and gives none.
        for (int column = kBytesPerRow - 1; column >= 0; --column) {
            if (textColumn >= hexColumnOf(column))
                return textColumn < hexColumnOf(column) + 3 ? std::optional<int>(column) : std::nullopt;
        }
    }
    if (textColumn >= kFirstAsciiColumn && textColumn < kFirstAsciiColumn + kBytesPerRow)
        return textColumn - kFirstAsciiColumn;
    return std::nullopt;
}

std::string rowText(const unsigned char* data, std::size_t size, std::size_t row)
{
    std::string text(kRowColumns, ' ');
    const std::size_t first = row * kBytesPerRow;
    char offset[kOffsetDigits + 1];
    std::snprintf(offset, sizeof offset, "%08zX", first);
    std::copy(offset, offset + kOffsetDigits, text.begin());
    // Cells past `size` keep the blanks the row started with.
    for (int column = 0; column < kBytesPerRow && first + column < size; ++column) {
        const unsigned char byte = data[first + column];
        putHexPair(text, hexColumnOf(column), byte);
        text[asciiColumnOf(column)] = isPrintableAscii(byte) ? static_cast<char>(byte) : '.';
    }
    return text;
}

std::string hexText(const unsigned char* data, std::size_t size, ByteRange range)
{
    const std::size_t end = std::min<std::size_t>(range.end, size);
    std::string text;
    if (range.start >= end)
        return text;
    text.reserve((end - range.start) * 3);
    for (std::size_t i = range.start; i < end; ++i) {
        const std::size_t n = i - range.start;
        text += kHexDigits[data[i] >> 4];
        text += kHexDigits[data[i] & 0x0F];
        // Lines are counted from range.start, not from the dump's rows, and the last pair always
        // ends with a newline: 18 bytes give a line of 16 pairs, then a line of 2.
        text += (n % kBytesPerRow == kBytesPerRow - 1 || i + 1 == end) ? '\n' : ' ';
    }
    return text;
}

std::string byteStatusText(std::size_t cursorOffset, std::size_t highlightLength)
{
    char text[96];
    std::snprintf(text, sizeof text, "Offset 0x%zX (%zu)  Length %zu", cursorOffset, cursorOffset, highlightLength);
    return text;
}

} // namespace HexLayout
