// Reads the text of a VerifyError as the JVM prints it, pasted whole or in
// part, into where it happened and why:
//
//   java.lang.VerifyError: Bad type on operand stack
//   Exception Details:
//     Location:
//       p/A.run(I)V @5: invokevirtual
//     Reason:
//       Type 'java/lang/Object' (current frame, stack[1]) is not assignable to 'java/lang/String'
//     Current Frame: ...
//
// Only the first line (and any of the others) may be there; the lines may
// be indented, wrapped into one, or preceded by "Exception in thread ..."
// or "Caused by: ". The older verifier's form is read too:
//
//   java.lang.VerifyError: (class: p/A, method: run signature: (I)V) Expecting to find integer on stack
#ifndef QUILLON_FRAMES_VERIFYERRORTEXT_HPP
#define QUILLON_FRAMES_VERIFYERRORTEXT_HPP

#include <string>

struct VerifyErrorReport {
    bool recognised = false; // the text names a VerifyError (or ClassFormatError) at all
    std::string exception;   // "java.lang.VerifyError"
    std::string headline;    // "Bad type on operand stack"
    std::string className;   // internal form, "p/A"; "" when the text does not say
    std::string methodName;  // "run"
    std::string descriptor;  // "(I)V"
    long bci = -1;           // -1 when the text does not say (the older verifier never does)
    std::string instruction; // "invokevirtual"
    std::string reason;      // the Reason section, on one line; the older verifier's message
};

VerifyErrorReport parseVerifyErrorText(const std::string& text);

#endif
