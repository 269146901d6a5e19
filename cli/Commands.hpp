// The commands of quillon-cli. Each takes the arguments after its name and
// returns the exit status; unusable arguments throw UsageError.
#ifndef QUILLON_CLI_COMMANDS_HPP
#define QUILLON_CLI_COMMANDS_HPP

#include <string>
#include <vector>

using Arguments = std::vector<std::string>;

struct Command {
    const char* name;
    const char* usage; // the text of `quillon-cli NAME --help`
    int (*run)(const Arguments& args);
};

int runList(const Arguments& args);
int runTree(const Arguments& args);
int runCheck(const Arguments& args);
int runRoundtrip(const Arguments& args);
int runCode(const Arguments& args);
int runDiff(const Arguments& args);
int runEdit(const Arguments& args);
int runVerify(const Arguments& args);
int runFrames(const Arguments& args);
int runRefs(const Arguments& args);
int runSearch(const Arguments& args);
int runDisasm(const Arguments& args);
int runAsm(const Arguments& args);

const std::vector<Command>& commands();

#endif
