/*
 * Builds the test module once per test program. Every .java file under the module sources is
 * compiled with javac into a temporary classes directory. The jar tool then packs that directory
 * with a main class and a module version, and the module-info.class it rewrites is copied back
 * over the compiled one. The function-local static in compiled() keeps the directory and any error
 * text for all tests. SetUp skips without a JDK and otherwise fails on any build error.
 */
#include "CompiledModule.hpp"

#include "ArchiveReader.hpp"
#include "JavapReference.hpp"
#include "RunProgram.hpp"
#include "TestFiles.hpp"

#include <filesystem>
#include <memory>

namespace {

#ifdef QUILLON_JAR
const std::string kJarTool = QUILLON_JAR;
#else
// Left empty when QUILLON_JAR is not defined, which makes SetUp skip every test.
const std::string kJarTool;
#endif

struct Compiled {
    TemporaryDirectory dir;
    std::string errors;

    Compiled()
    {
        std::vector<std::string> sources;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(QUILLON_MODULE_SOURCES))
            if (entry.path().extension() == ".java")
                sources.push_back(entry.path().string());
        const std::string classes = dir.file("classes");
        errors = compileJava(sources, classes, {"--release", "17", "-g", "-parameters"});
        // Compile errors stop the build here, and errors keeps javac's messages for SetUp's
        // assertion.
        if (!errors.empty())
            return;
        const std::string jar = dir.file("module.jar");
        const CommandResult packed = runProgram(kJarTool, {"--create", "--file", jar, "--main-class",
                                                           "org.quillon.disasm.app.Main", "--module-version", "1.2",
                                                           "-C", classes, "."});
        ByteVector moduleInfo;
        // A failed jar run, or a jar without module-info.class, leaves the bare javac output
        // unused and reports the jar tool's stderr instead.
        if (packed.status != 0 || !readArchiveEntryBytes(jar, "module-info.class", moduleInfo))
            errors = "jar: " + packed.err;
        else
            writeFile(classes + "/module-info.class", moduleInfo);
    }
};

Compiled& compiled()
{
    // Built on the first call, even when the build fails, so later tests see the same errors
    // without rebuilding.
    static Compiled once;
    return once;
}

} // namespace

void CompiledModule::SetUp()
{
    if (!haveJdk() || kJarTool.empty())
        GTEST_SKIP() << "no JDK (javac, javap and jar) was found when the tests were built";
    ASSERT_EQ("", compiled().errors);
}

std::string CompiledModule::classesDirectory()
{
    return compiled().dir.file("classes");
}
