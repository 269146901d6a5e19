// Reads the class entries of a jar for the corpus round trip, through the
// class sources' archive reader.
#ifndef QUILLON_TESTS_WRITER_CORPUSARCHIVE_HPP
#define QUILLON_TESTS_WRITER_CORPUSARCHIVE_HPP

#include "ClassFileBuilder.hpp"

#include <functional>
#include <string>

// Calls `visit` with the name and bytes of every class entry of the archive
// at `path`, in directory order; an entry that cannot be read is visited
// with no bytes. False when the archive cannot be opened.
bool forEachClassEntry(const std::string& path,
                       const std::function<void(const std::string& name, const ByteVector& bytes)>& visit);

#endif
