// A group of lines of the class list: the classes of one open file, or of
// one archive nested in it, below a header line that names it. The header
// folds its lines away and counts them; it is not a class.
#ifndef QUILLON_VIEWS_CLASSLISTGROUP_HPP
#define QUILLON_VIEWS_CLASSLISTGROUP_HPP

#include "OpenFiles.hpp"

#include <string>
#include <vector>

struct ClassListGroup {
    // What the header line names ("lib.jar", "BOOT-INF/lib/guava.jar");
    // "" for a group shown without a header line.
    std::string header;
    // The header's tool tip: where its archive disagrees with itself.
    std::string toolTip;
    // An earlier group whose header also folds this one (a nested archive
    // below its file's header), or -1.
    int parent = -1;
    // What each line's class name carries before the name the line shows:
    // a nested archive's classes are named "ENTRY!/DOTTED" and show DOTTED.
    std::string prefix;
    // The names the lines show, in byte order.
    std::vector<std::string> names;
    // Where each line's class is listed among the open files, beside
    // `names`; empty when the lines are not from the open files.
    std::vector<ListedClassRef> refs;
};

#endif
