// The class hierarchy that the type checks of an open class ask about
// (frames/ClassHierarchy.hpp): the classes of what is open, looked up as
// loading the class would look them up (from its own file or nested
// archive first), then the JDK's.
#ifndef QUILLON_CLASSPATH_OPENCLASSHIERARCHY_HPP
#define QUILLON_CLASSPATH_OPENCLASSHIERARCHY_HPP

#include "ClassHierarchy.hpp"
#include "JdkClasses.hpp"
#include "OpenFiles.hpp"

#include <string>

class OpenClassHierarchies {
public:
    // `jdk`: the JDK home to use, or "" for the one chooseJdkHome finds.
    explicit OpenClassHierarchies(const std::string& jdk);

    // The hierarchy for the listed class `ref` of openFiles() (one per class
    // path root, kept while this object lives: make a new one after the
    // open files change).
    ClassHierarchy& forClass(const ListedClassRef& ref);

    // The hierarchy for a class known by name alone: looked up over the
    // class path, as loading it by name does.
    ClassHierarchy& overClassPath();

    // Why the JDK's classes cannot be read ("" when they can).
    const std::string& jdkProblem() const { return m_jdkProblem; }

private:
    std::string m_how; // how the JDK was chosen: before m_jdk, which it helps to make
    JdkClasses m_jdk;
    std::string m_jdkProblem;
    ClassBytesHierarchy m_jdkHierarchy;
    PlacedHierarchies m_byRoot;
};

#endif
