// The class text of a large class (guava's LocalCache): writing it (what
// `quillon-cli disasm` does once the class is read) beside the javap -c -p
// listing of the same class (what `quillon-cli code` does), each with the
// parse it needs, and assembling the text back into the class file.
#include "ClassAssembler.hpp"
#include "ClassText.hpp"
#include "GuavaJar.hpp"
#include "JavapClassListing.hpp"
#include "ParseFromMemory.hpp"

#include <benchmark/benchmark.h>

#include <sstream>

namespace {

const char* const kLocalCache = "com/google/common/cache/LocalCache.class";

const ClassEntry* localCache(benchmark::State& state)
{
    const std::vector<ClassEntry>* classes = requireGuavaClasses(state);
    if (!classes)
        return nullptr;
    for (const ClassEntry& entry : *classes)
        if (entry.name == kLocalCache)
            return &entry;
    state.SkipWithError("guava.jar holds no LocalCache");
    return nullptr;
}

std::vector<unsigned char> bytesOf(const ClassEntry& entry)
{
    return std::vector<unsigned char>(entry.bytes.begin(), entry.bytes.end());
}

void BM_CodeListingOfLocalCache(benchmark::State& state)
{
    const ClassEntry* entry = localCache(state);
    if (!entry)
        return;
    for (auto _ : state) {
        std::string error;
        std::ostringstream out;
        writeJavapClass(out, parseFromMemory(entry->bytes, error));
        benchmark::DoNotOptimize(out.str().size());
    }
}
BENCHMARK(BM_CodeListingOfLocalCache)->Unit(benchmark::kMillisecond);

void BM_ClassTextOfLocalCache(benchmark::State& state)
{
    const ClassEntry* entry = localCache(state);
    if (!entry)
        return;
    const std::vector<unsigned char> bytes = bytesOf(*entry);
    for (auto _ : state) {
        std::string error;
        std::ostringstream out;
        writeClassText(out, parseFromMemory(entry->bytes, error), bytes, error);
        benchmark::DoNotOptimize(out.str().size());
    }
}
BENCHMARK(BM_ClassTextOfLocalCache)->Unit(benchmark::kMillisecond);

void BM_AssembleLocalCache(benchmark::State& state)
{
    const ClassEntry* entry = localCache(state);
    if (!entry)
        return;
    const std::vector<unsigned char> bytes = bytesOf(*entry);
    std::string error;
    std::ostringstream text;
    writeClassText(text, parseFromMemory(entry->bytes, error), bytes, error);
    const std::string written = text.str();
    for (auto _ : state) {
        const AssemblyResult result = assembleClass(written);
        if (result.bytes != bytes) {
            state.SkipWithError("the text does not assemble back to LocalCache");
            return;
        }
    }
    state.counters["text_bytes"] = static_cast<double>(written.size());
}
BENCHMARK(BM_AssembleLocalCache)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
