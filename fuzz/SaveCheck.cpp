/*
 * Builds an archive from the recipe, lists its classes as the program reads them, applies the
 * recipe's edit to each readable class, and saves the changed ones to a second file with
 * saveEditedClasses. The saved file is then checked in order: no temporary file is left, a refusal
 * for a signature writes nothing, and a save without changes copies the archive exactly. After
 * that, entries must keep their order and bytes unless they had a reason to change, and every
 * class must read back as saved. Each listing fills the shared open-file list and clears it again.
 */
#include "ArchiveRecipe.hpp"
#include "FuzzChecks.hpp"
#include "FuzzSupport.hpp"

#include "CJClassSource.hpp"
#include "ClassEdit.hpp"
#include "FileSaving.hpp"
#include "JarSignature.hpp"
#include "NestedArchive.hpp"
#include "OpenFiles.hpp"
#include "Text.hpp"
#include "ZipRewrite.hpp"

#include <fstream>
#include <iterator>
#include <memory>
#include <set>

namespace {

using Classes = std::map<std::string, ClassFileBytes>;

std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool isNestedClass(const std::string& name) { return name.find(kNestedSeparator) != std::string::npos; }

// Every class listed for the archive at `path`, with its bytes as they are
// edited: a class of the archive's own by its name over the class path, as
// the window reads it; a nested archive's from its entry, as the command
// line reads it. A class that cannot be read has no bytes.
Classes listedClassBytes(const std::string& path)
{
    // openFiles() is shared by the whole process; clear() at the end leaves it empty for the next
    // listing, whether of the saved archive or of the next input.
    OpenFiles& open = openFiles();
    open.open({path});
    Classes classes;
    for (const ListedClassRef& ref : open.allClasses()) {
        const std::string& name = open.className(ref);
        ClassFileBytes bytes;
        if (!isNestedClass(name)) {
            CJClassSource source;
            // Listed names use dots and are looked up with slashes, so a.b.C is found as a/b/C.
            const std::unique_ptr<antlr::CharBuffer> input(source.findClass(replaceChar(name, '.', '/')));
            if (input && source.classBytes())
                bytes = *source.classBytes();
        } else if (!open.readClassBytes(ref, bytes)) {
            // A nested class that fails to read is kept with empty bytes, which checkSave skips
            // when editing.
            bytes.clear();
        }
        classes.emplace(name, std::move(bytes));
    }
    open.clear();
    return classes;
}

EditOutcome applyRecipeEdit(const ArchiveRecipe& recipe, const ClassFileBytes& bytes)
{
    switch (recipe.edit % 3) {
    case 0: return stripDebugAttributes(bytes);
    case 1: return setClassVersion(bytes, recipe.argument, 0);
    default: {
        std::uint32_t offset = 0;
        std::string error;
        if (!accessFlagsOffsetOf(bytes, "class", offset, error))
            return EditOutcome{};
        // The argument's bits spread over the flags' low and high byte.
        const auto flags = static_cast<std::uint16_t>((recipe.argument & 0x1F) | ((recipe.argument & 0xE0) << 8));
        return setAccessFlags(bytes, offset, flags);
    }
    }
}

// What a save must leave of an entry as it was: its stored bytes (local
// header, data, descriptor) and its central header but for the offset.
std::string entryAsStored(const std::string& archive, const ZipLayout& layout, std::size_t index)
{
    const ZipEntryPlace& entry = layout.entries[index];
    // The entry ends where the next local header after it begins, or at the central directory when
    // it is the last one; the scan does not rely on the entries being in order.
    std::size_t end = layout.centralStart;
    for (const ZipEntryPlace& other : layout.entries)
        if (other.localOffset > entry.localOffset && other.localOffset < end)
            end = other.localOffset;
    std::string central = archive.substr(entry.centralOffset, entry.centralLength);
    // The local-header offset is zeroed in the copy, 8 bytes when wide and 4 otherwise. Entries
    // that follow a rewritten one move, and their central headers then differ only in that field.
    central.replace(entry.offsetField, entry.offsetIsWide ? 8 : 4, entry.offsetIsWide ? 8 : 4, '\0');
    return archive.substr(entry.localOffset, end - entry.localOffset) + central;
}

// The entries of the archive as saved against those of the original: the
// same but for signature entries removed, in the same order, and no more
// of them changed than the save had reason to change.
std::string compareEntries(const std::string& original, const std::string& saved, const Classes& changed,
                           bool unsigned_)
{
    ZipLayout before, after;
    std::string error;
    if (!readZipLayout(original, before, error))
        return "the archive built does not read: " + error;
    if (!readZipLayout(saved, after, error))
        return "the saved archive does not read: " + error;
    // Each change allows one entry to be rewritten: the manifest when signatures are removed, each
    // changed class of the archive's own, and each nested archive once, however many of its
    // classes changed.
    std::size_t reasons = unsigned_ ? 1 : 0; // the manifest
    std::set<std::string> nestedArchives;
    for (const auto& [name, bytes] : changed) {
        (void)bytes;
        if (isNestedClass(name))
            nestedArchives.insert(name.substr(0, name.find(kNestedSeparator)));
        else
            ++reasons;
    }
    reasons += nestedArchives.size();
    std::size_t kept = 0, rewritten = 0;
    for (std::size_t i = 0; i < before.entries.size(); ++i) {
        // Signature entries are expected to be gone when unsigning, so they are passed over here
        // and kept does not advance for them.
        if (unsigned_ && isSignatureEntry(before.entries[i].name))
            continue;
        if (kept >= after.entries.size() || after.entries[kept].name != before.entries[i].name)
            return "the entry " + before.entries[i].name + " is not where it was in the saved archive";
        if (entryAsStored(original, before, i) != entryAsStored(saved, after, kept))
            ++rewritten;
        ++kept;
    }
    if (kept != after.entries.size())
        return "the saved archive has entries the original had not";
    if (rewritten > reasons)
        return std::to_string(rewritten) + " entries were written anew for " + std::to_string(reasons) + " changes";
    for (const std::string& nested : nestedArchives) {
        // The last entry with the nested archive's name is the one checked, and it must use method
        // 0, stored without compression.
        for (std::size_t i = after.entries.size(); i-- > 0;) {
            if (after.entries[i].name != nested)
                continue;
            if (after.entries[i].method != 0)
                return "the nested archive " + nested + " was not stored";
            break;
        }
    }
    return "";
}

bool hasSignatureEntry(const std::string& archive)
{
    ZipLayout layout;
    std::string error;
    if (!readZipLayout(archive, layout, error))
        return false;
    for (const ZipEntryPlace& entry : layout.entries)
        if (isSignatureEntry(entry.name))
            return true;
    return false;
}

} // namespace

std::string checkSave(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path folder = freshScratchDirectory();
    // The kWar bit of the first byte picks the suffix; an empty input gives a .jar.
    const std::string suffix = size > 0 && (data[0] & kWar) ? ".war" : ".jar";
    const std::string in = (folder / ("in" + suffix)).string(), out = (folder / ("out" + suffix)).string();
    CerrToBuffer quiet;
    const ArchiveRecipe recipe = writeArchiveFromRecipe(data, size, in);
    const std::string original = readWhole(in);

    const Classes before = listedClassBytes(in);
    Classes changed, asRead;
    for (const auto& [name, bytes] : before) {
        // Classes that could not be read are skipped, and so are nested ones unless the recipe's
        // flags allow nested edits.
        if (bytes.empty() || (isNestedClass(name) && !(recipe.flags & kNestedEdits)))
            continue;
        const EditOutcome edit = applyRecipeEdit(recipe, bytes);
        if (edit.changed(bytes)) {
            changed.emplace(name, edit.bytes);
            // asRead keeps the bytes each changed class had when it was listed, and goes to the
            // save along with the edited bytes.
            asRead.emplace(name, bytes);
        }
    }
    SaveRequest request{in, fileStampOf(in), out, changed, asRead};
    request.unsign = (recipe.flags & kUnsign) != 0;
    const std::string failure = saveEditedClasses(request);
    // Only the folder itself is scanned; any name containing ".quillon-" is taken as a temporary
    // file left by a save.
    for (const auto& file : std::filesystem::directory_iterator(folder))
        if (file.path().filename().string().find(".quillon-") != std::string::npos)
            return "the temporary file " + file.path().string() + " was left";
    if (!failure.empty()) {
        // A failure counts as a refusal for a signature only when its message contains " is signed
        // (" and unsigning was not asked for; any other failure is a fault.
        if (failure.find(" is signed (") == std::string::npos || request.unsign)
            return "the save failed: " + failure;
        return std::filesystem::exists(out) ? "a save refused for a signature wrote " + out : "";
    }

    const std::string saved = readWhole(out);
    if (changed.empty())
        return saved == original ? "" : "a save without changes did not copy the archive as it was";
    // The signature rules apply only when unsigning was asked for and the original had a signature
    // entry to remove.
    const bool unsigned_ = request.unsign && hasSignatureEntry(original);
    const std::string entries = compareEntries(original, saved, changed, unsigned_);
    if (!entries.empty())
        return entries;
    if (unsigned_ && hasSignatureEntry(saved))
        return "the signature of the saved archive was left";

    // Read back as it was read: every edited class edited, every other as it was.
    const Classes after = listedClassBytes(out);
    for (const auto& [name, bytes] : before) {
        const auto edited = changed.find(name);
        const auto read = after.find(name);
        if (read == after.end())
            return "the saved archive no longer lists " + name;
        if (read->second != (edited != changed.end() ? edited->second : bytes))
            return "the class " + name + " reads back other bytes than were saved";
    }
    // The loop above already finds every original name; this catches classes that are listed only
    // after the save.
    if (after.size() != before.size())
        return "the saved archive lists other classes than the original";
    return "";
}
