#include "ClassTreeProjection.hpp"
#include "CliSupport.hpp"
#include "Commands.hpp"
#include "InMemoryClassTree.hpp"
#include "LabelEscaping.hpp"

#include <algorithm>
#include <iostream>

namespace {

// What `tree` prints beside each label, and its FILE and CLASS.
struct TreeOptions {
    bool offsets = false; // the item's byte range, "[start,end)"
    Arguments operands;
};

TreeOptions treeOptions(const Arguments& args)
{
    TreeOptions options;
    for (const std::string& arg : args) {
        if (arg == "--offsets")
            options.offsets = true;
        else if (arg.rfind("--", 0) == 0)
            throw UsageError{"unknown option " + arg};
        else
            options.operands.push_back(arg);
    }
    return options;
}

std::string rangeText(ByteRange range)
{
    return "[" + std::to_string(range.start) + "," + std::to_string(range.end) + ")";
}

} // namespace

int runTree(const Arguments& arguments)
{
    const TreeOptions options = treeOptions(arguments);
    const Arguments& args = options.operands;
    if (args.empty() || args.size() > 2)
        throw UsageError{"tree takes FILE and an optional CLASS"};
    const std::string& file = args[0];
    requireReadableFile(file);
    const std::vector<std::string> names = listedClasses(file);
    std::string chosen;
    if (args.size() == 2) {
        chosen = args[1];
        if (std::find(names.begin(), names.end(), chosen) == names.end())
            throw UsageError{file + ": no class " + chosen + " (see: quillon-cli list " + file + ")"};
    } else {
        if (names.empty())
            throw UsageError{file + ": lists no classes"};
        chosen = names.front();
    }

    const LoadOutcome loaded = loadListedClass(chosen);
    if (!loaded.tree) // as in the viewer: an empty tree, the reason on stderr
        return kExitFailures;
    InMemoryClassTree tree;
    ShowClass(tree, loaded.tree, chosen);
    for (const InMemoryClassTree::Row& row : tree.rows()) {
        std::string line = std::string(2 * row.depth, ' ') + escapeLabel(row.label);
        if (options.offsets)
            line += "\t" + rangeText(row.range);
        std::cout << line << "\n";
    }
    return kExitOk;
}
