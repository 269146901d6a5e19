/*
 * Runs javac and javap from paths fixed at build time and picks out of javap's text the pieces the
 * tests compare. runJavap turns a non-zero exit into an exception. The batch helpers pass many
 * class files to one javap run and split its output at each class's opening line. javapPoolTexts,
 * javapOperandComments and javapFlagsLines read one line at a time through LineCursor and skip
 * every line that does not fit their pattern.
 */
#include "JavapReference.hpp"

#include "RunProgram.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace {

#ifdef QUILLON_JAVAC
// Empty when the build did not define QUILLON_JAVAC; haveJdk is then false.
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
    // getline splits at '\n' and drops it; a last line with no newline is still kept.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

std::string withoutTrailingBlanks(std::string text)
{
    // When text is empty or all blanks, find_last_not_of gives npos, npos + 1 wraps to 0, and the
    // whole string is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

bool haveJdk() { return !kJavac.empty() && !kJavap.empty(); }

std::string compileJava(const std::vector<std::string>& sources, const std::string& outputDirectory,
                        const std::vector<std::string>& options)
{
    std::vector<std::string> args = options;
    // The caller's options come first, then -nowarn and the output directory, then the sources.
    args.insert(args.end(), {"-nowarn", "-d", outputDirectory});
    args.insert(args.end(), sources.begin(), sources.end());
    const CommandResult result = runProgram(kJavac, args);
    // An empty string means success; otherwise javac's standard output and error are returned
    // together.
    return result.status == 0 ? std::string() : result.out + result.err;
}

std::string runJavap(const std::vector<std::string>& args)
{
    const CommandResult result = runProgram(kJavap, args);
    if (result.status != 0)
        throw std::runtime_error("javap failed: " + result.err);
    return result.out;
}

std::vector<std::string> javapListingsPerClass(const std::string& javapOutput)
{
    // Starts with one open part; each "}" line closes the current part and opens an empty one.
    std::vector<std::string> parts(1);
    for (const std::string& line : linesOf(javapOutput)) {
        parts.back() += line + "\n";
        if (line == "}")
            parts.emplace_back();
    }
    // Drops the last part, which is empty when the output ends with "}"; any lines after the last
    // "}" are dropped with it, and empty input gives an empty vector.
    parts.pop_back();
    return parts;
}

std::map<std::string, std::string> javapVerboseByFile(const std::vector<std::string>& classFiles)
{
    std::vector<std::string> args{"-v", "-p"};
    args.insert(args.end(), classFiles.begin(), classFiles.end());
    // Each class's part begins with "Classfile PATH".
    std::map<std::string, std::string> byFile;
    // Points into the map; std::map keeps its elements in place when others are inserted, so the
    // pointer stays valid. Lines before the first "Classfile " line are ignored.
    std::string* current = nullptr;
    for (const std::string& line : linesOf(runJavap(args))) {
        // substr(10) skips the ten characters of "Classfile ", so the key is the path as javap
        // echoes it.
        if (line.rfind("Classfile ", 0) == 0)
            current = &byFile[line.substr(10)];
        else if (current)
            *current += line + "\n";
    }
    return byFile;
}

std::vector<std::vector<std::string>> javapDeclarations(const std::vector<std::string>& classFiles)
{
    std::vector<std::string> args{"-p"};
    args.insert(args.end(), classFiles.begin(), classFiles.end());
    std::vector<std::vector<std::string>> declarations;
    for (const std::string& line : linesOf(runJavap(args))) {
        // "public class Foo {" opens a class and yields "public class Foo"; "  private int x;" is
        // a member and yields "private int x". Member lines before any class line are ignored.
        const bool opensClass = line.size() > 2 && line[0] != ' ' && line.compare(line.size() - 2, 2, " {") == 0;
        if (opensClass)
            declarations.push_back({line.substr(0, line.size() - 2)});
        else if (!declarations.empty() && line.rfind("  ", 0) == 0 && line.back() == ';')
            declarations.back().push_back(line.substr(2, line.size() - 3));
    }
    return declarations;
}

std::vector<std::string> classFilesUnder(const std::string& directory)
{
    std::vector<std::string> files;
    // recursive_directory_iterator throws if the directory does not exist; sorting makes the order
    // the same on every run.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory))
        if (entry.path().extension() == ".class")
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

ByteVector readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from parsing as a function declaration. A file that cannot
    // be opened reads as no bytes.
    return ByteVector((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A small cursor over one line of javap's output; std::regex recurses per
// character and overflows the stack on the longest lines.
struct LineCursor {
    // Refers to the line, so a cursor must not outlive it. literal moves only on a full match and
    // number only past at least one digit, so a failed step leaves the position unchanged.
    const std::string& line;
    std::size_t at = 0;

    void blanks() { while (at < line.size() && line[at] == ' ') ++at; }
    bool literal(const char* text)
    {
        const std::size_t length = std::char_traits<char>::length(text);
        if (line.compare(at, length, text) != 0)
            return false;
        at += length;
        return true;
    }
    bool number(unsigned& value)
    {
        const std::size_t start = at;
        while (at < line.size() && line[at] >= '0' && line[at] <= '9')
            ++at;
        if (at == start)
            return false;
        value = static_cast<unsigned>(std::stoul(line.substr(start, at - start)));
        return true;
    }
    std::string word() // up to the next blank
    {
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ')
            ++at;
        return line.substr(start, at - start);
    }
    std::string rest() { return line.substr(std::min(at, line.size())); }
};

std::map<unsigned, std::string> javapPoolTexts(const std::string& verbose)
{
    // "   #7 = Fieldref           #8.#9         // Sample.start:C"; the
    // operand never holds a blank, a Utf8 value may hold anything.
    std::map<unsigned, std::string> texts;
    // For "   #7 = Fieldref  #8.#9  // Sample.start:C", the cursor reads index 7, kind "Fieldref"
    // and operand "#8.#9", then records "Sample.start:C" under 7. Entries without a "// " comment
    // are not recorded.
    for (const std::string& line : linesOf(verbose)) {
        LineCursor c{line};
        unsigned index = 0;
        c.blanks();
        if (!c.literal("#") || !c.number(index) || !c.literal(" = "))
            continue;
        const std::string kind = c.word();
        c.blanks();
        const std::string operand = c.word();
        if (kind == "Utf8" || operand.empty())
            continue;
        // Numeric entries have no comment; their operand, such as "42" of "#3 = Integer 42", is
        // the value recorded.
        if (kind == "Integer" || kind == "Float" || kind == "Long" || kind == "Double") {
            texts[index] = operand;
            continue;
        }
        c.blanks();
        if (c.literal("// ")) {
            if (kind == "MethodType") // javap writes a blank of its own in front
                c.literal(" ");
            texts[index] = c.rest();
        }
    }
    return texts;
}

std::vector<JavapOperandComment> javapOperandComments(const std::string& code)
{
    // "      12: invokeinterface #73,  2       // InterfaceMethod java/util/List.add:(Ljava/lang/Object;)Z"
    std::vector<JavapOperandComment> comments;
    for (const std::string& line : linesOf(code)) {
        LineCursor c{line};
        // For "12: invokeinterface #73,  2  // InterfaceMethod
        // java/util/List.add:(Ljava/lang/Object;)Z", pc is 12, the mnemonic is skipped, index is
        // 73, and the comment is everything after "// ". A line whose operand does not start with
        // "#", such as "0: aload_0", is skipped.
        unsigned pc = 0, index = 0, extra = 0;
        c.blanks();
        if (!c.number(pc) || !c.literal(": "))
            continue;
        c.word();
        c.blanks();
        if (!c.literal("#") || !c.number(index))
            continue;
        // A count after the pool index, like ", 2" above, is read and discarded so the cursor
        // reaches the comment.
        if (c.literal(",")) {
            c.blanks();
            c.number(extra);
        }
        c.blanks();
        if (c.literal("// "))
            comments.push_back({index, c.rest()});
    }
    return comments;
}

std::vector<std::string> javapFlagsLines(const std::string& verbose)
{
    std::vector<std::string> lines;
    for (const std::string& line : linesOf(verbose)) {
        LineCursor c{line};
        c.blanks();
        // Every line whose first text after its indentation is "flags: " counts, in the order of
        // the listing.
        if (c.literal("flags: "))
            lines.push_back(c.rest());
    }
    return lines;
}
