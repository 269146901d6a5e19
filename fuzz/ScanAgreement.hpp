// Whether reading a class's references straight from its bytes gives what
// the walk over its parsed tree gives: every reference, in order, with the
// same kind, place, bytes, member, pool entry, names and value. Whatever
// the byte reading takes, the parser must take too. For the inspection
// fuzz target and the tests.
#ifndef QUILLON_FUZZ_SCANAGREEMENT_HPP
#define QUILLON_FUZZ_SCANAGREEMENT_HPP

#include <string>
#include <vector>

struct ScanAgreement {
    bool read = false;      // the byte reading took the class (else it declined)
    bool parsed = false;    // the parser took it
    std::string difference; // the first difference; "" when they agree
};

ScanAgreement compareScanWithTree(const std::vector<unsigned char>& bytes);

#endif
