#include "ClassMeanings.hpp"
#include "ClassTreeProjection.hpp"
#include "CliSupport.hpp"
#include "Commands.hpp"
#include "DecodedAttributeLines.hpp"
#include "InMemoryClassTree.hpp"
#include "LabelEscaping.hpp"
#include "OpenFiles.hpp"

#include <algorithm>
#include <iostream>
#include <memory>

namespace {

// What the options ask to print after each label; each is a column that
// follows the label behind a tab, in the order of the table below.
struct TreeOptions {
    bool meanings = false;
    bool offsets = false; // the item's byte range, "[start,end)"
    bool decode = false;
};

struct OptionFlag {
    const char* name;
    bool TreeOptions::*flag;
};

const OptionFlag kTreeOptions[] = {
    {"--meanings", &TreeOptions::meanings},
    {"--offsets", &TreeOptions::offsets},
    {"--decode", &TreeOptions::decode},
};

// Separates the options (anywhere among the arguments) from FILE and CLASS.
TreeOptions takeOptions(const Arguments& args, Arguments& positional)
{
    TreeOptions options;
    for (const std::string& arg : args) {
        if (arg.rfind("--", 0) != 0) {
            positional.push_back(arg);
            continue;
        }
        const auto known = std::find_if(std::begin(kTreeOptions), std::end(kTreeOptions),
                                        [&](const OptionFlag& option) { return arg == option.name; });
        if (known == std::end(kTreeOptions))
            throw UsageError{"unknown option " + arg};
        options.*(known->flag) = true;
    }
    return options;
}

std::string rangeText(ByteRange range)
{
    return "[" + std::to_string(range.start) + "," + std::to_string(range.end) + ")";
}

} // namespace

int runTree(const Arguments& args)
{
    Arguments positional;
    const TreeOptions options = takeOptions(args, positional);
    const FilesAndRest split = splitFilesAndRest(positional, 1, "tree takes one or more FILEs and an optional CLASS");
    const ListedClassRef ref = chooseOpenClass(split.files, split.rest.empty() ? std::string() : split.rest.front());
    const std::string chosen = openFiles().className(ref);

    const LoadOutcome loaded = loadOpenClass(ref);
    if (!loaded.tree) // as in the viewer: an empty tree, the reason on stderr
        return kExitFailures;
    std::unique_ptr<ClassMeanings> meanings;
    if (options.meanings)
        meanings = std::make_unique<ClassMeanings>(loaded.tree);
    InMemoryClassTree tree;
    ShowClass(tree, loaded.tree, chosen, meanings.get());
    auto rowText = [&options](const InMemoryClassTree::Row& row) {
        std::string text = std::string(2 * row.depth, ' ') + escapeLabel(row.label);
        if (options.meanings)
            text += '\t' + escapeMeaning(row.meaning);
        if (options.offsets)
            text += '\t' + rangeText(row.range);
        return text;
    };
    if (options.decode) {
        printTreeWithDecodedAttributes(std::cout, tree.rows(), loaded.tree, rowText);
        return kExitOk;
    }
    for (const InMemoryClassTree::Row& row : tree.rows())
        std::cout << rowText(row) << '\n';
    return kExitOk;
}
