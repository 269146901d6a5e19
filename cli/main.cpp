// quillon-cli: the viewer's class list and class structure tree in a
// terminal, and checks over whole archives.
#include "CliSupport.hpp"
#include "Commands.hpp"

#include <cstring>
#include <iostream>

namespace {

const char* kOverview =
    "usage: quillon-cli COMMAND [ARGS...]\n"
    "\n"
    "Commands:\n"
    "  list FILE              the classes of FILE (.jar, .zip, .jmod, .war, .class or a folder),\n"
    "                         as the viewer lists them\n"
    "  tree FILE [CLASS]      the structure tree of CLASS (default: the first listed)\n"
    "  check FILE...          load every listed class; report the ones that fail\n"
    "  roundtrip FILE...      parse and write back every listed class; report differences\n"
    "\n"
    "quillon-cli COMMAND --help describes one command; quillon-cli --version prints the version.\n"
    "Exit status: 0 success, 1 a class failed, 2 unusable arguments or files.\n";

bool wantsHelp(const Arguments& args)
{
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h")
            return true;
    }
    return false;
}

} // namespace

const std::vector<Command>& commands()
{
    static const std::vector<Command> all = {
        {"list",
         "usage: quillon-cli list FILE\n"
         "Prints the classes of FILE one dotted name a line, in the order of the viewer's class list.\n",
         runList},
        {"tree",
         "usage: quillon-cli tree FILE [CLASS]\n"
         "Prints the class structure tree of CLASS (a dotted name as listed; default: the first\n"
         "listed), one item a line, indented two blanks per level. A backslash in a label is written\n"
         "\\\\ and bytes below 0x20 or 0x7F as \\xNN. Exit status 1 when the class cannot be loaded.\n",
         runTree},
        {"check",
         "usage: quillon-cli check FILE...\n"
         "Loads every listed class of each FILE as the viewer does. Prints FILE: CLASS: message for\n"
         "each class that fails, then 'N passed, M failed'. Exit status 1 when any failed.\n",
         runCheck},
        {"roundtrip",
         "usage: quillon-cli roundtrip FILE...\n"
         "Parses every listed class and writes it back with the class-file writer. Prints\n"
         "FILE: CLASS: first difference at offset K (or the parse error) for each class whose bytes\n"
         "differ, then 'N passed, M failed'. Exit status 1 when any failed.\n",
         runRoundtrip},
    };
    return all;
}

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    if (argc < 2) {
        std::cerr << kOverview;
        return kExitUsage;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        std::cout << kOverview;
        return kExitOk;
    }
    if (name == "--version") {
        std::cout << "quillon-cli " << QUILLON_VERSION << "\n";
        return kExitOk;
    }
    const Arguments args(argv + 2, argv + argc);
    for (const Command& command : commands()) {
        if (name != command.name)
            continue;
        if (wantsHelp(args)) {
            std::cout << command.usage;
            return kExitOk;
        }
        try {
            return command.run(args);
        } catch (const UsageError& error) {
            std::cerr << "quillon-cli " << name << ": " << error.text << "\n";
            return kExitUsage;
        }
    }
    std::cerr << "quillon-cli: unknown command '" << name << "' (try quillon-cli --help)\n";
    return kExitUsage;
}
