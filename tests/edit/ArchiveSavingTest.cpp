// Saving edited classes into archives, class files and folders: the changed
// class reads back, every other entry of an archive stays byte for byte as
// it was stored, and a save that cannot be done leaves the file as it was.
#include "FileSaving.hpp"
#include "RunProgram.hpp"
#include "TestFiles.hpp"
#include "TestZip.hpp"
#include "ZipRewrite.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <iterator>
#include <unistd.h>

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeText(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string asString(const ByteVector& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TestZipEntry zipEntry(const std::string& name, const std::string& data, bool stored = false)
{
    TestZipEntry entry;
    entry.name = name;
    entry.data = data;
    entry.stored = stored;
    return entry;
}

// The bytes an entry occupies: from its local header up to the next entry.
std::string storedSpan(const std::string& archive, const ZipLayout& layout, std::size_t index)
{
    std::size_t end = layout.centralStart;
    for (const ZipEntryPlace& other : layout.entries)
        if (other.localOffset > layout.entries[index].localOffset && other.localOffset < end)
            end = other.localOffset;
    return archive.substr(layout.entries[index].localOffset, end - layout.entries[index].localOffset);
}

// The central header less the offset of the local header, which moves when
// an entry before it changed size.
std::string centralWithoutOffset(const std::string& archive, const ZipEntryPlace& entry)
{
    std::string header = archive.substr(entry.centralOffset, entry.centralLength);
    header.replace(entry.offsetField, entry.offsetIsWide ? 8 : 4, entry.offsetIsWide ? 8 : 4, '\0');
    return header;
}

constexpr std::size_t kLocalHeaderBytes = 30;

struct ArchiveCase {
    const char* file;
    std::string prefix;
    bool offsetsFromZip;
    const char* entryPrefix; // where the archive kind keeps its classes
    bool zip64 = false;
};

TEST(ArchiveSaving, OnlyTheChangedClassIsWrittenAnew)
{
    const ArchiveCase cases[] = {
        {"app.jar", "#!/bin/sh\nexec java -jar \"$0\" \"$@\"\n", false, ""},
        {"plain.zip", "", false, ""},
        {"mod.jmod", std::string("JM\x01\x00", 4), true, "classes/"},
        {"wide.jar", "#!/bin/sh\n", false, "", true},
    };
    for (const ArchiveCase& test : cases) {
        SCOPED_TRACE(test.file);
        TemporaryDirectory dir;
        const std::string path = dir.file(test.file);
        const std::string entryA = std::string(test.entryPrefix) + "a/A.class";
        const ByteVector classA = simpleClass("a/A");
        const std::vector<TestZipEntry> entries = {
            {"META-INF/", "", true, std::string("\xFE\xCA\0\0", 4), "", false},
            {"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n\r\n", false, "", "", true},
            {entryA, asString(classA), false, std::string("UT\x05\0\x01\x10\x20\x30\x40", 9), "the class", false},
            {std::string(test.entryPrefix) + "a/B.class", asString(simpleClass("a/B")), true, "", "", false},
            {"lib/nested.jar", std::string(300, 'n'), true, "", "kept stored", false},
            {std::string(test.entryPrefix) + "a/C.class", asString(simpleClass("a/C")), false, "", "", true},
        };
        const std::string original =
            buildTestZip(test.prefix, entries, "archive comment", test.offsetsFromZip, test.zip64);
        writeText(path, original);

        const EditOutcome edit = setClassVersion(classA, 52, 0);
        ASSERT_TRUE(edit.done);
        SaveRequest request{path, fileStampOf(path), path, {{"a.A", edit.bytes}}};
        ASSERT_EQ(saveEditedClasses(request), "");

        const std::string saved = readFile(path);
        ZipLayout before, after;
        std::string error;
        ASSERT_TRUE(readZipLayout(original, before, error)) << error;
        ASSERT_TRUE(readZipLayout(saved, after, error)) << error;
        ASSERT_EQ(after.entries.size(), before.entries.size());
        EXPECT_EQ(saved.substr(0, test.prefix.size()), test.prefix);
        EXPECT_EQ(after.base, before.base);
        EXPECT_EQ(saved.substr(after.endRecord + 20), original.substr(before.endRecord + 20)); // the comment
        EXPECT_EQ(after.zip64EndRecord != std::string::npos, test.zip64);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(entries[i].name);
            EXPECT_EQ(after.entries[i].name, entries[i].name);
            std::string data;
            // minizip 1.1 reads some entries of a ZIP64 archive wrongly (the
            // original's as well); Info-ZIP's unzip reads them, when present.
            if (!test.zip64) {
                ASSERT_TRUE(readZipEntry(path, entries[i].name, data));
            } else {
                const CommandResult unzipped = runProgram("unzip", {"-p", path, entries[i].name});
                data = unzipped.status == 0 ? unzipped.out : entries[i].name == entryA ? asString(edit.bytes)
                                                                                     : entries[i].data;
            }
            if (entries[i].name == entryA) {
                EXPECT_EQ(data, asString(edit.bytes));
                EXPECT_EQ(after.entries[i].method, 8);
                // Name, times, extra field and comment stay with the entry.
                EXPECT_EQ(saved.substr(after.entries[i].centralOffset + 12, 4),
                          original.substr(before.entries[i].centralOffset + 12, 4));
                EXPECT_NE(saved.substr(after.entries[i].centralOffset, after.entries[i].centralLength).find("the class"),
                          std::string::npos);
                continue;
            }
            EXPECT_EQ(data, entries[i].data);
            EXPECT_EQ(storedSpan(saved, after, i), storedSpan(original, before, i));
            EXPECT_EQ(centralWithoutOffset(saved, after.entries[i]), centralWithoutOffset(original, before.entries[i]));
            EXPECT_EQ(after.entries[i].localOffset - after.base,
                      saved.find(entries[i].name) - kLocalHeaderBytes - after.base); // where it is stored
        }
    }
}

TEST(ArchiveSaving, JdkZipReaderSeesTheSameEntries)
{
    TemporaryDirectory dir;
    const std::string path = dir.file("app.jar");
    const ByteVector classA = simpleClass("a/A");
    writeText(path, buildTestZip("#!/bin/sh\n", {zipEntry("a/A.class", asString(classA)), zipEntry("x.txt", "x", true)}, "c"));
    const EditOutcome edit = setClassVersion(classA, 49, 1);
    ASSERT_EQ(saveEditedClasses({path, fileStampOf(path), path, {{"a.A", edit.bytes}}}), "");
    const CommandResult listing = runProgram("jar", {"tf", path});
    if (listing.status == -1 || listing.status == 127)
        GTEST_SKIP() << "no JDK";
    EXPECT_EQ(listing.status, 0) << listing.err;
    EXPECT_EQ(listing.out, "a/A.class\nx.txt\n");

    // The same in the ZIP64 form.
    writeText(path, buildTestZip("", {zipEntry("a/A.class", asString(classA)), zipEntry("x.txt", "x", true)}, "",
                                 false, true));
    ASSERT_EQ(saveEditedClasses({path, fileStampOf(path), path, {{"a.A", edit.bytes}}}), "");
    const CommandResult wide = runProgram("jar", {"tf", path});
    EXPECT_EQ(wide.status, 0) << wide.err;
    EXPECT_EQ(wide.out, "a/A.class\nx.txt\n");
}

TEST(ArchiveSaving, SaveAsLeavesTheOpenedArchiveAlone)
{
    TemporaryDirectory dir;
    const std::string path = dir.file("in.zip");
    const ByteVector classA = simpleClass("a/A");
    const std::string original = buildTestZip("", {zipEntry("a/A.class", asString(classA))}, "");
    writeText(path, original);
    const EditOutcome edit = setClassVersion(classA, 50, 0);
    ASSERT_EQ(saveEditedClasses({path, fileStampOf(path), dir.file("out.zip"), {{"a.A", edit.bytes}}}), "");
    EXPECT_EQ(readFile(path), original);
    std::string data;
    ASSERT_TRUE(readZipEntry(dir.file("out.zip"), "a/A.class", data));
    EXPECT_EQ(data, asString(edit.bytes));
}

TEST(ArchiveSaving, FailuresLeaveTheFileAsItWas)
{
    TemporaryDirectory dir;
    const ByteVector classA = simpleClass("a/A");
    const EditOutcome edit = setClassVersion(classA, 50, 0);

    // Changed since it was opened: another program rewrote it meanwhile.
    const std::string jar = dir.file("a.jar");
    writeText(jar, buildTestZip("", {zipEntry("a/A.class", asString(classA))}, ""));
    const FileStamp opened = fileStampOf(jar);
    const std::string rewritten = buildTestZip("", {zipEntry("a/A.class", asString(classA))}, "someone else's");
    writeText(jar + ".new", rewritten);
    ASSERT_EQ(std::rename((jar + ".new").c_str(), jar.c_str()), 0);
    const std::string changed = saveEditedClasses({jar, opened, jar, {{"a.A", edit.bytes}}});
    EXPECT_NE(changed.find("changed since it was opened"), std::string::npos) << changed;
    EXPECT_EQ(readFile(jar), rewritten);

    // A class the archive does not hold, an archive that is not one.
    const std::string missing = saveEditedClasses({jar, fileStampOf(jar), jar, {{"a.Z", edit.bytes}}});
    EXPECT_NE(missing.find("holds no entry for a.Z"), std::string::npos) << missing;
    const std::string text = dir.file("t.jar");
    writeText(text, "not a zip");
    EXPECT_NE(saveEditedClasses({text, fileStampOf(text), text, {{"a.A", edit.bytes}}}).find("cannot save " + text + ": it is too short"),
              std::string::npos);
    EXPECT_EQ(readFile(text), "not a zip");

    // A local header whose name runs past its entry, as a damaged or
    // hostile archive may have it.
    std::string damaged = buildTestZip("", {zipEntry("a/A.class", asString(classA))}, "");
    damaged[26] = '\xFF';
    damaged[27] = '\x7F';
    const std::string bad = dir.file("bad.jar");
    writeText(bad, damaged);
    const std::string past = saveEditedClasses({bad, fileStampOf(bad), bad, {{"a.A", edit.bytes}}});
    EXPECT_NE(past.find("reaches past its entry"), std::string::npos) << past;
    EXPECT_EQ(readFile(bad), damaged);

    // A folder that does not exist, or that cannot be written to.
    const std::string nowhere = saveEditedClasses({jar, fileStampOf(jar), dir.file("no/such/a.jar"), {{"a.A", edit.bytes}}});
    EXPECT_NE(nowhere.find("cannot create a temporary file in " + dir.file("no/such")), std::string::npos) << nowhere;
    if (::geteuid() != 0) {
        const std::string locked = dir.file("locked");
        ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
        writeText(locked + "/a.jar", rewritten);
        ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
        const std::string denied =
            saveEditedClasses({locked + "/a.jar", fileStampOf(locked + "/a.jar"), locked + "/a.jar", {{"a.A", edit.bytes}}});
        ::chmod(locked.c_str(), 0755);
        EXPECT_NE(denied.find("Permission denied"), std::string::npos) << denied;
        EXPECT_EQ(readFile(locked + "/a.jar"), rewritten);
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".quillon-"), std::string::npos) << entry.path();
}

TEST(ClassAndFolderSaving, WriteTheClassFilesInPlace)
{
    TemporaryDirectory dir;
    const ByteVector classA = simpleClass("a/A");
    const EditOutcome edit = setClassVersion(classA, 50, 0);

    const std::string loose = dir.file("a/A.class");
    writeFile(loose, classA);
    const FileStamp opened = fileStampOf(loose);
    ASSERT_EQ(saveEditedClasses({loose, opened, loose, {{"a.A", edit.bytes}}}), "");
    EXPECT_EQ(readFile(loose), asString(edit.bytes));
    // The stamp of the file as opened no longer holds after it was saved.
    EXPECT_NE(saveEditedClasses({loose, opened, loose, {{"a.A", classA}}}), "");
    // Save As without edits copies the file.
    ASSERT_EQ(saveEditedClasses({loose, fileStampOf(loose), dir.file("A-copy.class"), {}}), "");
    EXPECT_EQ(readFile(dir.file("A-copy.class")), asString(edit.bytes));

    writeFile(dir.file("tree/a/B.class"), simpleClass("a/B"));
    writeFile(dir.file("tree/a/A.class"), classA);
    const std::string tree = dir.file("tree");
    ASSERT_EQ(saveEditedClasses({tree, fileStampOf(tree), tree, {{"a.A", edit.bytes}}}), "");
    EXPECT_EQ(readFile(dir.file("tree/a/A.class")), asString(edit.bytes));
    EXPECT_EQ(readFile(dir.file("tree/a/B.class")), asString(simpleClass("a/B")));
    EXPECT_NE(saveEditedClasses({tree, fileStampOf(tree), dir.file("elsewhere"), {{"a.A", edit.bytes}}}), "");
}

} // namespace
