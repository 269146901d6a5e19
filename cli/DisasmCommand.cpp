// quillon-cli disasm: a class as text that quillon-cli asm turns back into
// the same class file.
#include "ClassText.hpp"
#include "CliSupport.hpp"
#include "Commands.hpp"
#include "DetachedParse.hpp"
#include "OpenFiles.hpp"

#include <iostream>
#include <sstream>

namespace {

// "run:(I)V" or "run(I)V" as a name and a descriptor.
bool splitMethod(const std::string& text, std::string& name, std::string& descriptor)
{
    // A ":(" is looked for first, so "run:(I)V" gives at 3 and the descriptor from 4, "(I)V";
    // without it, "run(I)V" splits at the "(" itself, at 3, and the descriptor keeps that "(".
    std::size_t at = text.find(":(");
    std::size_t descriptorAt = at == std::string::npos ? std::string::npos : at + 1;
    if (at == std::string::npos) {
        at = text.find('(');
        descriptorAt = at;
    }
    // A text with no "(" or one that starts with it has no name, and the caller turns that into a
    // usage error.
    if (at == std::string::npos || at == 0)
        return false;
    name = text.substr(0, at);
    descriptor = text.substr(descriptorAt);
    return true;
}

} // namespace

int runDisasm(const Arguments& args)
{
    const FilesAndRest split =
        splitFilesAndRest(args, 2, "disasm takes one or more FILEs, an optional CLASS and an optional METHOD");
    const ListedClassRef ref = chooseOpenClass(split.files, split.rest.empty() ? std::string() : split.rest.front());
    const std::string shown = shownClassName(ref);
    std::vector<unsigned char> bytes;
    if (!readOpenClassBytes(ref, bytes)) {
        std::cerr << "quillon-cli disasm: " << shown << ": cannot be read\n";
        return kExitFailures;
    }
    // The class is parsed on its own from its bytes, and those same bytes go on to the text
    // writers along with the tree.
    const DetachedParse parsed = parseDetached(bytes);
    if (!parsed.tree) {
        std::cerr << "quillon-cli disasm: " << shown << ": " << parsed.error << "\n";
        return kExitFailures;
    }
    // The whole text is built here before anything is printed, so a class or method that fails to
    // write leaves standard output empty.
    std::ostringstream text;
    std::string error;
    bool written = false;
    // A second word after CLASS is taken as METHOD; with only CLASS, or with none, the whole class
    // is written.
    if (split.rest.size() == 2) {
        std::string name, descriptor;
        if (!splitMethod(split.rest.back(), name, descriptor))
            throw UsageError{"METHOD is a name and a descriptor, run:(I)V or run(I)V, not " + split.rest.back()};
        written = writeMethodCodeText(text, parsed.tree, bytes, name, descriptor, error);
    } else {
        written = writeClassText(text, parsed.tree, bytes, error);
    }
    if (!written) {
        std::cerr << "quillon-cli disasm: " << shown << ": " << error << "\n";
        return kExitFailures;
    }
    std::cout << text.str();
    return kExitOk;
}
