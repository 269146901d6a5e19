/*
 * Splits the input at each kClassSeparator and writes every piece under a fresh package root, at
 * the path its declared class name gives. It then opens the first piece as a loose class file,
 * loading each class that the opening lists and building its tree. Pieces are written from last to
 * first, so when the first piece names the same path as another, the first piece is the one left
 * on disk.
 */
#include "FuzzChecks.hpp"
#include "FuzzSupport.hpp"

#include "CJClassRecord.hpp"
#include "ClassNames.hpp"
#include "FileOpening.hpp"

#include <cstring>
#include <vector>

namespace {

struct Piece {
    const std::uint8_t* data;
    std::size_t size;
};

std::vector<Piece> piecesOf(const std::uint8_t* data, std::size_t size)
{
    const std::size_t separatorSize = std::strlen(kClassSeparator);
    std::vector<Piece> pieces;
    std::size_t start = 0;
    // Splitting "AQSEPB" gives "A" and "B". A separator at either end, or two in a row, gives an
    // empty piece, and input without a separator is one piece.
    for (std::size_t at = 0; at + separatorSize <= size;) {
        if (std::memcmp(data + at, kClassSeparator, separatorSize) == 0) {
            pieces.push_back({data + start, at - start});
            at += separatorSize;
            start = at;
        } else {
            ++at;
        }
    }
    pieces.push_back({data + start, size - start});
    return pieces;
}

// Where a class file lies below the package root: at the path its declared
// name gives, when that name may be looked up at all.
std::filesystem::path placeOf(const std::filesystem::path& root, const Piece& piece, const std::string& fallback)
{
    const std::string name = parseInMemory(piece.data, piece.size).className;
    if (name.empty() || !isLookupSafeClassName(name))
        return root / (fallback + ".class");
    return root / relativeClassPathOf(name);
}

} // namespace

std::string checkLooseClassFile(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path root = freshScratchDirectory() / "root";
    const std::vector<Piece> pieces = piecesOf(data, size);
    std::filesystem::path opened;
    CerrToBuffer quiet;
    for (std::size_t i = pieces.size(); i-- > 0;) {
        const std::filesystem::path place = placeOf(root, pieces[i], "Piece" + std::to_string(i));
        writeBytes(place, pieces[i].data, pieces[i].size);
        if (i == 0)
            opened = place;
    }
    for (const std::string& name : openClassSources(opened.string())) {
        CJClassRecord record;
        record.load(name);
        record.syntaxTree();
    }
    return "";
}
