/*
 * Turns the open files into the class list's groups. Each file adds one group, in file order, with
 * a header only when several files are open. It then adds one group for each nested archive its
 * classes name, in the order each archive's first class appears, so a parent group always comes
 * before the groups it folds. Each line keeps its file and class index as a ref. Each disagreement
 * clause joins the tool tip of the group it names.
 */
#include "ClassListGroups.hpp"

#include "NestedArchive.hpp"

#include <filesystem>
#include <map>
#include <string>

namespace {

// What a file's header names: the last part of its path.
std::string fileHeader(const std::string& path)
{
    // Trailing slashes are dropped so that a directory still yields its last name: "out/classes/"
    // gives "classes". A path of just "/" has no file name and is returned as it is.
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const std::string name = std::filesystem::path(trimmed).filename().string();
    return name.empty() ? trimmed : name;
}

void addToolTipLine(std::string& toolTip, const std::string& line)
{
    toolTip += (toolTip.empty() ? "" : "\n") + line;
}

} // namespace

std::vector<ClassListGroup> classListGroups(const std::vector<OpenFile>& files)
{
    const std::string separator = kNestedSeparator;
    std::vector<ClassListGroup> groups;
    // With one file no header is made and nested groups get no parent, so they show at the top
    // level.
    const bool severalFiles = files.size() > 1;
    for (std::size_t f = 0; f < files.size(); ++f) {
        const OpenFile& file = files[f];
        const int fileGroup = static_cast<int>(groups.size());
        groups.emplace_back();
        if (severalFiles) {
            groups.back().header = fileHeader(file.path);
            groups.back().toolTip = file.path;
            if (!file.problem.empty())
                addToolTipLine(groups.back().toolTip, file.problem);
        }
        // A nested archive's classes are named "ENTRY!/DOTTED": grouped by
        // ENTRY!/ (the last separator, for archives nested deeper).
        std::map<std::string, std::size_t> nestedGroups;
        for (std::size_t i = 0; i < file.classes.size(); ++i) {
            const std::string& name = file.classes[i];
            const std::size_t cut = name.rfind(separator);
            std::size_t g = static_cast<std::size_t>(fileGroup);
            if (cut != std::string::npos) {
                // The prefix keeps the separator, so cutting it from each name leaves the name
                // shown; the header drops it.
                const std::string prefix = name.substr(0, cut + separator.size());
                const auto found = nestedGroups.find(prefix);
                if (found != nestedGroups.end()) {
                    g = found->second;
                } else {
                    g = groups.size();
                    nestedGroups.emplace(prefix, g);
                    ClassListGroup nested;
                    nested.header = name.substr(0, cut);
                    nested.parent = severalFiles ? fileGroup : -1;
                    nested.prefix = prefix;
                    groups.push_back(std::move(nested));
                }
            }
            ClassListGroup& group = groups[g];
            group.names.push_back(name.substr(group.prefix.size()));
            group.refs.push_back(ListedClassRef{f, i});
        }
        // Each clause goes to the nested archive it begins with ("ENTRY: ..."),
        // the one named longest when several match; the rest are the file's own.
        for (const std::string& clause : file.disagreements) {
            std::size_t owner = static_cast<std::size_t>(fileGroup);
            // Each ": " is tried in turn, and later ones give longer candidates, so the last
            // archive found wins. In "a.jar: b: c" the text "a.jar" is tried, then "a.jar: b".
            // With no match the clause stays with the file's group.
            for (std::size_t colon = clause.find(": "); colon != std::string::npos; colon = clause.find(": ", colon + 1)) {
                const auto found = nestedGroups.find(clause.substr(0, colon) + separator);
                if (found != nestedGroups.end())
                    owner = found->second;
            }
            addToolTipLine(groups[owner].toolTip, clause);
        }
    }
    return groups;
}
