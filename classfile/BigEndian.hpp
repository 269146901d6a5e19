// Big-endian byte order, the order of every multi-byte class-file quantity.
#ifndef QUILLON_CLASSFILE_BIGENDIAN_HPP
#define QUILLON_CLASSFILE_BIGENDIAN_HPP

#include <cstddef>
#include <cstdint>

// Writes the low `width` bytes of `value` to `out`, most significant first.
inline void putBigEndian(unsigned char* out, std::uint64_t value, std::size_t width)
{
    for (std::size_t i = width; i-- > 0;) {
        out[i] = static_cast<unsigned char>(value & 0xFF);
        value >>= 8;
    }
}

#endif
