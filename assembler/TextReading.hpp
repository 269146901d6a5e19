// Reading the class text into the model (internal to the assembler
// library): the class, its members and attributes in ClassTextReader.cpp,
// the body of a Code attribute in CodeTextReader.cpp.
#ifndef QUILLON_ASSEMBLER_TEXTREADING_HPP
#define QUILLON_ASSEMBLER_TEXTREADING_HPP

#include "PoolEditor.hpp"
#include "TextLines.hpp"
#include "TextModel.hpp"

#include <memory>
#include <string>
#include <vector>

struct Diagnostics {
    std::vector<TextError> errors;
    std::vector<TextError> warnings;
};

class TextReading {
public:
    TextReading(const std::vector<SourceLine>& lines, Diagnostics& diagnostics);

    // The whole class text. Stops at the first error of the structure; an
    // instruction that does not read is an error of its own, and reading
    // goes on after it.
    void readClass(ClassModel& model);

    // A Code attribute alone ("Code:" and what is indented below it, or
    // those lines without it), read against the pool of `model`.
    void readCodeAttribute(ClassModel& model, AttributeModel& code);

private:
    // The next line that holds more than blanks and a comment, or null.
    const SourceLine* peek();
    const SourceLine& take();
    [[noreturn]] void failAtLine(const SourceLine& line, const std::string& text);

    void readHeader(ClassModel& model);
    void readPool(ClassModel& model);
    void readMembers(ClassModel& model);
    void readAttributes(std::vector<AttributeModel>& attributes, int parentIndent, bool inMember, bool inCode);
    AttributeModel readAttribute();
    void readRows(AttributeModel& attribute, int headerIndent);
    void readOptions(LineCursor& cursor, AttributeModel& attribute);
    bool isAttributeHeader(const SourceLine& line);
    bool isMemberStart(const SourceLine& line);

    // CodeTextReader.cpp
    void readCode(CodeModel& code, int headerIndent);
    void readInstructionLine(CodeModel& code, const SourceLine& line, std::vector<std::pair<std::string, TextPosition>>& pending);
    void readOperands(CodeModel& code, LineCursor& cursor, InstructionModel& instruction, const std::string& mnemonic);
    void readSwitch(LineCursor& cursor, InstructionModel& instruction, bool table);
    void readHandler(CodeModel& code, const SourceLine& line);
    std::uint16_t poolOperand(LineCursor& cursor, const char* what);
    void defineLabel(CodeModel& code, const std::string& name, TextPosition at);

    // Shared readers of one value.
    LabelRef labelRef(LineCursor& cursor, const char* what);
    VerificationType verificationType(LineCursor& cursor);
    std::vector<VerificationType> typeList(LineCursor& cursor);
    FrameModel frame(LineCursor& cursor, bool stackMap);
    AnnotationModel annotation(LineCursor& cursor, int depth);
    ElementValueModel elementValue(LineCursor& cursor, int depth);
    std::string quotedOrWord(LineCursor& cursor, const char* what);

    void warn(TextPosition at, const std::string& text) { m_diagnostics.warnings.push_back({at, text}); }

    const std::vector<SourceLine>& m_lines;
    std::size_t m_next = 0;
    int m_codeDepth = 0;
    Diagnostics& m_diagnostics;
    ClassModel* m_model = nullptr;
    std::unique_ptr<PoolEditor> m_editor;
};

// Attribute names whose structure the text knows, and the form of each.
bool structuredForm(const std::string& name, AttributeForm& form);

#endif
