// The program on a pseudo-terminal, measured beside floors taken in the same run: the time from
// start to the first complete frame and from PgDn to the redrawn page, beside a minimal program
// that writes the same bytes; the bytes of four frames beside the least their changed cells need;
// the peak resident memory of a run over the shipped data file beside that of the minimal program.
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

namespace kestrun::bench {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kQuiet = 150ms;  // longer than the key decoder's Escape timeout
constexpr auto kLimit = 10s;

// The keys typed after start-up, as xterm sends them and as the program reads them.
struct Step {
  const char* name;
  std::string keys;
  std::vector<int> codes;
};
const std::vector<Step> kSteps = {
    {"Enter (AreaCodes)", "\r", {13}},
    {"PgDn", "\x1b[6~", {0, 81}},
    {"PgUp", "\x1b[5~", {0, 73}},
    {"PgDn", "\x1b[6~", {0, 81}},
    {"Down", "\x1b[B", {0, 80}},
    {"F1 (search box)", "\x1bOP", {0, 59}},
};
// The timed runs type the first four steps: the listing opens, PgDn is timed on its first press
// and again after PgUp, when the code it runs has run before.
constexpr std::size_t kTimedSteps = 4;

// The program measured: the one built beside this benchmark, or another build given with
// --program (to set figures of an earlier version beside these).
std::string g_program = KESTRUN_BINARY;

std::vector<std::string> ProgramCommand() { return {g_program, KESTRUN_DATA_FILE}; }

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "terminal_bench: %s\n", what.c_str());
  std::exit(1);
}

// The bytes written before the first key wait and after each step, read until the program waits.
std::vector<std::string> CaptureFrames(const std::vector<std::string>& command, std::size_t steps) {
  PtyProcess process(command);
  std::vector<std::string> frames;
  std::size_t seen = 0;
  for (std::size_t step = 0; step <= steps; ++step) {
    if (step > 0) process.Type(kSteps[step - 1].keys);
    if (!process.ReadUntilWaiting(kQuiet, kLimit)) Fail("no key wait after step " + std::to_string(step));
    frames.push_back(process.Output().substr(seen));
    seen = process.Output().size();
  }
  return frames;
}

struct Sample {
    double startUpMs;
    double firstPgDnMs;
    double laterPgDnMs;
};

// One timed run: start-up to the first frame, then the timed steps, each frame known by its
// length; the bytes are compared afterwards.
Sample TimedRun(const std::vector<std::string>& command, const std::vector<std::string>& frames) {
  PtyProcess process(command);
  const auto first = process.ReadBytes(frames[0].size(), kLimit);
  if (!first) Fail("no first frame from " + command[0]);
  using Ms = std::chrono::duration<double, std::milli>;
  std::vector<double> keyMs;
  std::string expected = frames[0];
  for (std::size_t step = 1; step <= kTimedSteps; ++step) {
    const auto typed = process.Type(kSteps[step - 1].keys);
    const auto drawn = process.ReadBytes(frames[step].size(), kLimit);
    if (!drawn) Fail("no frame after " + std::string(kSteps[step - 1].name) + " from " + command[0]);
    keyMs.push_back(Ms(*drawn - typed).count());
    expected += frames[step];
  }
  if (process.Output() != expected) Fail("a timed run wrote other bytes: " + command[0]);
  return Sample{Ms(*first - process.Started()).count(), keyMs[1], keyMs[3]};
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

void PrintRow(const char* what, const std::string& measured, const std::string& baseline, double ratio, double goal) {
  char ratioText[16], goalText[24];
  std::snprintf(ratioText, sizeof ratioText, "%.2f", ratio);
  if (goal > 0) {
    std::snprintf(goalText, sizeof goalText, "<= %.2f  %s", goal, ratio <= goal ? "met" : "NOT met");
  } else {
    std::snprintf(goalText, sizeof goalText, "-");
  }
  std::printf("%-34s %14s %22s %7s   %s\n", what, measured.c_str(), baseline.c_str(), ratioText, goalText);
}

std::string Format(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

int Run(int repetitions) {
  std::printf("Machine: %s\n", Machine().c_str());
  std::printf("Program: %s\n", g_program.c_str());

  // What the program writes, and what the same keys give on the scripted console.
  const std::vector<std::string> frames = CaptureFrames(ProgramCommand(), kSteps.size());
  std::vector<std::vector<int>> codes;
  for (const Step& step : kSteps) codes.push_back(step.codes);
  const std::vector<ScriptedFrame> scripted = ScriptedFrames(KESTRUN_DATA_FILE, codes);
  bool same = true;
  for (std::size_t index = 0; index < frames.size(); ++index) same = same && frames[index] == scripted[index].bytes;
  std::printf("Frames on the terminal are the renderer's bytes for the scripted screens: %s\n", same ? "yes" : "NO");

  // The floor writes the program's own frames of the timed steps.
  const fs::path directory = fs::temp_directory_path() / ("kestrun-bench-" + std::to_string(getpid()));
  fs::create_directories(directory);
  std::vector<std::string> floorCommand{KESTRUN_FLOOR_BINARY};
  for (std::size_t index = 0; index <= kTimedSteps; ++index) {
    const fs::path file = directory / ("frame" + std::to_string(index));
    std::ofstream(file, std::ios::binary) << frames[index];
    floorCommand.push_back(file.string());
  }

  std::vector<double> programStart, programFirst, programLater, floorStart, floorFirst, floorLater;
  for (int repetition = 0; repetition < repetitions; ++repetition) {
    // Alternate which goes first, so that neither always runs on a warmer machine.
    const bool programGoesFirst = repetition % 2 == 0;
    for (int turn = 0; turn < 2; ++turn) {
      const bool program = (turn == 0) == programGoesFirst;
      const Sample sample = TimedRun(program ? ProgramCommand() : floorCommand, frames);
      (program ? programStart : floorStart).push_back(sample.startUpMs);
      (program ? programFirst : floorFirst).push_back(sample.firstPgDnMs);
      (program ? programLater : floorLater).push_back(sample.laterPgDnMs);
    }
  }
  const Memory programMemory = MemoryOfProgramRun();
  const Memory floorMemory = MemoryOfFloor(floorCommand);
  fs::remove_all(directory);

  std::printf("\nTimes are medians of %d runs each, program and floor alternating, on an 80x25 pty.\n", repetitions);
  std::printf("%-34s %14s %22s %7s   %s\n", "", "measured", "baseline", "ratio", "goal");
  const double startRatio = Median(programStart) / Median(floorStart);
  PrintRow("start-up to first frame", Format("%.3f ms", Median(programStart)), Format("%.3f ms floor", Median(floorStart)),
           startRatio, 1.5);
  PrintRow("PgDn to redrawn page, first press", Format("%.3f ms", Median(programFirst)),
           Format("%.3f ms floor", Median(floorFirst)), Median(programFirst) / Median(floorFirst), 1.5);
  PrintRow("PgDn to redrawn page, after PgUp", Format("%.3f ms", Median(programLater)),
           Format("%.3f ms floor", Median(floorLater)), Median(programLater) / Median(floorLater), 1.5);

  // The bytes of the start-up frame, the first PgDn, Down and F1; each frame's least follows
  // from the one before it, so every step is counted.
  LeastState least;
  for (std::size_t index = 0; index < frames.size(); ++index) {
    const Screen* before = index == 0 ? nullptr : &scripted[index - 1].screen;
    const std::size_t fewest = LeastBytes(before, scripted[index].screen, least);
    const bool reported = index == 0 || index == 2 || index == 5 || index == 6;
    if (!reported) continue;
    const std::string name = index == 0 ? "start-up frame" : kSteps[index - 1].name;
    PrintRow(("bytes: " + name).c_str(), std::to_string(frames[index].size()), std::to_string(fewest) + " least",
             static_cast<double>(frames[index].size()) / static_cast<double>(fewest), 1.25);
  }
  PrintRow("peak resident memory (VmHWM)", std::to_string(programMemory.highWaterKiB) + " KiB",
           std::to_string(floorMemory.highWaterKiB) + " KiB floor",
           static_cast<double>(programMemory.highWaterKiB) / static_cast<double>(floorMemory.highWaterKiB), 0);
  PrintRow("peak resident memory (ru_maxrss)", std::to_string(programMemory.maxRssKiB) + " KiB",
           std::to_string(floorMemory.maxRssKiB) + " KiB floor",
           static_cast<double>(programMemory.maxRssKiB) / static_cast<double>(floorMemory.maxRssKiB), 0);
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
