#include "tests/e2e/e2e_fixture.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "tests/proc_text.h"

namespace kestrun::e2e {

namespace fs = std::filesystem;

std::string ProgramPath() { return KESTRUN_BINARY; }
std::string FaultProgramPath() { return KESTRUN_FAULT_BINARY; }
std::string ShippedDataPath() { return std::string(KESTRUN_SOURCE_DIR) + "/KESTRUN.DAT"; }

std::string ProgramCommand(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                           const std::string& program) {
  std::string command = "exec env";
  bool localeGiven = false;
  for (const std::string& word : environment) {
    localeGiven = localeGiven || word.rfind("LC_ALL=", 0) == 0;
    command.append(" ").append(ShellQuote(word));
  }
  if (!localeGiven) command += " LC_ALL=C.UTF-8";
  command.append(" ").append(ShellQuote(program));
  for (const std::string& argument : arguments) command.append(" ").append(ShellQuote(argument));
  return command;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

namespace {

// The fields of /proc/PID/stat after the command name, which may itself hold blanks: field 3
// (the state) first.
std::vector<std::string> StatFieldsFromState(pid_t pid) {
  const std::string stat = testing::ProcText(pid, "stat");
  const std::size_t close = stat.rfind(')');
  std::vector<std::string> fields;
  if (close == std::string::npos) return fields;
  std::istringstream rest(stat.substr(close + 1));
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

}  // namespace

long CpuTicks(pid_t pid) {
  const std::vector<std::string> fields = StatFieldsFromState(pid);
  // utime and stime are fields 14 and 15, the 12th and 13th from the state.
  if (fields.size() < 13) return -1;
  return std::stol(fields[11]) + std::stol(fields[12]);
}

bool ProcessEnded(pid_t pid) {
  const std::vector<std::string> fields = StatFieldsFromState(pid);
  return fields.empty() || fields[0] == "Z" || fields[0] == "X";
}

long PeakResidentKb(pid_t pid) {
  std::istringstream status(testing::ProcText(pid, "status"));
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

E2eTest::E2eTest() {
  static std::atomic<int> counter{0};
  directory_ = (fs::temp_directory_path() /
                ("kestrun-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter++)))
                   .string();
  fs::create_directories(directory_);
}

E2eTest::~E2eTest() {
  std::error_code ignored;
  fs::remove_all(directory_, ignored);
}

std::string E2eTest::WriteFile(const std::string& name, const std::string& bytes) const {
  const std::string path = Path(name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string E2eTest::ReadFile(const std::string& name) const {
  std::ifstream file(Path(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string E2eTest::RecordedCommand(const std::string& command) const {
  const std::string inner = "echo $$ > " + ShellQuote(Path("pid")) + "; " + command;
  return "stty -a > " + ShellQuote(Path("stty.before")) + "; sh -c " + ShellQuote(inner) + "; echo $? > " +
         ShellQuote(Path("status")) + "; stty -a > " + ShellQuote(Path("stty.after")) + "; printf %s " +
         kDoneMarker + "; read _";
}

TmuxSession::Options E2eTest::InDirectory(const std::string& term) const {
  TmuxSession::Options options;
  options.term = term;
  options.workingDirectory = directory_;
  return options;
}

}  // namespace kestrun::e2e
