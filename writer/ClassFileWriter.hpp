// The class-file writer: the tree walker generated from ClassFileWriter.g,
// with vocabulary lookups that answer every number.
//
// Usage: construct, give it a stream with setOut (or none, to derive the
// facts only), call classFile(root) with the first top-level node of a
// parsed class, then read isInterface() and hasNativeMethods(). Errors in
// the tree are reported on the standard error stream and never thrown; the
// bytes written around them do not form a valid class file.
#ifndef QUILLON_WRITER_CLASSFILEWRITER_HPP
#define QUILLON_WRITER_CLASSFILEWRITER_HPP

#include "ClassFileWriterRules.hpp"

#include <ostream>

class ClassFileWriter : public ClassFileWriterRules {
public:
    ClassFileWriter() = default;
    explicit ClassFileWriter(std::ostream* out) { setOut(out); }

    // The name of token type `type`, or nullptr for a number outside the
    // vocabulary (the generated lookup reads past its table for those).
    const char* getTokenName(int type) const override;
};

#endif
