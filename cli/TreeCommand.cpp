#include "ClassTreeProjection.hpp"
#include "CliSupport.hpp"
#include "Commands.hpp"
#include "DecodedAttributeLines.hpp"
#include "InMemoryClassTree.hpp"
#include "LabelEscaping.hpp"

#include <algorithm>
#include <iostream>

int runTree(const Arguments& given)
{
    Arguments args;
    bool decode = false;
    for (const std::string& arg : given) {
        if (arg == "--decode")
            decode = true;
        else
            args.push_back(arg);
    }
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
    if (decode) {
        printTreeWithDecodedAttributes(std::cout, tree.rows(), loaded.tree);
        return kExitOk;
    }
    for (const InMemoryClassTree::Row& row : tree.rows())
        std::cout << std::string(2 * row.depth, ' ') << escapeLabel(row.label) << "\n";
    return kExitOk;
}
