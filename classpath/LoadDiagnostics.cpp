/*
 * Keeps two process-wide records of class-loading diagnostics in function-local statics: the text
 * of the last reported problem, which is also written to the standard error stream, and a queue of
 * archive reading disagreements. Each disagreement is queued once; the set of those already noted
 * persists when the queue is taken, and is emptied only by forgetReadingDisagreements.
 */
#include "LoadDiagnostics.hpp"

#include <iostream>
#include <set>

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

namespace {

struct ReadingDisagreements {
    std::set<std::pair<std::string, std::string>> noted;
    std::vector<std::pair<std::string, std::string>> untaken;
};

ReadingDisagreements& readingDisagreements()
{
    static ReadingDisagreements s_disagreements;
    return s_disagreements;
}

} // namespace

void noteReadingDisagreement(const std::string& archivePath, const std::string& clause)
{
    // The set refuses a pair seen before, even one already taken, so each pair is queued at most
    // once until forgotten.
    if (readingDisagreements().noted.emplace(archivePath, clause).second)
        readingDisagreements().untaken.emplace_back(archivePath, clause);
}

std::vector<std::pair<std::string, std::string>> takeReadingDisagreements()
{
    // Hands back the queue and leaves an empty one, so a second call returns only pairs noted
    // after the first.
    return std::exchange(readingDisagreements().untaken, {});
}

void forgetReadingDisagreements()
{
    readingDisagreements().noted.clear();
    readingDisagreements().untaken.clear();
}
