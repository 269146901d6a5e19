// Stands in for the class sources while the parser runs: records, in order,
// the roots it adds and the classes it asks for, as "root R" and "load N".
#ifndef QUILLON_TESTS_RECORDINGHOOKS_HPP
#define QUILLON_TESTS_RECORDINGHOOKS_HPP

#include "ClassSourceHooks.hpp"

#include <string>
#include <vector>

class RecordingHooks : public ClassSourceHooks {
public:
    void addToClassPath(const std::string& root) override { calls.push_back("root " + root); }
    void loadClass(const std::string& name) override { calls.push_back("load " + name); }
    std::vector<std::string> calls;
};

#endif
