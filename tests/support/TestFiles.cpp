/*
 * Writes the files that tests read: zip archives through minizip, plain byte files, and a minimal
 * class built with ClassFileBuilder. It also provides a temporary directory that mkdtemp creates
 * and that is removed recursively on destruction. Both writers create missing parent directories
 * first, and each reports failure with std::runtime_error.
 */
#include "TestFiles.hpp"

#include <minizip/zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

void writeArchive(const std::string& path, const std::vector<ArchiveEntry>& entries)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        throw std::runtime_error("cannot create " + path);
    for (const ArchiveEntry& entry : entries) {
        zip_fileinfo info{};
        // Compression method 0 stores the bytes as they are, while Z_DEFLATED compresses them. An
        // empty entry skips the write call, and any failed step closes the archive before
        // throwing.
        if (zipOpenNewFileInZip(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                entry.stored ? 0 : Z_DEFLATED, Z_DEFAULT_COMPRESSION) != ZIP_OK
            || (!entry.bytes.empty()
                && zipWriteInFileInZip(zip, entry.bytes.data(), static_cast<unsigned>(entry.bytes.size())) != ZIP_OK)
            || zipCloseFileInZip(zip) != ZIP_OK) {
            zipClose(zip, nullptr);
            throw std::runtime_error("cannot write " + entry.name + " into " + path);
        }
    }
    if (zipClose(zip, nullptr) != ZIP_OK)
        throw std::runtime_error("cannot finish " + path);
}

void writeFile(const std::string& path, const ByteVector& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

ByteVector simpleClass(const std::string& internalName)
{
    ClassFileBuilder b;
    b.thisClass(internalName).superClass("java/lang/Object");
    b.addField(0x0002, "count", "I");
    // The Code body has max_stack 1, max_locals 1 and a one-byte code array holding the return
    // opcode 0xB1, followed by an empty exception table and no attributes.
    b.addMethod(0x0001, "run", "()V",
                {b.attribute("Code", Bytes().u2(1).u2(1).u4(1).u1(0xB1).u2(0).u2(0))});
    return b.build();
}

TemporaryDirectory::TemporaryDirectory()
{
    // mkdtemp replaces the trailing XXXXXX inside the string's own buffer, so `pattern` holds the
    // created path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "quillon-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary directory");
    m_path = pattern;
}

TemporaryDirectory::~TemporaryDirectory()
{
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}
