/*
 * Chooses a JDK home and reads class bytes from the .jmod files in its jmods folder. The
 * constructor lists the jmods with java.base first, or records a problem when there are none, and
 * readClassBytes refuses everything once a problem is set. A lookup first tries java.base
 * directly; only when that misses is every jmod listed, once, to map each package to the jmod
 * holding it, and from then on all lookups go through that map.
 */
#include "JdkClasses.hpp"

#include "ArchiveReader.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The JDK home of the `java` first on the PATH: its real path, less bin/java.
std::string homeOfJavaOnPath()
{
    const char* path = std::getenv("PATH");
    if (!path)
        return "";
    std::istringstream folders(path);
    std::string folder;
    // PATH is split on ':' and searched in order; the first folder with a java file whose real
    // path lies in a bin folder wins.
    while (std::getline(folders, folder, ':')) {
        if (folder.empty())
            continue;
        std::error_code error;
        const fs::path java = fs::path(folder) / "java";
        if (!fs::is_regular_file(java, error))
            continue;
        const fs::path real = fs::canonical(java, error);
        // Links are followed first: /usr/bin/java resolving to /opt/jdk/bin/java gives the home
        // /opt/jdk.
        if (error || real.parent_path().filename() != "bin")
            continue;
        return real.parent_path().parent_path().string();
    }
    return "";
}

} // namespace

std::string chooseJdkHome(const std::string& requested, std::string& how)
{
    if (!requested.empty()) {
        how = "--jdk";
        return requested;
    }
    // A set but empty JAVA_HOME counts as unset and falls through to the PATH search.
    if (const char* javaHome = std::getenv("JAVA_HOME"); javaHome && *javaHome) {
        how = "JAVA_HOME";
        return javaHome;
    }
    const std::string onPath = homeOfJavaOnPath();
    if (!onPath.empty()) {
        how = "java on the PATH";
        return onPath;
    }
    how = "default";
    return "/usr/lib/jvm/default-java";
}

JdkClasses::JdkClasses(const std::string& home) : m_home(home)
{
    std::error_code error;
    const fs::path jmods = fs::path(home) / "jmods";
    if (fs::is_directory(jmods, error)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(jmods, error))
            if (entry.path().extension() == ".jmod")
                m_jmods.push_back(entry.path().string());
        std::sort(m_jmods.begin(), m_jmods.end());
        // After sorting, rotate moves java.base.jmod alone to the front and keeps the others in
        // order: [a, java.base, java.xml] becomes [java.base, a, java.xml].
        const auto base = std::find_if(m_jmods.begin(), m_jmods.end(), [](const std::string& path) {
            return fs::path(path).filename() == "java.base.jmod";
        });
        if (base != m_jmods.end())
            std::rotate(m_jmods.begin(), base, base + 1);
    }
    // m_problem stays empty exactly when at least one jmod was found, which readFromJmods relies
    // on when it uses front().
    if (!m_jmods.empty())
        return;
    if (fs::exists(fs::path(home) / "lib" / "modules", error))
        m_problem = home + ": only a runtime image (lib/modules), which cannot be read yet";
    else
        m_problem = home + ": no JDK there (neither jmods/ nor lib/modules)";
}

void JdkClasses::indexPackages()
{
    // Set before the loop, so a jmod that lists nothing is not listed again on the next miss.
    m_indexed = true;
    for (const std::string& jmod : m_jmods) {
        std::vector<std::string> entries;
        listArchiveClasses(jmod, entries);
        for (const std::string& entry : entries) {
            if (entry.compare(0, 8, "classes/") != 0)
                continue;
            const std::size_t slash = entry.rfind('/');
            // For "classes/java/lang/Object.class" the last slash is at 17, giving the key
            // "java/lang"; for "classes/Foo.class" it is at 7, the min makes the length 0, and the
            // key is "" for the unnamed package. emplace keeps the first jmod for a package, which
            // is java.base when it holds that package.
            m_packageJmod.emplace(entry.substr(8, slash - std::min<std::size_t>(slash, 8)), jmod);
        }
    }
}

bool JdkClasses::readFromJmods(const std::string& internalName, std::vector<unsigned char>& bytes)
{
    // Most classes asked for are java.base's: looked for there before the
    // other modules' entries are listed.
    const std::string entry = "classes/" + internalName + ".class";
    // Only before indexing: once the map exists, java.base is reached through it like any other
    // jmod.
    if (!m_indexed && readArchiveEntryBytes(m_jmods.front(), entry, bytes))
        return true;
    if (!m_indexed)
        indexPackages();
    const std::size_t slash = internalName.rfind('/');
    // A name with no slash looks up the unnamed package "".
    const auto found = m_packageJmod.find(slash == std::string::npos ? "" : internalName.substr(0, slash));
    if (found == m_packageJmod.end())
        return false;
    return readArchiveEntryBytes(found->second, entry, bytes);
}

bool JdkClasses::readClassBytes(const std::string& internalName, std::vector<unsigned char>& bytes)
{
    // Names starting with '[' are array descriptors, which have no class file in a jmod.
    if (!m_problem.empty() || internalName.empty() || internalName[0] == '[')
        return false;
    return readFromJmods(internalName, bytes);
}
