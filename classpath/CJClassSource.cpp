#include "CJClassSource.hpp"

#include "ArchiveReader.hpp"
#include "ClassCache.hpp"
#include "ClassFileLexer.hpp"
#include "ClassFileParser.hpp"
#include "ClassLoading.hpp"
#include "ClassNames.hpp"
#include "ClassPath.hpp"
#include "LoadDiagnostics.hpp"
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
// reading fails part way, and nothing for a directory.
std::shared_ptr<std::vector<unsigned char>> readWholeFile(const std::string& path)
{
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    std::ifstream file(path, std::ios::binary);
    char chunk[64 * 1024];
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0)
        bytes->insert(bytes->end(), chunk, chunk + file.gcount());
    return bytes;
}

} // namespace

CJClassSource::CJClassSource() = default;

CJClassSource::~CJClassSource() = default;

antlr::CharBuffer* CJClassSource::findClass(const std::string& name)
{
    if (!isLookupSafeClassName(name))
        return nullptr;
    const std::string entryName = archiveEntryNameOf(name);
    const std::string relativePath = relativeClassPathOf(name);
    std::optional<std::string> root;
    while ((root = nextClassPathRoot(root))) {
        if (root->empty())
            continue;
        antlr::CharBuffer* input = isArchivePath(*root)
            ? readArchiveEntry(*root, entryName)
            : openClassFile(*root + kDirectorySeparator + relativePath);
        if (input)
            return input;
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

    auto bytes = std::make_shared<std::vector<unsigned char>>();
    const std::size_t budget = kMaxEntryBytesInLoads - std::min(kMaxEntryBytesInLoads, LoadInProgress::entryBytesHeld());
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
    return new antlr::CharBuffer(readFrom(readWholeFile(replaceChar(path, '/', kDirectorySeparator))));
}

RefAST CJClassSource::loadClass(const std::string& name)
{
    if (!isLookupSafeClassName(name))
        return nullAST;
    const std::string key = replaceChar(name, '.', '/');
    if (isClassCached(key)) {
        m_strClassName = key;
        return cachedClass(key);
    }
    if (LoadInProgress::failedEarlier(key))
        return nullAST;
    if (LoadInProgress::isUnderWay(key)) {
        reportLoadProblem("Cyclic class hierarchy: " + key + " is already being loaded");
        return nullAST;
    }
    if (LoadInProgress::depth() >= kMaxNestedLoadDepth) {
        reportLoadProblem("Class hierarchy deeper than " + std::to_string(kMaxNestedLoadDepth) + " classes: " + key
                          + " not loaded");
        return nullAST;
    }

    std::unique_ptr<antlr::CharBuffer> input(findClass(key));
    if (!input) {
        LoadInProgress::noteFailure(key);
        return nullAST;
    }
    RefAST tree;
    std::string declaredName, packageRoot;
    {
        LoadInProgress underWay(key, m_pBytes ? m_pBytes->size() : 0);
        tree = parse("", declaredName, packageRoot);
    }
    if (!tree) {
        LoadInProgress::noteFailure(key);
        return nullAST;
    }
    cacheClass(key, tree, m_pBytes);
    m_strClassName = declaredName;
    return tree;
}

RefAST CJClassSource::parseClassFile(const std::string& path)
{
    // Not tested for success: a file that cannot be read delivers no bytes
    // and the parse reports that.
    readFrom(readWholeFile(path));
    LoadInProgress underWay;
    std::string declaredName, packageRoot;
    RefAST tree = parse(path, declaredName, packageRoot);
    if (tree) {
        addToClassPath(packageRoot);
        m_strClassName = declaredName;
        cacheClass(declaredName, tree, m_pBytes);
    }
    return tree;
}

std::string CJClassSource::className() const
{
    return m_strClassName;
}

RefAST CJClassSource::parse(const std::string& path, std::string& declaredName, std::string& packageRoot)
{
    ScopedLoaderHooks hooks;
    static const unsigned char kNone = 0;
    ByteInput input(m_pBytes ? m_pBytes->data() : &kNone, m_pBytes ? m_pBytes->size() : 0);
    ClassFileLexer lexer(input);
    ClassFileParser parser(lexer);
    setNodeVocabulary(parser.getTokenNames());
    try {
        parser.classFile(path);
        RefAST tree = parser.getAST();
        declaredName = parser.getClassName();
        packageRoot = parser.getPackageRoot();
        return tree;
    } catch (const antlr::ANTLRException& e) {
        reportLoadProblem(e.toString());
    } catch (const std::exception& e) {
        // Not a parser failure (memory, for one), but a class that cannot be
        // parsed all the same: reported the same way, never thrown on.
        reportLoadProblem(e.what());
    }
    return nullAST;
}
