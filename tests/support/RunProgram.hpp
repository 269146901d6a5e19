// Runs a program as a user would, and collects what it printed.
#ifndef QUILLON_TESTS_RUNPROGRAM_HPP
#define QUILLON_TESTS_RUNPROGRAM_HPP

#include <string>
#include <vector>

struct CommandResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `program` (a path, or a name looked for on PATH) with `args` and waits
// for it; no shell is involved, so arguments need no quoting.
CommandResult runProgram(const std::string& program, const std::vector<std::string>& args);

#endif
