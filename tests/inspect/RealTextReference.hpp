// The JVM as the reference for the text of floats and doubles: from JDK 19
// on, Float.toString and Double.toString write the shortest decimal that
// reads back to the value, which is what Quillon writes. The launcher is
// the one the build found (QUILLON_JAVA_SHORTEST_DIGITS: a JDK of version
// 19 or later under /usr/lib/jvm, JDK 25 on the project's machines).
#ifndef QUILLON_TESTS_REALTEXTREFERENCE_HPP
#define QUILLON_TESTS_REALTEXTREFERENCE_HPP

#include <cstdint>
#include <string>
#include <vector>

// A float (its 32 bits) or a double (its 64 bits).
struct RealValue {
    bool isFloat = false;
    std::uint64_t bits = 0;
};

struct ReferenceRealTexts {
    // Why there is no reference, for a test's skip message: no launcher was
    // found, or the one found is older than JDK 19. Empty otherwise.
    std::string unavailable;
    std::string java; // the launcher
    int jdk = 0;      // its feature version
    std::vector<std::string> texts; // Float.toString or Double.toString of each value, in order
};

// Runs one JVM over `values`; throws std::runtime_error when it fails.
ReferenceRealTexts referenceRealTexts(const std::vector<RealValue>& values);

#endif
