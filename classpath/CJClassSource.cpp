#include "CJClassSource.hpp"

#include "ArchiveIndex.hpp"
#include "ArchiveLayout.hpp"
#include "ArchiveReader.hpp"
#include "ClassCache.hpp"
#include "ClassFileLexer.hpp"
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

} // namespace

CJClassSource::CJClassSource() = default;

CJClassSource::~CJClassSource() = default;

antlr::CharBuffer* CJClassSource::findClass(const std::string& name)
{
    if (!isLookupSafeClassName(name))
        return nullptr;
    const std::string entryName = archiveEntryNameOf(name);
    const std::string relativePath = relativeClassPathOf(name);
    if (!nestedArchivesBeingRead().empty()) {
        const std::string nested = nestedArchivesBeingRead().back();
        for (const std::string& prefix : classEntryPrefixesOf(nested))
            if (antlr::CharBuffer* input = readArchiveEntry(nested, prefix + entryName)) {
                m_strFoundRoot = nested;
                return input;
            }
    }
    std::optional<std::string> root;
    while ((root = nextClassPathRoot(root))) {
        if (root->empty())
            continue;
        antlr::CharBuffer* input = nullptr;
        if (isArchivePath(*root) && !isOpenedFolder(*root)) {
            for (const std::string& prefix : classEntryPrefixesOf(*root))
                if ((input = readArchiveEntry(*root, prefix + entryName)))
                    break;
        } else {
            input = openClassFile(*root + kDirectorySeparator + relativePath);
        }
        if (input) {
            m_strFoundRoot = *root;
            return input;
        }
    }
    return nullptr;
}

antlr::CharBuffer* CJClassSource::readArchiveEntry(const std::string& archivePath, const std::string& entryName)
{
    const std::string folded = foldToLowerAscii(archivePath);
    if (folded.empty() || !isArchivePath(folded))
        return nullptr;
    addToClassPath(folded);

    // a.b.C.class and a/b/C.class name the same entry.
    const std::string slashed = replaceChar(entryName, '.', '/');
    const std::string normalised = slashed.substr(0, slashed.size() - std::min<std::size_t>(6, slashed.size())) + ".class";

    const std::size_t budget = entryBudgetLeft();
    const std::optional<IndexedEntry> entry = findIndexedEntry(archivePath, normalised);
    if (!entry)
        return nullptr;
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
    const std::string key = replaceChar(name, '.', '/');
    if (RefAST cached = cachedClass(key)) {
        m_strClassName = key;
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
        reportLoadProblem("Cyclic class hierarchy: " + key + " is already being loaded");
        return nullAST;
    }
    if (LoadInProgress::depth() >= kMaxNestedLoadDepth) {
        reportLoadProblem("Class hierarchy deeper than " + std::to_string(kMaxNestedLoadDepth) + " classes: " + key
                          + " not loaded");
        return nullAST;
    }

    m_bRefusedForBudget = false;
    std::unique_ptr<antlr::CharBuffer> input(findClass(key));
    if (!input) {
        noteLoadFailure(key, LoadFailure{"", m_bRefusedForBudget, nullptr, 0, nullAST});
        return nullAST;
    }
    ParseResult result;
    {
        LoadInProgress underWay(key, m_pBytes ? m_pBytes->size() : 0);
        ReadingNestedArchive from(m_strFoundRoot);
        result = parse("");
    }
    if (result.tree && isOpenedFolder(m_strFoundRoot) && result.declaredName != key) {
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
