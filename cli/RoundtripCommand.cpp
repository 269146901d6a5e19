#include "ClassFileLexer.hpp"
#include "ClassFileParser.hpp"
#include "ClassFileWriter.hpp"
#include "CliSupport.hpp"
#include "Commands.hpp"
#include "OpenFiles.hpp"

#include <algorithm>
#include <sstream>

namespace {

// Parses `bytes` on their own and writes the tree back; "" when the bytes
// come back unchanged, else what went wrong. The class sources install their
// hooks only around their own loads, so this parse loads no supertypes.
std::string roundTrip(const std::vector<unsigned char>& bytes)
{
    ByteInput in(bytes.data(), bytes.size());
    ClassFileLexer lexer(in);
    ClassFileParser parser(lexer);
    setNodeVocabulary(parser.getTokenNames());
    std::string problem;
    try {
        parser.classFile("");
    } catch (const antlr::ANTLRException& e) {
        problem = e.toString();
    }
    if (!problem.empty())
        return problem;

    std::ostringstream out(std::ios::binary);
    ClassFileWriter writer(&out);
    writer.classFile(parser.getAST());
    const std::string written = out.str();
    const auto mismatch = std::mismatch(bytes.begin(), bytes.end(), written.begin(), written.end(),
                                        [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); });
    if (mismatch.first == bytes.end() && mismatch.second == written.end())
        return "";
    return "first difference at offset " + std::to_string(mismatch.first - bytes.begin());
}

} // namespace

// Parses every listed class and writes it back with the class-file writer.
int runRoundtrip(const Arguments& args)
{
    if (args.empty())
        throw UsageError{"roundtrip takes one or more FILEs"};
    return reportOverListedClasses(args, "round-tripped", [](const ListedClassRef& ref) {
        std::vector<unsigned char> bytes;
        return readOpenClassBytes(ref, bytes) ? roundTrip(bytes) : std::string("cannot be read");
    });
}
