// Runs quillon-cli as a user would, and collects what it printed.
#ifndef QUILLON_TESTS_CLI_RUNCOMMAND_HPP
#define QUILLON_TESTS_CLI_RUNCOMMAND_HPP

#include <string>
#include <vector>

struct CommandResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the quillon-cli built with the tests with `args` (no shell is
// involved, so arguments need no quoting).
CommandResult runCli(const std::vector<std::string>& args);

#endif
