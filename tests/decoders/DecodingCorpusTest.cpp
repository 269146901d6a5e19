// Over every class of real jars: each code array disassembles to its end
// and each attribute held as raw bytes that has a decoder decodes
// completely. Prints what it covered. Skips the jars that are not on this
// machine.
#include "AttributeDecoders.hpp"
#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"
#include "Disassembler.hpp"
#include "ParseBytes.hpp"

#include "ArchiveReader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>

namespace {

using T = ClassFileTokenTypes;

// Every attribute list of a class: the class's, each member's, each Code's.
std::vector<RefAST> attributeLists(const RefAST& classRoot)
{
    // ClassNodes splits the tree into its parts. The class's own list goes first, then one list
    // per field and one per method, and for each method that has a Code node also that node's
    // DEBUG_ATTRIBUTES child.
    const ClassNodes parts(classRoot);
    std::vector<RefAST> lists{parts.attributes};
    for (const RefAST& field : childrenOfType(parts.fields, T::FIELD_INFO))
        lists.push_back(childOfType(field, T::FIELD_ATTRIBUTES));
    for (const RefAST& method : childrenOfType(parts.methods, T::METHOD_INFO)) {
        lists.push_back(childOfType(method, T::METHOD_ATTRIBUTES));
        const MemberNodes member(method);
        // A method without a Code node adds only its own attribute list.
        if (member.code)
            lists.push_back(childOfType(member.code, T::DEBUG_ATTRIBUTES));
    }
    return lists;
}

class DecodingCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(DecodingCorpus, EveryCodeArrayAndRawAttributeDecodes)
{
    const std::string jar = GetParam();
    std::vector<std::string> entries;
    // A missing file, or an archive listing no classes, skips the test rather than failing it, so
    // the suite also passes on machines without these jars.
    if (!std::filesystem::exists(jar) || listArchiveClasses(jar, entries) == 0)
        GTEST_SKIP() << jar << " is not on this machine";

    std::size_t classes = 0, codeArrays = 0, instructions = 0;
    std::map<std::string, std::size_t> decoded;
    for (const std::string& entry : entries) {
        ByteVector bytes;
        ASSERT_TRUE(readArchiveEntryBytes(jar, entry, bytes)) << entry;
        const ParseOutcome parsed = parseBytes(bytes);
        ASSERT_TRUE(parsed.ok()) << entry << ": " << parsed.error;
        ++classes;
        const ConstantPoolView pool(parsed.tree);
        for (const RefAST& method : childrenOfType(ClassNodes(parsed.tree).methods, T::METHOD_INFO)) {
            const MemberNodes member(method);
            // Methods whose Code has no CODE_BYTES child are passed over and left out of both the
            // code-array and the instruction counts.
            const std::vector<unsigned char>* code = byteArrayValue(childOfType(member.code, T::CODE_BYTES));
            if (!code)
                continue;
            CodeFault fault;
            // An empty fault.problem means the walk reached the end of the array. The count is
            // added even after a failed check so that the printed totals still cover every array.
            const std::size_t count = instructionCount(*code, &fault);
            EXPECT_TRUE(fault.problem.empty()) << entry << ": " << fault.text();
            instructions += count;
            ++codeArrays;
        }
        for (const RefAST& list : attributeLists(parsed.tree)) {
            for (const AttributeNode& attribute : attributesUnder(list)) {
                // Only attributes kept as raw bytes whose name has a decoder are tried. Any other
                // attribute is skipped without a count, so the tally printed at the end shows
                // exactly what was covered.
                if (!attribute.raw || !hasAttributeDecoder(attribute.unknownName))
                    continue;
                // The class's constant pool goes along so the decoder can resolve the indexes it
                // meets.
                const DecodedAttribute result = decodeAttribute(attribute.unknownName, *attribute.raw, pool);
                EXPECT_TRUE(result.complete) << entry << ": " << attribute.unknownName << ": " << result.errorText();
                // Counted per attribute name whether or not decoding was complete; failures are
                // reported by the EXPECT above.
                ++decoded[attribute.unknownName];
            }
        }
    }
    std::cout << jar << ": " << classes << " classes, " << codeArrays << " code arrays, " << instructions
              << " instructions\n";
    for (const auto& [name, count] : decoded)
        std::cout << "  " << name << ": " << count << " decoded\n";
}

// Each jar path becomes its own test instance, so one missing jar skips only its own run.
INSTANTIATE_TEST_SUITE_P(Jars, DecodingCorpus,
                         ::testing::Values("/usr/share/java/commons-lang3.jar", "/usr/share/java/guava.jar"));

} // namespace
