#include "CliSupport.hpp"
#include "Commands.hpp"

// Loads every listed class of the FILEs, opened together, as the class list does.
int runCheck(const Arguments& args)
{
    if (args.empty())
        throw UsageError{"check takes one or more FILEs"};
    return reportOverListedClasses(args, "checked", [](const ListedClassRef& ref) {
        const LoadOutcome loaded = loadOpenClass(ref);
        return loaded.tree ? std::string() : failureText(loaded);
    });
}
