// The class hierarchy verify asks about a class: the classes of what is
// open, looked up as loading the class would look them up (from its own
// file or nested archive), then the JDK's.
#ifndef QUILLON_CLI_VERIFYHIERARCHY_HPP
#define QUILLON_CLI_VERIFYHIERARCHY_HPP

#include "ClassHierarchy.hpp"
#include "JdkClasses.hpp"
#include "OpenFiles.hpp"

#include <map>
#include <memory>
#include <string>

class VerifyHierarchies {
public:
    // `jdk`: the --jdk option, or "" for the JDK chooseJdkHome finds.
    explicit VerifyHierarchies(const std::string& jdk);

    // The hierarchy for the listed class `ref` (one per class path root,
    // kept for the run).
    ClassHierarchy& forClass(const ListedClassRef& ref);

    // Why the JDK's classes cannot be read ("" when they can).
    const std::string& jdkProblem() const { return m_jdkProblem; }

private:
    struct FromRoot {
        explicit FromRoot(ClassBytesHierarchy::ByteSource source, ClassHierarchy& jdk)
            : open(std::move(source)), both(open, jdk)
        {
        }
        ClassBytesHierarchy open;
        FirstFoundHierarchy both;
    };

    std::string m_how; // how the JDK was chosen: before m_jdk, which it helps to make
    JdkClasses m_jdk;
    std::string m_jdkProblem;
    ClassBytesHierarchy m_jdkHierarchy;
    std::map<std::string, std::unique_ptr<FromRoot>> m_byRoot;
};

#endif
