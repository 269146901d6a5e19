// What the fuzz targets check, one function per target. Each takes one input
// as libFuzzer hands it over and returns "" when all went as it should, or a
// description of the fault it found. A crash or a sanitizer report is a
// fault too, caught by the sanitizers of the build.
//
// The libFuzzer programs (FuzzEntry.cpp, built with clang when QUILLON_FUZZ
// is on) abort on a fault; the replay test (tests/fuzz) runs the same
// functions over every input in regressions/, with the normal build.
//
// A target for a new part of the program is one more function here, its
// file, one line in CMakeLists.txt and a folder of regressions.
#ifndef QUILLON_FUZZ_FUZZCHECKS_HPP
#define QUILLON_FUZZ_FUZZCHECKS_HPP

#include <cstddef>
#include <cstdint>
#include <string>

// Target class_roundtrip: the input is one class file. It is parsed from
// memory; when it parses, its tree is projected as the window shows it and
// written back, which must give the input again byte for byte (or, where the
// format lets two inputs have one tree, write the same bytes once more after
// a second parse) without a message from the writer.
std::string checkClassRoundTrip(const std::uint8_t* data, std::size_t size);

// Target archive: the input is a .jar. It is opened as File > Open opens it,
// and every listed class is loaded as choosing it in the list does.
std::string checkArchive(const std::uint8_t* data, std::size_t size);

// Target loose_class: the input is one or more class files, separated by the
// four bytes of kClassSeparator. Each but the first is put in a package tree
// at the path its declared name gives; the first is put there too and opened
// as File > Open opens a loose class file, so that its super class and
// interfaces are looked for in the tree.
std::string checkLooseClassFile(const std::uint8_t* data, std::size_t size);
constexpr char kClassSeparator[] = "QSEP";

// Target inspection: the input is one class file. When it parses, every
// reading of it for people runs over it: the meaning of every tree item, the
// javap -c -p listing with its disassembly, the decoding of every attribute
// held as raw bytes, the comparison of the class with itself, and its
// references with their texts, put in an index and queried. Faults
// here are crashes and sanitizer reports.
std::string checkInspection(const std::uint8_t* data, std::size_t size);

// Target save: the input is a recipe of an archive (ArchiveRecipe.hpp),
// which is built: its classes are read as the class list reads them, an
// edit is applied to each, and the archive is saved under another name.
// Every entry but those of changed classes (and of the manifest and the
// signature, where it was removed) must be stored byte for byte as it was,
// in the same order; every class must read back from the saved archive as
// it was saved; a save refused for a signature must write nothing; a save
// without changes must copy the archive exactly.
std::string checkSave(const std::uint8_t* data, std::size_t size);

#endif
