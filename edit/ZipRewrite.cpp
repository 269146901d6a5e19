#include "ZipRewrite.hpp"

#include "ZipRecords.hpp"

#include <zlib.h>

#include <algorithm>

namespace {

using namespace zip;

std::uint16_t u2At(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

std::uint32_t u4At(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(u2At(bytes, at)) | (static_cast<std::uint32_t>(u2At(bytes, at + 2)) << 16);
}

std::uint64_t u8At(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint64_t>(u4At(bytes, at)) | (static_cast<std::uint64_t>(u4At(bytes, at + 4)) << 32);
}

void putU8(std::string& bytes, std::size_t at, std::uint64_t value);

void putU2(std::string& bytes, std::size_t at, std::uint32_t value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void putU4(std::string& bytes, std::size_t at, std::uint32_t value)
{
    putU2(bytes, at, value & 0xFFFF);
    putU2(bytes, at + 2, value >> 16);
}

void putU8(std::string& bytes, std::size_t at, std::uint64_t value)
{
    putU4(bytes, at, static_cast<std::uint32_t>(value & 0xFFFFFFFFu));
    putU4(bytes, at + 4, static_cast<std::uint32_t>(value >> 32));
}

// Where the ZIP64 extra field of the central header at `at` holds the
// local header's offset (the sizes before it when their fields are
// 0xFFFFFFFF), or npos when it does not hold it.
std::size_t zip64OffsetAt(const std::string& archive, std::size_t at)
{
    const std::size_t nameLength = u2At(archive, at + 28);
    const std::size_t extraStart = at + kCentralHeaderSize + nameLength;
    const std::size_t extraEnd = extraStart + u2At(archive, at + 30);
    for (std::size_t field = extraStart; field + 4 <= extraEnd;) {
        const std::size_t size = u2At(archive, field + 2);
        if (u2At(archive, field) == 1) {
            std::size_t value = field + 4;
            if (u4At(archive, at + 24) == 0xFFFFFFFFu)
                value += 8;
            if (u4At(archive, at + 20) == 0xFFFFFFFFu)
                value += 8;
            return value + 8 <= std::min(extraEnd, field + 4 + size) ? value : std::string::npos;
        }
        field += 4 + size;
    }
    return std::string::npos;
}

void appendU2(std::string& bytes, std::uint32_t value)
{
    bytes.append(2, '\0');
    putU2(bytes, bytes.size() - 2, value);
}

void appendU4(std::string& bytes, std::uint32_t value)
{
    bytes.append(4, '\0');
    putU4(bytes, bytes.size() - 4, value);
}

// The extra fields less any ZIP64 field (id 1), whose sizes would no longer
// hold for a rewritten entry.
std::string withoutZip64Field(const std::string& extra)
{
    std::string kept;
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const std::size_t length = 4 + u2At(extra, at + 2);
        const std::size_t end = std::min(extra.size(), at + length);
        if (u2At(extra, at) != 1)
            kept.append(extra, at, end - at);
        at = end;
    }
    return kept;
}

bool deflateRaw(const std::vector<unsigned char>& data, std::string& out)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    out.resize(deflateBound(&stream, static_cast<uLong>(data.size())));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END;
}

} // namespace

bool readZipLayout(const std::string& archive, ZipLayout& layout, std::string& error)
{
    layout = ZipLayout{};
    if (archive.size() < kEndRecordSize) {
        error = "it is too short to be a zip archive";
        return false;
    }
    // The end record is the last one whose comment reaches the end exactly.
    std::size_t end = std::string::npos;
    const std::size_t lowest = archive.size() > kEndRecordSize + 0xFFFF ? archive.size() - kEndRecordSize - 0xFFFF : 0;
    for (std::size_t at = archive.size() - kEndRecordSize + 1; at-- > lowest;) {
        if (u4At(archive, at) == kEndSignature && at + kEndRecordSize + u2At(archive, at + 20) == archive.size()) {
            end = at;
            break;
        }
    }
    if (end == std::string::npos) {
        error = "it has no end-of-central-directory record";
        return false;
    }
    if (u2At(archive, end + 4) != 0 || u2At(archive, end + 6) != 0 ||
        u2At(archive, end + 8) != u2At(archive, end + 10)) {
        error = "it spans several disks";
        return false;
    }
    std::uint64_t count = u2At(archive, end + 10);
    std::uint64_t centralSize = u4At(archive, end + 12);
    std::uint64_t centralOffset = u4At(archive, end + 16);
    // The ZIP64 end record stands right before its locator, which stands
    // right before the end record.
    std::size_t centralEnd = end;
    if (end >= kZip64LocatorSize + kZip64EndRecordSize &&
        u4At(archive, end - kZip64LocatorSize) == kZip64LocatorSignature) {
        const std::size_t record = end - kZip64LocatorSize - kZip64EndRecordSize;
        if (u4At(archive, record) != kZip64EndSignature || u8At(archive, record + 4) != kZip64EndRecordSize - 12 ||
            u4At(archive, record + 16) != 0 || u4At(archive, record + 20) != 0 ||
            u4At(archive, end - kZip64LocatorSize + 4) != 0 || u4At(archive, end - kZip64LocatorSize + 16) > 1) {
            error = "its ZIP64 end record is not where its locator stands, or it spans several disks";
            return false;
        }
        count = u8At(archive, record + 32);
        centralSize = u8At(archive, record + 40);
        centralOffset = u8At(archive, record + 48);
        layout.zip64EndRecord = record;
        layout.zip64Locator = end - kZip64LocatorSize;
        centralEnd = record;
    }
    if (centralSize > centralEnd || centralEnd - centralSize < centralOffset) {
        error = "its central directory does not lie where its end record says";
        return false;
    }
    layout.centralStart = centralEnd - centralSize;
    layout.base = layout.centralStart - centralOffset;
    layout.endRecord = end;

    std::size_t at = layout.centralStart;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (at + kCentralHeaderSize > centralEnd || u4At(archive, at) != kCentralSignature) {
            error = "central header " + std::to_string(i) + " is damaged";
            return false;
        }
        ZipEntryPlace entry;
        const std::size_t nameLength = u2At(archive, at + 28);
        const std::size_t length = kCentralHeaderSize + nameLength + u2At(archive, at + 30) + u2At(archive, at + 32);
        entry.name = archive.substr(at + kCentralHeaderSize, nameLength);
        entry.centralOffset = at;
        entry.centralLength = length;
        entry.flags = u2At(archive, at + 8);
        entry.method = u2At(archive, at + 10);
        std::uint64_t offset = u4At(archive, at + 42);
        if (at + length > centralEnd) {
            error = "the entry " + entry.name + " is damaged";
            return false;
        }
        if (offset == 0xFFFFFFFFu) {
            const std::size_t wide = zip64OffsetAt(archive, at);
            if (wide == std::string::npos) {
                error = "the entry " + entry.name + " has no ZIP64 field for its offset";
                return false;
            }
            entry.offsetField = wide - at;
            entry.offsetIsWide = true;
            offset = u8At(archive, wide);
        }
        if (offset > archive.size() - layout.base) {
            error = "the entry " + entry.name + " is damaged";
            return false;
        }
        entry.localOffset = layout.base + static_cast<std::size_t>(offset);
        if (entry.localOffset + kLocalHeaderSize > layout.centralStart ||
            u4At(archive, entry.localOffset) != kLocalSignature) {
            error = "the entry " + entry.name + " is damaged";
            return false;
        }
        layout.entries.push_back(entry);
        at += length;
    }
    if (at != centralEnd) {
        error = "its central directory holds more than its end record counts";
        return false;
    }
    std::vector<std::size_t> offsets;
    for (const ZipEntryPlace& entry : layout.entries)
        offsets.push_back(entry.localOffset);
    std::sort(offsets.begin(), offsets.end());
    if (std::adjacent_find(offsets.begin(), offsets.end()) != offsets.end()) {
        error = "two of its entries share their data";
        return false;
    }
    return true;
}

bool rewriteZip(const std::string& archive, const ZipLayout& layout,
                const std::map<std::size_t, ZipReplacement>& replacements, const std::set<std::size_t>& removed,
                std::string& out, std::string& error)
{
    // Entries are copied in the order they lie in the file, each with
    // everything up to the next one (its data descriptor, any gap).
    std::vector<std::size_t> physical(layout.entries.size());
    for (std::size_t i = 0; i < physical.size(); ++i)
        physical[i] = i;
    std::sort(physical.begin(), physical.end(), [&](std::size_t a, std::size_t b) {
        return layout.entries[a].localOffset < layout.entries[b].localOffset;
    });
    const std::size_t firstEntry = physical.empty() ? layout.centralStart : layout.entries[physical[0]].localOffset;

    out.clear();
    out.reserve(archive.size() + 4096);
    out.append(archive, 0, firstEntry);
    std::vector<std::size_t> newOffset(layout.entries.size());
    std::map<std::size_t, std::string> newCentral;
    for (std::size_t k = 0; k < physical.size(); ++k) {
        const std::size_t index = physical[k];
        const ZipEntryPlace& entry = layout.entries[index];
        const std::size_t spanEnd = k + 1 < physical.size() ? layout.entries[physical[k + 1]].localOffset
                                                            : layout.centralStart;
        newOffset[index] = out.size();
        if (removed.count(index))
            continue;
        const auto replacement = replacements.find(index);
        if (replacement == replacements.end()) {
            out.append(archive, entry.localOffset, spanEnd - entry.localOffset);
            continue;
        }
        if (entry.flags & 0x0001) {
            error = "the entry " + entry.name + " is encrypted";
            return false;
        }
        const std::vector<unsigned char>& data = replacement->second.data;
        const bool stored = replacement->second.stored;
        std::string deflated;
        if (stored) {
            deflated.assign(data.begin(), data.end());
        } else if (!deflateRaw(data, deflated)) {
            error = "cannot compress the entry " + entry.name;
            return false;
        }
        if (data.size() >= 0xFFFFFFFFu || deflated.size() >= 0xFFFFFFFFu) {
            error = "the entry " + entry.name + " would take 4 GiB or more";
            return false;
        }
        const std::uint16_t method = stored ? 0 : 8;
        const std::uint32_t crc = static_cast<std::uint32_t>(
            crc32(crc32(0, nullptr, 0), data.data(), static_cast<uInt>(data.size())));
        const std::size_t local = entry.localOffset;
        const std::size_t nameLength = u2At(archive, local + 26);
        if (local + kLocalHeaderSize + nameLength + u2At(archive, local + 28) > spanEnd) {
            error = "the local header of " + entry.name + " reaches past its entry";
            return false;
        }
        const std::string name = archive.substr(local + kLocalHeaderSize, nameLength);
        const std::string extra = withoutZip64Field(
            archive.substr(local + kLocalHeaderSize + nameLength, u2At(archive, local + 28)));
        // Only the UTF-8 name flag stays: the sizes now stand in the header,
        // so there is no data descriptor.
        const std::uint16_t flags = entry.flags & 0x0800;
        const std::uint16_t version = std::max<std::uint16_t>(20, u2At(archive, local + 4));
        appendU4(out, kLocalSignature);
        appendU2(out, version);
        appendU2(out, flags);
        appendU2(out, method);
        appendU2(out, u2At(archive, entry.centralOffset + 12)); // time
        appendU2(out, u2At(archive, entry.centralOffset + 14)); // date
        appendU4(out, crc);
        appendU4(out, static_cast<std::uint32_t>(deflated.size()));
        appendU4(out, static_cast<std::uint32_t>(data.size()));
        appendU2(out, static_cast<std::uint32_t>(name.size()));
        appendU2(out, static_cast<std::uint32_t>(extra.size()));
        out += name;
        out += extra;
        out += deflated;

        const std::size_t c = entry.centralOffset;
        const std::size_t centralName = u2At(archive, c + 28);
        const std::size_t centralExtra = u2At(archive, c + 30);
        const std::string centralExtraKept = withoutZip64Field(archive.substr(c + kCentralHeaderSize + centralName, centralExtra));
        std::string central = archive.substr(c, kCentralHeaderSize + centralName);
        putU2(central, 6, std::max<std::uint16_t>(20, u2At(archive, c + 6)));
        putU2(central, 8, flags);
        putU2(central, 10, method);
        putU4(central, 16, crc);
        putU4(central, 20, static_cast<std::uint32_t>(deflated.size()));
        putU4(central, 24, static_cast<std::uint32_t>(data.size()));
        putU2(central, 30, static_cast<std::uint32_t>(centralExtraKept.size()));
        central += centralExtraKept;
        central.append(archive, c + kCentralHeaderSize + centralName + centralExtra, u2At(archive, c + 32));
        newCentral[index] = central;
    }

    const std::size_t centralStart = out.size();
    const bool zip64 = layout.zip64EndRecord != std::string::npos;
    for (std::size_t index = 0; index < layout.entries.size(); ++index) {
        if (removed.count(index))
            continue;
        const ZipEntryPlace& entry = layout.entries[index];
        const auto rebuilt = newCentral.find(index);
        const std::size_t at = out.size();
        const std::uint64_t offset = newOffset[index] - layout.base;
        if (rebuilt != newCentral.end()) {
            out += rebuilt->second;
        } else {
            out.append(archive, entry.centralOffset, entry.centralLength);
            if (entry.offsetIsWide) {
                putU8(out, at + entry.offsetField, offset);
                continue;
            }
        }
        if (offset >= 0xFFFFFFFFu) {
            error = "the entry " + entry.name + " would lie past 4 GiB, which needs a ZIP64 field it lacks";
            return false;
        }
        putU4(out, at + 42, static_cast<std::uint32_t>(offset));
    }
    const std::uint64_t centralSize = out.size() - centralStart;
    const std::uint64_t centralOffset = centralStart - layout.base;
    std::size_t kept = 0;
    for (std::size_t index = 0; index < layout.entries.size(); ++index)
        kept += removed.count(index) ? 0 : 1;
    if (zip64) {
        // The ZIP64 end record and its locator, then the end record, whose
        // fields that say "see the ZIP64 record" keep saying it.
        const std::size_t record = out.size();
        out.append(archive, layout.zip64EndRecord, kZip64EndRecordSize);
        putU8(out, record + 24, kept);
        putU8(out, record + 32, kept);
        putU8(out, record + 40, centralSize);
        putU8(out, record + 48, centralOffset);
        const std::size_t locator = out.size();
        out.append(archive, layout.zip64Locator, kZip64LocatorSize);
        putU8(out, locator + 8, record - layout.base);
    } else if (centralOffset + centralSize >= 0xFFFFFFFFu) {
        error = "the archive would pass 4 GiB, which needs the ZIP64 records it lacks";
        return false;
    }
    const std::size_t endStart = out.size();
    out.append(archive, layout.endRecord, std::string::npos);
    for (const std::size_t count : {endStart + 8, endStart + 10})
        if (u2At(out, count) != 0xFFFFu)
            putU2(out, count, static_cast<std::uint32_t>(std::min<std::size_t>(kept, 0xFFFFu)));
    if (u4At(out, endStart + 12) != 0xFFFFFFFFu)
        putU4(out, endStart + 12, static_cast<std::uint32_t>(centralSize));
    if (u4At(out, endStart + 16) != 0xFFFFFFFFu)
        putU4(out, endStart + 16, static_cast<std::uint32_t>(centralOffset));
    return true;
}
