// Archives built from a recipe, for the save target: the fuzzer mutates the
// recipe (which entries, their names and contents, how each is stored), so
// that every input is a well-formed archive whose contents it chose, and
// the save is tried on archives, not on bytes that fail to be one.
//
// A recipe, byte by byte:
//   flags   kPrefix, kComment, kSigned, kUnsign, kNestedEdits, kWar, kZip64
//   edit    its value mod 3: strip debug attributes, set the version,
//           set the class's access flags
//   arg     the edit's argument: the major version, or the flags' bits
//   then entries until the input ends (at most kMaxRecipeEntries):
//     kind  bits 0-1: 0 the data as given; 1 a nested jar of the entries
//           that follow; 2 the name of an earlier entry once more; 3 the
//           data as given, under the layout's class folder
//           (BOOT-INF/classes/, WEB-INF/classes/ in a .war)
//           0x04 stored, not deflated; 0x08 the name ends with '/';
//           0x10 an entry comment; 0x20 an extra field
//     name  a length byte and the name's bytes (kind 2: one byte choosing
//           the earlier entry)
//     data  a two-byte length (big-endian) and the bytes; for kind 1 a
//           count byte and that many inner entries, each a name and data
//           as above, stored or deflated as the nested jar is
#ifndef QUILLON_FUZZ_ARCHIVERECIPE_HPP
#define QUILLON_FUZZ_ARCHIVERECIPE_HPP

#include <cstddef>
#include <cstdint>
#include <string>

enum RecipeFlags : std::uint8_t {
    kPrefix = 0x01,       // bytes before the zip, as a launcher script puts them
    kComment = 0x02,      // an archive comment
    kSigned = 0x04,       // a signature: digests in the manifest, SIGNER.SF, SIGNER.RSA
    kUnsign = 0x08,       // the save may remove a signature
    kNestedEdits = 0x10,  // the classes of nested archives are edited too
    kWar = 0x20,          // a .war rather than a .jar
    kZip64 = 0x40,        // entries written in the ZIP64 form
};

constexpr std::size_t kMaxRecipeEntries = 64;

struct ArchiveRecipe {
    std::uint8_t flags = 0;
    std::uint8_t edit = 0;
    std::uint8_t argument = 0;
};

// Writes the archive the recipe `data` describes to `path` (whose suffix
// the caller chose by kWar) and returns the recipe's header; entries cut
// short by the end of the input are left out.
ArchiveRecipe writeArchiveFromRecipe(const std::uint8_t* data, std::size_t size, const std::string& path);

#endif
