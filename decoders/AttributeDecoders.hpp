// Decoders for the attributes that the grammar keeps as raw bytes
// (ATTR_UNKNOWN): StackMapTable, BootstrapMethods, NestHost, NestMembers,
// PermittedSubclasses, Record, Module, ModulePackages, ModuleMainClass,
// MethodParameters, Runtime(In)VisibleParameterAnnotations,
// Runtime(In)VisibleTypeAnnotations, LocalVariableTypeTable and
// SourceDebugExtension. Their lines read as javap -v writes the attribute.
#ifndef QUILLON_INSPECT_ATTRIBUTEDECODERS_HPP
#define QUILLON_INSPECT_ATTRIBUTEDECODERS_HPP

#include "ConstantPoolView.hpp"
#include "DecodedAttribute.hpp"

#include <cstddef>
#include <string>
#include <vector>

// Whether there is a decoder for attributes called `name`.
bool hasAttributeDecoder(const std::string& name);

// Decodes the info bytes of an attribute called `name` (everything after
// its length). Never reads outside `info`: bytes that do not fit the
// attribute's structure (too few, bytes left over, a tag or kind that does
// not exist) end the decoding with the offset and the problem. An attribute
// without a decoder yields no lines and is complete.
DecodedAttribute decodeAttribute(const std::string& name, const unsigned char* info, std::size_t size,
                                 const ConstantPoolView& pool);
inline DecodedAttribute decodeAttribute(const std::string& name, const std::vector<unsigned char>& info,
                                        const ConstantPoolView& pool)
{
    return decodeAttribute(name, info.data(), info.size(), pool);
}

#endif
