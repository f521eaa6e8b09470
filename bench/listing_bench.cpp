// The cost of building a listing over a full table, with and without a search, as a ratio to
// plain passes over the same table measured in the same run; a phone-number search (the text
// pass finds nothing, then the number's code is looked for) also beside a plain text search.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "app/program_state.h"
#include "bench/ratio_reporter.h"
#include "data/listing.h"
#include "testing/scripted_backend.h"

namespace kestrun {
namespace {

ScriptedBackend backend;

// 760 records of every Kind, with states and descriptions of realistic length.
std::unique_ptr<ProgramState> FullTable() {
  auto state = std::make_unique<ProgramState>(backend);
  const char* kinds[] = {"1", "1", "1", "2", "3"};
  const char* places[] = {"Austin, Round Rock, Georgetown", "Toronto", "United Kingdom (UK)", "Dallas-Fort Worth"};
  for (int i = 0; i < kMaxRecords; ++i) {
    AreaRecord& record = state->records.RecordTable[i];
    record.Code.Assign(std::to_string(200 + i));
    record.Kind.Assign(kinds[i % 5]);
    record.State.Assign(StateAbbreviations[i % StateAbbreviations.size()]);
    record.Description.Assign(places[i % 4]);
  }
  state->records.RecordCount = kMaxRecords;
  return state;
}

// Baseline: one pass that only tests each record's Kind.
void KindPass(benchmark::State& run) {
  auto state = FullTable();
  for (auto _ : run) {
    int passing = 0;
    const RecordStore& records = state->records;
    for (int i = 0; i < records.RecordCount; ++i) passing += records.RecordTable[i].Kind.View() < "9";
    benchmark::DoNotOptimize(passing);
  }
}
BENCHMARK(KindPass);

// Baseline: every line of the table entered into the listing.
void CopyTable(benchmark::State& run) {
  auto state = FullTable();
  for (auto _ : run) {
    for (std::size_t i = 0; i < state->listing.ResultList.size(); ++i)
      state->listing.ResultList[i] = static_cast<ListingEntry>(i);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(CopyTable);

void BuildWithSearch(benchmark::State& run, ViewMode mode, std::string_view search) {
  auto state = FullTable();
  for (auto _ : run) {
    state->listing.SearchText.Assign(search);
    state->listing.SearchLength = static_cast<int>(search.size());
    BuildListing(state->listing, state->records, mode);
    benchmark::DoNotOptimize(state->listing.ResultCount);
    benchmark::ClobberMemory();
  }
  run.counters["listed"] = state->listing.ResultCount;
}
BENCHMARK_CAPTURE(BuildWithSearch, NoSearch, WholeDatabase, "");
BENCHMARK_CAPTURE(BuildWithSearch, StateTX, WholeDatabase, "TX");
BENCHMARK_CAPTURE(BuildWithSearch, TwoCharUK, WholeDatabase, "UK");
BENCHMARK_CAPTURE(BuildWithSearch, TextAUSTIN, WholeDatabase, "AUSTIN");
BENCHMARK_CAPTURE(BuildWithSearch, UsNoSearch, UsAreaCodes, "");
BENCHMARK_CAPTURE(BuildWithSearch, NumberNANP, WholeDatabase, "(512) 555-0100");
BENCHMARK_CAPTURE(BuildWithSearch, NumberAbroad, WholeDatabase, "+214 555 0100");  // a Kind 3 code here

}  // namespace
}  // namespace kestrun

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  kestrun::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto& times = reporter.times;
  std::printf("\nRatios to the baselines of this run (CPU time per build):\n");
  for (const auto& [name, time] : times) {
    if (name.rfind("BuildWithSearch", 0) != 0) continue;
    std::printf("  %-28s", name.c_str());
    for (const char* baseline : {"KindPass", "CopyTable"}) {
      const auto found = times.find(baseline);
      if (found != times.end() && found->second > 0) std::printf("  %6.2fx %s", time / found->second, baseline);
    }
    std::printf("\n");
  }
  const auto plain = times.find("BuildWithSearch/TextAUSTIN");
  if (plain != times.end() && plain->second > 0) {
    std::printf("\nPhone-number searches beside the plain text search AUSTIN of this run:\n");
    for (const char* name : {"BuildWithSearch/NumberNANP", "BuildWithSearch/NumberAbroad"}) {
      const auto found = times.find(name);
      if (found != times.end()) std::printf("  %-28s  %6.2fx TextAUSTIN\n", name, found->second / plain->second);
    }
  }
  return 0;
}
