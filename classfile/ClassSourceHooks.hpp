// What the parser asks of the class sources while it parses a class: to put
// the package root of a class file opened from disk on the class path, and to
// load the super class and the interfaces by name, so that parsing one class
// brings its supertypes into the class cache.
//
// The class sources implement this and install it; with nothing installed the
// parser adds no root and loads nothing. The parser never learns whether a
// load succeeded: the loader reports and swallows its own failures.
#ifndef QUILLON_CLASSFILE_CLASSSOURCEHOOKS_HPP
#define QUILLON_CLASSFILE_CLASSSOURCEHOOKS_HPP

#include <string>

class ClassSourceHooks {
public:
    virtual ~ClassSourceHooks() = default;
    virtual void addToClassPath(const std::string& root) = 0;
    // `internalName` uses '/' between package parts, as the class file does.
    virtual void loadClass(const std::string& internalName) = 0;
};

// Process-wide; pass nullptr to remove. The caller keeps `hooks` alive.
void installClassSourceHooks(ClassSourceHooks* hooks);
ClassSourceHooks* installedClassSourceHooks();

#endif
