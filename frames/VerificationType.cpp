/*
 * Implements the name table and the conversions between descriptors, array names and readable text
 * for verification types. TypeNames hands out dense ids, descriptor parsing interns class and
 * array names through it, and typeText turns ids back into Java spelling.
 */
#include "VerificationType.hpp"

#include "JavaTypes.hpp"
#include "MethodDescriptor.hpp"

// The interning order fixes the ids 0 to 7, so it must stay in step with the kObject to
// kSerializable constants in the header.
TypeNames::TypeNames()
{
    for (const char* name : {"java/lang/Object", "java/lang/String", "java/lang/Throwable", "java/lang/Class",
                             "java/lang/invoke/MethodType", "java/lang/invoke/MethodHandle", "java/lang/Cloneable",
                             "java/io/Serializable"})
        intern(name);
}

std::uint32_t TypeNames::intern(const std::string& name)
{
    const auto found = m_ids.find(name);
    if (found != m_ids.end())
        return found->second;
    // A new id is the table's size before the push, so ids are dense indexes into m_names and
    // name(id) finds the text directly.
    const auto id = static_cast<std::uint32_t>(m_names.size());
    m_names.push_back(name);
    m_ids.emplace(name, id);
    return id;
}


bool typeOfDescriptor(const std::string& descriptor, TypeNames& names, VType& type)
{
    // The whole string must be one field descriptor; a descriptor followed by more text fails
    // here.
    if (descriptor.empty() || fieldDescriptorEnd(descriptor, 0) != descriptor.size())
        return false;
    switch (descriptor[0]) {
    case 'Z': case 'B': case 'C': case 'S': case 'I': type = VType::integer(); return true;
    case 'F': type = VType::floating(); return true;
    case 'J': type = VType::longType(); return true;
    case 'D': type = VType::doubleType(); return true;
    // Drops the L and the semicolon: "Ljava/lang/String;" interns "java/lang/String".
    case 'L': type = names.reference(descriptor.substr(1, descriptor.size() - 2)); return true;
    // Arrays keep their whole descriptor as the interned name, so "[J" is both descriptor and
    // name.
    default: type = names.reference(descriptor); return true; // an array
    }
}

std::string arrayOf(const std::string& elementName)
{
    if (elementName.empty())
        return "[";
    // An array element just gains a dimension: "[I" gives "[[I".
    if (elementName[0] == '[')
        return "[" + elementName;
    if (elementName.size() == 1 && std::string("ZBCSIFJD").find(elementName[0]) != std::string::npos)
        return "[" + elementName;
    // A class name needs the L and semicolon around it: "java/lang/String" gives
    // "[Ljava/lang/String;".
    return "[L" + elementName + ";";
}

std::string elementOf(const std::string& arrayName)
{
    if (arrayName.size() < 2 || arrayName[0] != '[')
        return "";
    // substr(2, size - 3) drops the leading "[L" and the closing semicolon.
    if (arrayName[1] == 'L' && arrayName.back() == ';')
        return arrayName.substr(2, arrayName.size() - 3);
    return arrayName.substr(1);
}

std::string javaTypeName(const std::string& name)
{
    if (name.empty() || name[0] != '[')
        return javaClassName(name);
    std::string text, error;
    if (parseFieldDescriptor(name, text, error))
        return text;
    // A name that does not parse as a descriptor is shown as it stands.
    return name;
}

std::string typeText(const VType& type, const TypeNames& names)
{
    switch (type.kind) {
    case TypeKind::Top: return "top";
    case TypeKind::Integer: return "int";
    case TypeKind::Float: return "float";
    case TypeKind::Long: return "long";
    case TypeKind::Long2nd: return "long_2nd";
    case TypeKind::Double: return "double";
    case TypeKind::Double2nd: return "double_2nd";
    case TypeKind::Null: return "null";
    case TypeKind::UninitializedThis: return "uninitializedThis";
    case TypeKind::Uninitialized: return "uninitialized(" + std::to_string(type.value) + ")";
    case TypeKind::Reference: return javaTypeName(names.name(type.value));
    case TypeKind::ReturnAddress: return "returnAddress(" + std::to_string(type.value) + ")";
    }
    return "?";
}
