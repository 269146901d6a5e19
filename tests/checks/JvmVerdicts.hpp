// The JVM of the machine's JDK as the judge of class files: one JVM process
// defines and links many classes (JvmVerdicts.java) and says what it made
// of each. Tests that use it skip when no JDK was found at configuration.
#ifndef QUILLON_TESTS_JVMVERDICTS_HPP
#define QUILLON_TESTS_JVMVERDICTS_HPP

#include "ClassFileBuilder.hpp"
#include "ClassHierarchy.hpp"
#include "JdkClasses.hpp"

#include <map>

#include <string>
#include <vector>

struct JvmVerdict {
    enum Kind { Defined, Format, Verify, LinkFormat, LinkedOther, Other, Missing } kind = Missing;
    std::string text; // the exception and its message, when one was thrown
};

// True when java and javac were found when the tests were configured.
bool haveJvm();

// The home of the JDK whose java answers (its bin/java's real path, less
// bin/java); "" without one.
std::string jvmHome();

// Defines each class in a loader of its own whose parent reads `archives`,
// and links it. Empty (and `error` set) when the JVM could not be run.
std::vector<JvmVerdict> askJvm(const std::vector<ByteVector>& classes, const std::vector<std::string>& archives,
                               std::string& error);

const char* verdictName(JvmVerdict::Kind kind);

// The class hierarchy the JVM of the tests resolves against when it links
// classes of `classes` (jars read into memory, by internal name): those
// classes, then the JDK's at `jdkHome`.
class JarsAndJdkHierarchy : public ClassHierarchy {
public:
    JarsAndJdkHierarchy(const std::map<std::string, ByteVector>& classes, const std::string& jdkHome);
    const HierarchyClass* find(const std::string& name) override { return m_both.find(name); }
    const std::string& jdkProblem() const { return m_jdk.problem(); }

private:
    JdkClasses m_jdk;
    ClassBytesHierarchy m_jars, m_jdkClasses;
    FirstFoundHierarchy m_both;
};

#endif
