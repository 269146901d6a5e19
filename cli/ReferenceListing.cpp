/*
 * Searches every class of the opened files for references that match each query and prints them as
 * tab-separated lines of class, member, place and text. Classes are read and parsed one at a time,
 * and the matching lines are kept per query. With --hierarchy, member queries match whatever class
 * the reference names, and each class's supertypes and declared members are noted as the scan
 * goes. Once every class is read, inheritingOwners limits those lines to the query's class and the
 * subclasses that inherit the member. Queries are printed in order, and printing stops after the
 * first query that prints any line.
 */
#include "ReferenceListing.hpp"

#include "ArchiveIndex.hpp"
#include "CliSupport.hpp"
#include "ClassFileTokenTypes.hpp"
#include "ClassNodes.hpp"
#include "ConstantPoolView.hpp"
#include "DetachedParse.hpp"
#include "LabelEscaping.hpp"
#include "OpenFiles.hpp"
#include "ReferenceTexts.hpp"

#include <iostream>
#include <map>
#include <set>

namespace {

using T = ClassFileTokenTypes;

struct Line {
    std::string text;
    // This field is read only when a member query is filtered by owner under --hierarchy.
    std::string owner; // the class the reference names, for --hierarchy
};

// What --hierarchy needs of each class: its supertypes and the members it
// declares ("name" and "name descriptor").
struct TypeInfo {
    std::vector<std::string> supertypes;
    // Each member goes in twice, as its bare name and as its name with its descriptor, so a query
    // with or without a descriptor finds it.
    std::set<std::string> members;
};

void noteType(const RefAST& root, std::map<std::string, TypeInfo>& types)
{
    const ConstantPoolView pool(root);
    // Entries are keyed by this class's name, so two classes with the same name in different files
    // merge into one entry.
    TypeInfo& info = types[pool.thisClassName()];
    const ClassNodes nodes(root);
    std::string name;
    if (pool.classNameAt(shortValue(childOfType(childOfType(nodes.header, T::EXTENDS), T::CLASS_INFO)), name))
        info.supertypes.push_back(name);
    for (const RefAST& item : childrenOfType(childOfType(nodes.header, T::IMPLEMENTS), T::CLASS_INFO))
        if (pool.classNameAt(shortValue(item), name))
            info.supertypes.push_back(name);
    for (const RefAST& list : {nodes.fields, nodes.methods}) {
        for (RefAST member = list ? list->getFirstChild() : nullAST; member; member = member->getNextSibling()) {
            const MemberNodes parts(member);
            std::string memberName, descriptor;
            // A member whose name or descriptor is not a readable pool string is left out of the
            // set.
            if (pool.utf8At(parts.nameIndex, memberName) && pool.utf8At(parts.descriptorIndex, descriptor)) {
                info.members.insert(memberName);
                info.members.insert(memberName + " " + descriptor);
            }
        }
    }
}

// The classes whose member references reach the member of `query`: its
// class and the subclasses that inherit the member without declaring it.
std::set<std::string> inheritingOwners(const ReferenceQuery& query, const std::map<std::string, TypeInfo>& types)
{
    // The key has the same form the members were stored in, "name" or "name descriptor".
    const std::string declared =
        query.descriptor().empty() ? query.name() : query.name() + " " + query.descriptor();
    std::set<std::string> owners{query.owner()};
    // The passes repeat until one adds nothing. With owner A, B extending A and C extending B,
    // both are added, and a class that declares the member itself is never added, which also cuts
    // off the subclasses below it.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [name, info] : types) {
            if (owners.count(name) || info.members.count(declared))
                continue;
            for (const std::string& super : info.supertypes) {
                if (owners.count(super)) {
                    owners.insert(name);
                    grew = true;
                    break;
                }
            }
        }
    }
    return owners;
}

} // namespace

int listMatchingReferences(const std::vector<std::string>& files, std::vector<ReferenceQuery> readings,
                           bool hierarchy)
{
    for (const std::string& file : files)
        requireReadableFile(file);
    OpenFiles& open = openFiles();
    open.open(files);

    bool trouble = false;
    std::vector<std::vector<Line>> lines(readings.size());
    std::map<std::string, TypeInfo> types;
    std::vector<unsigned char> bytes;
    const std::vector<ListedClassRef> classes = open.allClasses();
    ProgressLine progress("searched", classes.size());
    // This object lives across the whole loop so that each archive is looked at once, not once per
    // class.
    const ArchiveReadRound round; // each archive looked at once for the whole run
    for (const ListedClassRef& listed : classes) {
        progress.advance();
        const std::string& name = open.className(listed);
        const std::string& file = open.files()[listed.file].path;
        // A class that cannot be read or parsed is reported and skipped, and the run ends with
        // kExitUsage even if lines were printed.
        if (!open.readClassBytes(listed, bytes)) {
            std::cerr << file << ": " << name << ": cannot be read\n";
            trouble = true;
            continue;
        }
        // As list prints it: with several files, "FILE: NAME".
        const std::string shown = shownClassName(listed);
        const DetachedParse parsed = parseDetached(bytes);
        if (!parsed.tree) {
            std::cerr << file << ": " << name << ": " << escapeLabel(parsed.error) << "\n";
            trouble = true;
            continue;
        }
        if (hierarchy)
            noteType(parsed.tree, types);
        const std::vector<ClassReference> refs = classReferences(parsed.tree);
        const ReferenceTexts texts(parsed.tree);
        for (std::size_t r = 0; r < readings.size(); ++r) {
            const ReferenceQuery& query = readings[r];
            // With --hierarchy a member query matches whatever class the
            // reference names; the owners are settled when all are read.
            const bool anyOwner = hierarchy && query.isMember();
            const ClassReference* previous = nullptr;
            for (const ClassReference& ref : refs) {
                if (!(anyOwner ? query.matchesIgnoringOwner(ref) : query.matches(ref)))
                    continue;
                // One line per instruction or item, however many of its
                // references match.
                if (previous && previous->place == ref.place && previous->bytes == ref.bytes
                    && previous->node == ref.node)
                    continue;
                previous = &ref;
                // The member and text are escaped so that a tab or line break in them cannot split
                // the line's columns.
                lines[r].push_back(Line{shown + "\t" + escapeLabel(texts.member(ref)) + "\t" + texts.place(ref) + "\t"
                                            + escapeLabel(texts.text(ref)),
                                        ref.owner});
            }
        }
    }

    for (std::size_t r = 0; r < readings.size(); ++r) {
        std::set<std::string> owners;
        const bool byOwner = hierarchy && readings[r].isMember();
        if (byOwner)
            owners = inheritingOwners(readings[r], types);
        std::size_t printed = 0;
        for (const Line& line : lines[r]) {
            if (byOwner && !owners.count(line.owner))
                continue;
            std::cout << line.text << "\n";
            ++printed;
        }
        // The first query with any printed line ends the run, and the queries after it are not
        // printed.
        if (printed > 0)
            return trouble ? kExitUsage : kExitOk;
    }
    // kExitFailures means nothing matched and every class was read.
    return trouble ? kExitUsage : kExitFailures;
}
