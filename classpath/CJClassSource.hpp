// A class source: finds the bytes of one class (by name over the class path,
// or as a loose file), parses them, and keeps the tree in the class cache.
//
// A source is short-lived, one per call site. It owns the stream (and, for an
// archive entry, the inflated bytes) that the input buffers it hands out read
// from, so it must outlive the parse of such a buffer, and the next read
// through the same source invalidates the previous buffer. The caller deletes
// each returned buffer when done with it.
//
// Failures are reported by the result alone (a null buffer, the null tree);
// a class that fails to parse is also reported on the standard error stream
// as the parser exception's text and a newline.
#ifndef QUILLON_CLASSPATH_CJCLASSSOURCE_HPP
#define QUILLON_CLASSPATH_CJCLASSSOURCE_HPP

#include "ClassCache.hpp"
#include "ClassLoading.hpp"
#include "ValueAST.hpp"

#include <antlr/CharBuffer.hpp>

#include <istream>
#include <memory>
#include <string>
#include <vector>

class CJClassSource {
public:
    CJClassSource();
    virtual ~CJClassSource();
    CJClassSource(const CJClassSource&) = delete;
    CJClassSource& operator=(const CJClassSource&) = delete;

    // An input buffer over the class `name` (internal form) from the first
    // root of the class path that holds it, or null. While a
    // ScopedClassLookup lives, the roots are walked in its order instead
    // (ClassLookupOrder.hpp).
    antlr::CharBuffer* findClass(const std::string& name);

    // An input buffer over the archive entry, located without regard to ASCII
    // case ("a.b.C.class" is read as "a/b/C.class"), or null. Puts the
    // archive's lower-cased spelling on the class path (not a nested
    // archive's, which no file system folds); the archive itself is
    // opened under the spelling given, which on a case-sensitive file system
    // is the one that names the file.
    antlr::CharBuffer* readArchiveEntry(const std::string& archivePath, const std::string& entryName);

    // An input buffer over the file at `path`, or null when there is no such
    // file. A directory passes the existence test; its buffer delivers no
    // bytes, so its parse fails.
    antlr::CharBuffer* openClassFile(const std::string& path);

    // The tree of the class `name` (dotted or internal form): from the class
    // cache, or found over the class path, parsed (which loads its super
    // class and interfaces too) and cached under the name asked for. The null
    // tree when the class cannot be found or parsed. While a
    // ScopedClassLookup lives, the class is looked up in its order and
    // cached under the key cacheKey() then gives.
    RefAST loadClass(const std::string& name);

    // Parses the loose class file at `path`, which must lie below its package
    // path ("Wrong Path!" otherwise), puts its package root on the class path
    // and caches the tree under the name the class declares.
    RefAST parseClassFile(const std::string& path);

    // The internal name of the class last loaded or parsed through this
    // source; empty until one succeeded.
    std::string className() const;

    // The bytes of the class file last read through this source (the input
    // of the last buffer handed out, or of the last parse), or null.
    ClassBytes classBytes() const { return m_pBytes; }

    // The class cache's key of the class last asked of loadClass: its
    // internal name, or a root-qualified one (ClassLookupOrder.hpp).
    const std::string& cacheKey() const { return m_strCacheKey; }

private:
    struct ParseResult {
        RefAST tree;               // null when the parse failed
        std::string declaredName;  // the class's own name, on success
        std::string packageRoot;   // of a loose class file, on success
        std::size_t nodeCount = 0;
        LoadFailure failure;       // on failure
    };

    // Parses the bytes last read (those the last buffer handed out delivers),
    // where they lie; `path` is the file path for a loose class file and ""
    // for a class found by name. A failure is reported on std::cerr and
    // returned, with the bytes and where the parse stopped, beside the null
    // tree.
    ParseResult parse(const std::string& path);

    // An input buffer over the class `name` from the one class path root
    // `root` (an archive under its layout's prefixes, or a directory), or null.
    antlr::CharBuffer* readClassIn(const std::string& root, const std::string& name);

    // Reads `bytes` into memory as the source's input and returns a stream
    // over them.
    std::istream& readFrom(std::shared_ptr<std::vector<unsigned char>> bytes);

    // Declared before the stream, which reads from them, so that they are
    // destroyed after the stream.
    ClassBytes m_pBytes;
    std::unique_ptr<std::streambuf> m_pEntryStreamBuf;
    std::unique_ptr<std::istream> m_pStream;
    std::string m_strClassName;
    std::string m_strCacheKey;
    // Set when the last lookup found the class but left it unread because
    // the loads under way had used up the bytes they may hold.
    bool m_bRefusedForBudget = false;
    std::string m_strFoundRoot; // the class path root findClass last found a class in
};

#endif
