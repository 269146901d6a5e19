/*
 * Runs the refs command. It splits the arguments into the --hierarchy switch and positional words,
 * and takes the last positional word as the target. It turns the target into its possible query
 * readings and hands the files and readings to the shared reference listing.
 */
#include "CliSupport.hpp"
#include "Commands.hpp"
#include "ReferenceListing.hpp"

// Every use of a class, field or method in the classes of the FILEs.
int runRefs(const Arguments& args)
{
    std::vector<std::string> positional;
    bool hierarchy = false;
    for (const std::string& arg : args) {
        if (arg == "--hierarchy")
            hierarchy = true;
        else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-')
            throw UsageError{"unknown option " + arg};
        else
            positional.push_back(arg);
    }
    // At least one file plus the target is needed, so a lone word is refused instead of being read
    // as a target with no files.
    if (positional.size() < 2)
        throw UsageError{"refs takes one or more FILEs and a TARGET"};
    // The target is the last positional word: "a.jar b.jar java.util.List" leaves the two jars as
    // files.
    const std::string target = positional.back();
    positional.pop_back();
    std::vector<ReferenceQuery> readings = ReferenceQuery::readingsOf(target);
    if (readings.empty())
        throw UsageError{"'" + target + "' is no class or member name"};
    return listMatchingReferences(positional, std::move(readings), hierarchy);
}
