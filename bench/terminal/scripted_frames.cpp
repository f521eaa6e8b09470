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

// A fresh run that types the first `count` steps and stops at the next key wait.
Screen ScreenAfter(const std::string& dataPath, const std::vector<std::vector<int>>& steps, std::size_t count) {
  ScriptedBackend backend;
  auto state = std::make_unique<ProgramState>(backend);
  const char* arguments[] = {dataPath.c_str()};
  StartUp(*state, ParseCommandLine(1, arguments));
  for (std::size_t step = 0; step < count; ++step)
    for (int code : steps[step]) backend.QueueKey(code);
  try {
    while (!state->flags.QuitConfirmed) RunMainMenu(*state);
  } catch (const ScriptExhausted&) {
  }
  if (backend.KeysLeft() != 0 || state->flags.QuitConfirmed) {
    std::fprintf(stderr, "the scripted run did not stop where expected after step %zu\n", count);
    std::exit(1);
  }
  return backend.Presented();
}

}  // namespace

std::vector<ScriptedFrame> ScriptedFrames(const std::string& dataPath, const std::vector<std::vector<int>>& steps) {
  std::vector<ScriptedFrame> frames;
  TerminalRenderer renderer(GlyphMode::Utf8);
  auto out = std::make_unique<ByteBuffer<TerminalRenderer::kMaxFrameBytes>>();
  for (std::size_t count = 0; count <= steps.size(); ++count) {
    ScriptedFrame frame{ScreenAfter(dataPath, steps, count), {}};
    out->Clear();
    renderer.Render(frame.screen, TerminalSize{}, *out);
    frame.bytes = std::string(out->View());
    frames.push_back(std::move(frame));
  }
  return frames;
}

}  // namespace kestrun::bench
