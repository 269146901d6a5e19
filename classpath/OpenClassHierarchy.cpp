/*
 * Builds class hierarchies that resolve classes from the open files or the class path, over one
 * shared hierarchy of the JDK's class bytes. m_byRoot keeps one hierarchy per class path root,
 * each given a reader for its root; the root "" stands for lookups by name over the class path.
 */
#include "OpenClassHierarchy.hpp"

#include "CJClassSource.hpp"

#include <memory>

OpenClassHierarchies::OpenClassHierarchies(const std::string& jdk)
    : m_jdk(chooseJdkHome(jdk, m_how)), m_jdkHierarchy([this](const std::string& name, std::vector<unsigned char>& bytes) {
          return m_jdk.readClassBytes(name, bytes);
      }),
      m_byRoot(m_jdkHierarchy)
{
    // The JDK's problem is worded with how its home was chosen so that jdkProblem() can explain
    // it; when the JDK reads fine, m_jdkProblem stays empty.
    if (!m_jdk.problem().empty())
        m_jdkProblem = "the JDK (" + m_how + ") at " + m_jdk.problem();
}

ClassHierarchy& OpenClassHierarchies::forClass(const ListedClassRef& ref)
{
    return m_byRoot.at(openFiles().rootOf(ref), [ref](const std::string& name, std::vector<unsigned char>& bytes) {
        return openFiles().findClassBytesFrom(ref, name, bytes);
    });
}

ClassHierarchy& OpenClassHierarchies::overClassPath()
{
    // No class path root is called "": the place of the lookups by name.
    return m_byRoot.at("", [](const std::string& name, std::vector<unsigned char>& bytes) {
        CJClassSource source;
        const std::unique_ptr<antlr::CharBuffer> input(source.findClass(name));
        if (!input || !source.classBytes())
            return false;
        bytes = *source.classBytes();
        return true;
    });
}
