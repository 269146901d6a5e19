// What the frame engine reads of one method: its class, name, descriptor
// and flags, its code with the exception table and the StackMapTable, and
// the constant-pool entries its instructions name. Built from a parsed
// class here; a caller with its own pool (the assembler) fills it itself.
#ifndef QUILLON_FRAMES_METHODCODE_HPP
#define QUILLON_FRAMES_METHODCODE_HPP

#include "ConstantPoolView.hpp"
#include "ValueAST.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A constant-pool entry as instructions use it.
enum class PoolKind : std::uint8_t {
    Missing, // no entry, or one that does not resolve
    Integer, Float, Long, Double, String, Class,
    Fieldref, Methodref, InterfaceMethodref,
    MethodHandle, MethodType, Dynamic, InvokeDynamic,
    Other,
};

struct CodePoolEntry {
    PoolKind kind = PoolKind::Missing;
    std::string className;  // Class: its name; a member reference: the class that owns it
    std::string name;       // a member reference, Dynamic or InvokeDynamic: the name
    std::string descriptor; // ... and the descriptor
};

class CodePool {
public:
    virtual ~CodePool() = default;
    virtual CodePoolEntry entry(std::uint32_t index) const = 0;
};

// The pool of a parsed class.
class TreeCodePool : public CodePool {
public:
    explicit TreeCodePool(const RefAST& classRoot) : m_pool(classRoot) {}
    CodePoolEntry entry(std::uint32_t index) const override;
    const ConstantPoolView& view() const { return m_pool; }

private:
    ConstantPoolView m_pool;
};

struct HandlerEntry {
    std::uint32_t start = 0, end = 0, handler = 0;
    std::uint16_t catchType = 0; // pool index of the class caught; 0 for any
};

struct MethodCode {
    std::string className;  // the class that declares the method (internal form)
    std::string superName;  // its super class; "" for java/lang/Object
    bool classIsInterface = false;
    std::string name;       // "<init>", "run"
    std::string descriptor; // "(I)V"
    std::uint16_t accessFlags = 0;
    std::uint16_t major = 0; // class-file version
    std::uint16_t maxStack = 0, maxLocals = 0;
    const unsigned char* code = nullptr;
    std::size_t codeLength = 0;
    std::vector<HandlerEntry> handlers;
    // The StackMapTable attribute's bytes after its length, or null when
    // the code has none; stackMapTableCount says how many the code has.
    const std::vector<unsigned char>* stackMapTable = nullptr;
    int stackMapTableCount = 0;
    const CodePool* pool = nullptr;

    bool isStatic() const { return (accessFlags & 0x0008) != 0; }
};

// One method of a parsed class with a Code attribute, as MethodCode holds it
// (pointing into the tree, which must outlive it), with where it stands.
struct ClassMethod {
    MethodCode code;
    RefAST info;      // its METHOD_INFO
    RefAST codeBytes; // its CODE_BYTES, whose range is the code array in the class file
};

// Every method of the class that has code, in class-file order. `pool`
// must outlive the result.
std::vector<ClassMethod> methodsWithCode(const RefAST& classRoot, const TreeCodePool& pool);

#endif
