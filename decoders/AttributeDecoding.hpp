// What the decoders of raw attributes share (internal to the inspection
// library): the reader, the line writer and the pool of the class, and the
// decoders themselves, one function per attribute.
#ifndef QUILLON_INSPECT_ATTRIBUTEDECODING_HPP
#define QUILLON_INSPECT_ATTRIBUTEDECODING_HPP

#include "ConstantPoolView.hpp"
#include "DecodedAttribute.hpp"
#include "InfoReader.hpp"

#include <string>

struct Decoding {
    InfoReader& in;
    DecodedLineWriter& out;
    const ConstantPoolView& pool;

    // javap's two ways of naming a pool entry: its description
    // (java/lang/Object, "<init>":()V) and, for a reference, its kind in
    // front (class java/lang/Object).
    std::string describe(std::uint32_t index) const { return pool.describe(index); }
    std::string reference(std::uint32_t index) const { return pool.instructionComment(index); }
};

using AttributeDecoder = void (*)(Decoding&);

void decodeStackMapTable(Decoding& d);
void decodeBootstrapMethods(Decoding& d);
void decodeNestHost(Decoding& d);
void decodeNestMembers(Decoding& d);
void decodePermittedSubclasses(Decoding& d);
void decodeMethodParameters(Decoding& d);
void decodeLocalVariableTypeTable(Decoding& d);
void decodeSourceDebugExtension(Decoding& d);
void decodeSignature(Decoding& d);
void decodeRecord(Decoding& d);
void decodeModule(Decoding& d);
void decodeModulePackages(Decoding& d);
void decodeModuleMainClass(Decoding& d);
void decodeRuntimeVisibleAnnotations(Decoding& d);
void decodeRuntimeInvisibleAnnotations(Decoding& d);
void decodeRuntimeVisibleParameterAnnotations(Decoding& d);
void decodeRuntimeInvisibleParameterAnnotations(Decoding& d);
void decodeRuntimeVisibleTypeAnnotations(Decoding& d);
void decodeRuntimeInvisibleTypeAnnotations(Decoding& d);

// The decoder for attributes called `name`, or null.
AttributeDecoder findAttributeDecoder(const std::string& name);

// Decodes an attribute nested in the one being decoded (the attributes of a
// record component): reads its name index and length, writes its lines at
// the current depth, and reports a fault at its offset in the outer bytes.
void decodeNestedAttribute(Decoding& d);

#endif
