// Parses every class of guava.jar from memory a given number of times (1 by
// default) and nothing else: the program to run under a profiler, e.g.
//   valgrind --tool=callgrind build-bench/bench/parse_profile_driver
#include "GuavaJar.hpp"
#include "ParseFromMemory.hpp"

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 1;
    const std::vector<ClassEntry>& classes = guavaClasses();
    if (classes.empty()) {
        std::cerr << kGuavaJar << " is absent\n";
        return 1;
    }
    std::size_t failed = 0;
    for (int round = 0; round < rounds; ++round)
        for (const ClassEntry& c : classes) {
            std::string error;
            if (!parseFromMemory(c.bytes, error))
                ++failed;
        }
    std::cout << classes.size() << " classes, " << totalBytes(classes) << " bytes, " << rounds
              << " rounds, " << failed << " failed parses\n";
    return failed ? 1 : 0;
}
