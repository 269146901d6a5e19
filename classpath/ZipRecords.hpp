// The fixed parts of the zip format's records: their signatures and the
// sizes of their fixed fields. Read by the archive reader where minizip
// refuses an entry the JVM loads, and by the archive rewrite of a save.
#ifndef QUILLON_CLASSPATH_ZIPRECORDS_HPP
#define QUILLON_CLASSPATH_ZIPRECORDS_HPP

#include <cstddef>
#include <cstdint>

namespace zip {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;

constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kZip64EndRecordSize = 56;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kMaxCommentSize = 0xFFFF;
// Room for the longest name an entry can have (0xFFFF bytes) and a NUL.
constexpr std::size_t kNameBufferSize = 0x10000;

} // namespace zip

#endif
