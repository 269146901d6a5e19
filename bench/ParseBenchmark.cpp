// Parse throughput over every class of guava.jar, already inflated into
// memory, against a hand-written scan of the same bytes. At the end the
// ratio of the two median CPU times is printed: how many times slower the
// parser is than a walk that only finds its way through the bytes.
#include "ClassFileScan.hpp"
#include "GuavaJar.hpp"
#include "ParseFromMemory.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

void countThroughput(benchmark::State& state, const std::vector<ClassEntry>& classes)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes(classes)));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * classes.size()));
    state.counters["classes"] = static_cast<double>(classes.size());
}

void BM_ParseAllClasses(benchmark::State& state)
{
    const std::vector<ClassEntry>* found = requireGuavaClasses(state);
    if (!found)
        return;
    const std::vector<ClassEntry>& classes = *found;
    std::size_t failed = 0;
    std::string firstError;
    for (auto _ : state) {
        for (const ClassEntry& c : classes) {
            std::string error;
            RefAST tree = parseFromMemory(c.bytes, error);
            if (!tree && failed++ == 0)
                firstError = c.name + ": " + error;
            benchmark::DoNotOptimize(tree);
        }
    }
    if (failed)
        std::fprintf(stderr, "parse failures: %zu, the first: %s\n", failed, firstError.c_str());
    countThroughput(state, classes);
    state.counters["failed"] = static_cast<double>(failed) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ParseAllClasses)->Unit(benchmark::kMillisecond);

void BM_BaselineScanAllClasses(benchmark::State& state)
{
    const std::vector<ClassEntry>* found = requireGuavaClasses(state);
    if (!found)
        return;
    const std::vector<ClassEntry>& classes = *found;
    std::size_t failed = 0;
    for (auto _ : state) {
        for (const ClassEntry& c : classes) {
            ClassFileScanResult result;
            const auto* data = reinterpret_cast<const unsigned char*>(c.bytes.data());
            if (!scanClassFile(data, c.bytes.size(), result))
                ++failed;
            benchmark::DoNotOptimize(result);
        }
    }
    countThroughput(state, classes);
    state.counters["failed"] = static_cast<double>(failed) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BaselineScanAllClasses)->Unit(benchmark::kMicrosecond);

// Shows what the console reporter shows and keeps each benchmark's median
// CPU time (or its only run's, without repetitions) for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so that a saved output stays plain text.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1))
                m_cpuSeconds[run.run_name.function_name] =
                    run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatio() const
    {
        const auto parse = m_cpuSeconds.find("BM_ParseAllClasses");
        const auto scan = m_cpuSeconds.find("BM_BaselineScanAllClasses");
        if (parse == m_cpuSeconds.end() || scan == m_cpuSeconds.end() || scan->second <= 0)
            return;
        std::printf("parse/baseline CPU time ratio (medians): %.1f\n", parse->second / scan->second);
    }

private:
    std::map<std::string, double> m_cpuSeconds;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio();
    benchmark::Shutdown();
    return 0;
}
