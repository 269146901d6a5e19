// Saving guava.jar with one class changed, beside copying the file as cp
// does: the save reads the jar, writes it anew with every other entry
// copied as stored, flushes the new file to disk and renames it into place.
// Wall-clock time, since most of either is input and output.
#include "FileSaving.hpp"
#include "GuavaJar.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

const char* const kChangedClass = "com/google/common/base/Strings.class";

std::string scratchFolder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillon-save-bench-XXXXXX").string();
        return std::string(mkdtemp(pattern.data()) ? pattern : std::string("/tmp"));
    }();
    return folder;
}

void BM_CopyJarAsCp(benchmark::State& state)
{
    if (!requireGuavaJar(state))
        return;
    const std::string target = scratchFolder() + "/copy.jar";
    for (auto _ : state)
        std::filesystem::copy_file(kGuavaJar, target, std::filesystem::copy_options::overwrite_existing);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(kGuavaJar)));
}
BENCHMARK(BM_CopyJarAsCp)->Unit(benchmark::kMillisecond)->UseRealTime();

// The copy flushed to disk as the save flushes its file: the same promise.
void BM_CopyJarAsCpAndFlush(benchmark::State& state)
{
    if (!requireGuavaJar(state))
        return;
    const std::string target = scratchFolder() + "/copy-flushed.jar";
    for (auto _ : state) {
        std::filesystem::copy_file(kGuavaJar, target, std::filesystem::copy_options::overwrite_existing);
        const int fd = ::open(target.c_str(), O_WRONLY);
        ::fsync(fd);
        ::close(fd);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(kGuavaJar)));
}
BENCHMARK(BM_CopyJarAsCpAndFlush)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveJarWithOneClassChanged(benchmark::State& state)
{
    const std::vector<ClassEntry>* classes = requireGuavaClasses(state);
    if (!classes)
        return;
    ClassFileBytes bytes;
    for (const ClassEntry& entry : *classes)
        if (entry.name == kChangedClass)
            bytes.assign(entry.bytes.begin(), entry.bytes.end());
    const EditOutcome edit = setClassVersion(bytes, 52, 1);
    if (!edit.done) {
        state.SkipWithError(("the edit was refused: " + edit.error).c_str());
        return;
    }
    const SaveRequest request{kGuavaJar, fileStampOf(kGuavaJar), scratchFolder() + "/saved.jar",
                              {{"com.google.common.base.Strings", edit.bytes}}};
    for (auto _ : state) {
        const std::string failure = saveEditedClasses(request);
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(kGuavaJar)));
}
BENCHMARK(BM_SaveJarWithOneClassChanged)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
