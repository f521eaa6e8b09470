#include "bench/terminal/scripted_frames.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/command_line.h"
#include "app/main_menu.h"
#include "app/program.h"
#include "app/program_state.h"
#include "console/terminal_renderer.h"
#include "testing/scripted_backend.h"

namespace kestrun::bench {

namespace {

// The scripted console, with every screen presented noted beside the number of key codes read
// and of pauses made before it.
class RecordingBackend final : public ConsoleBackend {
 public:
  struct Presented {
    std::size_t codesRead;
    std::size_t pauses;
    Screen screen;
  };

  void Present(const Screen& screen) override {
    presented.push_back({codesRead_, pauses_, screen});
    inner.Present(screen);
  }
  int ReadKeyCode() override {
    const int code = inner.ReadKeyCode();
    ++codesRead_;
    return code;
  }
  void DiscardTypeAhead() override { inner.DiscardTypeAhead(); }
  void Pause(int milliseconds) override {
    ++pauses_;
    inner.Pause(milliseconds);
  }
  void StartTone(int hertz) override { inner.StartTone(hertz); }
  void StopTone() override { inner.StopTone(); }
  void Bell() override { inner.Bell(); }
  void SetBreakChecking(bool on) override { inner.SetBreakChecking(on); }

  ScriptedBackend inner;
  std::vector<Presented> presented;

 private:
  std::size_t codesRead_ = 0;
  std::size_t pauses_ = 0;
};

}  // namespace

std::vector<ScriptedFrame> ScriptedFrames(const std::string& dataPath, const std::vector<std::vector<int>>& steps,
                                          const TerminalCapabilities& capabilities) {
  auto backend = std::make_unique<RecordingBackend>();
  auto state = std::make_unique<ProgramState>(*backend);
  std::vector<std::size_t> stepEnds;  // codes read once each step is typed
  std::size_t codes = 0;
  for (const std::vector<int>& step : steps) {
    for (int code : step) backend->inner.QueueKey(code);
    stepEnds.push_back(codes += step.size());
  }
  const char* arguments[] = {dataPath.c_str()};
  StartUp(*state, ParseCommandLine(1, arguments));
  while (!state->flags.QuitConfirmed) RunMainMenu(*state);
  if (backend->inner.KeysLeft() != 0) {
    std::fprintf(stderr, "the scripted run ended before its last key\n");
    std::exit(1);
  }
  Shutdown(*state);
  backend->Present(state->console.GetScreen());  // what closing the terminal presents

  std::vector<ScriptedFrame> frames(steps.size() + 1);
  auto renderer = std::make_unique<TerminalRenderer>(GlyphMode::Utf8);
  renderer->SetCapabilities(capabilities);
  auto out = std::make_unique<ByteBuffer<TerminalRenderer::kMaxFrameBytes>>();
  // A present made while the codes of step s are read, up to the wait for the next step's first
  // code, belongs to step s (frame s + 1).
  auto frameOf = [&](const RecordingBackend::Presented& presented) {
    std::size_t frame = 0;
    while (frame < stepEnds.size() && presented.codesRead > (frame == 0 ? 0 : stepEnds[frame - 1])) ++frame;
    return frame;
  };
  const auto& all = backend->presented;
  for (std::size_t index = 0; index < all.size(); ++index) {
    const RecordingBackend::Presented& presented = all[index];
    const std::size_t frame = frameOf(presented);
    // The terminal draws only the last screen presented before the program waits for a key (the
    // step's keys arrive together, so it waits only once they are all read) or pauses.
    if (index + 1 < all.size() && frameOf(all[index + 1]) == frame && all[index + 1].pauses == presented.pauses) continue;
    out->Clear();
    renderer->Render(presented.screen, TerminalSize{}, *out);
    frames[frame].screens.push_back(presented.screen);
    frames[frame].bytes += out->View();
  }
  out->Clear();
  renderer->Finish(state->console.GetScreen(), TerminalSize{}, *out);
  frames.back().bytes += out->View();
  return frames;
}

}  // namespace kestrun::bench
