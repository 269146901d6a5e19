// minizip's file functions over a file read in blocks, keeping the last few
// blocks read.
//
// minizip's own functions go through stdio and seek before every small
// read; reading one entry of a jar then costs dozens of system calls, and a
// check of a jar of 2,000 classes hundreds of thousands. Here a read that
// falls in a kept block costs none, and a block is fetched with one pread.
// Entries are read in the order of their names, which is close to the order
// they lie in, and the central directory's entries sit in a few blocks at the
// end of the file, so most reads hit.
//
// The file is read, never mapped: a file that shrinks while it is open makes
// a read come up short (minizip then reports the entry as damaged) instead of
// faulting the process. Its size is taken when it is opened; SEEK_END counts
// from there.
#ifndef QUILLON_CLASSPATH_BLOCKCACHEDFILE_HPP
#define QUILLON_CLASSPATH_BLOCKCACHEDFILE_HPP

#include <minizip/ioapi.h>

#include <cstddef>

constexpr std::size_t kFileBlockSize = 64u * 1024u;
constexpr std::size_t kFileBlocksKept = 8;

// The functions for unzOpen2_64; the path is a `const char*`. Only reading is
// supported: a mode that asks for writing fails to open.
zlib_filefunc64_def blockCachedFileFunctions();

// The blocks fetched (one pread each, or a few when the system returns
// less) through these functions since the last reset, for tests.
struct BlockReadStatistics {
    std::size_t blocksFetched = 0;
};
BlockReadStatistics blockReadStatistics();
void resetBlockReadStatistics();

#endif
