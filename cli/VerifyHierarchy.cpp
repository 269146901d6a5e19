/*
 * Builds the class hierarchies that type checks ask. One JDK hierarchy reads class bytes from the
 * chosen JDK home. For each class path root, a hierarchy looks in the open files first and falls
 * back to the JDK's; it is created on first request and reused.
 */
#include "VerifyHierarchy.hpp"

VerifyHierarchies::VerifyHierarchies(const std::string& jdk)
    : m_jdk(chooseJdkHome(jdk, m_how)), m_jdkHierarchy([this](const std::string& name, std::vector<unsigned char>& bytes) {
          return m_jdk.readClassBytes(name, bytes);
      })
{
    if (!m_jdk.problem().empty())
        m_jdkProblem = "the JDK (" + m_how + ") at " + m_jdk.problem();
}

ClassHierarchy& VerifyHierarchies::forClass(const ListedClassRef& ref)
{
    const std::string root = openFiles().rootOf(ref);
    // operator[] inserts an empty pointer for a root not seen before, and that pointer is filled
    // just below.
    std::unique_ptr<FromRoot>& hierarchy = m_byRoot[root];
    if (!hierarchy)
        hierarchy = std::make_unique<FromRoot>(
            [ref](const std::string& name, std::vector<unsigned char>& bytes) {
                return openFiles().findClassBytesFrom(ref, name, bytes);
            },
            m_jdkHierarchy);
    return hierarchy->both;
}
