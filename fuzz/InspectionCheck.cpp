#include "FuzzChecks.hpp"
#include "FuzzSupport.hpp"

#include "AttributeDecoders.hpp"
#include "ClassChecks.hpp"
#include "ClassComparison.hpp"
#include "ClassFileTokenTypes.hpp"
#include "ClassMeanings.hpp"
#include "ClassTreeProjection.hpp"
#include "ConstantPoolView.hpp"
#include "InMemoryClassTree.hpp"
#include "JavapClassListing.hpp"
#include "ReferenceIndex.hpp"
#include "ReferenceTexts.hpp"
#include "ScanAgreement.hpp"

#include <sstream>
#include <vector>

namespace {

// Decodes every attribute that the tree holds as raw bytes and has a decoder.
void decodeRawAttributes(const RefAST& root, const ConstantPoolView& pool)
{
    std::vector<RefAST> pending{root};
    while (!pending.empty()) {
        RefAST node = pending.back();
        pending.pop_back();
        for (; node; node = node->getNextSibling()) {
            if (node->getType() == ClassFileTokenTypes::ATTR_UNKNOWN) {
                const RefAST name = node->getFirstChild();
                const auto* bytes = dynamic_cast<const ByteArrayAST*>(node.get());
                if (name && bytes)
                    decodeAttribute(name->getText(), bytes->getValue(), pool);
            }
            if (RefAST child = node->getFirstChild())
                pending.push_back(child);
        }
    }
}

} // namespace

std::string checkInspection(const std::uint8_t* data, std::size_t size)
{
    // The index reads references straight from the bytes when it can: it
    // must read what the parsed tree holds, and decline what does not parse.
    const ScanAgreement agreement = compareScanWithTree(std::vector<unsigned char>(data, data + size));
    if (!agreement.difference.empty())
        return "references read from the bytes differ: " + agreement.difference;

    const ParsedClass parsed = parseInMemory(data, size);
    if (!parsed.tree)
        return "";

    const ClassMeanings meanings(parsed.tree);
    InMemoryClassTree shown;
    ShowClass(shown, parsed.tree, parsed.className, &meanings);

    std::ostringstream listing;
    writeJavapClass(listing, parsed.tree);

    decodeRawAttributes(parsed.tree, ConstantPoolView(parsed.tree));

    // A class compared with itself: what matters here is that the
    // comparison reads every part of a malformed class safely.
    compareClasses(parsed.tree, parsed.tree, ComparisonOptions{});

    // The format checks read every index, name, descriptor, table and code
    // array of a malformed class; each problem must lie within the class.
    for (const Problem& problem : checkClass(parsed.tree)) {
        if (problem.range.start > problem.range.end || problem.range.end > size)
            return "problem outside the class: " + problem.item + ": " + problem.text();
    }

    // Every reference, the words it is shown in, and the index that keeps it.
    const std::vector<ClassReference> refs = classReferences(parsed.tree);
    const ReferenceTexts texts(parsed.tree);
    for (const ClassReference& ref : refs) {
        texts.place(ref);
        texts.member(ref);
        texts.text(ref);
    }
    ReferenceIndex index;
    index.addClass(0, refs);
    if (!refs.empty())
        index.find(ReferenceQuery::forClass(refs.front().owner));
    return "";
}
