#include "CliSupport.hpp"
#include "Commands.hpp"

#include <iostream>

// Loads every listed class of each FILE as the class list does.
int runCheck(const Arguments& args)
{
    if (args.empty())
        throw UsageError{"check takes one or more FILEs"};
    for (const std::string& file : args)
        requireReadableFile(file);

    std::size_t passed = 0, failed = 0;
    for (const std::string& file : args) {
        const std::vector<std::string> names = listedClasses(file);
        ProgressLine progress("checked", names.size());
        for (const std::string& name : names) {
            const LoadOutcome loaded = loadListedClass(name);
            if (loaded.tree) {
                ++passed;
            } else {
                ++failed;
                std::cout << file << ": " << name << ": " << failureText(loaded) << "\n";
            }
            progress.advance();
        }
    }
    std::cout << passed << " passed, " << failed << " failed\n";
    return failed ? kExitFailures : kExitOk;
}
