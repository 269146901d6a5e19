// The Details tab's text, apart from any widget: the decoded structure of an
// attribute that the grammar keeps as raw bytes, as javap -v writes it, or a
// sentence saying why there is none.
#ifndef QUILLON_VIEWS_ATTRIBUTEDETAILS_HPP
#define QUILLON_VIEWS_ATTRIBUTEDETAILS_HPP

#include "ConstantPoolView.hpp"

#include <string>

struct AttributeDetails {
    bool decoded = false; // the text is a decoding (complete or up to its fault), not a sentence
    std::string text;
};

// The details of `attribute` (the kind node of the attribute that holds the
// selected item, or null when none does). A decoding that stops early ends
// with "error: offset N: ...", the offset counted from the first info byte.
AttributeDetails attributeDetails(const RefAST& attribute, const ConstantPoolView& pool);

#endif
