// The hex pane's arithmetic, apart from any widget: where each byte stands
// in the rows and columns of the dump, the text of a row, and the hex text
// that Copy puts on the clipboard.
//
// A row shows, in character columns of a fixed-width font:
//   00000010  CA FE BA BE 00 00 00 34  00 1D 0A 00 06 00 0F 09  ...4........
// the offset of its first byte (eight hex digits), sixteen bytes in hex with
// an extra blank after the eighth, and the same bytes as printable ASCII
// ('.' for the others).
#ifndef QUILLON_VIEWS_HEXLAYOUT_HPP
#define QUILLON_VIEWS_HEXLAYOUT_HPP

#include "ValueAST.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace HexLayout {

constexpr int kBytesPerRow = 16;
constexpr int kOffsetDigits = 8;
// Character columns of the parts of a row.
constexpr int kFirstHexColumn = kOffsetDigits + 2;
constexpr int kFirstAsciiColumn = kFirstHexColumn + 3 * kBytesPerRow + 1 + 1;
constexpr int kRowColumns = kFirstAsciiColumn + kBytesPerRow;

// The rows needed for `byteCount` bytes; `extraCells` more cells after the
// last byte get room too (the mark of a parse that stopped at the end).
std::size_t rowCount(std::size_t byteCount, std::size_t extraCells = 0);
constexpr std::size_t rowOf(std::size_t offset) { return offset / kBytesPerRow; }
constexpr int columnInRow(std::size_t offset) { return static_cast<int>(offset % kBytesPerRow); }

// The character column where the hex digits, and where the ASCII character,
// of the byte in `column` (0 to 15) of a row begin.
constexpr int hexColumnOf(int column) { return kFirstHexColumn + 3 * column + (column >= kBytesPerRow / 2 ? 1 : 0); }
constexpr int asciiColumnOf(int column) { return kFirstAsciiColumn + column; }

// The byte column (0 to 15) shown at character column `textColumn`, in the
// hex or the ASCII part, or none for the offset column and the gaps around
// the parts. The blank after a hex pair belongs to the pair, so that a click
// between two pairs picks the left one.
std::optional<int> byteColumnAt(int textColumn);

// The text of row `row` of `data` (`size` bytes): offset, hex and ASCII, with
// blanks where the data ends.
std::string rowText(const unsigned char* data, std::size_t size, std::size_t row);

// The bytes of `range` (cut to `size`) as hex text: upper-case pairs separated
// by blanks, sixteen to a line, lines ended by a newline.
std::string hexText(const unsigned char* data, std::size_t size, ByteRange range);

// The status bar's text for the cursor and the highlighted range's length:
// "Offset 0x1A (26)  Length 4".
std::string byteStatusText(std::size_t cursorOffset, std::size_t highlightLength);

} // namespace HexLayout

#endif
