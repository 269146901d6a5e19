#include "CliSupport.hpp"
#include "Commands.hpp"

// Loads every listed class of each FILE as the class list does.
int runCheck(const Arguments& args)
{
    if (args.empty())
        throw UsageError{"check takes one or more FILEs"};
    return reportOverListedClasses(args, "checked", [](const std::string&, const std::string& name) {
        const LoadOutcome loaded = loadListedClass(name);
        return loaded.tree ? std::string() : failureText(loaded);
    });
}
