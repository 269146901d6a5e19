// quillon-cli asm: assembles the class text into a class file.
#include "ClassAssembler.hpp"
#include "CliSupport.hpp"
#include "Commands.hpp"
#include "SafeFileWrite.hpp"

#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// Reads the whole file as bytes. A file that cannot be opened gives false, and a read that fails
// part way also gives false even though text has already been set.
bool readText(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return !in.bad();
}

} // namespace

int runAsm(const Arguments& args)
{
    std::string input, output;
    // A lone "-" is not treated as an option but as the text path, since an option needs a second
    // character.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o") {
            if (i + 1 >= args.size())
                throw UsageError{"-o needs the class file to write"};
            output = args[++i];
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            throw UsageError{"unknown option '" + args[i] + "'"};
        } else if (input.empty()) {
            input = args[i];
        } else {
            throw UsageError{"asm takes one TEXT"};
        }
    }
    // Both are required; when -o is given twice, the last one wins.
    if (input.empty() || output.empty())
        throw UsageError{"asm takes TEXT -o OUT"};
    std::string text;
    if (!readText(input, text))
        throw UsageError{"cannot read " + input};

    const AssemblyResult result = assembleClass(text);
    for (const AssemblyMessage& warning : result.warnings)
        std::cerr << messageLine(input, warning, "warning") << "\n";
    for (const AssemblyMessage& error : result.errors)
        std::cerr << messageLine(input, error, "error") << "\n";
    // When the result is not ok, nothing is written; every warning and error has already been
    // printed above.
    if (!result.ok()) {
        std::cerr << "quillon-cli asm: " << countOf(result.errors.size(), "error", "errors") << "; nothing was written\n";
        return kExitFailures;
    }
    // A failed write exits with kExitUsage rather than kExitFailures, printing the message that
    // writeFileSafely returns.
    const std::string failure = writeFileSafely(output, result.bytes.data(), result.bytes.size());
    if (!failure.empty()) {
        std::cerr << "quillon-cli asm: " << failure << "\n";
        return kExitUsage;
    }
    return kExitOk;
}
