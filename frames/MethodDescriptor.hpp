// A method descriptor taken apart into the field descriptors of its
// parameters and its return descriptor ("(I[JLp/A;)V": "I", "[J", "Lp/A;";
// "V"), for the rules that pop arguments and push results.
#ifndef QUILLON_FRAMES_METHODDESCRIPTOR_HPP
#define QUILLON_FRAMES_METHODDESCRIPTOR_HPP

#include <string>
#include <vector>

struct MethodDescriptor {
    std::vector<std::string> parameters;
    std::string result;
};

// Where the field descriptor that starts at `at` in `text` ends, or npos
// when none starts there.
std::size_t fieldDescriptorEnd(const std::string& text, std::size_t at);

// False when `descriptor` is not a method descriptor.
bool parseMethodDescriptorTypes(const std::string& descriptor, MethodDescriptor& out);

#endif
