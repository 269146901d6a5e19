/*
 * Collects each benchmark's CPU time while passing every run on to the console output, then prints
 * the configured ratios. ReportRuns fills m_cpuSeconds as runs arrive. printRatios has to come
 * after RunSpecifiedBenchmarks returns, which is the order runBenchmarksWithRatios keeps.
 */
#include "MedianRatios.hpp"

#include <unistd.h>

#include <cstdio>
#include <utility>

// Colours only on a terminal, so that a saved output stays plain text.
MedianRatioReporter::MedianRatioReporter(std::vector<MedianRatio> ratios)
    : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular), m_ratios(std::move(ratios))
{
}

void MedianRatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        if (run.error_occurred)
            continue;
        // With repetitions, only the median aggregate is kept. A run without repetitions
        // (repetitions <= 1) keeps its single iteration run. Failed or skipped runs never enter
        // the map, so their ratios are not printed.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        // Named as the ratios name them: the function, and its arguments
        // when it has any ("BM_BuildIndex/0").
        const std::string name = run.run_name.function_name
            + (run.run_name.args.empty() ? std::string() : "/" + run.run_name.args);
        if (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1))
            m_cpuSeconds[name] = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    ConsoleReporter::ReportRuns(runs);
}

void MedianRatioReporter::printRatios() const
{
    for (const MedianRatio& ratio : m_ratios) {
        const auto numerator = m_cpuSeconds.find(ratio.numerator);
        const auto denominator = m_cpuSeconds.find(ratio.denominator);
        // A ratio is left out when either side is missing or the denominator is not positive,
        // which keeps the division finite.
        if (numerator == m_cpuSeconds.end() || denominator == m_cpuSeconds.end() || denominator->second <= 0)
            continue;
        std::printf("%s CPU time ratio (medians): %.2f\n", ratio.label.c_str(),
                    numerator->second / denominator->second);
    }
}

int runBenchmarksWithRatios(int argc, char** argv, std::vector<MedianRatio> ratios)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    MedianRatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
