// The classes of a JDK, for the questions that need the platform's classes
// (the class hierarchy of the type checks): which JDK to use, and the bytes
// of one of its classes by internal name.
//
// A JDK keeps its classes in its jmods (JDK 9 to 25 with jmods installed)
// or in its runtime image (lib/modules). This reads the jmods; a JDK that
// has only a runtime image is reported as unreadable until an image reader
// plugs in at readJdkClassBytes.
#ifndef QUILLON_CLASSPATH_JDKCLASSES_HPP
#define QUILLON_CLASSPATH_JDKCLASSES_HPP

#include <map>
#include <string>
#include <vector>

// The JDK home to use: `requested` when not empty, else $JAVA_HOME, else
// the JDK of the `java` on the PATH (its links followed), else
// /usr/lib/jvm/default-java. `how` says which ("--jdk", "JAVA_HOME", "java
// on the PATH", "default").
std::string chooseJdkHome(const std::string& requested, std::string& how);

class JdkClasses {
public:
    // Looks at what the JDK at `home` holds; problem() says when its
    // classes cannot be read.
    explicit JdkClasses(const std::string& home);

    const std::string& home() const { return m_home; }
    // "" when the classes can be read, else why not: "/x: no JDK there
    // (neither jmods/ nor lib/modules)", "/x: only a runtime image
    // (lib/modules), which cannot be read yet".
    const std::string& problem() const { return m_problem; }

    // The bytes of the class `internalName` (java/lang/Object); false when
    // the JDK does not hold it or cannot be read.
    bool readClassBytes(const std::string& internalName, std::vector<unsigned char>& bytes);

private:
    bool readFromJmods(const std::string& internalName, std::vector<unsigned char>& bytes);
    void indexPackages();

    std::string m_home;
    std::string m_problem;
    std::vector<std::string> m_jmods;                // java.base first
    std::map<std::string, std::string> m_packageJmod; // package (java/lang) -> the jmod that holds it
    bool m_indexed = false;
};

#endif
