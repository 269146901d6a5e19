#include "JavapReference.hpp"

#include "RunProgram.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace {

#ifdef QUILLON_JAVAC
const std::string kJavac = QUILLON_JAVAC;
#else
const std::string kJavac;
#endif
#ifdef QUILLON_JAVAP
const std::string kJavap = QUILLON_JAVAP;
#else
const std::string kJavap;
#endif

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

bool haveJdk() { return !kJavac.empty() && !kJavap.empty(); }

std::string compileJava(const std::vector<std::string>& sources, const std::string& outputDirectory,
                        const std::vector<std::string>& options)
{
    std::vector<std::string> args = options;
    args.insert(args.end(), {"-nowarn", "-d", outputDirectory});
    args.insert(args.end(), sources.begin(), sources.end());
    const CommandResult result = runProgram(kJavac, args);
    return result.status == 0 ? std::string() : result.out + result.err;
}

std::string runJavap(const std::vector<std::string>& args)
{
    const CommandResult result = runProgram(kJavap, args);
    if (result.status != 0)
        throw std::runtime_error("javap failed: " + result.err);
    return result.out;
}

std::map<std::string, std::string> javapVerboseByFile(const std::vector<std::string>& classFiles)
{
    std::vector<std::string> args{"-v", "-p"};
    args.insert(args.end(), classFiles.begin(), classFiles.end());
    // Each class's part begins with "Classfile PATH".
    std::map<std::string, std::string> byFile;
    std::string* current = nullptr;
    for (const std::string& line : linesOf(runJavap(args))) {
        if (line.rfind("Classfile ", 0) == 0)
            current = &byFile[line.substr(10)];
        else if (current)
            *current += line + "\n";
    }
    return byFile;
}

std::vector<std::string> classFilesUnder(const std::string& directory)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory))
        if (entry.path().extension() == ".class")
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

ByteVector readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return ByteVector((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::map<unsigned, std::string> javapPoolTexts(const std::string& verbose)
{
    // "   #7 = Fieldref           #8.#9         // Sample.start:C"; the
    // operand never holds a blank, a Utf8 value may hold anything.
    static const std::regex entry(R"(^\s*#(\d+) = (\w+)\s+(\S+)(\s+// ?(.*))?$)");
    std::map<unsigned, std::string> texts;
    for (const std::string& line : linesOf(verbose)) {
        std::smatch m;
        if (!std::regex_match(line, m, entry) || m[2] == "Utf8")
            continue;
        const std::string kind = m[2];
        const unsigned index = static_cast<unsigned>(std::stoul(m[1]));
        if (kind == "Integer" || kind == "Float" || kind == "Long" || kind == "Double") {
            texts[index] = m[3];
        } else if (m[4].matched) {
            std::string comment = m[5];
            comment.erase(0, comment.find_first_not_of(' '));
            texts[index] = comment;
        }
    }
    return texts;
}

std::vector<JavapOperandComment> javapOperandComments(const std::string& code)
{
    // "      12: invokeinterface #73,  2       // InterfaceMethod java/util/List.add:(Ljava/lang/Object;)Z"
    static const std::regex instruction(R"(^\s*\d+: \w+\s+#(\d+)(,\s*\d+)?\s+// (.*)$)");
    std::vector<JavapOperandComment> comments;
    for (const std::string& line : linesOf(code)) {
        std::smatch m;
        if (std::regex_match(line, m, instruction))
            comments.push_back({static_cast<unsigned>(std::stoul(m[1])), m[3]});
    }
    return comments;
}
