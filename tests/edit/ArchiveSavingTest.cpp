// Saving edited classes into archives, class files and folders: the changed
// class reads back, every other entry of an archive stays byte for byte as
// it was stored, and a save that cannot be done leaves the file as it was.
#include "CJClassSource.hpp"
#include "ClassPath.hpp"
#include "FileOpening.hpp"
#include "FileSaving.hpp"
#include "JarSignature.hpp"
#include "OpenFiles.hpp"
#include "RunProgram.hpp"
#include "TestFiles.hpp"
#include "TestZip.hpp"
#include "ZipRewrite.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <iterator>
#include <memory>
#include <unistd.h>

namespace {

// Reads the whole file in binary mode; a file that cannot be opened gives an empty string, because
// both iterators then start at end of stream.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A temporary binary stream writes the bytes without newline translation; a failed write is not
// reported.
void writeText(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string asString(const ByteVector& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Builds an entry that is not stored unless `stored` is true; the trace labels elsewhere call that
// other kind deflated.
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
    // Entries need not lie in central-directory order, so the span ends at the nearest local
    // header above this one, or at the central directory for the last one. Example: local headers
    // at 0, 120 and 60 with the central directory at 200; the span of the entry at 60 runs to 120,
    // and the one at 120 runs to 200.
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
    // The offset field is 8 bytes in the ZIP64 form and 4 in the plain header. Overwriting it with
    // as many zero bytes lets the headers of moved entries compare equal while every other byte
    // must still match.
    header.replace(entry.offsetField, entry.offsetIsWide ? 8 : 4, entry.offsetIsWide ? 8 : 4, '\0');
    return header;
}

// The fixed part of a ZIP local file header, which the entry's name follows directly.
constexpr std::size_t kLocalHeaderBytes = 30;

// One archive kind to save into: `prefix` is written ahead of the ZIP data, and `offsetsFromZip`
// and `zip64` are handed to buildTestZip. The save must keep the layout's base and, for zip64, the
// ZIP64 end record.
struct ArchiveCase {
    const char* file;
    std::string prefix;
    bool offsetsFromZip;
    const char* entryPrefix; // where the archive kind keeps its classes
    bool zip64 = false;
};

TEST(ArchiveSaving, OnlyTheChangedClassIsWrittenAnew)
{
    // Four kinds: a jar with a shell-script prefix, a plain zip with none, a jmod with its own
    // four-byte header and its classes under classes/, and a ZIP64 jar with a prefix.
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
        // A folder entry comes first, then a manifest, stored and non-stored classes, and a nested
        // jar kept stored. Some entries carry extra fields or comments. Only entryA is edited, so
        // every other entry has to come through unchanged.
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

        // Only the class's version changes. The dotted name a.A is how the save request names the
        // entry a/A.class under the kind's entry prefix.
        const EditOutcome edit = setClassVersion(classA, 52, 0);
        ASSERT_TRUE(edit.done);
        // Source path, its stamp when opened, destination path, then the changed classes by dotted
        // name. An empty returned string means the save succeeded.
        SaveRequest request{path, fileStampOf(path), path, {{"a.A", edit.bytes}}};
        ASSERT_EQ(saveEditedClasses(request), "");

        const std::string saved = readFile(path);
        ZipLayout before, after;
        std::string error;
        ASSERT_TRUE(readZipLayout(original, before, error)) << error;
        ASSERT_TRUE(readZipLayout(saved, after, error)) << error;
        ASSERT_EQ(after.entries.size(), before.entries.size());
        // The bytes ahead of the ZIP data survive, and the layout keeps the same base.
        EXPECT_EQ(saved.substr(0, test.prefix.size()), test.prefix);
        EXPECT_EQ(after.base, before.base);
        // In the ZIP end record, offset 20 holds the comment's length and offset 22 the comment
        // itself, so this compares both with the archive as first written.
        EXPECT_EQ(saved.substr(after.endRecord + 20), original.substr(before.endRecord + 20)); // the comment
        // The saved archive has a ZIP64 end record exactly when it was built in ZIP64 form.
        EXPECT_EQ(after.zip64EndRecord != std::string::npos, test.zip64);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(entries[i].name);
            EXPECT_EQ(after.entries[i].name, entries[i].name);
            std::string data;
            // minizip 1.1 reads some entries of a ZIP64 archive wrongly (the
            // original's as well): Zip64EntriesReadBackWithUnzip reads them.
            const bool readable = !test.zip64;
            // For ZIP64 archives the content is not read here; the layout checks below still run.
            if (readable) {
                ASSERT_TRUE(readZipEntry(path, entries[i].name, data));
            }
            if (entries[i].name == entryA) {
                if (readable) {
                    EXPECT_EQ(data, asString(edit.bytes));
                }
                // Method 8 is deflate in the ZIP format: the edited class is written compressed
                // whether or not its entry was before.
                EXPECT_EQ(after.entries[i].method, 8);
                // Name, times, extra field and comment stay with the entry.
                EXPECT_EQ(saved.substr(after.entries[i].centralOffset + 12, 4),
                          original.substr(before.entries[i].centralOffset + 12, 4));
                EXPECT_NE(saved.substr(after.entries[i].centralOffset, after.entries[i].centralLength).find("the class"),
                          std::string::npos);
                continue;
            }
            if (readable) {
                EXPECT_EQ(data, entries[i].data);
            }
            // Every untouched entry keeps its local header and data byte for byte, and its central
            // header differs at most in the offset field.
            EXPECT_EQ(storedSpan(saved, after, i), storedSpan(original, before, i));
            EXPECT_EQ(centralWithoutOffset(saved, after.entries[i]), centralWithoutOffset(original, before.entries[i]));
            // A name's first appearance in the file is in its own local header, which starts 30
            // bytes earlier, so this checks that the recorded offset points at where the entry
            // really lies.
            EXPECT_EQ(after.entries[i].localOffset - after.base,
                      saved.find(entries[i].name) - kLocalHeaderBytes - after.base); // where it is stored
        }
    }
}

// What minizip cannot read of a ZIP64 archive, Info-ZIP's unzip reads: the
// edited entry and every other one read back. Without unzip, or with one
// that cannot read the archive as it was built, nothing is compared.
TEST(ArchiveSaving, Zip64EntriesReadBackWithUnzip)
{
    TemporaryDirectory dir;
    const std::string path = dir.file("wide.jar");
    const ByteVector classA = simpleClass("a/A");
    const std::vector<TestZipEntry> entries = {zipEntry("a/A.class", asString(classA)),
                                               zipEntry("a/B.class", asString(simpleClass("a/B")), true),
                                               zipEntry("notes.txt", "kept as it was")};
    writeText(path, buildTestZip("#!/bin/sh\n", entries, "", false, true));
    // unzip is run on the archive before the save. A status of -1 or 127 is taken to mean no unzip
    // could be run; any other failure means this unzip cannot read the archive as built, so a
    // later comparison would prove nothing.
    const CommandResult probe = runProgram("unzip", {"-t", path});
    if (probe.status == -1 || probe.status == 127)
        GTEST_SKIP() << "no unzip on the PATH: the ZIP64 entries are not read back";
    if (probe.status != 0)
        GTEST_SKIP() << "this unzip cannot read the ZIP64 archive as it was built: " << probe.out << probe.err;

    const EditOutcome edit = setClassVersion(classA, 52, 0);
    ASSERT_EQ(saveEditedClasses({path, fileStampOf(path), path, {{"a.A", edit.bytes}}}), "");
    // After the save the whole archive must pass unzip's test, and each entry printed with -p must
    // match: the edited bytes for a/A.class and the built data for the rest.
    const CommandResult tested = runProgram("unzip", {"-t", path});
    EXPECT_EQ(tested.status, 0) << tested.out << tested.err;
    for (const TestZipEntry& entry : entries) {
        SCOPED_TRACE(entry.name);
        const CommandResult unzipped = runProgram("unzip", {"-p", path, entry.name});
        ASSERT_EQ(unzipped.status, 0) << unzipped.err;
        EXPECT_EQ(unzipped.out, entry.name == "a/A.class" ? asString(edit.bytes) : entry.data);
    }
}

// The bytes of the class `internalName` as the class list's File > Open
// reads them from the archive at `path`; empty when it is not found.
std::string classAsRead(const std::string& path, const std::string& internalName)
{
    // Each call opens the class sources for `path` alone and resets them afterwards, so two calls
    // on the same path see the file as it is at that moment. The unique_ptr frees the buffer
    // findClass returns; when the class or its bytes are not found, the result is empty.
    openClassSources(path);
    CJClassSource source;
    const std::unique_ptr<antlr::CharBuffer> input(source.findClass(internalName));
    const std::string bytes = input && source.classBytes() ? asString(*source.classBytes()) : "";
    resetClassSources();
    return bytes;
}

// The class shown is the one the JVM reads; the save writes into that entry
// and leaves its namesakes as they are stored.
TEST(ArchiveSaving, WritesIntoTheEntryTheClassIsReadFrom)
{
    // `read` is the index, within `names`, of the entry the class lookup is expected to return.
    struct Case {
        const char* what;
        std::vector<std::string> names; // each entry a version of a/A
        std::size_t read;               // the entry read, and so edited
    };
    // The cases pin the lookup rule. Among same-named entries the last one wins. A plain name wins
    // over one ending in a slash, which is used only when alone. A top-level entry wins over one
    // under BOOT-INF/classes, whichever comes first.
    const Case cases[] = {
        {"two entries of one name: the last", {"a/A.class", "a/A.class"}, 1},
        {"three, another entry between", {"a/A.class", "a/A.class", "a/B.class", "a/A.class"}, 3},
        {"a folder's name beside the plain one", {"a/A.class", "a/A.class/"}, 0},
        {"only a folder's name", {"a/A.class/"}, 0},
        {"at the top of a jar before BOOT-INF/classes", {"a/A.class", "BOOT-INF/classes/a/A.class"}, 0},
        {"BOOT-INF/classes first in the directory", {"BOOT-INF/classes/a/A.class", "a/A.class"}, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        TemporaryDirectory dir;
        const std::string path = dir.file("dup.jar");
        std::vector<TestZipEntry> entries;
        for (std::size_t i = 0; i < test.names.size(); ++i) {
            ByteVector version = simpleClass(test.names[i] == "a/B.class" ? "a/B" : "a/A");
            // Byte 5 is the low byte of the minor version, so entry i carries i + 1 there. Odd
            // indexes are stored, so both kinds of entry appear among the namesakes.
            version[5] = static_cast<unsigned char>(i + 1); // the minor version tells them apart
            entries.push_back(zipEntry(test.names[i], asString(version), i % 2 == 1));
        }
        const std::string original = buildTestZip("", entries, "");
        writeText(path, original);
        const std::string read = classAsRead(path, "a/A");
        // The lookup is checked before saving, so a wrong choice shows up here and not as a
        // confusing layout mismatch later.
        ASSERT_EQ(read, entries[test.read].data);

        // The edit starts from the bytes actually read; if the save wrote into another namesake,
        // the read-back below would return something else.
        const EditOutcome edit = setClassVersion(ByteVector(read.begin(), read.end()), 60, 0);
        ASSERT_TRUE(edit.done) << edit.error;
        ASSERT_EQ(saveEditedClasses({path, fileStampOf(path), path, {{"a.A", edit.bytes}}}), "");
        EXPECT_EQ(classAsRead(path, "a/A"), asString(edit.bytes));

        const std::string saved = readFile(path);
        ZipLayout before, after;
        std::string error;
        ASSERT_TRUE(readZipLayout(original, before, error) && readZipLayout(saved, after, error)) << error;
        ASSERT_EQ(after.entries.size(), entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(after.entries[i].name, entries[i].name);
            // Only the entry that was read may change; each namesake keeps its stored span
            // exactly.
            if (i != test.read) {
                EXPECT_EQ(storedSpan(saved, after, i), storedSpan(original, before, i));
            } else {
                EXPECT_NE(storedSpan(saved, after, i), storedSpan(original, before, i));
            }
        }
    }
}

// A nested archive whose classes do not change is copied as it is stored;
// one whose class changes is rewritten the same way and stored.
TEST(ArchiveSaving, NestedArchiveCopiedOrRewrittenStored)
{
    // The inner archive holds a class and a stored text entry and has the comment "inner". The
    // outer n.jar is tried once stored and once not.
    const ByteVector classC = simpleClass("p/C");
    const std::vector<TestZipEntry> innerEntries = {zipEntry("p/C.class", asString(classC)),
                                                    zipEntry("notes.txt", "inner notes", true)};
    const std::string inner = buildTestZip("", innerEntries, "inner");
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "stored" : "deflated");
        TemporaryDirectory dir;
        const std::string path = dir.file("fat.jar");
        // m.jar holds the same inner archive with nothing in it edited, so it is expected back
        // byte for byte.
        const std::vector<TestZipEntry> entries = {zipEntry("BOOT-INF/classes/a/A.class", asString(simpleClass("a/A"))),
                                                   zipEntry("BOOT-INF/lib/n.jar", inner, stored),
                                                   zipEntry("BOOT-INF/lib/m.jar", inner, true)};
        const std::string original = buildTestZip("", entries, "");
        writeText(path, original);
        const EditOutcome edit = setClassVersion(classC, 50, 0);
        // The part before "!/" names the nested archive's entry in the outer one, and the part
        // after names the class inside it.
        const std::string nestedName = "BOOT-INF/lib/n.jar!/p.C";
        ASSERT_EQ(saveEditedClasses({path, fileStampOf(path), path, {{nestedName, edit.bytes}}}), "");

        const std::string saved = readFile(path);
        ZipLayout before, after;
        std::string error;
        ASSERT_TRUE(readZipLayout(original, before, error) && readZipLayout(saved, after, error)) << error;
        ASSERT_EQ(after.entries.size(), 3u);
        EXPECT_EQ(storedSpan(saved, after, 0), storedSpan(original, before, 0));
        EXPECT_EQ(storedSpan(saved, after, 2), storedSpan(original, before, 2));
        // Method 0 is stored in the ZIP format: the rewritten nested archive is stored even when
        // it was compressed before.
        EXPECT_EQ(after.entries[1].method, 0);

        // The nested archive: its class changed, everything else as it was.
        std::string rewritten;
        ASSERT_TRUE(readZipEntry(path, "BOOT-INF/lib/n.jar", rewritten));
        ZipLayout innerBefore, innerAfter;
        ASSERT_TRUE(readZipLayout(inner, innerBefore, error) && readZipLayout(rewritten, innerAfter, error)) << error;
        // The inner text entry keeps its bytes; offset 22 of the end record is where the comment
        // begins, so the tail must be exactly "inner".
        EXPECT_EQ(storedSpan(rewritten, innerAfter, 1), storedSpan(inner, innerBefore, 1));
        EXPECT_EQ(rewritten.substr(innerAfter.endRecord + 22), "inner");

        // Read back as the class list reads it.
        OpenFiles& open = openFiles();
        // The class is read back through OpenFiles as the class list reads it. Then both the open
        // files and the class sources are cleared, so the next save and the next case start from
        // nothing.
        open.open({path});
        const std::optional<ListedClassRef> ref = open.findListed(0, nestedName);
        ASSERT_TRUE(ref);
        ByteVector read;
        ASSERT_TRUE(open.readClassBytes(*ref, read));
        EXPECT_EQ(read, edit.bytes);
        open.clear();
        resetClassSources();

        // Naming a class that the nested archive does not hold fails, and the message names both
        // the nested entry and the class.
        const std::string missing =
            saveEditedClasses({path, fileStampOf(path), path, {{"BOOT-INF/lib/n.jar!/p.Z", edit.bytes}}});
        EXPECT_NE(missing.find("the nested archive BOOT-INF/lib/n.jar: it holds no entry for p.Z"), std::string::npos)
            << missing;
        resetClassSources();
    }
}

// A signed archive whose class changes is not saved unless its signature
// may go; then the signature files and the manifest's digests go, and
// everything else stays as it was.
TEST(ArchiveSaving, SignedArchiveRefusedOrUnsigned)
{
    TemporaryDirectory dir;
    const std::string path = dir.file("signed.jar");
    // The A section holds only a digest and so must vanish whole; the B section also has X-Kept
    // and must stay without its digest.
    const std::string manifest = "Manifest-Version: 1.0\r\nCreated-By: 17 (Test)\r\n\r\n"
                                 "Name: a/A.class\r\nSHA-256-Digest: AAAA\r\n\r\n"
                                 "Name: a/B.class\r\nSHA-256-Digest: BBBB\r\nX-Kept: yes\r\n\r\n";
    const ByteVector classA = simpleClass("a/A");
    const std::vector<TestZipEntry> entries = {zipEntry("META-INF/MANIFEST.MF", manifest),
                                               zipEntry("META-INF/SIGNER.SF", "Signature-Version: 1.0\r\n\r\n"),
                                               zipEntry("META-INF/SIGNER.RSA", std::string(40, 'r'), true),
                                               zipEntry("a/A.class", asString(classA)),
                                               zipEntry("a/B.class", asString(simpleClass("a/B")), true)};
    const std::string original = buildTestZip("", entries, "");
    writeText(path, original);
    const EditOutcome edit = setClassVersion(classA, 50, 0);

    SaveRequest request{path, fileStampOf(path), path, {{"a.A", edit.bytes}}};
    // Without `unsign` the save is refused with both signature files named, and the file keeps
    // every byte.
    const std::string refused = saveEditedClasses(request);
    EXPECT_NE(refused.find("is signed (META-INF/SIGNER.SF, META-INF/SIGNER.RSA)"), std::string::npos) << refused;
    EXPECT_EQ(readFile(path), original);

    // With `unsign` both signature entries go, leaving three. The stored class a/B.class, index 4
    // before, must keep its span at index 2.
    request.unsign = true;
    ASSERT_EQ(saveEditedClasses(request), "");
    const std::string saved = readFile(path);
    ZipLayout before, after;
    std::string error;
    ASSERT_TRUE(readZipLayout(original, before, error) && readZipLayout(saved, after, error)) << error;
    ASSERT_EQ(after.entries.size(), 3u);
    EXPECT_EQ(after.entries[0].name, "META-INF/MANIFEST.MF");
    EXPECT_EQ(after.entries[1].name, "a/A.class");
    EXPECT_EQ(storedSpan(saved, after, 2), storedSpan(original, before, 4));
    std::string data;
    ASSERT_TRUE(readZipEntry(path, "META-INF/MANIFEST.MF", data));
    EXPECT_EQ(data, "Manifest-Version: 1.0\r\nCreated-By: 17 (Test)\r\n\r\nName: a/B.class\r\nX-Kept: yes\r\n\r\n");
    ASSERT_TRUE(readZipEntry(path, "a/A.class", data));
    EXPECT_EQ(data, asString(edit.bytes));
}

TEST(JarSignature, SignatureEntriesAreThoseRightInMetaInf)
{
    // Signature entries sit directly in META-INF, whatever the case of the letters, and end in
    // .SF, .RSA, .DSA or .EC, even with nothing before the dot. Subfolders, top-level names,
    // longer suffixes and a META-INF below another folder do not count.
    for (const char* name : {"META-INF/SIGNER.SF", "META-INF/SIGNER.RSA", "META-INF/X.DSA", "META-INF/X.EC",
                             "meta-inf/signer.sf", "META-INF/.SF"})
        EXPECT_TRUE(isSignatureEntry(name)) << name;
    for (const char* name : {"META-INF/sub/SIGNER.SF", "SIGNER.SF", "META-INF/SIGNER.SF.txt", "META-INF/MANIFEST.MF",
                             "META-INF/", "a/META-INF/X.RSA"})
        EXPECT_FALSE(isSignatureEntry(name)) << name;
    // The manifest is matched without regard to case and only directly in META-INF.
    EXPECT_TRUE(isManifestEntry("META-INF/MANIFEST.MF"));
    EXPECT_TRUE(isManifestEntry("meta-inf/manifest.mf"));
    EXPECT_FALSE(isManifestEntry("META-INF/sub/MANIFEST.MF"));
}

TEST(JarSignature, ManifestLosesOnlyTheDigestsOfItsEntries)
{
    struct Case {
        const char* what;
        std::string manifest;
        std::string expected;
    };
    // Digests go only from named sections, matched without regard to case. A section left with
    // nothing but its Name goes whole. Continuation lines, which start with a space, go with the
    // attribute before them. Line ends stay as they were, and a missing last blank line or an
    // empty input are handled too.
    const Case cases[] = {
        {"sections of digests alone go, line ends as they were",
         "Manifest-Version: 1.0\nMain-Class: Main\n\nName: A.class\nSHA-256-Digest: x\n\nName: B.class\nSHA1-Digest: y\n\n",
         "Manifest-Version: 1.0\nMain-Class: Main\n\n"},
        {"other attributes of a section stay, in their order",
         "Manifest-Version: 1.0\r\n\r\nName: p/\r\nSealed: true\r\nsha-256-digest: x\r\nX-Note: a\r\n\r\n",
         "Manifest-Version: 1.0\r\n\r\nName: p/\r\nSealed: true\r\nX-Note: a\r\n\r\n"},
        {"continuation lines go with their attribute",
         "Manifest-Version: 1.0\n\nName: a/very/long/name/that/goes/on/and/on/and/on/and/on/and/on/and/on/and/o\n n/A.class\n"
         "SHA-256-Digest: abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdef\n ghij\nX-Kept: 1\n\n",
         "Manifest-Version: 1.0\n\nName: a/very/long/name/that/goes/on/and/on/and/on/and/on/and/on/and/on/and/o\n n/A.class\n"
         "X-Kept: 1\n\n"},
        {"digests of the main section stay", "Manifest-Version: 1.0\nX-Digest: kept\n\n",
         "Manifest-Version: 1.0\nX-Digest: kept\n\n"},
        {"the last section without its blank line", "Manifest-Version: 1.0\n\nName: A.class\nMD5-Digest: x\n",
         "Manifest-Version: 1.0\n\n"},
        {"a main section alone, no line end", "Manifest-Version: 1.0", "Manifest-Version: 1.0"},
        {"nothing", "", ""},
    };
    for (const Case& test : cases)
        EXPECT_EQ(manifestWithoutEntryDigests(test.manifest), test.expected) << test.what;
}

TEST(ArchiveSaving, JdkZipReaderSeesTheSameEntries)
{
    TemporaryDirectory dir;
    const std::string path = dir.file("app.jar");
    const ByteVector classA = simpleClass("a/A");
    writeText(path, buildTestZip("#!/bin/sh\n", {zipEntry("a/A.class", asString(classA)), zipEntry("x.txt", "x", true)}, "c"));
    const EditOutcome edit = setClassVersion(classA, 49, 1);
    ASSERT_EQ(saveEditedClasses({path, fileStampOf(path), path, {{"a.A", edit.bytes}}}), "");
    // A status of -1 or 127 is taken as no jar tool; the skip comes after the save, so the save
    // itself has still been checked.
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
    // The destination differs from the source: the opened archive keeps every byte, and only the
    // new file holds the edit.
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
    // The stamp is taken before another file is renamed over the jar, so at save time the stamp no
    // longer matches; the save must refuse and keep the other program's bytes.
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
    // A text file is rejected as too short to be an archive and is left untouched.
    EXPECT_NE(saveEditedClasses({text, fileStampOf(text), text, {{"a.A", edit.bytes}}}).find("cannot save " + text + ": it is too short"),
              std::string::npos);
    EXPECT_EQ(readFile(text), "not a zip");

    // A local header whose name runs past its entry, as a damaged or
    // hostile archive may have it.
    std::string damaged = buildTestZip("", {zipEntry("a/A.class", asString(classA))}, "");
    // Bytes 26 and 27 of a ZIP local header hold the name length, little-endian. With no prefix
    // the first header starts at 0, so the name length becomes 0x7FFF, 32767, far past the entry's
    // end.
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
    // Directory permissions do not bind root, so the write-protected folder is checked only as
    // another user.
    if (::geteuid() != 0) {
        const std::string locked = dir.file("locked");
        ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
        writeText(locked + "/a.jar", rewritten);
        // Mode 0555 lets the folder be read and entered but gives no way to create a file in it,
        // so no temporary file can be made beside the jar.
        ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
        const std::string denied =
            saveEditedClasses({locked + "/a.jar", fileStampOf(locked + "/a.jar"), locked + "/a.jar", {{"a.A", edit.bytes}}});
        ::chmod(locked.c_str(), 0755);
        EXPECT_NE(denied.find("Permission denied"), std::string::npos) << denied;
        EXPECT_EQ(readFile(locked + "/a.jar"), rewritten);
    }
    // No temporary file, whose name would contain ".quillon-", may be left in the folder after any
    // of these failed saves.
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
    // A loose class file is overwritten in place with the edited bytes.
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
    // For a folder, the fifth member gives each class's bytes as they were read; the save writes
    // only a/A.class and leaves a/B.class alone.
    ASSERT_EQ(saveEditedClasses({tree, fileStampOf(tree), tree, {{"a.A", edit.bytes}}, {{"a.A", classA}}}), "");
    EXPECT_EQ(readFile(dir.file("tree/a/A.class")), asString(edit.bytes));
    EXPECT_EQ(readFile(dir.file("tree/a/B.class")), asString(simpleClass("a/B")));
    // Saving a folder to another destination is refused.
    EXPECT_NE(saveEditedClasses({tree, fileStampOf(tree), dir.file("elsewhere"), {{"a.A", edit.bytes}}, {{"a.A", classA}}}), "");
}

// Each changed class file of a folder is checked before any is written: one
// that another program changed since it was read stops the whole save.
TEST(ClassAndFolderSaving, FolderClassChangedOutsideIsNotOverwritten)
{
    TemporaryDirectory dir;
    const ByteVector classA = simpleClass("a/A"), classB = simpleClass("a/B");
    writeFile(dir.file("tree/a/A.class"), classA);
    writeFile(dir.file("tree/a/B.class"), classB);
    const std::string tree = dir.file("tree");
    // The folder's stamp is taken before a/B.class is rewritten outside, so only the per-class
    // check against the bytes as read can catch the change.
    const FileStamp opened = fileStampOf(tree);
    const EditOutcome editA = setClassVersion(classA, 50, 0), editB = setClassVersion(classB, 50, 0);

    ByteVector outside = classB;
    outside[5] = 7; // another build wrote the class meanwhile
    writeFile(dir.file("tree/a/B.class"), outside);
    const std::string failure = saveEditedClasses(
        {tree, opened, tree, {{"a.A", editA.bytes}, {"a.B", editB.bytes}}, {{"a.A", classA}, {"a.B", classB}}});
    EXPECT_NE(failure.find(dir.file("tree/a/B.class") + " changed since it was read"), std::string::npos) << failure;
    EXPECT_EQ(readFile(dir.file("tree/a/B.class")), asString(outside));
    EXPECT_EQ(readFile(dir.file("tree/a/A.class")), asString(classA));

    // A class file removed since is no less a change.
    std::filesystem::remove(dir.file("tree/a/B.class"));
    // A class file deleted since it was read also refuses the save, and the save does not create
    // it again.
    EXPECT_NE(saveEditedClasses({tree, opened, tree, {{"a.B", editB.bytes}}, {{"a.B", classB}}}), "");
    EXPECT_FALSE(std::filesystem::exists(dir.file("tree/a/B.class")));
}

// A file opened through a symbolic link is saved into the link's target,
// through a temporary file beside the target; the link stays a link.
TEST(ClassAndFolderSaving, SavesThroughSymbolicLinks)
{
    // `real` is the file itself. Each link is made at its path pointing at the given text; a
    // leading '@' makes the target absolute under the test folder, and without it the text stays
    // relative to the link's own folder.
    struct Case {
        const char* what;
        const char* real;                 // the file itself
        std::vector<std::pair<const char*, const char*>> links; // link, what it points to
        const char* opened;
        bool archive;
    };
    // In the last case links/app.jar points to ../store/link.jar, which points to app.jar inside
    // store, so the chain ends at store/app.jar.
    const Case cases[] = {
        {"an archive, relative link", "store/app.jar", {{"app.jar", "store/app.jar"}}, "app.jar", true},
        {"a class file, absolute link", "store/A.class", {{"classes/a/A.class", "@store/A.class"}}, "classes/a/A.class", false},
        {"a chain of two links", "store/deep/app.jar",
         {{"first.jar", "second.jar"}, {"second.jar", "store/deep/app.jar"}}, "first.jar", true},
        {"a link to a link in another folder", "store/app.jar",
         {{"links/app.jar", "../store/link.jar"}, {"store/link.jar", "app.jar"}}, "links/app.jar", true},
    };
    const ByteVector classA = simpleClass("a/A");
    const EditOutcome edit = setClassVersion(classA, 50, 0);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        TemporaryDirectory dir;
        const std::string real = dir.file(test.real);
        std::filesystem::create_directories(std::filesystem::path(real).parent_path());
        if (test.archive)
            writeText(real, buildTestZip("", {zipEntry("a/A.class", asString(classA))}, ""));
        else
            writeFile(real, classA);
        for (const auto& [link, to] : test.links) {
            std::filesystem::create_directories(std::filesystem::path(dir.file(link)).parent_path());
            const std::string pointsTo = to[0] == '@' ? dir.file(to + 1) : std::string(to);
            std::filesystem::create_symlink(pointsTo, dir.file(link));
        }
        const std::string opened = dir.file(test.opened);
        // After the save every link is still a link, the real file holds the edit, and no
        // temporary file is left anywhere in the tree, which the recursive scan checks.
        ASSERT_EQ(saveEditedClasses({opened, fileStampOf(opened), opened, {{"a.A", edit.bytes}}}), "");
        for (const auto& link : test.links)
            EXPECT_TRUE(std::filesystem::is_symlink(dir.file(link.first))) << link.first;
        if (test.archive) {
            std::string data;
            ASSERT_TRUE(readZipEntry(real, "a/A.class", data));
            EXPECT_EQ(data, asString(edit.bytes));
        } else {
            EXPECT_EQ(readFile(real), asString(edit.bytes));
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename().string().find(".quillon-"), std::string::npos) << entry.path();
    }

    // Save As onto a link writes into its target as well.
    TemporaryDirectory dir;
    writeFile(dir.file("A.class"), classA);
    writeFile(dir.file("store/B.class"), simpleClass("a/B"));
    // The destination B.class is a relative link to store/B.class, so the Save As must write the
    // target and keep B.class a link.
    std::filesystem::create_symlink("store/B.class", dir.file("B.class"));
    ASSERT_EQ(saveEditedClasses({dir.file("A.class"), fileStampOf(dir.file("A.class")), dir.file("B.class"),
                                 {{"a.A", edit.bytes}}}), "");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("B.class")));
    EXPECT_EQ(readFile(dir.file("store/B.class")), asString(edit.bytes));
}

} // namespace
