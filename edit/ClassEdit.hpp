// Edits of one class file, each done the way the viewer shows classes: the
// class is parsed, the edit changes its tree, the class-file writer writes
// the tree, and the result is parsed again. An edit changes only the bytes
// of the value it sets and the counts and attribute lengths that enclose
// them; the writer's bytes are checked against exactly that, so an edit
// that would touch anything else is refused rather than done.
//
// Nothing here throws. A refused edit says why in `error`, and its caller
// keeps the bytes it had.
#ifndef QUILLON_EDIT_CLASSEDIT_HPP
#define QUILLON_EDIT_CLASSEDIT_HPP

#include "ValueAST.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

using ClassFileBytes = std::vector<unsigned char>;

struct EditOutcome {
    bool done = false;        // false: refused, and `error` says why
    ClassFileBytes bytes;         // the class after the edit, when done
    std::string stepName;     // names the edit for undo: Set #12 to "2.0"
    std::string error;
    int attributesRemoved = 0;
    bool changed(const ClassFileBytes& before) const { return done && bytes != before; }
};

// Parses a class on its own (no supertypes are loaded), as the edits do;
// null, with `error` saying why and where, when it does not parse.
RefAST parseClassBytes(const ClassFileBytes& bytes, std::string& error);

// Sets entry #index of the constant pool from `text`, read as the entry's
// kind needs it (PoolValueText.hpp): Java text for a Utf8 entry, a number
// for Integer, Float, Long and Double, "#N" for String, Class, MethodType,
// Module and Package, "#C.#NT" for field and method references, "#N:#T"
// for NameAndType, "#B:#NT" for dynamic entries, "KIND:#R" for a method
// handle. The entry keeps its kind.
EditOutcome setPoolEntry(const ClassFileBytes& bytes, int index, const std::string& text);

// Sets the access flags stored at byte `flagsOffset`: those of the class,
// of a field or of a method (the offset of their ACCESS_FLAGS item).
EditOutcome setAccessFlags(const ClassFileBytes& bytes, std::uint32_t flagsOffset, std::uint16_t flags);

EditOutcome setClassVersion(const ClassFileBytes& bytes, std::uint16_t major, std::uint16_t minor);

// Removes the attribute that begins at byte `attributeOffset` (the offset
// of its ATTRIBUTE_INFO_LENGTH item): one of the class, a field, a method or
// a Code attribute.
EditOutcome removeAttributeAt(const ClassFileBytes& bytes, std::uint32_t attributeOffset);

// Removes every attribute called `name`, wherever it stands. Done, with the
// bytes unchanged, when the class has none.
EditOutcome removeAttributesNamed(const ClassFileBytes& bytes, const std::string& name);

// The attributes only debuggers and tools read.
const std::set<std::string>& debugAttributeNames();
// Removes every attribute named in debugAttributeNames(), as one edit.
EditOutcome stripDebugAttributes(const ClassFileBytes& bytes);

// The offset of the access flags of `target`: "class", a field's name, or a
// method's name and descriptor ("run(I)V"; a method's name alone when no
// field has that name and one method does). False with `error` otherwise.
// `owner`, when given, tells whose flags they are.
enum class FlagsOwner { Class, Field, Method };
bool accessFlagsOffsetOf(const ClassFileBytes& bytes, const std::string& target, std::uint32_t& offset,
                         std::string& error, FlagsOwner* owner = nullptr);

#endif
