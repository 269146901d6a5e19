#include "CliSupport.hpp"
#include "Commands.hpp"

#include "OpenFiles.hpp"

#include <iostream>

int runList(const Arguments& args)
{
    if (args.empty())
        throw UsageError{"list takes one or more FILEs"};
    for (const std::string& file : args)
        requireReadableFile(file);
    if (args.size() == 1) {
        for (const std::string& name : listedClasses(args[0]))
            std::cout << name << "\n";
        return kExitOk;
    }
    // Several files open together, as the window opens them; each name is
    // said with the file that lists it.
    for (const OpenFile& file : openListedFiles(args))
        for (const std::string& name : file.classes)
            std::cout << file.path << ": " << name << "\n";
    return kExitOk;
}
