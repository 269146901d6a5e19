// The baseline the parser is measured against: a hand-written walk over a
// class file's structure that reads every length and count it needs to find
// the next item, and builds nothing. No parser that looks at the same items
// can be faster than this, short of skipping them.
#ifndef QUILLON_BENCH_CLASSFILESCAN_HPP
#define QUILLON_BENCH_CLASSFILESCAN_HPP

#include <cstddef>

struct ClassFileScanResult {
    std::size_t constants = 0;  // constant-pool slots, the unusable ones after long/double included
    std::size_t members = 0;    // fields and methods
    std::size_t attributes = 0; // member and class attributes (headers read, bodies skipped)
};

// Walks magic, versions, the constant pool (tags 1 to 20), access flags,
// this and super class, interfaces, fields and methods with their attribute
// headers, and the class attributes. False when the bytes end early, a tag
// is unknown, or bytes are left over.
bool scanClassFile(const unsigned char* data, std::size_t size, ClassFileScanResult& result);

#endif
