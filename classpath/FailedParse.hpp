// The last class that failed to parse, kept with its bytes and where the
// parse stopped, so that the viewer can show the bytes of a class whose tree
// it cannot show. Only the last one is kept: the class just selected, or the
// loose class file just opened, is always the last parse to end.
#ifndef QUILLON_CLASSPATH_FAILEDPARSE_HPP
#define QUILLON_CLASSPATH_FAILEDPARSE_HPP

#include "ClassCache.hpp"

#include <cstddef>
#include <string>

struct FailedParse {
    // The internal name the class was asked for by; "" for a loose class file.
    std::string className;
    ClassBytes bytes;           // null when nothing failed since the last reset
    std::size_t stopOffset = 0; // bytes the parser had consumed when it failed
    std::string message;        // the parser's text, as reported on the standard error stream
};

void noteFailedParse(FailedParse failure);
const FailedParse& lastFailedParse();
// resetClassSources calls it with the class cache.
void clearFailedParse();

#endif
