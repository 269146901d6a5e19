#include "LoadDiagnostics.hpp"

#include <iostream>

namespace {

std::string& lastProblem()
{
    static std::string s_last;
    return s_last;
}

} // namespace

void reportLoadProblem(const std::string& text)
{
    std::cerr << text << "\n";
    lastProblem() = text;
}

std::string lastLoadProblem() { return lastProblem(); }

void clearLastLoadProblem() { lastProblem().clear(); }
