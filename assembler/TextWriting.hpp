// What the writers of the class text share while they write one class
// (internal to the assembler library): the stream, the class's tree, bytes
// and pool, and the lines every part writes the same way.
#ifndef QUILLON_ASSEMBLER_TEXTWRITING_HPP
#define QUILLON_ASSEMBLER_TEXTWRITING_HPP

#include "ClassNodes.hpp"
#include "ConstantPoolView.hpp"
#include "TextModel.hpp"

#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

// A class the text cannot hold; it ends the writing.
struct TextWritingError {
    std::string text;
};

struct TextWriting {
public:
    TextWriting(std::ostream& out, const RefAST& classRoot, const std::vector<unsigned char>& bytes);

    std::ostream& out;
    const RefAST root;
    const std::vector<unsigned char>& bytes;
    const ConstantPoolView pool;
    // Utf8 text -> the last entry spelling it: the name index the writer
    // gives an attribute unless the text names another.
    std::unordered_map<std::string, std::uint16_t> lastSpelling;

    void wholeClass();
    void poolEntries();
    void member(const RefAST& info, bool method, bool inInterface);
    void attributes(const RefAST& countNode, int indent);
    void attribute(const AttributeNode& attribute, int indent);
    void rawAttribute(const AttributeNode& attribute, int indent);

    // "NAME:" and what follows it, then name=#N where the attribute's name
    // index is not the last Utf8 entry spelling NAME, and length=N where the
    // stated length is not that of the contents.
    std::string attributeHeader(const AttributeNode& attribute, const std::string& name,
                                const std::string& afterName) const;
    // Adds count=N when the list states another count than it holds.
    void listCount(std::string& header, const RefAST& countNode) const;

    // Bytes as hex, sixteen a line, the first line after `firstPrefix`.
    void hexLines(const std::vector<unsigned char>& data, int indent, const std::string& firstPrefix,
                  const std::string& prefix);
    void localVariableRows(const std::vector<LocalVariableRow>& rows, int indent);
    void frameRows(const std::vector<FrameModel>& frames, int indent);
    std::string typeText(const VerificationType& type, std::vector<std::uint16_t>& classes) const;
    std::string typeList(const std::vector<VerificationType>& types, std::vector<std::uint16_t>& classes) const;
    std::string stackMapItems(const RefAST& list, std::vector<std::uint16_t>& classes) const;
    // "#5 java/lang/String, #9 p/A": the classes a line names, for its comment.
    std::string classList(const std::vector<std::uint16_t>& classes) const;
    // The name of the class at `index` as javap writes it, or what is wrong.
    std::string classComment(std::uint16_t index) const;
    // pool.describe(index), kept: local variables, frames and classes name
    // the same few entries again and again.
    const std::string& described(std::uint32_t index) const;
    // pool.instructionComment(index), kept the same way for the operands of code.
    const std::string& operandComment(std::uint32_t index) const;

private:
    struct Memo {
        std::vector<std::string> texts;
        std::vector<bool> made;
    };
    const std::string& remembered(Memo& memo, std::uint32_t index, std::string (ConstantPoolView::*text)(std::uint32_t) const) const;
    mutable Memo m_described;
    mutable Memo m_operandComments;
};

#endif
