/*
 * Turns field and method descriptors and class, field and method signatures into javap's Java text
 * through one recursive-descent TypeReader that keeps a cursor, a nesting depth and the first
 * error. Each public parse builds a reader, drives its type, typeParameters or referenceType
 * calls, and ends with finish, which rejects leftover text. Slashes become dots as pieces are
 * returned, except a signature's exceptions, which methodTypeText dots when writing them.
 * descriptorMeaning and signatureMeaning pick the parse by the text's form and turn the result or
 * error into one line.
 */
#include "JavaTypes.hpp"

#include "Text.hpp"

namespace {

const char* baseTypeName(char c)
{
    switch (c) {
    case 'B': return "byte";
    case 'C': return "char";
    case 'D': return "double";
    case 'F': return "float";
    case 'I': return "int";
    case 'J': return "long";
    case 'S': return "short";
    case 'Z': return "boolean";
    default: return nullptr;
    }
}

// A recursive-descent reader over a descriptor or signature. Types come
// back in javap's toString form: class names with slashes, type arguments
// after them; the first error stops the reading.
class TypeReader {
public:
    TypeReader(const std::string& text, bool generic) : m_text(text), m_generic(generic) {}

    bool atEnd() const { return m_at >= m_text.size(); }
    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }
    char peek() const { return atEnd() ? '\0' : m_text[m_at]; }

    bool take(char c)
    {
        if (peek() != c || atEnd())
            return false;
        ++m_at;
        return true;
    }

    void expect(char c)
    {
        if (!take(c))
            fail(std::string("expected '") + c + "'");
    }

    // Only the first error is kept; moving the cursor to the end makes every later take fail and
    // every loop testing ok() or atEnd stop, so nested calls unwind without exceptions.
    void fail(const std::string& what)
    {
        if (!ok())
            return;
        m_error = what + (atEnd() ? " at the end" : " at " + std::to_string(m_at));
        m_at = m_text.size();
    }

    // Field type, or V when `allowVoid`.
    std::string type(bool allowVoid = false)
    {
        // A base type letter is a whole type; V is accepted only where `allowVoid` permits a
        // return type, so "V" as a field descriptor reaches referenceType and fails with
        // "unexpected 'V' at 0".
        const char c = peek();
        if (const char* base = baseTypeName(c)) {
            ++m_at;
            return base;
        }
        if (allowVoid && c == 'V') {
            ++m_at;
            return "void";
        }
        return referenceType();
    }

    std::string referenceType()
    {
        // Arrays and type arguments nest by recursion; a crafted signature
        // must not nest deeper than the stack allows. Class files allow 255
        // array dimensions.
        if (m_depth >= kMaxNesting) {
            fail("types nested deeper than " + std::to_string(kMaxNesting));
            return std::string();
        }
        // The guard raises the depth here and lowers it on every return below; with the test above
        // at most 256 reference types nest, so 255 array dimensions around a class type still
        // read.
        const DepthGuard guard(m_depth);
        if (take('['))
            return type() + "[]";
        if (take('L'))
            return classType();
        // Type variables (T, name, ;) exist only in signatures; in a descriptor a T falls through
        // to the failure below.
        if (m_generic && take('T')) {
            std::string name = identifier(";");
            expect(';');
            return name;
        }
        fail(atEnd() ? "a type is missing" : std::string("unexpected '") + peek() + "'");
        return std::string();
    }

    // "<T:bound:bound...>", or "" when none follows; bounds of
    // java/lang/Object are left out unless `keepObject`.
    std::string typeParameters(bool keepObject)
    {
        if (!m_generic || !take('<'))
            return std::string();
        std::string text = "<";
        // Each pass consumes text or fails, so a missing '>' ends the loop through a failed name
        // or bound.
        do {
            if (text.size() > 1)
                text += ", ";
            text += identifier(":");
            expect(':');
            const char* separator = " extends ";
            // Nothing before the next ':' or '>' means no class bound and only interface bounds
            // follow: "T::Ljava/lang/Comparable<-TT;>;" gives "T extends java/lang/Comparable<?
            // super T>".
            if (peek() != ':' && peek() != '>') {
                const std::string bound = referenceType();
                // The test sees the slashed name: "T:Ljava/lang/Object;" gives just "T" unless
                // `keepObject`, while an interface bound is always kept. The first bound written
                // takes " extends ", each later one " & ".
                if (keepObject || bound != "java/lang/Object") {
                    text += separator + bound;
                    separator = " & ";
                }
            }
            while (ok() && take(':')) {
                text += separator + referenceType();
                separator = " & ";
            }
        } while (ok() && !take('>'));
        return text + ">";
    }

private:
    std::string identifier(const char* stops)
    {
        const std::size_t start = m_at;
        // A name stops at any character in `stops` or at one of the signature delimiters; an empty
        // name is an error.
        while (!atEnd() && std::string(stops).find(m_text[m_at]) == std::string::npos
               && std::string(";<>.:/[").find(m_text[m_at]) == std::string::npos)
            ++m_at;
        if (m_at == start)
            fail("a name is missing");
        return m_text.substr(start, m_at - start);
    }

    // After the L: the name, type arguments, inner classes, up to the ;.
    std::string classType()
    {
        std::string text;
        const std::size_t start = m_at;
        // In a descriptor the name runs to ';' whatever it holds; in a signature '<' opens type
        // arguments and '.' an inner class: "Lp/Outer<TT;>.Inner;" gives "p/Outer<T>.Inner".
        while (!atEnd() && m_text[m_at] != ';' && !(m_generic && (m_text[m_at] == '<' || m_text[m_at] == '.')))
            ++m_at;
        if (m_at == start)
            fail("a class name is missing");
        text = m_text.substr(start, m_at - start);
        text += typeArguments();
        while (ok() && m_generic && take('.')) {
            text += "." + identifier("");
            text += typeArguments();
        }
        expect(';');
        return text;
    }

    std::string typeArguments()
    {
        if (!take('<'))
            return std::string();
        std::string text = "<";
        do {
            if (text.size() > 1)
                text += ", ";
            if (take('*'))
                text += "?";
            else if (take('+'))
                text += "? extends " + referenceType();
            else if (take('-'))
                text += "? super " + referenceType();
            else
                text += referenceType();
        } while (ok() && !take('>'));
        return text + ">";
    }

    static constexpr int kMaxNesting = 256;
    struct DepthGuard {
        explicit DepthGuard(int& depth) : m_depth(++depth) {}
        ~DepthGuard() { --m_depth; }
        int& m_depth;
    };

    const std::string& m_text;
    bool m_generic;
    int m_depth = 0;
    std::size_t m_at = 0;
    std::string m_error;
};

bool finish(TypeReader& reader, std::string& error)
{
    // Text left after a complete type is an error: "II" as a field descriptor gives "unexpected
    // text at 1".
    if (reader.ok() && !reader.atEnd())
        reader.fail("unexpected text");
    error = reader.error();
    return reader.ok();
}

std::string dotted(const std::string& text) { return replaceChar(text, '/', '.'); }

bool readMethod(TypeReader& reader, JavaMethodType& method, bool generic, bool verbose)
{
    // Cleared first so that nothing from an earlier parse into the same struct survives.
    method = JavaMethodType();
    method.typeParameters = dotted(reader.typeParameters(verbose));
    reader.expect('(');
    // Parameters run to ')'; if the text ends first, type() fails with "a type is missing at the
    // end" and ok() ends the loop.
    while (reader.ok() && !reader.take(')'))
        method.parameters.push_back(dotted(reader.type()));
    method.returnType = dotted(reader.type(true));
    while (generic && reader.ok() && reader.take('^'))
        method.exceptions.push_back(reader.referenceType());
    return reader.ok();
}

} // namespace

std::string javaClassName(const std::string& internalName) { return dotted(internalName); }

bool parseFieldDescriptor(const std::string& descriptor, std::string& javaType, std::string& error)
{
    TypeReader reader(descriptor, false);
    javaType = dotted(reader.type());
    return finish(reader, error);
}

bool parseMethodDescriptor(const std::string& descriptor, JavaMethodType& method, std::string& error)
{
    TypeReader reader(descriptor, false);
    readMethod(reader, method, false, false);
    return finish(reader, error);
}

bool parseFieldSignature(const std::string& signature, std::string& javaType, std::string& error)
{
    TypeReader reader(signature, true);
    // Field signatures are reference types only, so a base type such as "I" fails here.
    javaType = dotted(reader.referenceType());
    return finish(reader, error);
}

bool parseMethodSignature(const std::string& signature, JavaMethodType& method, std::string& error, bool verbose)
{
    TypeReader reader(signature, true);
    readMethod(reader, method, true, verbose);
    return finish(reader, error);
}

bool parseClassSignature(const std::string& signature, JavaClassType& type, std::string& error, bool verbose)
{
    TypeReader reader(signature, true);
    type = JavaClassType();
    type.typeParameters = dotted(reader.typeParameters(verbose));
    type.superclass = dotted(reader.referenceType());
    while (reader.ok() && !reader.atEnd())
        type.interfaces.push_back(dotted(reader.referenceType()));
    return finish(reader, error);
}

std::string methodTypeText(const JavaMethodType& method)
{
    // For "(CCZ)V" the result is "void (char, char, boolean)"; type parameters, when present, come
    // first with a space.
    std::string text = method.typeParameters.empty() ? "" : method.typeParameters + " ";
    text += method.returnType + " (";
    for (std::size_t i = 0; i < method.parameters.size(); ++i)
        text += (i ? ", " : "") + method.parameters[i];
    text += ")";
    for (std::size_t i = 0; i < method.exceptions.size(); ++i)
        text += (i ? ", " : " throws ") + dotted(method.exceptions[i]);
    return text;
}

std::string descriptorMeaning(const std::string& descriptor)
{
    std::string error;
    if (!descriptor.empty() && descriptor[0] == '(') {
        JavaMethodType method;
        if (parseMethodDescriptor(descriptor, method, error))
            return methodTypeText(method);
        return "malformed method descriptor: " + error;
    }
    std::string type;
    if (parseFieldDescriptor(descriptor, type, error))
        return type;
    return "malformed field descriptor: " + error;
}

std::string signatureMeaning(const std::string& signature)
{
    std::string error;
    if (signature.find('(') != std::string::npos) {
        JavaMethodType method;
        if (parseMethodSignature(signature, method, error))
            return methodTypeText(method);
        return "malformed method signature: " + error;
    }
    std::string field;
    std::string fieldError;
    // A class signature that begins with a class type, such as
    // "Ljava/lang/Object;Ljava/lang/Runnable;", fails here only at the leftover text and is then
    // read below as "extends java.lang.Object implements java.lang.Runnable".
    if (parseFieldSignature(signature, field, fieldError))
        return field;
    JavaClassType type;
    // Class signatures here keep java.lang.Object bounds; when both parses fail, the field parse's
    // error is the one reported.
    if (parseClassSignature(signature, type, error, true)) {
        std::string text = type.typeParameters.empty() ? "" : type.typeParameters + " ";
        text += "extends " + type.superclass;
        for (std::size_t i = 0; i < type.interfaces.size(); ++i)
            text += (i ? ", " : " implements ") + type.interfaces[i];
        return text;
    }
    return "malformed signature: " + fieldError;
}
