// Writing a zip archive anew with some entries replaced, every other entry
// copied exactly as it is stored: its local header, data and data
// descriptor byte for byte, its central header byte for byte but for the
// offset of its local header. Bytes before the first entry (a launcher
// script, a jmod's header) and the archive comment are kept; entries keep
// their order. A replaced entry is deflated (or stored, when asked), with
// its CRC and sizes in the local header, and keeps its name, times, extra
// fields and comment.
//
// An archive in the ZIP64 form (more than 65534 entries, or made so by its
// writer) keeps that form: its ZIP64 end records are written anew and an
// entry's ZIP64 offset is kept in its extra field. Archives that span disks,
// and rewrites that would move an entry past 4 GiB, are refused; the error
// says so.
#ifndef QUILLON_EDIT_ZIPREWRITE_HPP
#define QUILLON_EDIT_ZIPREWRITE_HPP

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct ZipEntryPlace {
    std::string name;
    // Where the offset of its local header stands in the central header:
    // at 42, or in its ZIP64 extra field when that field holds it.
    std::size_t offsetField = 42;
    bool offsetIsWide = false;
    std::size_t centralOffset = 0; // where its central header begins in the file
    std::size_t centralLength = 0;
    std::size_t localOffset = 0;   // where its local header begins in the file
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
};

struct ZipLayout {
    std::vector<ZipEntryPlace> entries; // in central-directory order
    std::size_t base = 0;               // what the stored offsets count from (bytes before the zip)
    std::size_t centralStart = 0;
    std::size_t endRecord = 0;          // where the end-of-central-directory record begins
    // The ZIP64 end record and its locator, when the archive has them
    // (npos otherwise); the central directory ends where the record begins.
    std::size_t zip64EndRecord = std::string::npos;
    std::size_t zip64Locator = std::string::npos;
};

// Reads the layout of the archive whose bytes are `archive`; false with
// `error` for an archive this cannot rewrite.
bool readZipLayout(const std::string& archive, ZipLayout& layout, std::string& error);

// The new contents of an entry, and how they are stored: deflated, or
// stored as they are (an archive nested in a Spring Boot jar must be).
struct ZipReplacement {
    std::vector<unsigned char> data;
    bool stored = false;
};

// The archive with the entries at the given indexes of `layout.entries`
// replaced by new contents and those at the indexes of `removed` left out
// (the end records count what remains); false with `error` when that
// cannot be done.
bool rewriteZip(const std::string& archive, const ZipLayout& layout,
                const std::map<std::size_t, ZipReplacement>& replacements, const std::set<std::size_t>& removed,
                std::string& out, std::string& error);

#endif
