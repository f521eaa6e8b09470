// The terminal renderer alone over the screens of a whole session (the keys of terminal_bench),
// for xterm-256color: the time to render each step's screens from the screen before, beside the
// time to copy the same bytes into a frame buffer, the least any renderer does, in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/terminal/scripted_frames.h"
#include "console/terminal_renderer.h"
#include "console/terminfo_file.h"

namespace kestrun::bench {
namespace {

// The session's keys as key codes; the names are the steps' rows in terminal_bench.
const std::vector<std::pair<const char*, std::vector<int>>> kSession = {
    {"Enter", {13}}, {"PgDn", {0, 81}}, {"Down", {0, 80}},   {"F1", {0, 59}},   {"txEnter", {'t', 'x', 13}},
    {"Escape", {27}}, {"Right", {0, 77}}, {"EscapeQuit", {27}}, {"y", {'y'}},
};

struct Session {
  TerminalCapabilities capabilities;
  std::vector<ScriptedFrame> frames;  // frame 0 is start-up, frame i + 1 step i
};

const Session& TheSession() {
  static const Session session = [] {
    Session made;
    if (!LoadTerminalCapabilities("xterm-256color", TerminfoPlaces{nullptr, nullptr, nullptr, true}, made.capabilities)) {
      std::fprintf(stderr, "render_bench: this machine has no terminfo entry for xterm-256color\n");
      std::exit(1);
    }
    std::vector<std::vector<int>> codes;
    for (const auto& step : kSession) codes.push_back(step.second);
    made.frames = ScriptedFrames(KESTRUN_DATA_FILE, codes, made.capabilities);
    return made;
  }();
  return session;
}

using Frame = ByteBuffer<TerminalRenderer::kMaxFrameBytes>;

void RenderFrame(TerminalRenderer& renderer, const ScriptedFrame& frame, Frame& out) {
  out.Clear();
  for (const Screen& screen : frame.screens) renderer.Render(screen, TerminalSize{}, out);
}

// Renders frame `index` after every frame before it, each time on a renderer that starts from
// nothing, as a new process does.
void RenderStep(benchmark::State& run, std::size_t index) {
  const Session& session = TheSession();
  auto renderer = std::make_unique<TerminalRenderer>(GlyphMode::Utf8);
  auto out = std::make_unique<Frame>();
  for (auto _ : run) {
    run.PauseTiming();
    renderer->SetCapabilities(session.capabilities);
    for (std::size_t before = 0; before < index; ++before) RenderFrame(*renderer, session.frames[before], *out);
    run.ResumeTiming();
    RenderFrame(*renderer, session.frames[index], *out);
    benchmark::DoNotOptimize(out->View().data());
  }
}

void CopyStep(benchmark::State& run, std::size_t index) {
  const std::string& bytes = TheSession().frames[index].bytes;
  auto out = std::make_unique<Frame>();
  for (auto _ : run) {
    out->Clear();
    out->Put(bytes);
    benchmark::DoNotOptimize(out->View().data());
  }
}

const bool registered = [] {
  for (std::size_t index = 0; index <= kSession.size(); ++index) {
    const std::string name = index == 0 ? "FirstFrame" : kSession[index - 1].first;
    benchmark::RegisterBenchmark(("Render/" + name).c_str(), RenderStep, index);
    benchmark::RegisterBenchmark(("Copy/" + name).c_str(), CopyStep, index);
  }
  return true;
}();


}  // namespace
}  // namespace kestrun::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  kestrun::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\nRendering each step beside copying its bytes, in this run:\n");
  for (const auto& [name, time] : reporter.times) {
    if (name.rfind("Render/", 0) != 0) continue;
    const auto copy = reporter.times.find("Copy/" + name.substr(7));
    if (copy == reporter.times.end() || copy->second <= 0) continue;
    std::printf("  %-20s %9.0f ns  %7.1fx the copy (%.0f ns)\n", name.substr(7).c_str(), time, time / copy->second, copy->second);
  }
  return 0;
}
