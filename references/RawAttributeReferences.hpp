// The references in attributes that the grammar keeps as raw bytes
// (NestHost, NestMembers, PermittedSubclasses, LocalVariableTypeTable,
// Record, parameter and type annotations, a record component's Signature)
// and the entries of BootstrapMethods, read from those bytes. Shared by the
// walk over a parsed tree and the reading straight from a class's bytes:
// `Walk` says what a reference is made of. It provides
//   Site rawIndexSite(const RawSite<Walk>&, std::uint32_t byte) const;
//   void addClassEntry(std::uint32_t index, const Site&);
//   void addClassesAt(std::uint32_t utf8Index, const Site&);  // a descriptor or signature
//   void addLoadable(std::uint32_t index, const Site&);
//   void addString(std::uint32_t utf8Index, const Site&, std::uint16_t poolIndex);
//   bool utf8(std::uint32_t index, std::string& text) const;
//   void addBootstrap(Bootstrap&&);
#ifndef QUILLON_INSPECT_RAWATTRIBUTEREFERENCES_HPP
#define QUILLON_INSPECT_RAWATTRIBUTEREFERENCES_HPP

#include "ClassReferences.hpp"
#include "InfoReader.hpp"
#include "ReferenceRules.hpp"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// An entry of BootstrapMethods.
struct Bootstrap {
    std::uint16_t handle = 0;
    std::vector<std::uint16_t> arguments;
    ByteRange bytes; // the entry in the attribute
    bool reached = false;
};

// Where a raw attribute is being read: its bytes, where they start in the
// class file, the place its references stand at, and what the walk needs
// to name the attribute (`origin`: its tree node, or nothing).
template <class Walk>
struct RawSite {
    Walk& walk;
    InfoReader in;
    typename Walk::RawOrigin origin;
    std::uint32_t infoStart;
    ReferencePlace place;

    // The site of the u2 index about to be read.
    typename Walk::Site indexSite() const
    {
        return walk.rawIndexSite(*this, infoStart + static_cast<std::uint32_t>(in.offset()));
    }
};

template <class Walk>
class RawAttributeReferences {
public:
    using Site = RawSite<Walk>;
    using Reader = void (*)(Site&);
    struct Rule {
        const char* name;
        ReferencePlace place;
        Reader read;
    };

    // The rule for an attribute of unknown structure named `name`, or null.
    static const Rule* find(const char* name, std::size_t size)
    {
        static const Rule rules[] = {
            {"NestHost", ReferencePlace::NestHost, readClassIndex},
            {"NestMembers", ReferencePlace::NestMembers, readClassList},
            {"PermittedSubclasses", ReferencePlace::PermittedSubclasses, readClassList},
            {"LocalVariableTypeTable", ReferencePlace::LocalVariableTypeTable, readLocalVariableTypes},
            {"Record", ReferencePlace::Record, readRecord},
            {"RuntimeVisibleParameterAnnotations", ReferencePlace::Annotation, readParameterAnnotations},
            {"RuntimeInvisibleParameterAnnotations", ReferencePlace::Annotation, readParameterAnnotations},
            {"RuntimeVisibleTypeAnnotations", ReferencePlace::Annotation, readTypeAnnotations},
            {"RuntimeInvisibleTypeAnnotations", ReferencePlace::Annotation, readTypeAnnotations},
            // A record component's Signature comes as raw bytes of its own.
            {"Signature", ReferencePlace::Signature, readSignatureIndex},
        };
        for (const Rule& rule : rules) {
            if (std::strlen(rule.name) == size && std::memcmp(rule.name, name, size) == 0)
                return &rule;
        }
        return nullptr;
    }

    // Runs `read`; what was read before a fault stays.
    static bool run(Site& s, Reader read)
    {
        try {
            read(s);
            return true;
        } catch (const InfoReader::Stop&) {
            return false;
        }
    }

    static void readBootstrapMethods(Site& s)
    {
        const std::uint16_t count = s.in.u2("num_bootstrap_methods");
        for (unsigned i = 0; i < count; ++i) {
            Bootstrap entry;
            const std::uint32_t start = s.infoStart + static_cast<std::uint32_t>(s.in.offset());
            entry.handle = s.in.u2("bootstrap_method_ref");
            const std::uint16_t arguments = s.in.u2("num_bootstrap_arguments");
            for (unsigned a = 0; a < arguments; ++a)
                entry.arguments.push_back(s.in.u2("bootstrap_argument"));
            entry.bytes = ByteRange{start, s.infoStart + static_cast<std::uint32_t>(s.in.offset())};
            s.walk.addBootstrap(std::move(entry));
        }
    }

private:
    static void readClassIndex(Site& s)
    {
        const auto site = s.indexSite();
        s.walk.addClassEntry(s.in.u2("class index"), site);
    }

    static void readClassList(Site& s)
    {
        const std::uint16_t count = s.in.u2("number_of_classes");
        for (unsigned i = 0; i < count; ++i)
            readClassIndex(s);
    }

    static void readSignatureIndex(Site& s)
    {
        const auto site = s.indexSite();
        s.walk.addClassesAt(s.in.u2("signature_index"), site);
    }

    static void readLocalVariableTypes(Site& s)
    {
        const std::uint16_t count = s.in.u2("local_variable_type_table_length");
        for (unsigned i = 0; i < count; ++i) {
            s.in.bytes(6, "start_pc, length, name_index");
            readSignatureIndex(s);
            s.in.u2("index");
        }
    }

    static void readRecord(Site& s)
    {
        const std::uint16_t count = s.in.u2("components_count");
        for (unsigned i = 0; i < count; ++i) {
            s.in.u2("name_index");
            readSignatureIndex(s); // a descriptor: read the same way
            const std::uint16_t attributes = s.in.u2("attributes_count");
            for (unsigned a = 0; a < attributes; ++a) {
                std::string name;
                s.walk.utf8(s.in.u2("attribute_name_index"), name);
                const std::uint32_t length = s.in.u4("attribute_length");
                const std::size_t end = s.in.offset() + length;
                if (length > s.in.left())
                    s.in.stop("record component attribute runs past the end");
                if (name == "Signature" && length == 2)
                    readSignatureIndex(s);
                else if (name == "RuntimeVisibleAnnotations" || name == "RuntimeInvisibleAnnotations")
                    readAnnotations(s);
                else
                    s.in.bytes(length, "attribute info");
                if (s.in.offset() != end)
                    s.in.stop("record component attribute has bytes left over");
            }
        }
    }

    static void readElementValue(Site& s, int depth)
    {
        if (depth > kMaxElementValueDepth)
            s.in.stop("element values nest too deeply");
        const char tag = static_cast<char>(s.in.u1("tag"));
        const auto site = s.indexSite();
        switch (tag) {
        case 'B': case 'C': case 'I': case 'S': case 'Z': case 'J': case 'F': case 'D':
            s.walk.addLoadable(s.in.u2("const_value_index"), site);
            break;
        case 's': {
            const std::uint16_t index = s.in.u2("const_value_index");
            s.walk.addString(index, site, index);
            break;
        }
        case 'e':
            readSignatureIndex(s);
            s.in.u2("const_name_index");
            break;
        case 'c':
            readSignatureIndex(s);
            break;
        case '@':
            readAnnotation(s, depth + 1);
            break;
        case '[': {
            const std::uint16_t count = s.in.u2("num_values");
            for (unsigned i = 0; i < count; ++i)
                readElementValue(s, depth + 1);
            break;
        }
        default:
            s.in.stop("unknown element value tag");
        }
    }

    static void readAnnotation(Site& s, int depth = 0)
    {
        readSignatureIndex(s); // the annotation's type, a descriptor
        const std::uint16_t pairs = s.in.u2("num_element_value_pairs");
        for (unsigned i = 0; i < pairs; ++i) {
            s.in.u2("element_name_index");
            readElementValue(s, depth);
        }
    }

    static void readAnnotations(Site& s)
    {
        const std::uint16_t count = s.in.u2("num_annotations");
        for (unsigned i = 0; i < count; ++i)
            readAnnotation(s);
    }

    static void readParameterAnnotations(Site& s)
    {
        const std::uint8_t parameters = s.in.u1("num_parameters");
        for (unsigned i = 0; i < parameters; ++i)
            readAnnotations(s);
    }

    static void readTypeAnnotations(Site& s)
    {
        const std::uint16_t count = s.in.u2("num_annotations");
        for (unsigned i = 0; i < count; ++i) {
            const std::uint8_t target = s.in.u1("target_type");
            // The size of target_info by target_type.
            if (target <= 0x01 || target == 0x16)
                s.in.u1("target_info");
            else if (target == 0x10 || target == 0x17 || (target >= 0x42 && target <= 0x46))
                s.in.u2("target_info");
            else if (target == 0x11 || target == 0x12)
                s.in.u2("target_info");
            else if (target >= 0x13 && target <= 0x15)
                ;
            else if (target == 0x40 || target == 0x41)
                s.in.bytes(6u * s.in.u2("table_length"), "localvar_target");
            else if (target >= 0x47 && target <= 0x4b)
                s.in.bytes(3, "type_argument_target");
            else
                s.in.stop("unknown target_type");
            s.in.bytes(2u * s.in.u1("path_length"), "type_path");
            readAnnotation(s);
        }
    }
};

#endif
