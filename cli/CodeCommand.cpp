#include "CliSupport.hpp"
#include "Commands.hpp"
#include "JavapClassListing.hpp"

#include <iostream>

// Prints a class as javap -c -p does: declarations, instructions and
// exception tables.
int runCode(const Arguments& args)
{
    if (args.empty() || args.size() > 3)
        throw UsageError{"code takes FILE, an optional CLASS and an optional METHOD"};
    const std::string& file = args[0];
    const std::string chosen = chooseListedClass(file, args.size() >= 2 ? args[1] : std::string());

    const LoadOutcome loaded = loadListedClass(chosen);
    if (!loaded.tree)
        return kExitFailures;
    const MethodSelector selector(args.size() == 3 ? args[2] : std::string());
    const ListingSummary summary = writeJavapClass(std::cout, loaded.tree, selector);
    if (summary.methods == 0 && !selector.all()) {
        std::cerr << "quillon-cli code: " << chosen << " has no method " << args[2] << "\n";
        return kExitFailures;
    }
    return summary.faultyCodeArrays == 0 ? kExitOk : kExitFailures;
}
