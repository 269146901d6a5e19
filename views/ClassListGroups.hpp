// The class list's groups for what is open: one plain group for one file
// without nested archives, so that it shows as it always has; otherwise a
// header for each file when several are open, and a header for each
// archive nested in a file, below its file's.
#ifndef QUILLON_VIEWS_CLASSLISTGROUPS_HPP
#define QUILLON_VIEWS_CLASSLISTGROUPS_HPP

#include "ClassListGroup.hpp"
#include "OpenFiles.hpp"

#include <vector>

std::vector<ClassListGroup> classListGroups(const std::vector<OpenFile>& files);

#endif
