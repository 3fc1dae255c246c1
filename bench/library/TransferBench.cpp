// Host-side cost of the transfers against the simulated keyboard without latency: what
// the library and the report path cost per report, the keyboard's own time left out.
#include "SimulatedKeyboard.h"

#include "library/interface/CZT40HWI.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Every slot assigned: a mix of singles, combinations, emulations and macros (some of
// several reports), as a full profile would be.
void fillImage(CZT40HWI& hwi) {
    hwi.prepare();
    // Two layers of keys 1 to 108 give 216 slots, and each one is assigned exactly once.
    for (int layer = 0; layer < 2; ++layer)
        for (int key = 1; key <= 108; ++key) {
            std::vector<int> a;
            // key % 4 picks one of four shapes. For example, key 7 gives 3, which falls to the
            // default case: 6 header values plus 20 pairs, 46 ints in all.
            switch (key % 4) {
            case 0:
                // key % 90 keeps the last value between 4 and 93; key 100 gives 4 + 10 = 14.
                a = {0, 1, 4 + key % 90};
                break;
            case 1:
                a = {0, 3, 0xE0, 0xE1, 4};
                break;
            case 2:
                a = {1, 100, 4, 4, 5, 6, 7};
                break;
            default:
                a = {2, 0, 1, 1, 0, 20};
                for (int i = 0; i < 20; ++i) {
                    a.push_back(4 + i);
                    a.push_back(30);
                }
            }
            hwi.setKeyConfiguration(layer, key, a.data(), static_cast<int>(a.size()));
        }
}

// sim is declared before hwi, so the simulator backend is installed before hwi exists and before
// __createDev runs. The destructor closes the device before clearing the backend.
struct Setup {
    std::shared_ptr<SimulatorBackend> sim = installSimulator(1);
    CZT40HWI hwi;
    Setup() {
        hwi.__createDev();
        fillImage(hwi);
    }
    ~Setup() {
        hwi.__closeDev();
        setHidBackend(nullptr);
    }
    // Counts reports in both directions since the last clearReportLog.
    std::size_t reports() const { return sim->writtenReports().size() + sim->readReports().size(); }
};

void BM_WriteDefinitions(benchmark::State& state) {
    Setup s;
    std::size_t reports = 0;
    for (auto _ : state) {
        // Clearing the log on every iteration makes s.reports() count only this transfer; without
        // it each sum would include all earlier ones.
        s.sim->clearReportLog();
        benchmark::DoNotOptimize(s.hwi.writeKeyConfigurationToDev(0));
        reports += s.reports();
    }
    // kIsRate divides the total by the elapsed time, giving reports per second.
    state.counters["reports/s"] =
        benchmark::Counter(static_cast<double>(reports), benchmark::Counter::kIsRate);
    state.counters["reports/transfer"] = static_cast<double>(reports) / state.iterations();
}
BENCHMARK(BM_WriteDefinitions)->Unit(benchmark::kMicrosecond);

void BM_ReadDefinitions(benchmark::State& state) {
    Setup s;
    // The filled image is written once, outside the timed loop, so every timed read fetches the
    // same definitions.
    s.hwi.writeKeyConfigurationToDev(0);
    std::size_t reports = 0;
    for (auto _ : state) {
        s.sim->clearReportLog();
        benchmark::DoNotOptimize(s.hwi.readKeyDefinationFromDev(0));
        reports += s.reports();
    }
    state.counters["reports/s"] =
        benchmark::Counter(static_cast<double>(reports), benchmark::Counter::kIsRate);
    state.counters["reports/transfer"] = static_cast<double>(reports) / state.iterations();
}
BENCHMARK(BM_ReadDefinitions)->Unit(benchmark::kMicrosecond);

void BM_ReadDefinitionsAndGetAll(benchmark::State& state) {
    Setup s;
    s.hwi.writeKeyConfigurationToDev(0);
    // One buffer of 65536 ints, with that size passed as capacity, is reused for all 216 calls.
    std::vector<int> out(65536);
    for (auto _ : state) {
        s.sim->clearReportLog();
        s.hwi.readKeyDefinationFromDev(0);
        for (int layer = 0; layer < 2; ++layer)
            for (int key = 1; key <= 108; ++key)
                s.hwi.getKeyConfiguration(layer, key, out.data(), 65536);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ReadDefinitionsAndGetAll)->Unit(benchmark::kMicrosecond);

void BM_LightWriteAndRead(benchmark::State& state) {
    Setup s;
    // 324 = 108 × 3 values, all set to 200.
    std::vector<int> light(324, 200);
    for (auto _ : state) {
        s.sim->clearReportLog();
        s.hwi.setKeyboardLightArea(light.data());
        benchmark::DoNotOptimize(s.hwi.readKeyLightFromDev());
    }
}
BENCHMARK(BM_LightWriteAndRead)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
