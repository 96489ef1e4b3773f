// The page and text database compiler run as the build runs it, on the full page set: the time
// of one whole run (process start, reading, expansion, fonts and writing the sources).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "plat_process.h"

namespace {

namespace fs = std::filesystem;

void BM_UidbFullPageSet(benchmark::State& state) {
    const fs::path base = fs::temp_directory_path() /
                          ("corvane_bench_uidb_" + std::to_string(std::random_device()()));
    const std::string out = (base / "out").string();
    const std::string log = (base / "log.txt").string();
    fs::create_directories(base);
    for (auto _ : state) {
        // Every run writes all its files: an unchanged file would be left alone.
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
        const plat::SpawnResult result =
            plat::Spawn(UIDB_PATH, {UIDB_PATH, UIDB_DATA_DIR, out, "db", "BenchDb"}, true, log);
        if (!result.started || result.status != 0) {
            state.SkipWithError("the compiler failed: see its log");
            break;
        }
    }
    fs::remove_all(base);
}
BENCHMARK(BM_UidbFullPageSet)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
