// Taking a board's number from the ledger and keeping its outcome: the lock, the look at
// what was appended since, the reserved line and the programmed line, each on the disk
// (fsync) before the call returns. Per board, on a ledger that already holds `ledger` boards.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "record/serial_ledger.h"

namespace {

using kv218::SerialFormat;
using kv218::SerialLedger;
using kv218::SerialNumbering;
using kv218::SerialOutcome;

std::string LedgerPath() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kv218-bench-ledger";
  std::filesystem::create_directories(dir);
  const std::filesystem::path path = dir / "serials.ledger";
  std::filesystem::remove(path);
  return path.string();
}

void TakeAndCommit(benchmark::State& state) {
  const std::string path = LedgerPath();
  const SerialNumbering numbering = SerialNumbering::Counter(1, 1, 100000000, 4, SerialFormat::Le);
  SerialLedger ledger(path);
  if (ledger.Open()) {
    state.SkipWithError("the ledger does not open");
    return;
  }
  // The boards programmed before.
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    const auto taking = ledger.Take(numbering, {"bench"});
    ledger.Settle(taking.numbers.front().text, SerialOutcome::Programmed, "", "bench");
  }
  for (auto _ : state) {
    const auto taking = ledger.Take(numbering, {"bench"});
    if (taking.numbers.empty()) {
      state.SkipWithError("no number taken");
      break;
    }
    ledger.Settle(taking.numbers.front().text, SerialOutcome::Programmed, "", "bench");
  }
  state.counters["ledger"] = static_cast<double>(state.range(0));
  std::filesystem::remove(path);
}
BENCHMARK(TakeAndCommit)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A fresh process's first look at a long ledger: read and taken in whole.
void OpenLongLedger(benchmark::State& state) {
  const std::string path = LedgerPath();
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    for (std::int64_t i = 1; i <= state.range(0); ++i) {
      std::fprintf(file,
                   "{\"event\":\"reserved\",\"serial\":\"%lld\",\"time\":\"2026-12-12T12:00:00Z\","
                   "\"host\":\"bench\",\"pid\":1,\"port\":\"p\"}\n"
                   "{\"event\":\"programmed\",\"serial\":\"%lld\",\"time\":\"2026-12-12T12:00:"
                   "08Z\",\"host\":\"bench\",\"pid\":1,\"port\":\"p\"}\n",
                   static_cast<long long>(i), static_cast<long long>(i));
    }
    std::fclose(file);
  }
  for (auto _ : state) {
    SerialLedger ledger(path);
    benchmark::DoNotOptimize(ledger.Open());
  }
  state.counters["boards"] = static_cast<double>(state.range(0));
  std::filesystem::remove(path);
}
BENCHMARK(OpenLongLedger)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
