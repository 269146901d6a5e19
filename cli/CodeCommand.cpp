/*
 * Runs the code command: it separates FILEs from an optional CLASS and METHOD, picks and loads the
 * class among the files opened together, and writes a javap-style listing to standard output. It
 * returns failure when the class does not load, when a named METHOD matches nothing, or when the
 * listing reports faulty code arrays.
 */
#include "CliSupport.hpp"
#include "Commands.hpp"
#include "JavapClassListing.hpp"
#include "OpenFiles.hpp"

#include <iostream>

// Prints a class as javap -c -p does: declarations, instructions and
// exception tables.
int runCode(const Arguments& args)
{
    const FilesAndRest split =
        splitFilesAndRest(args, 2, "code takes one or more FILEs, an optional CLASS and an optional METHOD");
    const ListedClassRef ref = chooseOpenClass(split.files, split.rest.empty() ? std::string() : split.rest.front());
    const std::string chosen = openFiles().className(ref);

    const LoadOutcome loaded = loadOpenClass(ref);
    if (!loaded.tree)
        return kExitFailures;
    // The second rest argument, when present, is the METHOD.
    const MethodSelector selector(split.rest.size() == 2 ? split.rest.back() : std::string());
    const ListingSummary summary = writeJavapClass(std::cout, loaded.tree, selector);
    if (summary.methods == 0 && !selector.all()) {
        std::cerr << "quillon-cli code: " << chosen << " has no method " << split.rest.back() << "\n";
        return kExitFailures;
    }
    return summary.faultyCodeArrays == 0 ? kExitOk : kExitFailures;
}
