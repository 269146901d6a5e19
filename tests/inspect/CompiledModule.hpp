// The module under tests/fixtures/java-module, compiled once per test
// program when a JDK is present: javac --release 17 -g -parameters, then the
// jar tool's module-info (with ModulePackages and ModuleMainClass) put back
// among the classes. Tests derived from CompiledModule skip without a JDK.
#ifndef QUILLON_TESTS_COMPILEDMODULE_HPP
#define QUILLON_TESTS_COMPILEDMODULE_HPP

#include <gtest/gtest.h>

#include <string>

class CompiledModule : public ::testing::Test {
protected:
    void SetUp() override;
    // The directory that holds the compiled classes.
    static std::string classesDirectory();
};

#endif
