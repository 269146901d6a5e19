#include "CliSupport.hpp"
#include "Commands.hpp"

#include <iostream>

int runList(const Arguments& args)
{
    if (args.size() != 1)
        throw UsageError{"list takes one FILE"};
    requireReadableFile(args[0]);
    for (const std::string& name : listedClasses(args[0]))
        std::cout << name << "\n";
    return kExitOk;
}
