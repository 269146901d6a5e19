// Descriptors and generic signatures in Java form, as javap writes them:
// "[Ljava/lang/String;" is java.lang.String[], "(CCZ)V" takes (char, char,
// boolean) and returns void, and "<T::Ljava/lang/Comparable<-TT;>;>..."
// declares <T extends java.lang.Comparable<? super T>>.
//
// Every parse checks its whole input and never reads past it; a malformed
// descriptor or signature gives false and `error` says where it went wrong.
#ifndef QUILLON_INSPECT_JAVATYPES_HPP
#define QUILLON_INSPECT_JAVATYPES_HPP

#include <string>
#include <vector>

// A method's types. Class names are in Java form (dots) except in
// `exceptions` of a signature, where javap keeps the slashes.
struct JavaMethodType {
    std::string typeParameters;          // "<E extends X & Y>", or ""
    std::vector<std::string> parameters; // "char", "java.util.List<T>", "int[]"
    std::string returnType;              // "void", "T"
    std::vector<std::string> exceptions; // from a signature's ^ clauses only
};

// A class's generic signature.
struct JavaClassType {
    std::string typeParameters;          // "<T extends java.lang.Comparable<? super T>>", or ""
    std::string superclass;              // "java.lang.Object"
    std::vector<std::string> interfaces; // "java.lang.Comparable<Sample<T>>"
};

// `verbose` keeps the bound java.lang.Object of a type parameter, as javap -v
// does; javap without -v leaves it out ("<T>" for <T:Ljava/lang/Object;>).
bool parseFieldDescriptor(const std::string& descriptor, std::string& javaType, std::string& error);
bool parseMethodDescriptor(const std::string& descriptor, JavaMethodType& method, std::string& error);
bool parseFieldSignature(const std::string& signature, std::string& javaType, std::string& error);
bool parseMethodSignature(const std::string& signature, JavaMethodType& method, std::string& error,
                          bool verbose = false);
bool parseClassSignature(const std::string& signature, JavaClassType& type, std::string& error,
                         bool verbose = false);

// "void (char, char, boolean)" and, from a signature, its type parameters in
// front and its exceptions behind ("<E> T (java.util.List<T>) throws E").
std::string methodTypeText(const JavaMethodType& method);

// One line for a reader: the Java form of a descriptor ("(" begins a method
// descriptor) or of a signature (method, class or field signature by its
// form), or what is malformed about it.
std::string descriptorMeaning(const std::string& descriptor);
std::string signatureMeaning(const std::string& signature);

// A class name in Java form: slashes become dots.
std::string javaClassName(const std::string& internalName);

#endif
