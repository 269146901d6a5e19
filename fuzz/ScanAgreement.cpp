/*
 * Reads a class's references twice, once by scanning its bytes and once by walking the tree of a
 * detached parse, and reports the first point where the two lists disagree. If the scan declines a
 * class, the comparison ends with no difference, whatever the parser made of it. If the scan takes
 * a class but the parser rejects it, that is a difference.
 */
#include "ScanAgreement.hpp"

#include "ClassBytesReferences.hpp"
#include "ClassReferences.hpp"
#include "DetachedParse.hpp"

#include <cstring>

namespace {

std::string describe(ReferenceKind kind, ReferencePlace place, std::uint32_t start)
{
    // The kind is shown by its enum number.
    return "kind " + std::to_string(static_cast<int>(kind)) + " at " + placeName(place) + " byte "
        + std::to_string(start);
}

bool sameNumber(const NumberValue& a, const NumberValue& b)
{
    // The real parts are compared bit by bit, so two NaNs with the same bits agree, while 0.0 and
    // -0.0 do not.
    return a.integral == b.integral && a.integer == b.integer && std::memcmp(&a.real, &b.real, sizeof a.real) == 0;
}

} // namespace

ScanAgreement compareScanWithTree(const std::vector<unsigned char>& bytes)
{
    ScanAgreement result;
    InternedStrings strings;
    std::vector<ScannedReference> scanned;
    result.read = scanClassReferences(bytes.data(), bytes.size(), strings, scanned);
    const DetachedParse parse = parseDetached(bytes);
    result.parsed = static_cast<bool>(parse.tree);
    if (!result.read)
        return result;
    if (!result.parsed) {
        result.difference = "read from the bytes, but the parser rejects it: " + parse.error;
        return result;
    }
    const std::vector<ClassReference> refs = classReferences(parse.tree);
    // Running to the length of the longer list makes a reference found in only one list a
    // difference, reported from the list that has it.
    for (std::size_t i = 0; i < std::max(refs.size(), scanned.size()); ++i) {
        if (i >= refs.size() || i >= scanned.size()) {
            const bool extra = i >= refs.size();
            result.difference = std::string(extra ? "read from the bytes only: " : "from the tree only: ")
                + (extra ? describe(scanned[i].kind, scanned[i].place, scanned[i].byteStart)
                         : describe(refs[i].kind, refs[i].place, refs[i].bytes.start));
            return result;
        }
        const ClassReference& tree = refs[i];
        const ScannedReference& read = scanned[i];
        const bool isNumber = tree.kind == ReferenceKind::Number;
        // String and Text references are compared by their value and every other kind by its
        // descriptor, except numbers, which go through sameNumber.
        const std::string& treeValue =
            tree.kind == ReferenceKind::String || tree.kind == ReferenceKind::Text ? tree.value : tree.descriptor;
        // Every field must agree, and the scan's interned ids are turned into text through strings
        // before they are compared.
        const bool same = tree.kind == read.kind && tree.place == read.place && tree.bytes.start == read.byteStart
            && tree.codeOffset == read.codeOffset && tree.memberIndex == read.memberIndex
            && tree.poolIndex == read.poolIndex && tree.owner == strings.text(read.owner)
            && tree.name == strings.text(read.name)
            && (isNumber ? sameNumber(tree.number, read.number) : treeValue == strings.text(read.value));
        if (!same) {
            result.difference = "reference " + std::to_string(i) + ": tree " + describe(tree.kind, tree.place, tree.bytes.start)
                + " " + tree.owner + " " + tree.name + " " + treeValue + " member " + std::to_string(tree.memberIndex)
                + " #" + std::to_string(tree.poolIndex) + "; bytes " + describe(read.kind, read.place, read.byteStart)
                + " " + std::string(strings.text(read.owner)) + " " + std::string(strings.text(read.name)) + " "
                + std::string(strings.text(read.value))
                + " member " + std::to_string(read.memberIndex) + " #" + std::to_string(read.poolIndex);
            return result;
        }
    }
    return result;
}
