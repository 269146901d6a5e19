/*
 * Checks a class's header, fields and methods against the JVM's format rules. It reports illegal
 * flag sets, names and descriptors, array types where a plain class is needed, and duplicates.
 * Each public entry point builds a fresh MemberChecks over the CheckedClass and runs one pass. In
 * the field and method passes, problems are first reported under a placeholder item. nameSince
 * then gets the problem count taken before that member and a lambda that builds the member's
 * declaration text, for the problems the member added. Attribute checks get the flags and
 * descriptor worked out here.
 */
#include "MemberChecks.hpp"

#include "AttributeChecks.hpp"
#include "Declarations.hpp"
#include "FormatNames.hpp"

#include <set>
#include <utility>

namespace formatcheck {
namespace {

class MemberChecks : AreaCheck {
public:
    using AreaCheck::AreaCheck;

    void checkHeader()
    {
        // With no header node there is nothing to check here.
        const RefAST header = m_nodes.header;
        if (!header)
            return;
        const RefAST flagsNode = childOfType(header, T::ACCESS_FLAGS);
        // Only the kept flags are judged. Before kJava6 an interface counts as abstract even when
        // that bit is clear, so a bare interface flag passes there but fails from kJava6 on.
        std::uint16_t flags = shortValue(flagsNode) & kClassFlagsKept;
        if ((flags & kInterface) && m_major < kJava6)
            flags |= kAbstract;
        const std::string classCause = classFlagsCause(flags, m_major);
        // The report shows the raw flags in hex, not the masked and adjusted value that was
        // judged.
        if (!classCause.empty())
            report(ClassFlags, rangeOf(flagsNode), "ACCESS_FLAGS", classCause + " (" + hex4(shortValue(flagsNode)) + ")");

        const RefAST thisNode = childOfType(header, T::CLASS_INFO);
        std::string thisName;
        // thisName stays empty when the entry is not a Class entry, so the super check below then
        // treats the class as not java/lang/Object.
        if (requireEntry(ThisClass, thisNode, T::CONSTANT_CLASS, "THIS_CLASS")) {
            thisName = className(shortValue(thisNode));
            if (!thisName.empty() && thisName[0] == '[')
                report(ThisClass, rangeOf(thisNode), "THIS_CLASS", "\"" + thisName + "\" is an array type");
        }

        const RefAST superNode = childOfType(childOfType(header, T::EXTENDS), T::CLASS_INFO);
        const std::uint16_t superIndex = shortValue(superNode);
        // A zero super index is legal only for java/lang/Object itself or in a module. With an
        // unresolved this class it is reported too.
        if (superIndex == 0) {
            if (thisName != "java/lang/Object" && !m_isModule)
                report(SuperClass, rangeOf(superNode), "EXTENDS", "0, but the class is not java/lang/Object");
        } else if (requireEntry(SuperClass, superNode, T::CONSTANT_CLASS, "EXTENDS")) {
            // An array super is reported first. Otherwise an interface must name java/lang/Object
            // as its super.
            const std::string name = className(superIndex);
            if (!name.empty() && name[0] == '[')
                report(SuperClass, rangeOf(superNode), "EXTENDS", "\"" + name + "\" is an array type");
            else if (m_isInterface && name != "java/lang/Object")
                report(InterfaceSuper, rangeOf(superNode), "EXTENDS", "\"" + name + "\"");
        }

        // Duplicates are found by resolved name. Entries that are not Class entries are skipped
        // before either test, and an array entry is reported without being added to seen.
        std::set<std::string> seen;
        for (const RefAST& node : childrenOfType(childOfType(header, T::IMPLEMENTS), T::CLASS_INFO)) {
            const std::uint16_t index = shortValue(node);
            const std::string item = "IMPLEMENTS / " + m_pool.describe(index);
            if (!requireEntry(InterfaceEntry, node, T::CONSTANT_CLASS, item))
                continue;
            const std::string name = className(index);
            if (!name.empty() && name[0] == '[')
                report(InterfaceEntry, rangeOf(node), item, "\"" + name + "\" is an array type");
            else if (!seen.insert(name).second)
                report(InterfaceTwice, rangeOf(node), item, "\"" + name + "\"");
        }
    }

    // ---- Fields ----------------------------------------------------------------------

    void checkFields()
    {
        // A pair is added only when both entries resolve, so two fields with one name but
        // different descriptors are both allowed.
        std::set<std::pair<std::string, std::string>> seen;
        for (const RefAST& info : childrenOfType(m_nodes.fields, T::FIELD_INFO)) {
            const std::size_t mark = m_problems.size();
            const std::string item = kMemberPlaceholder;
            const RefAST flagsNode = childOfType(info, T::ACCESS_FLAGS);
            const std::uint16_t flags = shortValue(flagsNode) & kFieldFlagsKept;
            const std::string fieldCause = fieldFlagsCause(flags);
            if (!fieldCause.empty())
                report(FieldFlags, rangeOf(flagsNode), item, fieldCause + " (" + hex4(flags) + ")");

            const RefAST nameNode = childOfType(info, T::NAME);
            const RefAST typeNode = childOfType(info, T::TYPE);
            std::string name, descriptor;
            // name and descriptor stay empty when their entries are not Utf8.
            const bool nameOk = requireEntry(FieldName, nameNode, T::CONSTANT_UTF8, item);
            if (nameOk) {
                name = utf8(shortValue(nameNode));
                if (!isLegalFieldName(name, m_major))
                    report(FieldName, rangeOf(nameNode), item, "\"" + name + "\"");
            }
            const bool typeOk = requireEntry(FieldDescriptor, typeNode, T::CONSTANT_UTF8, item);
            if (typeOk) {
                descriptor = utf8(shortValue(typeNode));
                if (!isLegalFieldDescriptor(descriptor, m_major))
                    report(FieldDescriptor, rangeOf(typeNode), item, "\"" + descriptor + "\"");
            }
            // The attribute checks run even for an illegal name or descriptor. They get the static
            // bit and the descriptor, or an empty string when the type entry did not resolve.
            checkFieldAttributes(m_checked, info, item, (flags & kStatic) != 0, typeOk ? descriptor : std::string());
            if (nameOk && typeOk && !seen.insert({name, descriptor}).second)
                report(FieldTwice, rangeOf(info), item, name + " " + descriptor);
            nameSince(mark, kMemberPlaceholder, [&] { return "FIELDS / " + fieldDeclaration(info, m_pool); });
        }
    }

    // What makes a field's flags illegal, or "".
    std::string fieldFlagsCause(std::uint16_t flags) const
    {
        // Interface fields are tested in order and the first failure wins. Public static final
        // passes. Adding private gives "private". Public static alone gives "not public static
        // final" before any other test.
        if (m_isInterface) {
            const std::uint16_t required = kPublic | kStatic | kFinal;
            if ((flags & required) != required)
                return "an interface's field not public static final";
            if (flags & (kPrivate | kProtected))
                return std::string("an interface's field ") + ((flags & kPrivate) ? "private" : "protected");
            if (flags & (kVolatile | kTransient))
                return std::string("an interface's field ") + ((flags & kVolatile) ? "volatile" : "transient");
            // The enum flag on an interface field counts only from kJava5.
            if (m_major >= kJava5 && (flags & kEnum))
                return "an interface's field enum";
            return "";
        }
        // A class's fields are judged only on visibility and on final with volatile.
        if (illegalVisibility(flags))
            return visibilityCause(flags);
        if ((flags & kFinal) && (flags & kVolatile))
            return "final and volatile both set";
        return "";
    }


    // ---- Methods -----------------------------------------------------------------------

    void checkMethods()
    {
        std::set<std::pair<std::string, std::string>> seen;
        for (const RefAST& info : childrenOfType(m_nodes.methods, T::METHOD_INFO)) {
            const std::size_t mark = m_problems.size();
            const std::string item = kMemberPlaceholder;
            const RefAST flagsNode = childOfType(info, T::ACCESS_FLAGS);
            const RefAST nameNode = childOfType(info, T::NAME);
            const RefAST typeNode = childOfType(info, T::SIGNATURE);
            // The flags stay unmasked here: <clinit> rewrites them below, and only the attribute
            // checks get the kept bits.
            std::uint16_t flags = shortValue(flagsNode);

            std::string name, descriptor;
            const bool nameOk = requireEntry(MethodName, nameNode, T::CONSTANT_UTF8, item);
            if (nameOk) {
                name = utf8(shortValue(nameNode));
                if (!isLegalMethodName(name, m_major))
                    report(MethodName, rangeOf(nameNode), item, "\"" + name + "\"");
            }
            const bool typeOk = requireEntry(MethodDescriptor, typeNode, T::CONSTANT_UTF8, item);
            if (typeOk)
                descriptor = utf8(shortValue(typeNode));

            // <clinit> bypasses checkMethodFlags. Before kJava7 its flags become static alone, so
            // any set passes and it counts as static for slots. From kJava7 it must be static, and
            // then every other bit is dropped except strict before kJava17. A non-static <clinit>
            // is reported and keeps its flags.
            if (name == "<clinit>") {
                if (m_major < kJava7)
                    flags = kStatic;
                else if (flags & kStatic)
                    flags &= kStatic | (m_major < kJava17 ? kStrict : 0);
                else
                    report(ClinitNotStatic, rangeOf(flagsNode), item, hex4(flags));
            } else if (nameOk) {
                // A method whose name entry did not resolve has its flags left unjudged.
                checkMethodFlags(flags, name, rangeOf(flagsNode), item);
            }
            if (name == "<init>" && m_isInterface)
                report(InitInInterface, rangeOf(nameNode), item, "");

            // argumentSlots stays -1 when the name or descriptor did not resolve or the descriptor
            // is illegal.
            int argumentSlots = -1;
            if (typeOk && nameOk) {
                const int slots = methodDescriptorSlots(name, descriptor, m_major);
                if (slots < 0)
                    report(MethodDescriptor, rangeOf(typeNode), item, "\"" + descriptor + "\" for " + name);
                else {
                    // An instance method takes one more slot for this: (JD)V gives 2+2 from the
                    // descriptor plus 1, so 5. More than 255 is reported.
                    argumentSlots = slots + ((flags & kStatic) ? 0 : 1);
                    if (argumentSlots > 255)
                        report(MethodArguments, rangeOf(typeNode), item, std::to_string(argumentSlots) + " slots");
                }
            }
            // The attribute checks see only the kept bits, after any <clinit> rewrite.
            checkMethodAttributes(m_checked, info, item, static_cast<std::uint16_t>(flags & kMethodFlagsKept), argumentSlots);
            // Duplicates need the exact name and descriptor, so overloads with different
            // descriptors pass.
            if (nameOk && typeOk && !seen.insert({name, descriptor}).second)
                report(MethodTwice, rangeOf(info), item, name + descriptor);
            nameSince(mark, kMemberPlaceholder,
                      [&] { return "METHODS / " + methodDeclaration(info, m_pool, m_isInterface); });
        }
    }

    // Finds the first rule the flags break, under a rule id chosen by class-file era. Each branch
    // tests in order, so only the first fault is reported.
    void checkMethodFlags(std::uint16_t flags, const std::string& name, ByteRange range, const std::string& item)
    {
        const bool isPublic = flags & kPublic, isPrivate = flags & kPrivate, isProtected = flags & kProtected;
        const bool isStatic = flags & kStatic, isFinal = flags & kFinal, isNative = flags & kNative;
        const bool isAbstract = flags & kAbstract, isStrict = flags & kStrict;
        const bool isSynchronized = flags & kSynchronized, isBridge = flags & kBridge;
        // The strict flag takes part in the abstract tests only before kJava17.
        const bool strictCounts = m_major < kJava17;
        // The first flag of `names` that is set, in its order.
        auto firstSet = [](std::initializer_list<std::pair<bool, const char*>> names) -> std::string {
            for (const auto& [set, word] : names)
                if (set)
                    return word;
            return "";
        };
        std::string cause;
        Rule rule = MethodFlags;
        if (m_isInterface) {
            if (m_major >= kJava8) {
                rule = InterfaceMethodFlags;
                // From kJava8 an interface method needs exactly one of public and private. Public
                // abstract passes and private static passes. Public with protected gives "an
                // interface's method protected". Private abstract gives "abstract and private both
                // set".
                if (isPublic == isPrivate)
                    cause = isPublic ? "public and private both set" : "neither public nor private";
                else if (const std::string set = firstSet({{isProtected, "protected"}, {isFinal, "final"},
                                                           {isNative, "native"}, {isSynchronized, "synchronized"}});
                         !set.empty())
                    cause = "an interface's method " + set;
                else if (isAbstract && (isPrivate || isStatic || (strictCounts && isStrict)))
                    cause = "abstract and " + firstSet({{isPrivate, "private"}, {isStatic, "static"}, {isStrict, "strict"}}) +
                            " both set";
            } else if (m_major >= kJava5) {
                // From kJava5 to before kJava8, an interface method must be public abstract with
                // none of the listed flags.
                rule = InterfaceMethodFlags49;
                if (!isPublic || !isAbstract)
                    cause = "an interface's method not public abstract";
                else if (const std::string set = firstSet({{isPrivate, "private"}, {isProtected, "protected"},
                                                           {isStatic, "static"}, {isFinal, "final"},
                                                           {isSynchronized, "synchronized"}, {isNative, "native"},
                                                           {isStrict, "strict"}});
                         !set.empty())
                    cause = "an interface's method " + set;
            } else {
                // Before kJava5, only static, final and native are tested beyond public abstract.
                rule = InterfaceMethodFlagsOld;
                if (!isPublic || !isAbstract)
                    cause = "an interface's method not public abstract";
                else if (const std::string set = firstSet({{isStatic, "static"}, {isFinal, "final"}, {isNative, "native"}});
                         !set.empty())
                    cause = "an interface's method " + set;
            }
        } else if (illegalVisibility(flags)) {
            // In a class, visibility is judged before any other flag.
            cause = visibilityCause(flags);
        } else if (name == "<init>") {
            // Bridge counts against <init> only from kJava5.
            const std::string set = firstSet({{isStatic, "static"}, {isFinal, "final"}, {isSynchronized, "synchronized"},
                                              {isNative, "native"}, {isAbstract, "abstract"},
                                              {m_major >= kJava5 && isBridge, "bridge"}});
            if (!set.empty())
                cause = "<init> " + set;
        } else if (isAbstract) {
            // Abstract with final and native gives "abstract and final both set", since the list
            // order decides. Synchronized counts from kJava5, and strict counts from kJava5 up to
            // before kJava17.
            const std::string set =
                firstSet({{isFinal, "final"}, {isNative, "native"}, {isPrivate, "private"}, {isStatic, "static"},
                          {m_major >= kJava5 && isSynchronized, "synchronized"},
                          {m_major >= kJava5 && strictCounts && isStrict, "strict"}});
            if (!set.empty())
                cause = "abstract and " + set + " both set";
        }
        if (!cause.empty())
            report(rule, range, item, cause + " (" + hex4(flags) + ")");
    }

};

} // namespace

// The first fault found is returned. Abstract with final is tested first, even for an interface.
// An interface without abstract comes next. Super and enum on an interface, and annotation on a
// non-interface, count only from kJava5.
std::string classFlagsCause(std::uint16_t flags, std::uint16_t major)
{
    const bool isInterface = flags & kInterface;
    const bool isAbstract = flags & kAbstract;
    if (isAbstract && (flags & kFinal))
        return "abstract and final both set";
    if (isInterface && !isAbstract)
        return "an interface without abstract";
    if (isInterface && major >= kJava5 && (flags & kSuper))
        return "an interface with super";
    if (isInterface && major >= kJava5 && (flags & kEnum))
        return "an interface with enum";
    if (!isInterface && major >= kJava5 && (flags & kAnnotation))
        return "annotation without interface";
    return "";
}

void checkClassHeader(CheckedClass& checked)
{
    // Each entry point uses a fresh MemberChecks, so the checks share nothing through this object.
    MemberChecks(checked).checkHeader();
}

void checkFields(CheckedClass& checked)
{
    MemberChecks(checked).checkFields();
}

void checkMethods(CheckedClass& checked)
{
    MemberChecks(checked).checkMethods();
}

} // namespace formatcheck
