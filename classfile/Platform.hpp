// The platform's directory separator: used to join a root with a relative
// path and to find a class file's package path inside its file path.
#ifndef QUILLON_CLASSFILE_PLATFORM_HPP
#define QUILLON_CLASSFILE_PLATFORM_HPP

#ifdef _WIN32
constexpr char kDirectorySeparator = '\\';
#else
constexpr char kDirectorySeparator = '/';
#endif

#endif
