#include "CJClassSource.hpp"

#include "ArchiveIndex.hpp"
#include "ArchiveLayout.hpp"
#include "ArchiveReader.hpp"
#include "ClassCache.hpp"
#include "ClassFileLexer.hpp"
#include "ClassLookupOrder.hpp"
#include "ClassFileParser.hpp"
#include "ClassLoading.hpp"
#include "ClassNames.hpp"
#include "ClassPath.hpp"
#include "FolderListing.hpp"
#include "LoadDiagnostics.hpp"
#include "NestedArchive.hpp"
#include "Platform.hpp"
#include "Text.hpp"

#include <antlr/ANTLRException.hpp>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unordered_map>

namespace {

// Reads bytes in memory in place, without the copy an istringstream would
// make of them.
class EntryStreamBuf : public std::streambuf {
public:
    explicit EntryStreamBuf(const std::vector<unsigned char>& bytes)
    {
        char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
        setg(begin, begin, begin + bytes.size());
    }
};

// The whole content of the file at `path`; what could be read of it when
// reading fails part way, and nothing for a directory. Null when the file
// holds more than `limit` bytes.
std::shared_ptr<std::vector<unsigned char>> readWholeFile(const std::string& path, std::size_t limit)
{
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    std::ifstream file(path, std::ios::binary);
    char chunk[64 * 1024];
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        if (static_cast<std::size_t>(file.gcount()) > limit - bytes->size())
            return nullptr;
        bytes->insert(bytes->end(), chunk, chunk + file.gcount());
    }
    return bytes;
}

// The bytes that one more nested load may read, within the budget that the
// loads under way share.
std::size_t entryBudgetLeft()
{
    return kMaxEntryBytesInLoads - std::min(kMaxEntryBytesInLoads, LoadInProgress::entryBytesHeld());
}

std::string tooLargeFileMessage()
{
    return "class file too large to show: more than " + std::to_string(kMaxArchiveEntrySize) + " bytes";
}

// The nested archives that the classes being parsed came from, innermost
// last: a super class or interface is looked for first in the nested
// archive of the class that names it, as the class loaders of Spring Boot
// and of web containers look, then over the class path.
std::vector<std::string>& nestedArchivesBeingRead()
{
    static std::vector<std::string> s_archives;
    return s_archives;
}

class ReadingNestedArchive {
public:
    explicit ReadingNestedArchive(const std::string& root) : m_pushed(isNestedArchivePath(root))
    {
        if (m_pushed)
            nestedArchivesBeingRead().push_back(root);
    }
    ~ReadingNestedArchive()
    {
        if (m_pushed)
            nestedArchivesBeingRead().pop_back();
    }
    ReadingNestedArchive(const ReadingNestedArchive&) = delete;
    ReadingNestedArchive& operator=(const ReadingNestedArchive&) = delete;

private:
    bool m_pushed;
};

// Whether findClass reads the class path root `root` as an archive.
bool isArchiveRoot(const std::string& root)
{
    return isArchivePath(root) && !isOpenedFolder(root);
}

// The entry readArchiveEntry reads for `entryName`: a.b.C.class and
// a/b/C.class name the same entry.
std::string normalisedEntryName(const std::string& entryName)
{
    const std::string slashed = replaceChar(entryName, '.', '/');
    return slashed.substr(0, slashed.size() - std::min<std::size_t>(6, slashed.size())) + ".class";
}

// "p/B.class found for p/b only by ignoring case": how the stored name of an
// entry differs from the name asked for, where only the viewer's own
// readings make them one.
std::string ownReadingClause(const std::string& stored, const std::string& asked)
{
    std::string separators = stored;
    if (!separators.empty() && separators.back() == '/')
        separators.pop_back();
    const bool backslash = separators.find('\\') != std::string::npos;
    std::replace(separators.begin(), separators.end(), '\\', '/');
    const std::size_t body = separators.size() - std::min<std::size_t>(6, separators.size());
    const bool dot = separators.find('.') < body;
    std::replace(separators.begin(), separators.begin() + static_cast<std::ptrdiff_t>(body), '.', '/');
    std::vector<std::string> readings;
    if (separators != asked)
        readings.push_back("ignoring case");
    if (backslash)
        readings.push_back("reading '\\' as '/'");
    if (dot)
        readings.push_back("reading '.' as '/'");
    if (readings.empty())
        readings.push_back("the viewer's own reading of entry names");
    std::string clause = stored + " found for " + asked.substr(0, asked.size() - std::min<std::size_t>(6, asked.size()))
                         + " only by ";
    for (std::size_t i = 0; i < readings.size(); ++i)
        clause += (i == 0 ? "" : " and ") + readings[i];
    return clause;
}

// Whether findClass would find the class `internalName` in `root`, judged by
// the archive's index or the file's existence, without reading it.
bool rootHoldsClass(const std::string& root, const std::string& internalName)
{
    if (root.empty())
        return false;
    if (isArchiveRoot(root)) {
        const std::string entryName = archiveEntryNameOf(internalName);
        for (const std::string& prefix : classEntryPrefixesOf(root))
            if (findIndexedEntry(root, normalisedEntryName(prefix + entryName)))
                return true;
        return false;
    }
    std::error_code error;
    const std::filesystem::file_status status =
        std::filesystem::status(root + kDirectorySeparator + relativeClassPathOf(internalName), error);
    return !error && (std::filesystem::is_regular_file(status) || std::filesystem::is_directory(status));
}

// The root in which the class path, walked in its own order, finds the
// class. Remembered while the class path stays as it is: every class a
// scoped load reads or names asks for it, and the walk visits the roots
// before the one that holds the class, hundreds in a jar of nested jars.
std::optional<std::string> classPathRootOf(const std::string& internalName)
{
    static std::unordered_map<std::string, std::optional<std::string>> s_found;
    static unsigned long long s_generation = 0;
    if (s_generation != classPathGeneration()) {
        s_found.clear();
        s_generation = classPathGeneration();
    }
    const auto known = s_found.find(internalName);
    if (known != s_found.end())
        return known->second;
    std::optional<std::string> root;
    while ((root = nextClassPathRoot(root)))
        if (rootHoldsClass(*root, internalName))
            break;
    s_found.emplace(internalName, root);
    return root;
}

// Whether the class was found in no root of the class path when it was
// last asked for; the scoped lookups walk a subset of those roots.
bool knownMissing(const std::string& internalName)
{
    const LoadFailure* failure = earlierLoadFailure(internalName);
    return failure && failure->message.empty() && !failure->byLoadsAround && !failure->bytes;
}

} // namespace

CJClassSource::CJClassSource() = default;

CJClassSource::~CJClassSource() = default;

antlr::CharBuffer* CJClassSource::findClass(const std::string& name)
{
    if (!isLookupSafeClassName(name))
        return nullptr;
    if (const LookupGroups* groups = scopedLookupGroups()) {
        antlr::CharBuffer* input = nullptr;
        const std::optional<std::string> root = groups->firstFrom(scopedLookupRoot(), [&](const std::string& r) {
            return (input = readClassIn(r, name)) != nullptr;
        });
        if (root)
            m_strFoundRoot = *root;
        return input;
    }
    if (!nestedArchivesBeingRead().empty()) {
        const std::string nested = nestedArchivesBeingRead().back();
        if (antlr::CharBuffer* input = readClassIn(nested, name)) {
            m_strFoundRoot = nested;
            return input;
        }
    }
    std::optional<std::string> root;
    while ((root = nextClassPathRoot(root))) {
        if (antlr::CharBuffer* input = readClassIn(*root, name)) {
            m_strFoundRoot = *root;
            return input;
        }
    }
    return nullptr;
}

antlr::CharBuffer* CJClassSource::readClassIn(const std::string& root, const std::string& name)
{
    if (root.empty())
        return nullptr;
    if (isArchiveRoot(root)) {
        const std::string entryName = archiveEntryNameOf(name);
        for (const std::string& prefix : classEntryPrefixesOf(root))
            if (antlr::CharBuffer* input = readArchiveEntry(root, prefix + entryName))
                return input;
        return nullptr;
    }
    return openClassFile(root + kDirectorySeparator + relativeClassPathOf(name));
}

antlr::CharBuffer* CJClassSource::readArchiveEntry(const std::string& archivePath, const std::string& entryName)
{
    const std::string folded = foldToLowerAscii(archivePath);
    if (folded.empty() || !isArchivePath(folded))
        return nullptr;
    // A nested archive is no file whose name a file system could fold: its
    // folded spelling would only be one more root that holds nothing (and a
    // new root forgets every remembered failure, for each nested archive read).
    if (!isNestedArchivePath(archivePath))
        addToClassPath(folded);

    const std::string normalised = normalisedEntryName(entryName);

    const std::size_t budget = entryBudgetLeft();
    const std::optional<IndexedEntry> entry = findIndexedEntry(archivePath, normalised);
    if (!entry)
        return nullptr;
    // A class named by the one being parsed, found only by the viewer's own
    // reading of the name, is one the JVM would not find.
    if (LoadInProgress::depth() > 0) {
        const std::string stored = entryFoundByOwnReading(archivePath, normalised);
        if (!stored.empty())
            noteReadingDisagreement(archivePath, ownReadingClause(stored, normalised));
    }
    if (entry->uncompressedSize > budget && entry->uncompressedSize <= kMaxArchiveEntrySize) {
        m_bRefusedForBudget = true;
        return nullptr;
    }
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    if (!readArchiveEntryBytes(archivePath, normalised, *bytes, budget))
        return nullptr;
    return new antlr::CharBuffer(readFrom(std::move(bytes)));
}

std::istream& CJClassSource::readFrom(std::shared_ptr<std::vector<unsigned char>> bytes)
{
    m_pStream.reset();
    m_pEntryStreamBuf.reset();
    m_pBytes = std::move(bytes);
    m_pEntryStreamBuf = std::make_unique<EntryStreamBuf>(*m_pBytes);
    m_pStream = std::make_unique<std::istream>(m_pEntryStreamBuf.get());
    return *m_pStream;
}

antlr::CharBuffer* CJClassSource::openClassFile(const std::string& path)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return nullptr;
    // A directory passes (its parse then fails on the empty input); a pipe or
    // device does not, since reading one could block or never end.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !(std::filesystem::is_regular_file(status) || std::filesystem::is_directory(status)))
        return nullptr;
    // Bounded like an archive entry, and by the budget of the loads under way.
    if (std::filesystem::is_regular_file(status)) {
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (!error && size <= kMaxArchiveEntrySize && size > entryBudgetLeft()) {
            m_bRefusedForBudget = true;
            return nullptr;
        }
    }
    auto bytes = readWholeFile(replaceChar(path, '/', kDirectorySeparator), std::min(kMaxArchiveEntrySize, entryBudgetLeft()));
    if (!bytes)
        return nullptr;
    return new antlr::CharBuffer(readFrom(std::move(bytes)));
}

RefAST CJClassSource::loadClass(const std::string& name)
{
    if (!isLookupSafeClassName(name))
        return nullAST;
    // The class and those it names are read as one snapshot of the archives.
    ArchiveReadRound round;
    const std::string internalName = replaceChar(name, '.', '/');
    // Looked up from where the class that names it came from, a class is
    // cached under its plain name only where the class path finds it too,
    // so that a plain name always means the class path's class.
    const LookupGroups* groups = scopedLookupGroups();
    std::optional<std::string> scopedRoot;
    std::string key = internalName;
    m_strCacheKey = key;
    if (groups && knownMissing(internalName))
        return nullAST;
    if (groups) {
        scopedRoot = groups->firstFrom(scopedLookupRoot(),
                                       [&](const std::string& root) { return rootHoldsClass(root, internalName); });
        if (scopedRoot && classPathRootOf(internalName) != scopedRoot)
            key = qualifiedCacheKey(*scopedRoot, internalName);
    }
    m_strCacheKey = key;
    if (RefAST cached = cachedClass(key)) {
        m_strClassName = internalName;
        return cached;
    }
    if (const LoadFailure* failure = earlierLoadFailure(key)) {
        // Said again when the class is asked for itself, not when a class
        // that names it is loaded.
        if (LoadInProgress::depth() == 0 && !failure->message.empty())
            reportLoadProblem(failure->message);
        return nullAST;
    }
    if (LoadInProgress::isUnderWay(key)) {
        reportLoadProblem("Cyclic class hierarchy: " + internalName + " is already being loaded");
        return nullAST;
    }
    if (LoadInProgress::depth() >= kMaxNestedLoadDepth) {
        reportLoadProblem("Class hierarchy deeper than " + std::to_string(kMaxNestedLoadDepth) + " classes: "
                          + internalName + " not loaded");
        return nullAST;
    }

    m_bRefusedForBudget = false;
    std::unique_ptr<antlr::CharBuffer> input;
    if (!groups) {
        input.reset(findClass(internalName));
    } else if (scopedRoot) {
        input.reset(readClassIn(*scopedRoot, internalName));
        m_strFoundRoot = *scopedRoot;
    }
    if (!input) {
        noteLoadFailure(key, LoadFailure{"", m_bRefusedForBudget, nullptr, 0, nullAST});
        return nullAST;
    }
    ParseResult result;
    {
        LoadInProgress underWay(key, m_pBytes ? m_pBytes->size() : 0);
        ReadingNestedArchive from(m_strFoundRoot);
        ReadingFromRoot fromRoot(m_strFoundRoot);
        result = parse("");
    }
    if (result.tree && isOpenedFolder(m_strFoundRoot) && result.declaredName != internalName) {
        // An opened folder is its classes' package root, as the file's own
        // folder is for a loose class file.
        result.tree = nullAST;
        result.failure = LoadFailure{"Wrong Path!", false, nullptr, 0, nullAST};
        reportLoadProblem(result.failure.message);
    }
    if (!result.tree) {
        noteLoadFailure(key, result.failure);
        return nullAST;
    }
    cacheClass(key, result.tree, m_pBytes, result.nodeCount);
    m_strClassName = result.declaredName;
    return result.tree;
}

RefAST CJClassSource::parseClassFile(const std::string& path)
{
    // Not tested for success: a file that cannot be read delivers no bytes
    // and the parse reports that.
    auto bytes = readWholeFile(path, kMaxArchiveEntrySize);
    if (!bytes) {
        reportLoadProblem(tooLargeFileMessage());
        return nullAST;
    }
    readFrom(std::move(bytes));
    ArchiveReadRound round;
    LoadInProgress underWay;
    const ParseResult result = parse(path);
    if (result.tree) {
        addToClassPath(result.packageRoot);
        m_strClassName = result.declaredName;
        cacheClass(result.declaredName, result.tree, m_pBytes, result.nodeCount);
    } else {
        // Under the empty name, which is what the class list shows for it.
        noteLoadFailure("", result.failure);
    }
    return result.tree;
}

std::string CJClassSource::className() const
{
    return m_strClassName;
}

CJClassSource::ParseResult CJClassSource::parse(const std::string& path)
{
    ScopedLoaderHooks hooks;
    static const unsigned char kNone = 0;
    ByteInput input(m_pBytes ? m_pBytes->data() : &kNone, m_pBytes ? m_pBytes->size() : 0);
    ClassFileLexer lexer(input);
    ClassFileParser parser(lexer);
    setNodeVocabulary(parser.getTokenNames());
    ParseResult result;
    try {
        parser.classFile(path);
        result.tree = parser.getAST();
        result.declaredName = parser.getClassName();
        result.packageRoot = parser.getPackageRoot();
        result.nodeCount = parser.nodeCount();
        return result;
    } catch (const NodeLimitExceeded& e) {
        result.failure = LoadFailure{e.toString(), e.byParsesTogether(), nullptr, 0, nullAST};
    } catch (const antlr::ANTLRException& e) {
        result.failure.message = e.toString();
        result.failure.readBeforeFault = parser.readBeforeFault();
    } catch (const std::exception& e) {
        // Not a parser failure (memory, for one), but a class that cannot be
        // parsed all the same: reported the same way, never thrown on.
        result.failure.message = e.what();
    }
    result.failure.bytes = m_pBytes;
    result.failure.stopOffset = parser.byteOffset();
    reportLoadProblem(result.failure.message);
    return result;
}
