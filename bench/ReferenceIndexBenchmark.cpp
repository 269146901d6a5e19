// The index of references of what is open, over guava.jar and the JDK's
// java.base module: building it (open, read and parse every class, take its
// references, let the tree go) against loading every class as
// `quillon-cli check` does, and queries on the built index. Counters give
// the index's references and its bytes per reference.
#include "CJClassSource.hpp"
#include "ClassPath.hpp"
#include "GuavaJar.hpp"
#include "MedianRatios.hpp"
#include "OpenFiles.hpp"
#include "ReferenceIndex.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// Lists the folders under /usr/lib/jvm in directory order and returns the first one's
// java.base.jmod. An empty string means no folder had one or the folder could not be listed;
// errors go to `error` instead of being thrown.
std::string javaBaseModule()
{
    std::error_code error;
    for (const auto& jdk : std::filesystem::directory_iterator("/usr/lib/jvm", error)) {
        const auto jmod = jdk.path() / "jmods" / "java.base.jmod";
        if (std::filesystem::exists(jmod, error))
            return jmod.string();
    }
    return std::string();
}

// Argument 0: guava.jar; 1: java.base.jmod.
std::string archiveOf(benchmark::State& state)
{
    // Any nonzero argument selects java.base. An empty path or a missing file marks the benchmark
    // skipped and returns an empty string, which each caller tests before timing.
    const std::string path = state.range(0) == 0 ? std::string(kGuavaJar) : javaBaseModule();
    if (path.empty() || !std::filesystem::exists(path)) {
        state.SkipWithError("archive absent");
        return std::string();
    }
    return path;
}

// Numbers classes in the order allClasses lists them, starting at 0. A class that cannot be read
// still uses up its number, so the numbers of the rest stay aligned with the listing.
std::unique_ptr<ReferenceIndex> buildIndex(OpenFiles& files)
{
    auto index = std::make_unique<ReferenceIndex>();
    std::vector<unsigned char> bytes;
    std::uint32_t number = 0;
    for (const ListedClassRef& listed : files.allClasses()) {
        if (files.readClassBytes(listed, bytes))
            index->addClass(number, bytes);
        else
            index->addFailure(number, "cannot be read");
        ++number;
    }
    return index;
}

void BM_LoadEveryClass(benchmark::State& state)
{
    const std::string archive = archiveOf(state);
    if (archive.empty())
        return;
    for (auto _ : state) {
        // Resetting the class sources is kept out of the timed region, so each iteration loads
        // every class again without paying to clear the previous iteration.
        state.PauseTiming();
        resetClassSources();
        state.ResumeTiming();
        // Opening the archive is inside the timed region, as it is in BM_BuildIndex, so the two
        // sides of the ratio time the same steps.
        OpenFiles files;
        files.open({archive});
        for (const ListedClassRef& listed : files.allClasses()) {
            CJClassSource source;
            // DoNotOptimize keeps the compiler from dropping each loadClass call whose result is
            // otherwise unused.
            benchmark::DoNotOptimize(source.loadClass(files.className(listed)));
        }
    }
    // Resets once more after the loop, as each iteration does before its work.
    resetClassSources();
}
BENCHMARK(BM_LoadEveryClass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BuildIndex(benchmark::State& state)
{
    const std::string archive = archiveOf(state);
    if (archive.empty())
        return;
    std::unique_ptr<ReferenceIndex> index;
    for (auto _ : state) {
        state.PauseTiming();
        // The previous index is freed while timing is paused, so its destruction is not counted in
        // the next iteration.
        resetClassSources();
        index.reset();
        state.ResumeTiming();
        OpenFiles files;
        files.open({archive});
        index = buildIndex(files);
    }
    // The counters describe the index left by the last iteration.
    state.counters["classes"] = static_cast<double>(index->classCount());
    state.counters["failed"] = static_cast<double>(index->failures().size());
    state.counters["references"] = static_cast<double>(index->referenceCount());
    // References per byte of index, inverted: e.g. 48 MiB over 2,000,000 references is about 25
    // bytes each.
    state.counters["bytes_per_reference"] =
        static_cast<double>(index->memoryBytes()) / static_cast<double>(index->referenceCount());
    state.counters["index_MiB"] = static_cast<double>(index->memoryBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_BuildIndex)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Queries on the built index of java.base (guava when it is absent).
const ReferenceIndex* builtIndex()
{
    // Built on first use and shared by every query benchmark. The build happens before the first
    // query's timed loop, so no iteration pays for it.
    static std::unique_ptr<ReferenceIndex> index = [] {
        std::string archive = javaBaseModule();
        // Falls back to the guava jar when no java.base.jmod was found.
        if (archive.empty())
            archive = kGuavaJar;
        OpenFiles files;
        files.open({archive});
        return buildIndex(files);
    }();
    return index.get();
}

void runQuery(benchmark::State& state, const ReferenceQuery& query)
{
    const ReferenceIndex* index = builtIndex();
    std::size_t found = 0;
    // Each iteration repeats the same search; only the last result count is kept for the counter.
    for (auto _ : state)
        found = index->find(query).size();
    state.counters["found"] = static_cast<double>(found);
}

void BM_QueryMember(benchmark::State& state)
{
    runQuery(state, ReferenceQuery::forMember("java/util/Objects", "requireNonNull", ""));
}
BENCHMARK(BM_QueryMember)->Unit(benchmark::kMillisecond);

void BM_QueryClass(benchmark::State& state) { runQuery(state, ReferenceQuery::forClass("java/util/Objects")); }
BENCHMARK(BM_QueryClass)->Unit(benchmark::kMillisecond);

void BM_QueryString(benchmark::State& state)
{
    runQuery(state, ReferenceQuery::forString("null", TextMatch::Containing, true));
}
BENCHMARK(BM_QueryString)->Unit(benchmark::kMillisecond);

void BM_QueryNumber(benchmark::State& state)
{
    NumberValue number;
    number.integer = 42;
    runQuery(state, ReferenceQuery::forNumber(number));
}
BENCHMARK(BM_QueryNumber)->Unit(benchmark::kMillisecond);

// Any Utf8 text: every class's every text is a candidate.
void BM_QueryText(benchmark::State& state)
{
    runQuery(state, ReferenceQuery::forText("exception", TextMatch::Containing, true));
}
BENCHMARK(BM_QueryText)->Unit(benchmark::kMillisecond);

void BM_QueryStringRegex(benchmark::State& state)
{
    runQuery(state, ReferenceQuery::forString("^[a-z]+\\.[a-z]+\\.", TextMatch::Regex, false));
}
BENCHMARK(BM_QueryStringRegex)->Unit(benchmark::kMillisecond);

// Expressions without plain characters that every match holds: each
// distinct string constant is matched.
void BM_QueryStringRegexWordOnly(benchmark::State& state)
{
    runQuery(state, ReferenceQuery::forString("^[a-z]+$", TextMatch::Regex, false));
}
BENCHMARK(BM_QueryStringRegexWordOnly)->Unit(benchmark::kMillisecond);

void BM_QueryStringRegexDigits(benchmark::State& state)
{
    runQuery(state, ReferenceQuery::forString("[0-9]{3}", TextMatch::Regex, true));
}
BENCHMARK(BM_QueryStringRegexDigits)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The names carry the argument suffix because MedianRatioReporter keys runs by function name
    // plus "/" and the arguments, e.g. "BM_BuildIndex/0".
    return runBenchmarksWithRatios(argc, argv,
                                   {{"index/check guava", "BM_BuildIndex/0", "BM_LoadEveryClass/0"},
                                    {"index/check java.base", "BM_BuildIndex/1", "BM_LoadEveryClass/1"}});
}
