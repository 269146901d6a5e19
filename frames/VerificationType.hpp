// The verification types of JVMS §4.10.1.2 as the frame engine holds them:
// small values (a kind and one number), the class and array names they
// refer to interned in a TypeNames table per analysis. A long or double
// takes two slots, as in the JVM's frames: Long then Long2nd.
#ifndef QUILLON_FRAMES_VERIFICATIONTYPE_HPP
#define QUILLON_FRAMES_VERIFICATIONTYPE_HPP

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

enum class TypeKind : std::uint8_t {
    Top,
    Integer,
    Float,
    Long,
    Long2nd,
    Double,
    Double2nd,
    Null,
    UninitializedThis,
    Uninitialized, // value: the offset of the `new` that made it
    Reference,     // value: the interned name (internal class name or array descriptor)
    ReturnAddress, // value: the offset of the subroutine (inference of old class files only)
};

struct VType {
    TypeKind kind = TypeKind::Top;
    std::uint32_t value = 0;

    bool operator==(const VType& other) const { return kind == other.kind && value == other.value; }
    bool operator!=(const VType& other) const { return !(*this == other); }

    static VType top() { return {TypeKind::Top, 0}; }
    static VType integer() { return {TypeKind::Integer, 0}; }
    static VType floating() { return {TypeKind::Float, 0}; }
    static VType longType() { return {TypeKind::Long, 0}; }
    static VType doubleType() { return {TypeKind::Double, 0}; }
    static VType null() { return {TypeKind::Null, 0}; }
    static VType uninitializedThis() { return {TypeKind::UninitializedThis, 0}; }
    static VType uninitialized(std::uint32_t offset) { return {TypeKind::Uninitialized, offset}; }
    static VType reference(std::uint32_t name) { return {TypeKind::Reference, name}; }
    static VType returnAddress(std::uint32_t subroutine) { return {TypeKind::ReturnAddress, subroutine}; }

    // Long and Double, whose second slot follows them.
    bool isWide() const { return kind == TypeKind::Long || kind == TypeKind::Double; }
    // A value an instruction may take where it wants an object: a class or
    // array, null, or an object not yet initialised.
    bool isReferenceLike() const
    {
        return kind == TypeKind::Reference || kind == TypeKind::Null || kind == TypeKind::UninitializedThis ||
               kind == TypeKind::Uninitialized;
    }
    bool isUninitialized() const
    {
        return kind == TypeKind::UninitializedThis || kind == TypeKind::Uninitialized;
    }
};

// The names of class and array types met in one analysis, each held once:
// frames compare and copy numbers, not strings.
class TypeNames {
public:
    TypeNames();
    std::uint32_t intern(const std::string& name);
    const std::string& name(std::uint32_t id) const { return m_names[id]; }
    VType reference(const std::string& name) { return VType::reference(intern(name)); }

    // Ids of names every analysis uses, fixed at construction.
    static constexpr std::uint32_t kObject = 0, kString = 1, kThrowable = 2, kClass = 3, kMethodType = 4,
                                   kMethodHandle = 5, kCloneable = 6, kSerializable = 7;

private:
    std::vector<std::string> m_names;
    std::unordered_map<std::string, std::uint32_t> m_ids;
};

// The verification type of a field descriptor ("I", "Ljava/lang/String;",
// "[J"): int for the int-like types (Z, B, C, S, I), a reference named by
// its internal name or array descriptor. False for a malformed descriptor
// or V.
bool typeOfDescriptor(const std::string& descriptor, TypeNames& names, VType& type);

// The descriptor of the array whose elements have `element`'s type
// ("[I" for an int[] element of a two-dimensional array: "[[I").
std::string arrayOf(const std::string& elementName);
// The element's name of an array name ("[[I" -> "[I", "[Ljava/lang/String;"
// -> "java/lang/String", "[I" -> "I"); "" for a name that is no array.
std::string elementOf(const std::string& arrayName);

// A class or array name as Java writes it: java.lang.String, int[][].
std::string javaTypeName(const std::string& internalOrArrayName);

// How a type reads for people, with Java's names: int, float, long,
// long_2nd, null, top, uninitializedThis, uninitialized(12),
// java.lang.String, int[][], returnAddress(30).
std::string typeText(const VType& type, const TypeNames& names);

#endif
