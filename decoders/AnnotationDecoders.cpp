// The annotation attributes that the grammar keeps as raw bytes: parameter
// annotations, type annotations, and (inside record components) plain
// annotations. javap writes each annotation twice: once with pool indexes
// ("#88(#89=I#90)"), then one level in with the indexes resolved
// ("p.TU(", "value=6", ")").
#include "AttributeDecoding.hpp"

#include "ClassFileTokenTypes.hpp"
#include "JavaTypes.hpp"

#include <memory>
#include <vector>

namespace {

// An element value as read, kept until both of javap's forms are written.
struct ElementValue;
// One annotation as read: its type_index and, for each element_value_pair, the element_name_index
// with its value, all kept as pool indexes so that the same data can be written in both the
// indexed and the resolved form.
struct Annotation {
    std::uint16_t typeIndex = 0;
    std::vector<std::pair<std::uint16_t, std::unique_ptr<ElementValue>>> pairs;
};
// The tag decides which members are filled: `first` for the constant, class and enum tags ('e'
// also sets `second`), `annotation` for '@', and `values` for '['. The rest keep their defaults.
struct ElementValue {
    char tag = 0;
    std::uint16_t first = 0;  // const_value_index, type_name_index or class_info_index
    std::uint16_t second = 0; // const_name_index of an enum
    Annotation annotation;    // '@'
    std::vector<std::unique_ptr<ElementValue>> values; // '['
};

// Element values nest; so deep a nesting is no annotation a compiler writes.
const int kMaxNesting = 64;

// Declared ahead because an annotation's pairs hold element values and an '@' element value holds
// an annotation, so the two readers call each other.
Annotation readAnnotation(InfoReader& in, int depth);

// Reads the one-byte tag, then the operands that tag calls for, recursing for '@' and '['. The
// depth grows on both paths: a top annotation is depth 0 and its pair values are depth 1. An '@'
// value there reads its annotation at depth 2, whose values are depth 3, so each nested annotation
// costs two levels against kMaxNesting.
std::unique_ptr<ElementValue> readElementValue(InfoReader& in, int depth)
{
    const std::size_t at = in.offset();
    // The stop is reported at `at`, the offset of this value's tag, not at the current read
    // position.
    if (depth > kMaxNesting)
        in.stopAt(at, "element values nested deeper than " + std::to_string(kMaxNesting));
    auto value = std::make_unique<ElementValue>();
    value->tag = static_cast<char>(in.u1("element value tag"));
    switch (value->tag) {
    // These tags all share one operand: a pool index of the constant ('s' being a string).
    case 'B': case 'C': case 'D': case 'F': case 'I': case 'J': case 'S': case 'Z': case 's':
        value->first = in.u2("const_value_index");
        break;
    case 'e':
        value->first = in.u2("type_name_index");
        value->second = in.u2("const_name_index");
        break;
    case 'c':
        value->first = in.u2("class_info_index");
        break;
    case '@':
        value->annotation = readAnnotation(in, depth + 1);
        break;
    case '[': {
        const std::uint16_t count = in.u2("num_values");
        // num_values is a u2, so an array has at most 65535 elements, each read one level deeper.
        for (unsigned i = 0; i < count; ++i)
            value->values.push_back(readElementValue(in, depth + 1));
        break;
    }
    default:
        in.stopAt(at, "unknown element value tag " + std::to_string(static_cast<unsigned char>(value->tag)));
    }
    return value;
}

// The count of pairs is a u2. Each pair is read as the element_name_index followed by its value.
Annotation readAnnotation(InfoReader& in, int depth)
{
    Annotation annotation;
    annotation.typeIndex = in.u2("type_index");
    const std::uint16_t count = in.u2("num_element_value_pairs");
    for (unsigned i = 0; i < count; ++i) {
        const std::uint16_t name = in.u2("element_name_index");
        annotation.pairs.emplace_back(name, readElementValue(in, depth + 1));
    }
    return annotation;
}

// ---- javap's AnnotationWriter, both forms ----

class AnnotationText {
public:
    // Writes into m_d.out and resolves pool indexes through m_d.describe and m_d.pool, so it needs
    // the Decoding of the class being read.
    explicit AnnotationText(Decoding& d) : m_d(d) {}

    // The indexed form goes on one line with no spaces, e.g. type 88 with one pair named 89
    // holding an 'I' constant at 90 gives "#88(#89=I#90)". The resolved form writes the Java type
    // and, only when there are pairs, one "name=value" line per pair indented one level, closed by
    // ")" on its own line.
    void write(const Annotation& annotation, bool resolve)
    {
        DecodedLineWriter& out = m_d.out;
        if (!resolve) {
            out.print("#" + std::to_string(annotation.typeIndex) + "(");
            for (std::size_t i = 0; i < annotation.pairs.size(); ++i) {
                if (i > 0)
                    out.print(",");
                out.print("#" + std::to_string(annotation.pairs[i].first) + "=");
                write(*annotation.pairs[i].second, false);
            }
            out.print(")");
            return;
        }
        out.print(javaTypeOf(annotation.typeIndex));
        if (annotation.pairs.empty())
            return;
        out.println("(");
        out.indent(+1);
        for (const auto& pair : annotation.pairs) {
            out.print(m_d.describe(pair.first) + "=");
            write(*pair.second, true);
            out.println();
        }
        out.indent(-1);
        out.print(")");
    }

    // An annotation as a list entry: the indexed form, then the resolved
    // form on the lines below, one level in.
    void writeBoth(const Annotation& annotation, const std::string& afterIndexed = std::string())
    {
        // The text after the indexed form, such as a type annotation's target, ends that first
        // line. The caller ends the line of the resolved form.
        write(annotation, false);
        m_d.out.println(afterIndexed);
        m_d.out.indent(+1);
        write(annotation, true);
        m_d.out.indent(-1);
    }

private:
    // The indexed forms are the tag followed by the index ("c#12", "I#90"), and for an enum
    // "e#type.#name". '@' and '[' recurse with the same `resolve`, so a nested value is always
    // written in the form of its enclosing annotation.
    void write(const ElementValue& value, bool resolve)
    {
        DecodedLineWriter& out = m_d.out;
        const std::string index = "#" + std::to_string(value.first);
        switch (value.tag) {
        case 'e':
            if (resolve)
                out.print(m_d.describe(value.first) + "." + m_d.describe(value.second));
            else
                out.print("e" + index + ".#" + std::to_string(value.second));
            return;
        case 'c':
            out.print(resolve ? "class " + m_d.describe(value.first) : "c" + index);
            return;
        case '@':
            out.print("@");
            write(value.annotation, resolve);
            return;
        case '[':
            out.print("[");
            for (std::size_t i = 0; i < value.values.size(); ++i) {
                if (i > 0)
                    out.print(",");
                write(*value.values[i], resolve);
            }
            out.print("]");
            return;
        default:
            // Reached by the constant tags B, C, D, F, I, J, S, Z and s.
            out.print(resolve ? constantText(value) : std::string(1, value.tag) + index);
            return;
        }
    }

    std::string constantText(const ElementValue& value) const
    {
        switch (value.tag) {
        case 'B': return "(byte) " + m_d.describe(value.first);
        case 'S': return "(short) " + m_d.describe(value.first);
        case 'C': return "'" + charText(value.first) + "'";
        case 'Z': return booleanText(value.first);
        case 's': return "\"" + m_d.describe(value.first) + "\"";
        default: return m_d.describe(value.first);
        }
    }

    // Null unless the entry exists, is tagged CONSTANT_INTEGER and is an IntAST, so charText and
    // booleanText fall back to describe for anything else.
    const IntAST* integerAt(std::uint16_t index) const
    {
        const RefAST entry = m_d.pool.entry(index);
        return entry && entry->getType() == ClassFileTokenTypes::CONSTANT_INTEGER ? dynamic_cast<const IntAST*>(entry.get())
                                                                                  : nullptr;
    }

    // javap writes the char itself, whatever it is.
    std::string charText(std::uint16_t index) const
    {
        const IntAST* integer = integerAt(index);
        if (!integer)
            return m_d.describe(index);
        // The value is cut to 16 bits and written as UTF-8 in one to three bytes. For example 0xE9
        // gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
        const unsigned unit = static_cast<std::uint16_t>(integer->getValue());
        std::string text;
        if (unit < 0x80) {
            text += static_cast<char>(unit);
        } else if (unit < 0x800) {
            text += static_cast<char>(0xC0 | unit >> 6);
            text += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            text += static_cast<char>(0xE0 | unit >> 12);
            text += static_cast<char>(0x80 | (unit >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (unit & 0x3F));
        }
        return text;
    }

    std::string booleanText(std::uint16_t index) const
    {
        const IntAST* integer = integerAt(index);
        if (!integer)
            return m_d.describe(index);
        // Any nonzero integer counts as true.
        return integer->getValue() == 0 ? "false" : "true";
    }

    // The annotation's type in Java form ("Lp/TU;" is p.TU).
    std::string javaTypeOf(std::uint16_t index) const
    {
        // The type_index must name a UTF-8 entry that parses as a field descriptor. Otherwise the
        // index is written as describe gives it.
        std::string descriptor, javaType, error;
        if (m_d.pool.utf8At(index, descriptor) && parseFieldDescriptor(descriptor, javaType, error))
            return javaType;
        return m_d.describe(index);
    }

    Decoding& m_d;
};

// num_annotations, then each annotation as "i: " and both of its forms.
void annotationList(Decoding& d)
{
    // Each annotation is read in full before anything is written, because both of its forms come
    // from the same read. Entries are numbered from 0.
    AnnotationText text(d);
    const std::uint16_t count = d.in.u2("num_annotations");
    for (unsigned i = 0; i < count; ++i) {
        const Annotation annotation = readAnnotation(d.in, 0);
        d.out.print(std::to_string(i) + ": ");
        text.writeBoth(annotation);
        d.out.println();
    }
}

void decodeAnnotations(Decoding& d, const char* title)
{
    d.out.println(std::string(title) + ":");
    d.out.indent(+1);
    annotationList(d);
    d.out.indent(-1);
}

void decodeParameterAnnotations(Decoding& d, const char* title)
{
    // num_parameters is one byte, so at most 255 parameters, each with its own numbered annotation
    // list under a "parameter N:" line. The count is read before the title is printed.
    const std::uint8_t parameters = d.in.u1("num_parameters");
    d.out.println(std::string(title) + ":");
    d.out.indent(+1);
    for (unsigned parameter = 0; parameter < parameters; ++parameter) {
        d.out.println("parameter " + std::to_string(parameter) + ":");
        d.out.indent(+1);
        annotationList(d);
        d.out.indent(-1);
    }
    d.out.indent(-1);
}

// ---- Type annotations: where in a type the annotation stands ----

// The target of a type annotation as javap writes it after the indexed
// form: "FIELD", "METHOD_FORMAL_PARAMETER, param_index=1",
// "LOCAL_VARIABLE, {start_pc=9, length=118, index=4}", then the type path.
std::string readTargetAndPath(InfoReader& in)
{
    // The target_info that follows target_type depends on its value. `number` reads a u1 or a u2
    // and formats it as ", label=value". The local-variable targets list each range as
    // "start_pc=…, length=…, index=…", separated by "; ".
    const std::size_t at = in.offset();
    const std::uint8_t type = in.u1("target_type");
    auto number = [&in](const char* label, bool wide) {
        return std::string(", ") + label + "=" + std::to_string(wide ? in.u2(label) : in.u1(label));
    };
    std::string text;
    switch (type) {
    case 0x00: text = "CLASS_TYPE_PARAMETER" + number("param_index", false); break;
    case 0x01: text = "METHOD_TYPE_PARAMETER" + number("param_index", false); break;
    case 0x10: text = "CLASS_EXTENDS" + number("type_index", true); break;
    case 0x11: text = "CLASS_TYPE_PARAMETER_BOUND" + number("param_index", false); text += number("bound_index", false); break;
    case 0x12: text = "METHOD_TYPE_PARAMETER_BOUND" + number("param_index", false); text += number("bound_index", false); break;
    case 0x13: text = "FIELD"; break;
    case 0x14: text = "METHOD_RETURN"; break;
    case 0x15: text = "METHOD_RECEIVER"; break;
    case 0x16: text = "METHOD_FORMAL_PARAMETER" + number("param_index", false); break;
    case 0x17: text = "THROWS" + number("type_index", true); break;
    case 0x40:
    case 0x41: {
        text = type == 0x40 ? "LOCAL_VARIABLE, {" : "RESOURCE_VARIABLE, {";
        const std::uint16_t count = in.u2("table_length");
        for (unsigned i = 0; i < count; ++i) {
            if (i > 0)
                text += "; ";
            text += "start_pc=" + std::to_string(in.u2("start_pc"));
            text += ", length=" + std::to_string(in.u2("length"));
            text += ", index=" + std::to_string(in.u2("index"));
        }
        text += "}";
        break;
    }
    case 0x42: text = "EXCEPTION_PARAMETER" + number("exception_index", true); break;
    case 0x43: text = "INSTANCEOF" + number("offset", true); break;
    case 0x44: text = "NEW" + number("offset", true); break;
    case 0x45: text = "CONSTRUCTOR_REFERENCE" + number("offset", true); break;
    case 0x46: text = "METHOD_REFERENCE" + number("offset", true); break;
    case 0x47: text = "CAST"; break;
    case 0x48: text = "CONSTRUCTOR_INVOCATION_TYPE_ARGUMENT"; break;
    case 0x49: text = "METHOD_INVOCATION_TYPE_ARGUMENT"; break;
    case 0x4A: text = "CONSTRUCTOR_REFERENCE_TYPE_ARGUMENT"; break;
    case 0x4B: text = "METHOD_REFERENCE_TYPE_ARGUMENT"; break;
    default: in.stopAt(at, "unknown type annotation target type " + std::to_string(type));
    }
    // The cast and type-argument targets (0x47 and up) carry a u2 offset followed by a one-byte
    // type_argument_index, which is shown as type_index.
    if (type >= 0x47) {
        text += number("offset", true);
        text += number("type_index", false);
    }

    // Each step of the type path is a kind byte and an argument byte, but the argument is shown
    // only for kind 3. Kinds 0 then 3 with argument 1 give ", location=[ARRAY, TYPE_ARGUMENT(1)]".
    const std::uint8_t length = in.u1("path_length");
    std::string path;
    for (unsigned i = 0; i < length; ++i) {
        const std::size_t step = in.offset();
        const std::uint8_t kind = in.u1("type_path_kind");
        const std::uint8_t argument = in.u1("type_argument_index");
        if (i > 0)
            path += ", ";
        switch (kind) {
        case 0: path += "ARRAY"; break;
        case 1: path += "INNER_TYPE"; break;
        case 2: path += "WILDCARD"; break;
        case 3: path += "TYPE_ARGUMENT(" + std::to_string(argument) + ")"; break;
        default: in.stopAt(step, "unknown type path kind " + std::to_string(kind));
        }
    }
    // An empty path adds no location at all.
    if (length > 0)
        text += ", location=[" + path + "]";
    return text;
}

void decodeTypeAnnotations(Decoding& d, const char* title)
{
    // The bytes give each entry's target and path before its annotation, so these are read first.
    // The target text is then written after the indexed form, as in "0: #12(): FIELD".
    const std::uint16_t count = d.in.u2("num_annotations");
    d.out.println(std::string(title) + ":");
    d.out.indent(+1);
    AnnotationText text(d);
    for (unsigned i = 0; i < count; ++i) {
        const std::string target = readTargetAndPath(d.in);
        const Annotation annotation = readAnnotation(d.in, 0);
        d.out.print(std::to_string(i) + ": ");
        text.writeBoth(annotation, ": " + target);
        d.out.println();
    }
    d.out.indent(-1);
}

} // namespace

// Each entry point passes the attribute's name, which is written as the title line above the
// decoded list.
void decodeRuntimeVisibleAnnotations(Decoding& d) { decodeAnnotations(d, "RuntimeVisibleAnnotations"); }
void decodeRuntimeInvisibleAnnotations(Decoding& d) { decodeAnnotations(d, "RuntimeInvisibleAnnotations"); }
void decodeRuntimeVisibleParameterAnnotations(Decoding& d)
{
    decodeParameterAnnotations(d, "RuntimeVisibleParameterAnnotations");
}
void decodeRuntimeInvisibleParameterAnnotations(Decoding& d)
{
    decodeParameterAnnotations(d, "RuntimeInvisibleParameterAnnotations");
}
void decodeRuntimeVisibleTypeAnnotations(Decoding& d) { decodeTypeAnnotations(d, "RuntimeVisibleTypeAnnotations"); }
void decodeRuntimeInvisibleTypeAnnotations(Decoding& d) { decodeTypeAnnotations(d, "RuntimeInvisibleTypeAnnotations"); }
