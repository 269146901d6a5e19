// Record: each component's declaration, its descriptor and its attributes,
// as javap -v writes them.
#include "AttributeDecoding.hpp"

#include "JavaTypes.hpp"

namespace {

// The Signature attribute among a component's attributes, read ahead so that
// the declaration can show the generic type first, as javap does. 0 when
// there is none.
std::uint16_t signatureIndex(const Decoding& d, const unsigned char* attributes, std::size_t size, unsigned count)
{
    InfoReader in(attributes, size);
    try {
        for (unsigned i = 0; i < count; ++i) {
            const std::uint16_t name = in.u2("attribute_name_index");
            const std::uint32_t length = in.u4("attribute_length");
            std::string text;
            if (d.pool.utf8At(name, text) && text == "Signature" && length == 2)
                return in.u2("signature_index");
            in.bytes(length, "attribute info");
        }
    } catch (const InfoReader::Stop&) {
        // The attributes are decoded below, where the fault is reported.
    }
    return 0;
}

} // namespace

void decodeRecord(Decoding& d)
{
    const std::uint16_t count = d.in.u2("components_count");
    d.out.println("Record:");
    d.out.indent(+1);
    for (unsigned i = 0; i < count; ++i) {
        const std::uint16_t name = d.in.u2("name_index");
        const std::uint16_t descriptorIndex = d.in.u2("descriptor_index");
        const std::uint16_t attributes = d.in.u2("attributes_count");

        std::string descriptor, signature, type, error;
        d.pool.utf8At(descriptorIndex, descriptor);
        const std::uint16_t signatureAt = signatureIndex(d, d.in.position(), d.in.left(), attributes);
        const bool generic = signatureAt != 0 && d.pool.utf8At(signatureAt, signature) &&
                             parseFieldSignature(signature, type, error);
        if (!generic && !parseFieldDescriptor(descriptor, type, error))
            type = d.describe(descriptorIndex);
        std::string nameText;
        if (!d.pool.utf8At(name, nameText))
            nameText = d.describe(name);
        d.out.println(type + " " + nameText + ";");

        d.out.indent(+1);
        d.out.println("descriptor: " + (descriptor.empty() ? d.describe(descriptorIndex) : descriptor));
        for (unsigned a = 0; a < attributes; ++a)
            decodeNestedAttribute(d);
        d.out.println();
        d.out.indent(-1);
    }
    d.out.indent(-1);
}
