/*
 * Writes the input as a jar in a fresh scratch directory, then loads each class source opened from
 * it and builds its syntax tree with standard error captured; the message is always empty.
 */
#include "FuzzChecks.hpp"
#include "FuzzSupport.hpp"

#include "CJClassRecord.hpp"
#include "FileOpening.hpp"

std::string checkArchive(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path archive = freshScratchDirectory() / "fuzz.jar";
    writeBytes(archive, data, size);
    CerrToBuffer quiet;
    for (const std::string& name : openClassSources(archive.string())) {
        CJClassRecord record;
        record.load(name);
        record.syntaxTree();
    }
    return "";
}
