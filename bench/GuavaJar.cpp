/*
 * Loads the class entries of the jar at kGuavaJar once into a process-wide cache and offers
 * helpers that skip a benchmark when there is nothing to measure. guavaClasses builds the vector
 * on its first call through a static initializer, so later calls and requireGuavaClasses share the
 * same memory. requireGuavaJar and requireGuavaClasses mark the benchmark skipped rather than let
 * it run on nothing.
 */
#include "GuavaJar.hpp"

#include "ArchiveReader.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>

const char* const kGuavaJar = "/usr/share/java/guava.jar";

const std::vector<ClassEntry>& guavaClasses()
{
    // The lambda runs once, on the first call. A missing jar or a filesystem error leaves the
    // cache empty for the rest of the process; the error is reported through `error`, not thrown.
    static const std::vector<ClassEntry> classes = [] {
        std::vector<ClassEntry> result;
        std::error_code error;
        if (!std::filesystem::is_regular_file(kGuavaJar, error))
            return result;
        std::vector<std::string> names;
        listArchiveClasses(kGuavaJar, names);
        std::size_t unreadable = 0;
        for (const std::string& name : names) {
            std::vector<unsigned char> bytes;
            // An entry that cannot be read is counted and left out, so the vector can hold fewer
            // classes than the jar lists.
            if (!readArchiveEntryBytes(kGuavaJar, name, bytes)) {
                ++unreadable;
                continue;
            }
            result.push_back({name, std::string(bytes.begin(), bytes.end())});
        }
        if (unreadable)
            std::cerr << kGuavaJar << ": " << unreadable << " class entries could not be read\n";
        return result;
    }();
    return classes;
}

std::size_t totalBytes(const std::vector<ClassEntry>& classes)
{
    std::size_t total = 0;
    for (const ClassEntry& c : classes)
        total += c.bytes.size();
    return total;
}

bool requireGuavaJar(benchmark::State& state)
{
    std::error_code error;
    if (std::filesystem::is_regular_file(kGuavaJar, error))
        return true;
    state.SkipWithError((std::string(kGuavaJar) + " is absent").c_str());
    return false;
}

const std::vector<ClassEntry>* requireGuavaClasses(benchmark::State& state)
{
    if (!requireGuavaJar(state))
        return nullptr;
    if (!guavaClasses().empty())
        return &guavaClasses();
    state.SkipWithError((std::string(kGuavaJar) + " holds no readable class").c_str());
    return nullptr;
}
