/*
 * Decodes a fuzzer's recipe bytes into zip entries and writes them with minizip. RecipeReader
 * walks the input once, and each read fails rather than passing its end. The three header bytes
 * come first, then entries are decoded until the input ends, an entry is cut short or
 * kMaxRecipeEntries is reached. Nested jars are written to a side file and read back as one
 * entry's data, signature files go in front when kSigned is set, and writeZip puts the optional
 * prefix before the archive.
 */
#include "ArchiveRecipe.hpp"

#include <minizip/zip.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

class RecipeReader {
public:
    RecipeReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool more() const { return m_at < m_size; }
    bool byte(std::uint8_t& value)
    {
        if (m_at >= m_size)
            return false;
        value = m_data[m_at++];
        return true;
    }
    bool bytes(std::size_t count, std::string& value)
    {
        // m_at never passes m_size, so m_size - m_at cannot wrap, and comparing count against it
        // avoids the overflow m_at + count could have.
        if (count > m_size - m_at)
            return false;
        value.assign(reinterpret_cast<const char*>(m_data + m_at), count);
        m_at += count;
        return true;
    }
    bool shortText(std::string& value)
    {
        std::uint8_t length = 0;
        return byte(length) && bytes(length, value);
    }
    bool longText(std::string& value)
    {
        std::uint8_t high = 0, low = 0;
        // The length is big-endian: bytes 0x01 and 0x02 ask for 258 bytes.
        return byte(high) && byte(low) && bytes((static_cast<std::size_t>(high) << 8) | low, value);
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

struct Entry {
    std::string name;
    std::string data;
    bool stored = false;
    std::string comment;
    std::string extra;
};

// A zip of `entries`, written with minizip after `prefix`, into `path`.
bool writeZip(const std::string& path, const std::string& prefix, const std::vector<Entry>& entries,
              const std::string& comment, bool zip64)
{
    {
        // The stream closes at the end of the block, before minizip opens the same file, so the
        // prefix is on disk first.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << prefix;
        if (!out)
            return false;
    }
    // APPEND_STATUS_CREATEAFTER makes minizip write the archive after the bytes already in the
    // file; with no prefix a plain new file is created.
    zipFile zip = zipOpen64(path.c_str(), prefix.empty() ? APPEND_STATUS_CREATE : APPEND_STATUS_CREATEAFTER);
    if (!zip)
        return false;
    bool written = true;
    for (const Entry& entry : entries) {
        zip_fileinfo info{};
        info.tmz_date = {0, 0, 12, 1, 0, 2024};
        const int method = entry.stored ? 0 : Z_DEFLATED;
        const auto extraSize = static_cast<uInt>(entry.extra.size());
        // Once an entry fails, the && skips the remaining calls, yet zipClose still runs and
        // releases the handle. The extra field goes into both the local and the central header.
        written = written &&
                  zipOpenNewFileInZip64(zip, entry.name.c_str(), &info, entry.extra.data(), extraSize,
                                        entry.extra.data(), extraSize, entry.comment.empty() ? nullptr : entry.comment.c_str(),
                                        method, Z_DEFAULT_COMPRESSION, zip64 ? 1 : 0) == ZIP_OK &&
                  zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())) == ZIP_OK &&
                  zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, comment.empty() ? nullptr : comment.c_str()) == ZIP_OK && written;
}

std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Entry plainEntry(const std::string& name, const std::string& data, bool stored = false)
{
    Entry entry;
    entry.name = name;
    entry.data = data;
    entry.stored = stored;
    return entry;
}

// An extra field of one unknown kind (0xCAFE) holding `text`.
std::string extraField(const std::string& text)
{
    const std::string body = text.substr(0, 64);
    // Two bytes of header id, then the body length as a little-endian 16-bit value; the body is
    // cut to 64 bytes so the length fits the low byte.
    return std::string{'\xFE', '\xCA', static_cast<char>(body.size()), '\0'} + body;
}

} // namespace

ArchiveRecipe writeArchiveFromRecipe(const std::uint8_t* data, std::size_t size, const std::string& path)
{
    RecipeReader reader(data, size);
    ArchiveRecipe recipe;
    // Header bytes the input lacks stay 0.
    reader.byte(recipe.flags);
    reader.byte(recipe.edit);
    reader.byte(recipe.argument);
    const std::string classFolder = (recipe.flags & kWar) ? "WEB-INF/classes/" : "BOOT-INF/classes/";

    std::vector<Entry> entries;
    while (reader.more() && entries.size() < kMaxRecipeEntries) {
        std::uint8_t kind = 0;
        Entry entry;
        if (!reader.byte(kind))
            break;
        entry.stored = (kind & 0x04) != 0;
        bool complete = true;
        switch (kind & 0x03) {
        case 2: {
            std::uint8_t which = 0;
            // Kind 2 needs an earlier entry to repeat; its byte picks one modulo the count, so 5
            // with three entries picks the third.
            complete = !entries.empty() && reader.byte(which) && reader.longText(entry.data);
            if (complete)
                entry.name = entries[which % entries.size()].name;
            break;
        }
        case 1: {
            std::uint8_t count = 0;
            complete = reader.shortText(entry.name) && reader.byte(count);
            std::vector<Entry> inner;
            // An inner entry cut short ends the loop with complete false, so the whole nested
            // entry is dropped.
            for (std::uint8_t i = 0; complete && i < count; ++i) {
                Entry innerEntry;
                innerEntry.stored = entry.stored;
                complete = reader.shortText(innerEntry.name) && reader.longText(innerEntry.data);
                inner.push_back(std::move(innerEntry));
            }
            // The nested jar goes through a side file beside the archive path, which is removed
            // once its bytes are read.
            const std::string nestedPath = path + ".nested";
            complete = complete && writeZip(nestedPath, "", inner, "", false);
            entry.data = readWhole(nestedPath);
            std::remove(nestedPath.c_str());
            break;
        }
        default:
            complete = reader.shortText(entry.name) && reader.longText(entry.data);
            // Kind 3 adds the class folder: "p/A.class" becomes "BOOT-INF/classes/p/A.class", or
            // the WEB-INF one with kWar.
            if ((kind & 0x03) == 3)
                entry.name = classFolder + entry.name;
        }
        // An incomplete entry ends the recipe; the entries before it are still written.
        if (!complete)
            break;
        if (kind & 0x08)
            entry.name += '/';
        if (kind & 0x10)
            entry.comment = "comment of " + entry.name;
        if (kind & 0x20)
            entry.extra = extraField(entry.name);
        entries.push_back(std::move(entry));
    }

    if (recipe.flags & kSigned) {
        // Digests that are only text: the save never checks them, the JVM would.
        std::string manifest = "Manifest-Version: 1.0\r\nCreated-By: fuzz\r\n\r\n";
        // Each entry gets a Name section with its name cut to 60 characters.
        for (const Entry& entry : entries)
            manifest += "Name: " + entry.name.substr(0, 60) + "\r\nSHA-256-Digest: 47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=\r\n\r\n";
        // Inserted at the front, so the manifest and signature files come before every recipe
        // entry in the archive.
        entries.insert(entries.begin(), {plainEntry("META-INF/MANIFEST.MF", manifest),
                                         plainEntry("META-INF/SIGNER.SF", "Signature-Version: 1.0\r\n\r\n"),
                                         plainEntry("META-INF/SIGNER.RSA", std::string(64, '\x30'), true)});
    }
    // kPrefix puts a shell launcher before the zip, kComment adds the archive comment and kZip64
    // writes every entry in ZIP64 form.
    writeZip(path, (recipe.flags & kPrefix) ? "#!/bin/sh\nexec java -jar \"$0\" \"$@\"\n" : "", entries,
             (recipe.flags & kComment) ? "archive comment" : "", (recipe.flags & kZip64) != 0);
    return recipe;
}
