/*
 * Turns class text into class-file bytes, or swaps one method's code in existing bytes. Text is
 * read into a ClassModel, built into a syntax tree and written, then parsed again so that each
 * attribute's name index can be patched to the value the text gave. When a Code changed and frame
 * computation is supplied, the engine runs on the first written bytes. Its max_stack, max_locals
 * and compacted frames go into the model, which is then written a second time. Every path ends in
 * finish, which sorts the messages and hands back bytes only when there are no errors.
 */
#include "ClassAssembler.hpp"

#include "ClassFileTokenTypes.hpp"
#include "ClassFileWriter.hpp"
#include "ClassText.hpp"
#include "CodeAssembly.hpp"
#include "CodeTables.hpp"
#include "DetachedParse.hpp"
#include "TextReading.hpp"
#include "TreeAssembly.hpp"

#include <algorithm>
#include <sstream>

namespace {

using T = ClassFileTokenTypes;

std::vector<unsigned char> writtenBytes(const RefAST& root)
{
    std::ostringstream out(std::ios::binary);
    ClassFileWriter writer(&out);
    writer.classFile(root);
    const std::string written = out.str();
    return std::vector<unsigned char>(written.begin(), written.end());
}

// The attributes of a parsed class in the order the writer writes them.
std::vector<RefAST> attributesInOrder(const RefAST& root)
{
    std::vector<RefAST> found;
    std::vector<RefAST> pending;
    // The root's siblings are walked too; they are reversed so that the first is popped first.
    for (RefAST node = root; node; node = node->getNextSibling())
        pending.push_back(node);
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        const RefAST node = pending.back();
        pending.pop_back();
        // Preorder: a node is collected before its children, which are pushed reversed so that the
        // first child is popped next.
        if (node->getType() == T::ATTRIBUTE_INFO_LENGTH)
            found.push_back(node);
        std::vector<RefAST> children;
        for (RefAST child = node->getFirstChild(); child; child = child->getNextSibling())
            children.push_back(child);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return found;
}

std::string memberName(const ClassModel& model, const MemberModel& member)
{
    // Utf8 entries "main" and "()V" give "main()V"; an index out of range or not Utf8 shows as
    // "#12".
    const auto text = [&](std::uint16_t index) {
        return index < model.pool.slots.size() && model.pool.slots[index].tag == PoolTag::Utf8
                   ? model.pool.slots[index].bytes
                   : "#" + std::to_string(index);
    };
    return text(member.name) + text(member.descriptor);
}

// Writes the model; the bytes hold the attributes' name indexes the text
// gives. False with the errors in `diagnostics`.
bool writeModel(ClassModel& model, Diagnostics& diagnostics, std::vector<unsigned char>& bytes,
                std::vector<EditedCode>* edited)
{
    BuiltClass built = buildClassTree(model, diagnostics);
    if (!built.root || !diagnostics.errors.empty())
        return false;
    bytes = writtenBytes(built.root);
    // Parsed again to learn where each attribute sits in the written bytes.
    const DetachedParse parsed = parseDetached(bytes);
    if (!parsed.tree) {
        diagnostics.errors.push_back({{0, 0}, "the assembled class does not read back: " + parsed.error});
        return false;
    }
    const std::vector<RefAST> attributes = attributesInOrder(parsed.tree);
    // nameIndexes holds one index per attribute in writing order, so the counts must agree before
    // they are paired by position.
    if (attributes.size() != built.nameIndexes.size()) {
        diagnostics.errors.push_back({{0, 0}, "the assembled class reads back with " + std::to_string(attributes.size()) +
                                                  " attributes, not " + std::to_string(built.nameIndexes.size())});
        return false;
    }
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        const std::uint16_t index = built.nameIndexes[i];
        if (index == 0)
            continue;
        // The node's byte range starts at the attribute's two-byte name index, which is written
        // big-endian: 0x012C becomes 0x01 then 0x2C. An index of 0 leaves what the writer wrote.
        const std::uint32_t at = dynamic_cast<const ValueAST&>(*attributes[i]).byteRange().start;
        bytes[at] = static_cast<unsigned char>(index >> 8);
        bytes[at + 1] = static_cast<unsigned char>(index);
    }
    if (edited)
        *edited = std::move(built.edited);
    return true;
}

bool sameType(const ComputedType& a, const ComputedType& b)
{
    // Two types match only when tag, class name and offset all agree, even where the tag does not
    // use them.
    return a.tag == b.tag && a.className == b.className && a.newOffset == b.newOffset;
}

bool startsWith(const std::vector<ComputedType>& longer, const std::vector<ComputedType>& shorter)
{
    return longer.size() >= shorter.size() &&
           std::equal(shorter.begin(), shorter.end(), longer.begin(), sameType);
}

VerificationType modelType(const ComputedType& type, PoolEditor& editor)
{
    VerificationType out;
    out.tag = type.tag;
    // Only a tag-7 type carries a class, looked up as a pool Class entry through the editor. Only
    // a tag-8 type carries an offset, made a final label.
    if (type.tag == 7)
        out.index = editor.classEntry(type.className);
    if (type.tag == 8) {
        out.offset = offsetLabel(type.newOffset);
        out.offset.final = true;
    }
    return out;
}

// The computed frames in their compact forms, each against the one before.
std::vector<FrameModel> compactFrames(const ComputedFrames& computed, PoolEditor& editor)
{
    std::vector<FrameModel> frames;
    // The first frame is compared with the locals the method starts with.
    const std::vector<ComputedType>* previous = &computed.initialLocals;
    const auto types = [&](const std::vector<ComputedType>& list, std::size_t from) {
        std::vector<VerificationType> out;
        for (std::size_t i = from; i < list.size(); ++i)
            out.push_back(modelType(list[i], editor));
        return out;
    };
    for (const ComputedFrame& frame : computed.frames) {
        FrameModel out;
        out.at = offsetLabel(frame.offset);
        out.at.final = true;
        const std::vector<ComputedType>& locals = frame.locals;
        const bool sameLocals = locals.size() == previous->size() && startsWith(locals, *previous);
        if (sameLocals && frame.stack.empty()) {
            out.kind = FrameKind::Same;
        } else if (sameLocals && frame.stack.size() == 1) {
            out.kind = FrameKind::SameLocals1;
            out.stack = types(frame.stack, 0);
        } else if (frame.stack.empty() && locals.size() > previous->size() && locals.size() - previous->size() <= 3 &&
                   startsWith(locals, *previous)) {
            // Append covers 1 to 3 locals added after the previous ones. With 2 locals before and
            // 4 now, the first 2 equal, the frame is Append with the last 2 types.
            out.kind = FrameKind::Append;
            out.locals = types(locals, previous->size());
        } else if (frame.stack.empty() && locals.size() < previous->size() && previous->size() - locals.size() <= 3 &&
                   startsWith(*previous, locals)) {
            // Chop covers 1 to 3 locals dropped from the end. With 5 locals before and 3 matching
            // now, chopped is 2.
            out.kind = FrameKind::Chop;
            out.chopped = static_cast<std::uint8_t>(previous->size() - locals.size());
        } else {
            // Anything else, such as a stack of 2 or 4 new locals, needs the Full form.
            out.kind = FrameKind::Full;
            out.locals = types(locals, 0);
            out.stack = types(frame.stack, 0);
        }
        frames.push_back(std::move(out));
        // The next frame is compared with this frame's full locals, not its compact form.
        previous = &frame.locals;
    }
    return frames;
}

// The text position of the instruction at `offset` of an assembled code.
TextPosition instructionAt(const CodeModel& code, std::uint32_t offset)
{
    std::vector<TextError> ignored;
    // The code is assembled again only for its offsets, and its messages are dropped. An offset
    // where no instruction starts falls back to the Code's own position.
    const AssembledCode assembled = assembleCode(code, ignored);
    for (std::size_t i = 0; i < code.instructions.size(); ++i)
        if (assembled.offsets[i] == offset)
            return code.instructions[i].at;
    return code.at;
}

// Puts the engine's results into the Code of an edited method.
bool applyFrames(ClassModel& model, const EditedCode& edited, const ComputedFrames& computed, Diagnostics& diagnostics)
{
    CodeModel& code = *edited.code->code;
    if (!computed.ok) {
        // kNoOffset means the failure belongs to no instruction, so the error points at the Code.
        const TextPosition at =
            computed.errorOffset == ComputedFrames::kNoOffset ? code.at : instructionAt(code, computed.errorOffset);
        diagnostics.errors.push_back({at, computed.error});
        return false;
    }
    code.maxStack = computed.maxStack;
    code.maxLocals = computed.maxLocals;
    PoolEditor editor(model.pool, model.thisClass);
    auto& attributes = code.attributes;
    const auto old = std::find_if(attributes.begin(), attributes.end(),
                                  [](const AttributeModel& a) { return a.name == "StackMapTable"; });
    // With no frames, or a major version below 50, any old StackMapTable is removed and none is
    // added.
    const bool wanted = !computed.frames.empty() && model.major >= 50;
    if (!wanted) {
        if (old != attributes.end())
            attributes.erase(old);
        return true;
    }
    AttributeModel table;
    table.name = "StackMapTable";
    table.form = AttributeForm::StackMapTable;
    table.at = code.at;
    table.frames = compactFrames(computed, editor);
    // An existing table is replaced in place, keeping its name index, its text position and its
    // place among the attributes.
    if (old != attributes.end()) {
        table.nameIndex = old->nameIndex;
        table.at = old->at;
        *old = std::move(table);
    } else {
        attributes.push_back(std::move(table));
    }
    return true;
}

AssemblyResult finish(Diagnostics& diagnostics, std::vector<unsigned char> bytes)
{
    AssemblyResult result;
    const auto convert = [](std::vector<TextError>& from, std::vector<AssemblyMessage>& to) {
        // The sort is stable, so messages at the same line and column keep the order they were
        // raised in.
        std::stable_sort(from.begin(), from.end(), [](const TextError& a, const TextError& b) {
            return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
        });
        for (const TextError& error : from)
            to.push_back({error.at.line, error.at.column, error.text});
    };
    convert(diagnostics.errors, result.errors);
    convert(diagnostics.warnings, result.warnings);
    // Warnings alone do not withhold the bytes.
    if (result.errors.empty())
        result.bytes = std::move(bytes);
    return result;
}

AssemblyResult assembleModel(ClassModel& model, Diagnostics& diagnostics, const AssemblyOptions& options)
{
    std::vector<unsigned char> bytes;
    std::vector<EditedCode> edited;
    // Errors raised while reading stop assembly before anything is written.
    if (!diagnostics.errors.empty() || !writeModel(model, diagnostics, bytes, &edited))
        return finish(diagnostics, {});
    // When no Code changed, the first write is the result.
    if (edited.empty())
        return finish(diagnostics, std::move(bytes));
    if (!options.frames) {
        for (const EditedCode& code : edited)
            diagnostics.warnings.push_back(
                {code.code->at, "the code of " + memberName(model, model.methods[code.methodIndex]) +
                                    " changed; its max_stack, max_locals and StackMapTable are kept as written "
                                    "(frames are not computed yet)"});
        return finish(diagnostics, std::move(bytes));
    }
    bool applied = true;
    // The call comes before "&& applied", so each edited method is computed and reports its error
    // even after an earlier one failed. The engine sees the bytes of the first write.
    for (const EditedCode& code : edited)
        applied = applyFrames(model, code, options.frames->compute(bytes, code.methodIndex), diagnostics) && applied;
    // Written a second time so that the new max values and frames reach the bytes.
    if (!applied || !writeModel(model, diagnostics, bytes, nullptr))
        return finish(diagnostics, {});
    return finish(diagnostics, std::move(bytes));
}

} // namespace

AssemblyResult assembleClass(const std::string& text, const AssemblyOptions& options)
{
    const std::vector<SourceLine> lines = splitLines(text);
    Diagnostics diagnostics;
    ClassModel model;
    try {
        TextReading reading(lines, diagnostics);
        // A thrown TextError is recorded next to the errors the reading put in diagnostics.
        reading.readClass(model);
    } catch (const TextError& error) {
        diagnostics.errors.push_back(error);
    }
    if (!diagnostics.errors.empty())
        return finish(diagnostics, {});
    return assembleModel(model, diagnostics, options);
}

AssemblyResult replaceMethodCode(const std::vector<unsigned char>& classBytes, const std::string& name,
                                 const std::string& descriptor, const std::string& codeText,
                                 const AssemblyOptions& options)
{
    Diagnostics diagnostics;
    const auto refuse = [&](const std::string& why) {
        diagnostics.errors.push_back({{0, 0}, why});
        return finish(diagnostics, {});
    };
    const DetachedParse parsed = parseDetached(classBytes);
    if (!parsed.tree)
        return refuse("the class does not parse: " + parsed.error);
    std::ostringstream text;
    std::string error;
    if (!writeClassText(text, parsed.tree, classBytes, error))
        return refuse("the class cannot be written as text: " + error);
    const std::vector<SourceLine> classLines = splitLines(text.str());
    ClassModel model;
    {
        // The whole class is read and rewritten with diagnostics of its own. Any error, thrown or
        // recorded, or any byte that differs refuses the replacement.
        Diagnostics own;
        std::vector<unsigned char> again;
        try {
            TextReading reading(classLines, own);
            reading.readClass(model);
        } catch (const TextError&) {
        }
        // The write works on a copy, so that anything building the tree may change in a model
        // stays out of the model edited below.
        ClassModel copy = model;
        if (!own.errors.empty() || !writeModel(copy, own, again, nullptr) || again != classBytes)
            return refuse("the class does not come back byte for byte from its text, so its code cannot be "
                          "replaced without changing other bytes");
    }
    MemberModel* method = nullptr;
    // When several methods match, the last one is taken.
    for (MemberModel& candidate : model.methods)
        if (memberName(model, candidate) == name + descriptor)
            method = &candidate;
    if (!method)
        return refuse("the class has no method " + name + descriptor);
    const auto code = std::find_if(method->attributes.begin(), method->attributes.end(),
                                   [](const AttributeModel& a) { return a.form == AttributeForm::Code; });
    if (code == method->attributes.end())
        return refuse("the method " + name + descriptor + " has no code");

    const std::vector<SourceLine> codeLines = splitLines(codeText);
    AttributeModel replacement;
    try {
        TextReading reading(codeLines, diagnostics);
        reading.readCodeAttribute(model, replacement);
    } catch (const TextError& failure) {
        diagnostics.errors.push_back(failure);
    }
    if (!diagnostics.errors.empty())
        return finish(diagnostics, {});
    // A text without its own name index reuses the old Code's.
    if (replacement.nameIndex == 0)
        replacement.nameIndex = code->nameIndex;
    std::vector<TextError> ignored;
    // The old instructions are assembled before the old Code is overwritten, and their bytes are
    // kept on the replacement.
    replacement.code->replacedBytes = assembleCode(*code->code, ignored).bytes;
    *code = std::move(replacement);
    return assembleModel(model, diagnostics, options);
}

std::string messageLine(const std::string& file, const AssemblyMessage& message, const char* kind)
{
    std::string line = file + ":";
    if (message.line > 0)
        line += std::to_string(message.line) + ":" + std::to_string(message.column) + ":";
    return line + " " + kind + ": " + message.text;
}
