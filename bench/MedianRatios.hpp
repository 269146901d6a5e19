// A console reporter that also prints ratios of two benchmarks' median CPU
// times, measured in the same run with interleaved repetitions, so that a
// change in the machine's speed falls on both sides of each ratio.
#ifndef QUILLON_BENCH_MEDIANRATIOS_HPP
#define QUILLON_BENCH_MEDIANRATIOS_HPP

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

struct MedianRatio {
    std::string label;       // e.g. "parse/baseline"
    std::string numerator;   // benchmark function names
    std::string denominator;
};

class MedianRatioReporter : public benchmark::ConsoleReporter {
public:
    explicit MedianRatioReporter(std::vector<MedianRatio> ratios);

    void ReportRuns(const std::vector<Run>& runs) override;

    // One line per ratio whose two benchmarks both ran.
    void printRatios() const;

private:
    std::vector<MedianRatio> m_ratios;
    std::map<std::string, double> m_cpuSeconds; // median, or the only run's
};

// What a benchmark binary's main does with the reporter: run what the
// command line selects, then print the ratios.
int runBenchmarksWithRatios(int argc, char** argv, std::vector<MedianRatio> ratios);

#endif
