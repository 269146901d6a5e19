#include "ArchiveWithClasses.hpp"

#include "ArchiveIndex.hpp"
#include "ArchiveReader.hpp"
#include "ClassEntryLookup.hpp"
#include "JarSignature.hpp"
#include "NestedArchive.hpp"
#include "ZipRewrite.hpp"

#include <optional>
#include <vector>

namespace {

// The nested archive entry, among `nestedEntries` (indexes of the layout's
// entries that are archives), that the listed name "ENTRY!/NAME" lies in:
// the longest such entry name, since an entry name may hold "!/" itself.
// Nothing for a class of the archive's own.
std::optional<std::size_t> nestedEntryOf(const ZipLayout& layout, const std::vector<std::size_t>& nestedEntries,
                                         const std::string& listedName)
{
    std::optional<std::size_t> found;
    if (listedName.find(kNestedSeparator) == std::string::npos)
        return found;
    for (const std::size_t i : nestedEntries) {
        const std::string& entry = layout.entries[i].name;
        if (listedName.size() > entry.size() + 2 && listedName.compare(0, entry.size(), entry) == 0 &&
            listedName.compare(entry.size(), 2, kNestedSeparator) == 0 &&
            (!found || entry.size() > layout.entries[*found].name.size()))
            found = i;
    }
    return found;
}

// The bytes of the nested archive `entryName` of `archivePath`, as the
// class sources read it.
bool readNestedArchive(const std::string& archivePath, const std::string& entryName, std::string& nestedPath,
                       std::string& bytes, std::string& error)
{
    std::string problem;
    std::uint64_t size = 0;
    if (!openNestedArchive(archivePath, entryName, nestedPath, problem) || !archiveSizeOf(nestedPath, size)) {
        error = "the nested archive " + entryName + " " + (problem.empty() ? "cannot be read" : problem);
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    if (size > 0 && !readArchiveBytesAt(nestedPath, 0, reinterpret_cast<unsigned char*>(&bytes[0]), bytes.size())) {
        error = "the nested archive " + entryName + " cannot be read";
        return false;
    }
    return true;
}

// Leaves out the signature of a signed archive whose entries change: its
// signature entries, and the digests of its manifest. False with `error`
// when it is signed and may not be unsigned.
bool removeSignature(const std::string& archivePath, const ZipLayout& layout, const ClassEntryLookup& lookup,
                     bool unsign, std::map<std::size_t, ZipReplacement>& replacements, std::set<std::size_t>& removed,
                     std::string& error)
{
    std::vector<std::string> signature;
    for (std::size_t i = 0; i < layout.entries.size(); ++i) {
        if (isSignatureEntry(layout.entries[i].name)) {
            signature.push_back(layout.entries[i].name);
            removed.insert(i);
        }
    }
    if (signature.empty())
        return true;
    if (!unsign) {
        error = signedArchiveRefusal("it", signature);
        return false;
    }
    const std::optional<std::size_t> manifest = lookup.namedEntry("META-INF/MANIFEST.MF");
    if (!manifest || !isManifestEntry(layout.entries[*manifest].name))
        return true;
    std::vector<unsigned char> bytes;
    if (!readArchiveEntryBytes(archivePath, layout.entries[*manifest].name, bytes)) {
        error = "its manifest " + layout.entries[*manifest].name + " cannot be read";
        return false;
    }
    const std::string manifestText(bytes.begin(), bytes.end());
    const std::string withoutDigests = manifestWithoutEntryDigests(manifestText);
    if (withoutDigests != manifestText)
        replacements[*manifest] = ZipReplacement{{withoutDigests.begin(), withoutDigests.end()}, false};
    return true;
}

} // namespace

bool archiveWithClasses(const std::string& archivePath, const std::string& archive,
                        const std::map<std::string, ClassFileBytes>& classes, std::string& out, std::string& error,
                        bool unsign)
{
    ZipLayout layout;
    if (!readZipLayout(archive, layout, error))
        return false;
    // The archive is looked at once for all the classes, not once for each.
    const ArchiveReadRound round;
    const ClassEntryLookup lookup(archivePath, layout);
    std::map<std::size_t, ZipReplacement> replacements;
    std::vector<std::size_t> nestedEntries;
    for (std::size_t i = 0; i < layout.entries.size(); ++i)
        if (isNestedArchiveEntry(layout.entries[i].name))
            nestedEntries.push_back(i);
    std::map<std::string, std::map<std::string, ClassFileBytes>> nested; // by the nested archive's entry name
    for (const auto& [name, bytes] : classes) {
        if (const std::optional<std::size_t> inside = nestedEntryOf(layout, nestedEntries, name)) {
            const std::string& entry = layout.entries[*inside].name;
            nested[entry].emplace(name.substr(entry.size() + 2), bytes);
            continue;
        }
        const std::optional<std::size_t> entry = lookup.classEntry(name);
        if (!entry) {
            error = "it holds no entry for " + name;
            return false;
        }
        if (!replacements.emplace(*entry, ZipReplacement{bytes, false}).second) {
            error = "two of the classes saved, " + name + " among them, are read from one entry";
            return false;
        }
    }
    for (const auto& [entryName, inner] : nested) {
        // Of several entries of the name, the one the class sources read.
        const std::optional<std::size_t> read = lookup.namedEntry(entryName);
        if (!read) {
            error = "it holds no entry for the nested archive " + entryName;
            return false;
        }
        std::string nestedPath, bytes, rewritten;
        if (!readNestedArchive(archivePath, entryName, nestedPath, bytes, error))
            return false;
        if (!archiveWithClasses(nestedPath, bytes, inner, rewritten, error, unsign)) {
            error = "the nested archive " + entryName + ": " + error;
            return false;
        }
        replacements[*read] = ZipReplacement{{rewritten.begin(), rewritten.end()}, true};
    }
    std::set<std::size_t> removed;
    if (!replacements.empty() && !removeSignature(archivePath, layout, lookup, unsign, replacements, removed, error))
        return false;
    return rewriteZip(archive, layout, replacements, removed, out, error);
}
