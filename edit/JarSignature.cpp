/*
 * Recognizes jar signature and manifest entries by name, lists the signature entries of an
 * archive, words the refusal for a signed archive, and removes per-entry digest attributes from a
 * manifest. Names match only files directly in META-INF/, compared without regard to ASCII case.
 * The manifest rewrite keeps the main section byte for byte and drops, from each entry section,
 * every attribute whose name ends in -Digest, leaving out sections that then hold nothing but
 * Name.
 */
#include "JarSignature.hpp"

#include "NestedArchive.hpp"
#include "Text.hpp"
#include "ZipRecords.hpp"

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

std::string upperAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The name of an entry right in META-INF/, upper-cased; "" for any other.
// Called for every entry of an archive saved, so the folder is compared in
// place.
std::string metaInfFileName(const std::string& name)
{
    static const std::string folder = "META-INF/";
    // "META-INF/" itself (no file name) and "META-INF/x/A.SF" (a deeper folder) both give "".
    if (name.size() <= folder.size() || name.find('/', folder.size()) != std::string::npos)
        return "";
    // The folder constant is upper-case, so "meta-inf/a.sf" matches and gives "A.SF".
    for (std::size_t i = 0; i < folder.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != folder[i])
            return "";
    return upperAscii(name.substr(folder.size()));
}

// One line of a manifest with its line end (CR LF, LF or CR), from `at`.
std::size_t lineEnd(const std::string& text, std::size_t at)
{
    const std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos)
        return text.size();
    // CR LF counts as one two-byte ending: for "A: b\r\nC" from 0, the CR is at 4 and the result
    // is 6. A last line with no ending runs to the text's size.
    return text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
}

bool isBlankLine(const std::string& line) { return line == "\r\n" || line == "\n" || line == "\r"; }

struct CloseArchive {
    // Deleter so unzClose runs on every return once the archive opened.
    void operator()(void* file) const { unzClose(file); }
};

} // namespace

bool isSignatureEntry(const std::string& name)
{
    const std::string file = metaInfFileName(name);
    return endsWith(file, ".SF") || endsWith(file, ".RSA") || endsWith(file, ".DSA") || endsWith(file, ".EC");
}

bool isManifestEntry(const std::string& name) { return metaInfFileName(name) == "MANIFEST.MF"; }

std::vector<std::string> signatureEntriesOf(const std::string& archivePath)
{
    std::vector<std::string> found;
    const std::unique_ptr<void, CloseArchive> archive(openAnyArchive(archivePath));
    // An archive that does not open gives an empty list rather than an error.
    if (!archive)
        return found;
    const std::unique_ptr<char[]> name(new char[zip::kNameBufferSize]);
    for (int more = unzGoToFirstFile(archive.get()); more == UNZ_OK; more = unzGoToNextFile(archive.get())) {
        unz_file_info64 info;
        // An entry whose header cannot be read ends the walk; the entries found so far are
        // returned.
        if (unzGetCurrentFileInfo64(archive.get(), &info, name.get(), static_cast<uLong>(zip::kNameBufferSize), nullptr,
                                    0, nullptr, 0) != UNZ_OK)
            break;
        // size_filename can exceed the buffer, so the name is cut to the bytes the buffer holds.
        const std::string entry(name.get(), std::min<std::size_t>(info.size_filename, zip::kNameBufferSize - 1));
        if (isSignatureEntry(entry))
            found.push_back(entry);
    }
    return found;
}

std::string signedArchiveRefusal(const std::string& archiveName, const std::vector<std::string>& signatureEntries)
{
    std::string names;
    for (const std::string& entry : signatureEntries)
        names += (names.empty() ? "" : ", ") + entry;
    return archiveName + " is signed (" + names +
           "): a changed class would no longer match its digest, and the JVM would refuse the archive's classes";
}

std::string manifestWithoutEntryDigests(const std::string& manifest)
{
    std::string out;
    std::size_t at = 0;
    // The main section, up to and with its blank line, stays whole.
    while (at < manifest.size()) {
        const std::size_t end = lineEnd(manifest, at);
        const std::string line = manifest.substr(at, end - at);
        out += line;
        at = end;
        if (isBlankLine(line))
            break;
    }
    // Each entry section: its attributes (a line and the continuation
    // lines after it), then the blank line that ends it, if any.
    while (at < manifest.size()) {
        std::vector<std::string> attributes;
        std::string ending;
        while (at < manifest.size()) {
            const std::size_t end = lineEnd(manifest, at);
            std::string line = manifest.substr(at, end - at);
            at = end;
            if (isBlankLine(line)) {
                ending = line;
                break;
            }
            // A line starting with a space continues the attribute before it and is joined with
            // its line ending, so kept attributes come back byte for byte; such a line with
            // nothing before it stands as its own attribute.
            if (line[0] == ' ' && !attributes.empty())
                attributes.back() += line;
            else
                attributes.push_back(std::move(line));
        }
        std::string kept;
        bool keptMoreThanName = false;
        for (const std::string& attribute : attributes) {
            // The name is the text before ':', upper-cased; a line with no colon uses the whole
            // line, ending included.
            const std::string name = upperAscii(attribute.substr(0, attribute.find(':')));
            // "SHA-256-Digest: ..." upper-cases to SHA-256-DIGEST and is dropped with its
            // continuation lines.
            if (endsWith(name, "-DIGEST"))
                continue;
            keptMoreThanName = keptMoreThanName || name != "NAME";
            kept += attribute;
        }
        // A section of only "Name: p/A.class" and "SHA-256-Digest: x" keeps nothing but Name, so
        // it is left out with its blank line; a last section with no blank line gets no ending.
        if (keptMoreThanName)
            out += kept + ending;
    }
    return out;
}
