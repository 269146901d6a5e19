/*
 * Builds zip archives byte by byte for tests, and reads one entry back through minizip.
 * buildTestZip writes each entry's local header, name, extra and body (raw-deflated or stored),
 * plus an optional data descriptor, while collecting a matching central directory record; it then
 * appends the central directory and the end records. With zip64 it adds a zip64 end record and
 * locator, and fills the classic fields with overflow markers. Offsets can count from the start of
 * the output or from the end of the prefix. readZipEntry takes a file path, so a built archive has
 * to be written to disk before it can be read back.
 */
#include "TestZip.hpp"

#include <minizip/unzip.h>
#include <zlib.h>

namespace {

// ZIP fields are little-endian, so 0x1234 is appended as 0x34 and then 0x12.
void u2(std::string& out, unsigned value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void u4(std::string& out, unsigned long value)
{
    u2(out, static_cast<unsigned>(value & 0xFFFF));
    u2(out, static_cast<unsigned>((value >> 16) & 0xFFFF));
}

// Window bits of -15 ask zlib for raw deflate data with no zlib header or checksum, which is what
// a ZIP entry with method 8 stores. The buffer is sized by deflateBound so that one call with
// Z_FINISH completes, and it is then trimmed to total_out.
std::string deflated(const std::string& data)
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

} // namespace

std::string buildTestZip(const std::string& prefix, const std::vector<TestZipEntry>& entries,
                         const std::string& comment, bool offsetsFromZip, bool zip64)
{
    std::string out = prefix;
    // With offsetsFromZip the recorded offsets count from the end of the prefix, otherwise from
    // the start of the output: for a 100-byte prefix, the first header's offset is 0 or 100.
    const std::size_t base = offsetsFromZip ? prefix.size() : 0;
    std::string central;
    for (const TestZipEntry& entry : entries) {
        const std::string body = entry.stored ? entry.data : deflated(entry.data);
        // The CRC is computed over the uncompressed data.
        const unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()),
                                        static_cast<uInt>(entry.data.size()));
        // Flag bit 3 marks a data descriptor: the local header then carries zeros for the CRC and
        // sizes, and the real values follow the body.
        const unsigned flags = entry.dataDescriptor ? 0x0008 : 0;
        const unsigned method = entry.stored ? 0 : 8;
        const std::size_t offset = out.size() - base;
        u4(out, 0x04034b50);
        u2(out, 20);
        u2(out, flags);
        u2(out, method);
        u2(out, 0x6000); // 12:00
        u2(out, 0x5821); // 2024-01-01
        u4(out, entry.dataDescriptor ? 0 : crc);
        u4(out, entry.dataDescriptor ? 0 : body.size());
        u4(out, entry.dataDescriptor ? 0 : entry.data.size());
        u2(out, static_cast<unsigned>(entry.name.size()));
        u2(out, static_cast<unsigned>(entry.extra.size()));
        out += entry.name + entry.extra + body;
        if (entry.dataDescriptor) {
            u4(out, 0x08074b50);
            u4(out, crc);
            u4(out, body.size());
            u4(out, entry.data.size());
        }
        u4(central, 0x02014b50);
        u2(central, 0x031E);
        u2(central, 20);
        u2(central, flags);
        u2(central, method);
        u2(central, 0x6000);
        u2(central, 0x5821);
        u4(central, crc);
        u4(central, body.size());
        u4(central, entry.data.size());
        std::string extra = entry.extra;
        // The zip64 extra field (id 1, 8 bytes) carries the local header offset as two 32-bit
        // halves, the high one zero; the central record's offset field becomes 0xFFFFFFFF so that
        // readers take the offset from the extra.
        if (zip64) {
            u2(extra, 1);
            u2(extra, 8);
            u4(extra, offset);
            u4(extra, 0);
        }
        u2(central, static_cast<unsigned>(entry.name.size()));
        u2(central, static_cast<unsigned>(extra.size()));
        u2(central, static_cast<unsigned>(entry.comment.size()));
        u2(central, 0);
        u2(central, 0);
        u4(central, entry.name.back() == '/' ? 0x41ED0010ul : 0x81A40000ul);
        u4(central, zip64 ? 0xFFFFFFFFul : offset);
        central += entry.name + extra + entry.comment;
    }
    const std::size_t centralOffset = out.size() - base;
    out += central;
    // The zip64 end record gives size 44 and version 45 to make and extract, then the entry
    // counts, directory size and directory offset as 8-byte values; the locator after it points
    // back at the record.
    if (zip64) {
        const std::size_t record = out.size() - base;
        u4(out, 0x06064b50);
        u4(out, 44);
        u4(out, 0);
        u2(out, 45);
        u2(out, 45);
        u4(out, 0);
        u4(out, 0);
        for (const unsigned long value : {static_cast<unsigned long>(entries.size()),
                                          static_cast<unsigned long>(entries.size()),
                                          static_cast<unsigned long>(central.size()),
                                          static_cast<unsigned long>(centralOffset)}) {
            u4(out, value);
            u4(out, 0);
        }
        u4(out, 0x07064b50);
        u4(out, 0);
        u4(out, record);
        u4(out, 0);
        u4(out, 1);
    }
    // In a zip64 archive the classic end record holds only overflow markers, so readers must use
    // the zip64 record.
    u4(out, 0x06054b50);
    u2(out, 0);
    u2(out, 0);
    u2(out, zip64 ? 0xFFFF : static_cast<unsigned>(entries.size()));
    u2(out, zip64 ? 0xFFFF : static_cast<unsigned>(entries.size()));
    u4(out, zip64 ? 0xFFFFFFFFul : central.size());
    u4(out, zip64 ? 0xFFFFFFFFul : centralOffset);
    u2(out, static_cast<unsigned>(comment.size()));
    out += comment;
    return out;
}

bool readZipEntry(const std::string& path, const std::string& name, std::string& data)
{
    unzFile zip = unzOpen64(path.c_str());
    if (!zip)
        return false;
    // The final argument 1 makes the name match case-sensitive.
    bool ok = unzLocateFile(zip, name.c_str(), 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK;
    data.clear();
    char buffer[4096];
    int count = 0;
    while (ok && (count = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
        data.append(buffer, static_cast<std::size_t>(count));
    // A negative count from unzReadCurrentFile is a read error; only a clean end of data, 0,
    // counts as success.
    ok = ok && count == 0;
    // Closing checks the CRC once the whole entry was read.
    ok = unzCloseCurrentFile(zip) == UNZ_OK && ok;
    unzClose(zip);
    return ok;
}
