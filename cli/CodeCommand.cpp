#include "CliSupport.hpp"
#include "Commands.hpp"
#include "JavapClassListing.hpp"
#include "OpenFiles.hpp"

#include <iostream>

// Prints a class as javap -c -p does: declarations, instructions and
// exception tables.
int runCode(const Arguments& args)
{
    if (args.empty())
        throw UsageError{"code takes one or more FILEs, an optional CLASS and an optional METHOD"};
    requireReadableFile(args.front());
    const std::size_t fileCount = leadingFileCount(args);
    if (args.size() > fileCount + 2)
        throw UsageError{"code takes one or more FILEs, an optional CLASS and an optional METHOD"};
    const std::vector<std::string> files(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(fileCount));
    const ListedClassRef ref = chooseOpenClass(files, args.size() > fileCount ? args[fileCount] : std::string());
    const std::string chosen = openFiles().className(ref);

    const LoadOutcome loaded = loadOpenClass(ref);
    if (!loaded.tree)
        return kExitFailures;
    const MethodSelector selector(args.size() == fileCount + 2 ? args.back() : std::string());
    const ListingSummary summary = writeJavapClass(std::cout, loaded.tree, selector);
    if (summary.methods == 0 && !selector.all()) {
        std::cerr << "quillon-cli code: " << chosen << " has no method " << args.back() << "\n";
        return kExitFailures;
    }
    return summary.faultyCodeArrays == 0 ? kExitOk : kExitFailures;
}
