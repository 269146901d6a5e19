// A program compiled at test time, a call inserted at the start of a method
// with a loop and a handler, runs under the JVM with verification on: in a
// class of version 49, which the JVM verifies by inference, and in one of
// version 52 whose StackMapTable still holds once its offsets moved with
// the code. Skipped, visibly, without a JDK.
#include "AssemblerTestSupport.hpp"

#include "JavapReference.hpp"
#include "RunProgram.hpp"
#include "TestFiles.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

const char* const kProgram = R"(public class Prog {
    static int sum(String[] args) {
        int total = 0;
        for (int i = 0; i < args.length; i++) {
            try {
                total += Integer.parseInt(args[i]);
            } catch (NumberFormatException e) {
                total -= 1;
            }
        }
        return total;
    }

    public static void main(String[] args) {
        System.out.println("sum " + sum(args));
    }
}
)";

const char* const kCall = "         getstatic     // Field java/lang/System.out:Ljava/io/PrintStream;\n"
                          "         ldc           // String entered sum\n"
                          "         invokevirtual // Method java/io/PrintStream.println:(Ljava/lang/String;)V\n";

// `text` with kCall first in the code of sum.
std::string withCallInSum(const std::string& text)
{
    const std::size_t method = text.find("static int sum(java.lang.String[])");
    const std::size_t stack = text.find("stack=", method);
    if (method == std::string::npos || stack == std::string::npos) {
        ADD_FAILURE() << "no code of sum in\n" << text;
        return text;
    }
    std::string edited = text;
    return edited.insert(text.find('\n', stack) + 1, kCall);
}

struct Variant {
    const char* name;
    const char* version; // the major version the text is given
};

TEST(EditedCodeUnderTheJvm, ACallInsertedBeforeALoopWithAHandlerRunsVerified)
{
#ifndef QUILLON_JAVA
    GTEST_SKIP() << "no java was found when the tests were built";
#else
    if (!haveJdk())
        GTEST_SKIP() << "no JDK was found when the tests were built";
    TemporaryDirectory directory;
    const std::string source = directory.file("Prog.java");
    std::ofstream(source) << kProgram;
    ASSERT_EQ(compileJava({source}, directory.path(), {"--release", "8"}), "");
    const std::string original = classText(readFileBytes(directory.file("Prog.class")));

    for (const Variant& variant : {Variant{"verified by inference", "49"}, Variant{"verified by its frames", "52"}}) {
        SCOPED_TRACE(variant.name);
        const std::string text =
            replaced(withCallInSum(original), "major version: 52", std::string("major version: ") + variant.version);
        const AssemblyResult result = assembleClass(text);
        ASSERT_TRUE(result.ok()) << messages(result);
        TemporaryDirectory run;
        writeFile(run.file("Prog.class"), result.bytes);
        const CommandResult java = runProgram(QUILLON_JAVA, {"-Xverify:all", "-cp", run.path(), "Prog", "1", "x", "3"});
        EXPECT_EQ(java.status, 0) << java.err;
        EXPECT_EQ(java.out, "entered sum\nsum 3\n") << java.err;
    }
#endif
}

} // namespace
