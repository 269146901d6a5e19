/*
 * Runs a real JVM to judge class files, and gives the tests a class hierarchy made from jar
 * classes and the JDK. The java and javac paths come from build-time macros; when either is
 * missing, haveJvm is false and jvmHome is empty. askJvm compiles the Java helper named by
 * QUILLON_JVM_VERDICTS_SOURCE into a temporary directory for this process. It writes every class
 * into one request file, runs the helper once with the archives after that file's path, and reads
 * verdict lines back by class index. JarsAndJdkHierarchy looks up class bytes in the given map and
 * in the JDK through two readers that are joined into one.
 */
#include "JvmVerdicts.hpp"

#include "RunProgram.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

#if defined(QUILLON_JAVA) && defined(QUILLON_JAVAC)
const std::string kJava = QUILLON_JAVA;
const std::string kJavac = QUILLON_JAVAC;
#else
const std::string kJava;
const std::string kJavac;
#endif

// Writes big-endian, the byte order the request file uses for the class count and for each class
// length.
void writeU4(std::ofstream& out, std::uint32_t value)
{
    const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                           static_cast<char>(value)};
    out.write(bytes, 4);
}

} // namespace

bool haveJvm() { return !kJava.empty() && !kJavac.empty(); }

// Takes the JDK home as two levels above the resolved java binary, so /opt/jdk/bin/java gives
// /opt/jdk; empty when java is unset or cannot be resolved.
std::string jvmHome()
{
    if (kJava.empty())
        return "";
    std::error_code error;
    const fs::path java = fs::canonical(kJava, error);
    return error ? "" : java.parent_path().parent_path().string();
}

const char* verdictName(JvmVerdict::Kind kind)
{
    switch (kind) {
    case JvmVerdict::Defined: return "defined";
    case JvmVerdict::Format: return "format";
    case JvmVerdict::Verify: return "verify";
    case JvmVerdict::LinkFormat: return "link-format";
    case JvmVerdict::LinkedOther: return "linked-other";
    case JvmVerdict::Other: return "other";
    case JvmVerdict::Missing: return "missing";
    }
    return "?";
}

std::vector<JvmVerdict> askJvm(const std::vector<ByteVector>& classes, const std::vector<std::string>& archives,
                               std::string& error)
{
    // The directory name carries the process id, so test processes running at the same time do not
    // share it; it is removed after java runs.
    const fs::path dir = fs::temp_directory_path() / ("quillon-jvm-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // The helper is compiled again on each call.
    const CommandResult compiled =
        runProgram(kJavac, {"-d", dir.string(), std::string(QUILLON_JVM_VERDICTS_SOURCE)});
    if (compiled.status != 0) {
        error = "javac: " + compiled.err;
        return {};
    }
    // Request layout: a u4 class count, then for each class a u4 length and its bytes.
    const fs::path requests = dir / "classes.bin";
    {
        std::ofstream out(requests, std::ios::binary);
        writeU4(out, static_cast<std::uint32_t>(classes.size()));
        for (const ByteVector& bytes : classes) {
            writeU4(out, static_cast<std::uint32_t>(bytes.size()));
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    }
    // The request file path comes first, then each archive as a further argument.
    std::vector<std::string> args = {"-Xshare:auto", "-cp", dir.string(), "JvmVerdicts", requests.string()};
    args.insert(args.end(), archives.begin(), archives.end());
    const CommandResult run = runProgram(kJava, args);
    std::error_code ignored;
    // The directory is removed before the exit status is checked, so a failed run leaves nothing
    // behind.
    fs::remove_all(dir, ignored);
    if (run.status != 0) {
        error = "java: " + run.err;
        return {};
    }
    // A class with no line keeps the kind of a default JvmVerdict.
    std::vector<JvmVerdict> verdicts(classes.size());
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        // "N<TAB>word[<TAB>text]"; other lines are the JVM's own.
        const std::size_t tab = line.find('\t');
        // Only lines of digits directly followed by a tab count: "12\tverify\t..." gives index 12,
        // while "Error\t..." or "\tx" is skipped.
        if (tab == std::string::npos || tab == 0 || line.find_first_not_of("0123456789") != tab)
            continue;
        const std::size_t index = std::stoul(line.substr(0, tab));
        if (index >= verdicts.size())
            continue;
        const std::string rest = line.substr(tab + 1);
        const std::size_t textTab = rest.find('\t');
        const std::string word = rest.substr(0, textTab);
        JvmVerdict& verdict = verdicts[index];
        // The text is empty when there is no tab after the word.
        verdict.text = textTab == std::string::npos ? std::string() : rest.substr(textTab + 1);
        // Any word not in this list becomes Other.
        verdict.kind = word == "defined"        ? JvmVerdict::Defined
                       : word == "format"       ? JvmVerdict::Format
                       : word == "verify"       ? JvmVerdict::Verify
                       : word == "link-format"  ? JvmVerdict::LinkFormat
                       : word == "linked-other" ? JvmVerdict::LinkedOther
                                                : JvmVerdict::Other;
    }
    return verdicts;
}

// The map reader answers only for names in classes. The JDK reader calls m_jdk through this, so
// m_jdk must be built before it is called. m_both is built from the two readers.
JarsAndJdkHierarchy::JarsAndJdkHierarchy(const std::map<std::string, ByteVector>& classes, const std::string& jdkHome)
    : m_jdk(jdkHome), m_jars([&classes](const std::string& name, std::vector<unsigned char>& bytes) {
          const auto found = classes.find(name);
          if (found == classes.end())
              return false;
          bytes = found->second;
          return true;
      }),
      m_jdkClasses([this](const std::string& name, std::vector<unsigned char>& bytes) {
          return m_jdk.readClassBytes(name, bytes);
      }),
      m_both(m_jars, m_jdkClasses)
{
}
