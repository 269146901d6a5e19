/*
 * Walks the constant pool once and checks each entry's tag against the class-file version and
 * module status. It also checks the kinds of the entries it refers to and the names and
 * descriptors it carries. Problems are reported under a placeholder item that nameSince relabels
 * with the entry's index. Alongside, it records the highest bootstrap method index used by Dynamic
 * and InvokeDynamic entries and returns it for the BootstrapMethods check.
 */
#include "PoolChecks.hpp"

#include "FormatNames.hpp"
#include "NodeAccess.hpp"

namespace formatcheck {
namespace {

class PoolChecks : AreaCheck {
public:
    using AreaCheck::AreaCheck;

    std::string poolItem(std::uint32_t index) const { return "CONSTANT_POOL / " + hashIndex(index); }

    BootstrapUse run()
    {
        const std::uint16_t count = m_pool.count();
        // Index 0 is never an entry. Indexes whose type is 0 have no entry and are skipped.
        for (std::uint32_t index = 1; index < count; ++index) {
            if (typeAt(index) == 0)
                continue;
            const std::size_t mark = m_problems.size();
            checkPoolEntry(index, m_pool.entry(index));
            nameSince(mark, kPoolPlaceholder, [&] { return poolItem(index); });
        }
        return m_bootstrap;
    }

    void checkPoolEntry(std::uint32_t index, const RefAST& entry)
    {
        const std::string& item = kPoolPlaceholder;
        const ByteRange range = rangeOf(entry);
        const int type = entry->getType();
        switch (type) {
        // Tag 2 is reported whatever the version.
        case T::CONSTANT_UNICODE:
            report(PoolTagUnknown, range, item, "tag 2 (Unicode)");
            break;
        case T::CONSTANT_MODULE:
        case T::CONSTANT_PACKAGE:
            // Module and Package entries are legal only in a module.
            if (!m_isModule)
                report(PoolTagUnknown, range, item, type == T::CONSTANT_MODULE ? "tag 19 (Module)" : "tag 20 (Package)");
            break;
        case T::CONSTANT_LONG:
        case T::CONSTANT_DOUBLE:
            // A Long or Double takes two slots, so it cannot sit at the last index: with count 5,
            // a Long at index 4 is reported.
            if (index + 1 >= m_pool.count())
                report(PoolWideLast, range, item, "the pool has " + std::to_string(m_pool.count()) + " slots");
            break;
        case T::CONSTANT_UTF8:
            if (!isLegalUtf8(entry->getText(), m_major))
                report(PoolUtf8, range, item, "");
            break;
        case T::CONSTANT_CLASS:
            // A Class entry must point at Utf8 text that is a legal class name for this version.
            if (requireEntry(PoolReference, entry, T::CONSTANT_UTF8, item)) {
                const std::string& name = utf8(shortValueOf(entry));
                if (!isLegalClassName(name, m_major))
                    report(PoolClassName, range, item, "\"" + name + "\"");
            }
            break;
        case T::CONSTANT_STRING:
            // A String needs only a Utf8 target; its text is not judged here.
            requireEntry(PoolReference, childAt(entry, 0), T::CONSTANT_UTF8, item);
            break;
        case T::CONSTANT_FIELDREF:
        case T::CONSTANT_METHODREF:
        case T::CONSTANT_INTERFACEMETHODREF:
            checkMemberRef(entry, item);
            break;
        case T::CONSTANT_NAMEANDTYPE:
            checkNameAndType(entry, item);
            break;
        case T::CONSTANT_METHODHANDLE:
            // A MethodHandle before kJava7 is reported but still checked in full.
            if (m_major < kJava7)
                report(PoolTagVersion, range, item, "MethodHandle in version " + std::to_string(m_major));
            checkMethodHandle(entry, item);
            break;
        case T::CONSTANT_METHODTYPE:
            if (m_major < kJava7)
                report(PoolTagVersion, range, item, "MethodType in version " + std::to_string(m_major));
            if (requireEntry(PoolReference, entry, T::CONSTANT_UTF8, item)) {
                const std::string& descriptor = utf8(shortValueOf(entry));
                // The name "type" does not start with '<', so neither the void-return rule nor the
                // <clinit> rule applies.
                if (methodDescriptorSlots("type", descriptor, m_major) < 0)
                    report(PoolMethodType, range, item, "\"" + descriptor + "\"");
            }
            break;
        case T::CONSTANT_DYNAMIC:
        case T::CONSTANT_INVOKEDYNAMIC: {
            const bool dynamic = type == T::CONSTANT_DYNAMIC;
            // Dynamic needs kJava11 and InvokeDynamic needs kJava7. The entry is still checked
            // when too early.
            if (m_major < (dynamic ? kJava11 : kJava7))
                report(PoolTagVersion, range, item,
                       std::string(dynamic ? "Dynamic" : "InvokeDynamic") + " in version " + std::to_string(m_major));
            const RefAST bootstrap = childOfType(entry, T::BOOTSTRAP_METHOD_ATTR_INDEX);
            const int bootstrapIndex = shortValue(bootstrap);
            // The comparison is strict, so on a tie the first entry's node is kept.
            if (bootstrapIndex > m_bootstrap.maxIndex) {
                m_bootstrap.maxIndex = bootstrapIndex;
                m_bootstrap.node = bootstrap;
            }
            const RefAST nat = childOfType(entry, T::NAME_AND_TYPE_INDEX);
            if (requireEntry(PoolReference, nat, T::CONSTANT_NAMEANDTYPE, item)) {
                const std::string& descriptor = natDescriptor(shortValue(nat));
                const bool isMethod = !descriptor.empty() && descriptor[0] == '(';
                // Dynamic needs a field descriptor and InvokeDynamic a method descriptor; either
                // mismatch is reported.
                if (isMethod == dynamic)
                    report(PoolMemberKind, range, item, "descriptor \"" + descriptor + "\"");
            }
            break;
        }
        default:
            break;
        }
    }

    void checkMemberRef(const RefAST& entry, const std::string& item)
    {
        // A wrong class index is reported, but the NameAndType is still checked.
        requireEntry(PoolReference, childOfType(entry, T::CLASS_INDEX), T::CONSTANT_CLASS, item);
        const RefAST natNode = childOfType(entry, T::NAME_AND_TYPE_INDEX);
        if (!requireEntry(PoolReference, natNode, T::CONSTANT_NAMEANDTYPE, item))
            return;
        const std::string& name = natName(shortValue(natNode));
        const std::string& descriptor = natDescriptor(shortValue(natNode));
        const bool isMethod = !descriptor.empty() && descriptor[0] == '(';
        // Fieldref needs a descriptor not starting with '('; Methodref and InterfaceMethodref need
        // one that does.
        if (isMethod == (entry->getType() == T::CONSTANT_FIELDREF))
            report(PoolMemberKind, rangeOf(entry), item, name + " \"" + descriptor + "\"");
        // A Methodref may name <init> but no other name beginning with '<'. InterfaceMethodref is
        // not tested here.
        if (entry->getType() == T::CONSTANT_METHODREF && !name.empty() && name[0] == '<' && name != "<init>")
            report(PoolMethodrefSpecial, rangeOf(entry), item, "\"" + name + "\"");
    }

    void checkNameAndType(const RefAST& entry, const std::string& item)
    {
        const bool nameOk = requireEntry(PoolReference, childOfType(entry, T::NAME), T::CONSTANT_UTF8, item);
        const bool typeOk = requireEntry(PoolReference, childOfType(entry, T::TYPE), T::CONSTANT_UTF8, item);
        if (!nameOk || !typeOk)
            return;
        const std::string& name = utf8(shortValue(childOfType(entry, T::NAME)));
        const std::string& descriptor = utf8(shortValue(childOfType(entry, T::TYPE)));
        std::string wrong;
        if (name.empty() || descriptor.empty())
            wrong = "empty name or descriptor";
        else if (descriptor[0] == '(') {
            if (!isLegalMethodName(name, m_major))
                wrong = "illegal method name \"" + name + "\"";
            else if (methodDescriptorSlots(name, descriptor, m_major) < 0)
                wrong = "illegal method descriptor \"" + descriptor + "\" for " + name;
        } else if (!isLegalFieldName(name, m_major))
            wrong = "illegal field name \"" + name + "\"";
        else if (!isLegalFieldDescriptor(descriptor, m_major))
            wrong = "illegal field descriptor \"" + descriptor + "\"";
        if (!wrong.empty())
            report(PoolNameAndType, rangeOf(entry), item, wrong);
    }

    void checkMethodHandle(const RefAST& entry, const std::string& item)
    {
        const RefAST kindNode = childOfType(entry, T::REFERENCE_KIND);
        const RefAST refNode = childOfType(entry, T::REFERENCE_INDEX);
        const unsigned kind = shortValue(kindNode);
        const std::uint32_t ref = shortValue(refNode);
        // An index outside the pool is reported as a wrong reference where a Methodref is
        // expected, and nothing else is checked.
        if (ref == 0 || ref >= m_pool.count()) {
            report(PoolReference, rangeOf(refNode), item, m_pool.wrongReference(ref, T::CONSTANT_METHODREF));
            return;
        }
        const int target = typeAt(ref);
        bool fits = false;
        // Kinds 1 to 4 need a Fieldref, and 5 and 8 a Methodref. Kinds 6 and 7 take a Methodref,
        // or from kJava8 also an InterfaceMethodref. Kind 9 needs an InterfaceMethodref. Any other
        // kind is reported and stops.
        switch (kind) {
        case 1: case 2: case 3: case 4:
            fits = target == T::CONSTANT_FIELDREF;
            break;
        case 5: case 8:
            fits = target == T::CONSTANT_METHODREF;
            break;
        case 6: case 7:
            fits = target == T::CONSTANT_METHODREF || (m_major >= kJava8 && target == T::CONSTANT_INTERFACEMETHODREF);
            break;
        case 9:
            fits = target == T::CONSTANT_INTERFACEMETHODREF;
            break;
        default:
            report(PoolHandleKind, rangeOf(kindNode), item, "kind " + std::to_string(kind));
            return;
        }
        if (!fits) {
            const char* found = target ? ConstantPoolView::kindName(target) : "no entry";
            report(PoolHandleTarget, rangeOf(refNode), item,
                   "kind " + std::to_string(kind) + " refers to " + hashIndex(ref) + ", " + found);
            return;
        }
        // Field kinds have no name rule.
        if (kind < 5)
            return;
        // The member's own entry is checked where it stands; here only its name.
        const RefAST member = m_pool.entry(ref);
        const std::uint32_t nat = shortValue(childOfType(member, T::NAME_AND_TYPE_INDEX));
        // A NameAndType that does not resolve is left to its own entry's check.
        if (typeAt(nat) != T::CONSTANT_NAMEANDTYPE || !isUtf8(entryChild(nat, 0)))
            return;
        const std::string& name = natName(nat);
        // Kind 8 must name <init> and every other method kind must not, so kind 5 naming <init> is
        // reported.
        if ((kind == 8) != (name == "<init>"))
            report(PoolHandleName, rangeOf(entry), item, "kind " + std::to_string(kind) + " names \"" + name + "\"");
    }

private:
    // Starts at maxIndex -1 and is raised by each Dynamic or InvokeDynamic entry.
    BootstrapUse m_bootstrap;
};

} // namespace

BootstrapUse checkPool(CheckedClass& checked)
{
    return PoolChecks(checked).run();
}

} // namespace formatcheck
