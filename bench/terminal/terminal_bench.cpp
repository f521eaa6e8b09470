// The program on a pseudo-terminal (TERM=xterm-256color), measured beside floors taken in the same
// run: the time from start to the first complete frame and from each key of a session to its
// complete frame, beside a minimal program that writes the same bytes; the bytes of each frame
// beside the least the terminal's terminfo entry allows; the peak resident memory of a run over
// the shipped data file beside that of the minimal program.
//
// A frame is complete when every byte the program writes before it next waits for a key has
// arrived: a calibration run reads until the program is quiet and asleep in its key wait, and the
// timed runs then wait for exactly that many bytes (and check they are the same bytes).
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/terminal/least_bytes.h"
#include "bench/terminal/pty_process.h"
#include "bench/terminal/scripted_frames.h"
#include "console/terminfo_file.h"

namespace kestrun::bench {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kQuiet = 150ms;  // longer than the key decoder's Escape timeout
constexpr auto kLimit = 10s;

// A lone Escape is a key only once the key decoder has waited this long for more bytes; the answer
// to the quit question stays this long before the program ends. Their times are counted from then,
// for the floor too, which makes the same waits (bench/terminal/floor_program.cpp).
constexpr auto kEscapeTimeout = 50ms;
constexpr auto kAnswerShown = 500ms;

// The keys typed after start-up, as xterm sends them and as the program reads them, each with
// the row of the table it is reported in (Escape y is two keys, one row).
struct Step {
  const char* name;
  std::string keys;
  std::vector<int> codes;
  std::chrono::milliseconds wait{0};  // what the program waits before it may answer, by design
};
const std::vector<Step> kSteps = {
    {"Enter (open a listing)", "\r", {13}},
    {"PgDn", "\x1b[6~", {0, 81}},
    {"Down (the list moves one row)", "\x1b[B", {0, 80}},
    {"F1 (search box)", "\x1bOP", {0, 59}},
    {"tx Enter (search result)", "tx\r", {'t', 'x', 13}},
    {"Escape (back to the menu)", "\x1b", {27}, kEscapeTimeout},
    {"Right (menu)", "\x1b[C", {0, 77}},
    {"Escape y (quit)", "\x1b", {27}, kEscapeTimeout},
    {nullptr, "y", {'y'}, kAnswerShown},  // the rest of the row above: the answer shows, the program ends
};
constexpr std::size_t kRows = 9;  // first frame and eight rows of steps

// The program measured: the one built beside this benchmark, or another build given with
// --program (to set figures of an earlier version beside these).
std::string g_program = KESTRUN_BINARY;

std::vector<std::string> ProgramCommand() { return {g_program, KESTRUN_DATA_FILE}; }

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "terminal_bench: %s\n", what.c_str());
  std::exit(1);
}

// The bytes written before the first key wait and after each step, read until the program waits
// (or, after the last, has ended).
std::vector<std::string> CaptureFrames(const std::vector<std::string>& command) {
  PtyProcess process(command);
  std::vector<std::string> frames;
  std::size_t seen = 0;
  for (std::size_t step = 0; step <= kSteps.size(); ++step) {
    if (step > 0) process.Type(kSteps[step - 1].keys);
    const bool done = step == kSteps.size() ? process.ReadUntilClosed(kLimit) : process.ReadUntilWaiting(kQuiet, kLimit);
    if (!done) Fail("no key wait after step " + std::to_string(step));
    frames.push_back(process.Output().substr(seen));
    seen = process.Output().size();
  }
  return frames;
}

// Milliseconds of one timed run: [0] start-up to the first frame, [i] key i to its frame (after
// the Escape timeout for a lone Escape).
using Sample = std::vector<double>;

// One timed run, each frame known by its length; the bytes are compared afterwards.
Sample TimedRun(const std::vector<std::string>& command, const std::vector<std::string>& frames) {
  PtyProcess process(command);
  const auto first = process.ReadBytes(frames[0].size(), kLimit);
  if (!first) Fail("no first frame from " + command[0]);
  using Ms = std::chrono::duration<double, std::milli>;
  Sample sample{Ms(*first - process.Started()).count()};
  std::string expected = frames[0];
  for (std::size_t step = 1; step <= kSteps.size(); ++step) {
    const Step& key = kSteps[step - 1];
    const auto typed = process.Type(key.keys);
    const auto drawn = process.ReadBytes(frames[step].size(), kLimit);
    if (!drawn) Fail("no frame after step " + std::to_string(step) + " from " + command[0]);
    sample.push_back(Ms(*drawn - typed - key.wait).count());
    expected += frames[step];
  }
  if (process.Output() != expected) Fail("a timed run wrote other bytes: " + command[0]);
  return sample;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Peak resident set of a run: VmHWM just before it is killed, and ru_maxrss once reaped.
struct Memory {
  long highWaterKiB;
  long maxRssKiB;
};

// Every listing, paged and searched, then back to the menu; the keys of a thorough session.
Memory MemoryOfProgramRun() {
  PtyProcess process(ProgramCommand());
  auto step = [&](std::string_view keys) {
    process.Type(keys);
    if (!process.ReadUntilWaiting(kQuiet, kLimit)) Fail("the memory run stopped waiting for keys");
  };
  if (!process.ReadUntilWaiting(kQuiet, kLimit)) Fail("no first frame in the memory run");
  for (const char* option : {"A", "U", "N", "C", "D"}) {
    step(option);
    for (const char* key : {"\x1b[6~", "\x1b[6~", "\x1b[B", "\x1b[A", "\x1b[F", "\x1b[5~"}) step(key);
    step("\x1bOP");
    step("tx\r");
    step("\x1b[6~");
    step("\x1bOP");
    step("a\r");
    step("\x1b");
  }
  const long highWater = process.PeakResidentKiB();
  return Memory{highWater, process.Kill()};
}

Memory MemoryOfFloor(const std::vector<std::string>& command) {
  PtyProcess process(command);
  if (!process.ReadUntilWaiting(kQuiet, kLimit)) Fail("the floor did not wait for a key");
  const long highWater = process.PeakResidentKiB();
  return Memory{highWater, process.Kill()};
}

std::string Machine() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line, model = "unknown CPU";
  while (std::getline(cpuinfo, line))
    if (line.rfind("model name", 0) == 0) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  utsname system{};
  uname(&system);
  return model + ", " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " CPUs, " + system.sysname + " " +
         system.release + ", " + __VERSION__;
}

// Bytes with ESC and other controls spelled out, for a report.
std::string Visible(const std::string& bytes) {
  std::string text;
  for (unsigned char byte : bytes) text += byte == 0x1b ? std::string("\\e") : byte < 0x20 ? "\\x" + std::to_string(byte) : std::string(1, static_cast<char>(byte));
  return text;
}

int Run(int repetitions) {
  std::printf("Machine: %s\n", Machine().c_str());
  std::printf("Program: %s\n", g_program.c_str());

  // What the program writes, and what the same keys give on the scripted console, drawn for the
  // same terminal entry the program reads.
  TerminalCapabilities capabilities;
  if (!LoadTerminalCapabilities("xterm-256color", TerminfoPlaces{nullptr, nullptr, nullptr, true}, capabilities))
    Fail("this machine has no terminfo entry for xterm-256color");
  const std::vector<std::string> frames = CaptureFrames(ProgramCommand());
  std::vector<std::vector<int>> codes;
  for (const Step& step : kSteps) codes.push_back(step.codes);
  const std::vector<ScriptedFrame> scripted = ScriptedFrames(KESTRUN_DATA_FILE, codes, capabilities);
  bool same = true;
  for (std::size_t index = 0; index < frames.size(); ++index) same = same && frames[index] == scripted[index].bytes;
  std::printf("Frames on the terminal are the renderer's bytes for the scripted screens: %s\n", same ? "yes" : "NO");
  for (std::size_t index = 0; index < frames.size(); ++index)
    if (frames[index] != scripted[index].bytes)
      std::printf("  frame %zu differs: %zu bytes on the terminal, %zu rendered\n%s\n%s\n", index, frames[index].size(),
                  scripted[index].bytes.size(), Visible(frames[index]).c_str(), Visible(scripted[index].bytes).c_str());

  // The floor writes the program's own frames.
  const fs::path directory = fs::temp_directory_path() / ("kestrun-bench-" + std::to_string(getpid()));
  fs::create_directories(directory);
  std::vector<std::string> floorCommand{KESTRUN_FLOOR_BINARY};
  for (std::size_t index = 0; index < frames.size(); ++index) {
    const fs::path file = directory / ("frame" + std::to_string(index));
    std::ofstream(file, std::ios::binary) << frames[index];
    // The floor makes the same waits before the frames that come after one.
    const auto wait = index == 0 ? 0ms : kSteps[index - 1].wait;
    floorCommand.push_back((wait.count() > 0 ? std::to_string(wait.count()) + ":" : std::string()) + file.string());
  }

  std::vector<std::vector<double>> programTimes(frames.size()), floorTimes(frames.size());
  for (int repetition = 0; repetition < repetitions; ++repetition) {
    // Alternate which goes first, so that neither always runs on a warmer machine.
    const bool programGoesFirst = repetition % 2 == 0;
    for (int turn = 0; turn < 2; ++turn) {
      const bool program = (turn == 0) == programGoesFirst;
      const Sample sample = TimedRun(program ? ProgramCommand() : floorCommand, frames);
      for (std::size_t index = 0; index < sample.size(); ++index) (program ? programTimes : floorTimes)[index].push_back(sample[index]);
    }
  }
  const Memory programMemory = MemoryOfProgramRun();
  const Memory floorMemory = MemoryOfFloor(floorCommand);
  fs::remove_all(directory);

  // Each row: its frames' bytes beside the least from the screen before, and the medians of its
  // keys' times added up.
  LeastModel least(capabilities);
  std::vector<std::size_t> rowBytes(kRows), rowLeast(kRows);
  std::vector<double> rowProgram(kRows), rowFloor(kRows);
  std::vector<std::string> rowNames(kRows);
  rowNames[0] = "first frame (start-up)";
  std::size_t row = 0;
  for (std::size_t index = 0; index < frames.size(); ++index) {
    if (index > 0 && kSteps[index - 1].name != nullptr) rowNames[++row] = kSteps[index - 1].name;
    rowBytes[row] += frames[index].size();
    // Every screen the terminal is sent counts, the answer shown too.
    for (const Screen& screen : scripted[index].screens) rowLeast[row] += least.Next(screen);
    rowProgram[row] += Median(programTimes[index]);
    rowFloor[row] += Median(floorTimes[index]);
  }

  std::printf("\nTimes are medians of %d runs each, program and floor alternating, on an 80x25 pty;\n", repetitions);
  std::printf("an Escape's time is counted from the end of its %lld ms key timeout, the y's from the end of\n"
              "the %lld ms the answer stays; the floor makes the same waits.\n\n",
              static_cast<long long>(kEscapeTimeout.count()), static_cast<long long>(kAnswerShown.count()));
  std::printf("| step | bytes | least | ratio | time (ms) | floor (ms) | ratio |\n|---|---|---|---|---|---|---|\n");
  std::size_t allBytes = 0, allLeast = 0;
  bool bytesMet = true, timesMet = true;
  for (std::size_t index = 0; index < kRows; ++index) {
    const double bytesRatio = static_cast<double>(rowBytes[index]) / static_cast<double>(rowLeast[index]);
    const double timeRatio = rowProgram[index] / rowFloor[index];
    std::printf("| %s | %zu | %zu | %.2f | %.3f | %.3f | %.2f |\n", rowNames[index].c_str(), rowBytes[index],
                rowLeast[index], bytesRatio, rowProgram[index], rowFloor[index], timeRatio);
    allBytes += rowBytes[index];
    allLeast += rowLeast[index];
    bytesMet = bytesMet && bytesRatio <= 1.5;
    timesMet = timesMet && timeRatio <= (index == 0 ? 1.25 : 1.5);
  }
  const double allRatio = static_cast<double>(allBytes) / static_cast<double>(allLeast);
  std::printf("| all | %zu | %zu | %.2f | | | |\n\n", allBytes, allLeast, allRatio);
  std::printf("Goals: bytes of each step <= 1.5 x least: %s; all <= 1.25 x least: %s;\n", bytesMet ? "met" : "NOT met",
              allRatio <= 1.25 ? "met" : "NOT met");
  std::printf("       each step's time <= 1.5 x floor and start-up <= 1.25 x floor: %s\n", timesMet ? "met" : "NOT met");
  std::printf("Peak resident memory: VmHWM %ld KiB (floor %ld KiB), ru_maxrss %ld KiB (floor %ld KiB)\n",
              programMemory.highWaterKiB, floorMemory.highWaterKiB, programMemory.maxRssKiB, floorMemory.maxRssKiB);
  return 0;
}

}  // namespace
}  // namespace kestrun::bench

int main(int argc, char** argv) {
  int repetitions = 200;
  for (int index = 1; index < argc; ++index) {
    if (std::strncmp(argv[index], "--repetitions=", 14) == 0) {
      repetitions = std::max(1, std::atoi(argv[index] + 14));
    } else if (std::strncmp(argv[index], "--program=", 10) == 0) {
      kestrun::bench::g_program = argv[index] + 10;
    } else {
      std::fprintf(stderr, "usage: %s [--repetitions=N] [--program=PATH]\n", argv[0]);
      return 2;
    }
  }
  return kestrun::bench::Run(repetitions);
}
