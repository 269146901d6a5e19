// The class-file versions a JVM of a given release takes: majors 45 to
// 44 + the release, and from major 56 (Java 12) a minor version of 0 only
// (65535 marks preview features, which the JVM takes only for its own
// release and only when they are enabled, which a check does not assume).
#ifndef QUILLON_CHECKS_VERSIONCHECKS_HPP
#define QUILLON_CHECKS_VERSIONCHECKS_HPP

#include "ClassChecks.hpp"

constexpr int kOldestJvm = 8, kNewestJvm = 25, kDefaultJvm = 17;

// What keeps a JVM of release `jvm` from taking a class of version
// major.minor, or "" when it takes it.
std::string refusedVersion(int jvm, unsigned major, unsigned minor);

// Adds a format problem when the JVM of release `jvm` does not take the
// version of the class whose tree starts at `classRoot`.
void addVersionProblem(const RefAST& classRoot, int jvm, std::vector<Problem>& problems);

#endif
