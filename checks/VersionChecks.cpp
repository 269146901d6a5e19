/*
 * Decides whether a JVM release takes a class's version and turns a refusal into a format problem.
 * refusedVersion judges the major and minor numbers alone and builds the message, while
 * addVersionProblem reads both numbers from the tree's VERSION node and records any refusal.
 */
#include "VersionChecks.hpp"

#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"

using T = ClassFileTokenTypes;

namespace {

constexpr unsigned kFirstMajor = 45;
constexpr unsigned kMajorOfRelease1 = 44; // release N writes major 44 + N
constexpr unsigned kFirstMinorFreeMajor = 56; // from Java 12, minor versions mean preview or nothing

} // namespace

std::string refusedVersion(int jvm, unsigned major, unsigned minor)
{
    const std::string version = std::to_string(major) + "." + std::to_string(minor);
    // For jvm 17 this is 44 + 17 = 61, so majors 45 to 61 pass the first test.
    const unsigned newest = kMajorOfRelease1 + static_cast<unsigned>(jvm);
    if (major < kFirstMajor || major > newest)
        return "version " + version + ": the JVM of Java " + std::to_string(jvm) + " takes majors " +
               std::to_string(kFirstMajor) + " to " + std::to_string(newest);
    if (major >= kFirstMinorFreeMajor && minor != 0) {
        // Under Java 17, minor 65535 at major 61 reads as previews not enabled, and at major 60 as
        // previews of another release.
        if (minor == 0xffff)
            return "version " + version + ": preview features" +
                   (major == newest ? " are not enabled" : " of another release than Java " + std::to_string(jvm));
        return "version " + version + ": from major " + std::to_string(kFirstMinorFreeMajor) +
               " the minor version is 0 (or 65535 for preview features)";
    }
    return "";
}

void addVersionProblem(const RefAST& classRoot, int jvm, std::vector<Problem>& problems)
{
    const RefAST version = siblingOfType(classRoot, T::VERSION);
    // A tree with no VERSION sibling gets no problem.
    if (!version)
        return;
    const RefAST majorNode = childOfType(version, T::MAJOR);
    const std::string refused = refusedVersion(jvm, shortValue(majorNode), shortValue(childOfType(version, T::MINOR)));
    if (refused.empty())
        return;
    const auto* node = static_cast<const ValueAST*>(version.get());
    // The problem goes before every problem already in the list.
    problems.insert(problems.begin(), Problem{findFormatRule("ClassVersion"), node->byteRange(), "VERSION", refused});
}
