#include "tests/e2e/tmux_session.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace kestrun::e2e {

namespace {

std::string UniqueSocketName() {
  static std::atomic<int> counter{0};
  return "kestrun-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string words;
  for (unsigned char byte : bytes) {
    words += ' ';
    words += kDigits[byte >> 4];
    words += kDigits[byte & 15];
  }
  return words;
}

}  // namespace

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return quoted + "'";
}

std::string ShellOutput(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run: " + command);
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  pclose(pipe);
  return output;
}

TmuxSession::TmuxSession(const std::string& shellCommand) : TmuxSession(shellCommand, Options{}) {}

TmuxSession::TmuxSession(const std::string& shellCommand, const Options& options) : socket_(UniqueSocketName()) {
  std::string start = "start-server \\; set -g remain-on-exit on \\; set -g remain-on-exit-format '' \\; "
                      "set -g exit-empty off \\; set -g default-terminal " +
                      ShellQuote(options.term) + " \\; set -g status off \\; new-session -d -x " +
                      std::to_string(options.columns) + " -y " + std::to_string(options.rows);
  if (!options.workingDirectory.empty()) start.append(" -c ").append(ShellQuote(options.workingDirectory));
  start.append(" ").append(ShellQuote(shellCommand));
  Tmux(start);
}

TmuxSession::~TmuxSession() { Tmux("kill-server"); }

std::string TmuxSession::Tmux(const std::string& arguments) {
  return ShellOutput("tmux -L " + socket_ + " -f /dev/null " + arguments + " 2>&1");
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
  std::string words;
  for (const std::string& key : keys) words.append(" ").append(ShellQuote(key));
  Tmux("send-keys -t 0" + words);
}

void TmuxSession::SendText(const std::string& text) { Tmux("send-keys -t 0 -l " + ShellQuote(text)); }

void TmuxSession::SendBytes(const std::string& bytes) { Tmux("send-keys -t 0 -H" + Hex(bytes)); }

void TmuxSession::Resize(int columns, int rows) {
  Tmux("resize-window -t 0 -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

std::vector<std::string> TmuxSession::Rows() { return SplitLines(Tmux("capture-pane -p -N -t 0")); }

std::string TmuxSession::Row(int row) {
  const std::vector<std::string> rows = Rows();
  return row >= 1 && row <= static_cast<int>(rows.size()) ? rows[row - 1] : std::string();
}

std::string TmuxSession::Text(int row, int from, int to) { return Columns(Row(row), from, to); }

std::string Columns(const std::string& line, int from, int to) {
  const std::vector<std::string> characters = Utf8Characters(line);
  std::string text;
  for (int column = std::max(from, 1); column <= to && column <= static_cast<int>(characters.size()); ++column)
    text += characters[column - 1];
  return text;
}

std::vector<std::string> TmuxSession::StyledRows() { return SplitLines(Tmux("capture-pane -p -e -N -t 0")); }

std::vector<std::vector<StyledCell>> TmuxSession::Cells() { return ParseStyledRows(StyledRows()); }

std::vector<std::string> Utf8Characters(const std::string& line) {
  std::vector<std::string> characters;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(line[i]);
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    characters.push_back(line.substr(i, length));
    i += length;
  }
  return characters;
}

namespace {

// Applies one SGR sequence's parameters ("97;44", "38;5;12", "0") to the colours.
void ApplySgr(const std::string& parameters, int& fore, int& back) {
  std::vector<int> values;
  std::string number;
  for (char ch : parameters + ";") {
    if (ch == ';' || ch == ':') {
      values.push_back(number.empty() ? 0 : std::stoi(number));
      number.clear();
    } else {
      number += ch;
    }
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int value = values[i];
    if (value == 0) {
      fore = back = kDefaultColour;
    } else if (value >= 30 && value <= 37) {
      fore = value - 30;
    } else if (value >= 90 && value <= 97) {
      fore = value - 90 + 8;
    } else if (value == 39) {
      fore = kDefaultColour;
    } else if (value >= 40 && value <= 47) {
      back = value - 40;
    } else if (value >= 100 && value <= 107) {
      back = value - 100 + 8;
    } else if (value == 49) {
      back = kDefaultColour;
    } else if ((value == 38 || value == 48) && i + 2 < values.size() && values[i + 1] == 5) {
      (value == 38 ? fore : back) = values[i + 2];
      i += 2;
    } else if ((value == 38 || value == 48) && i + 4 < values.size() && values[i + 1] == 2) {
      (value == 38 ? fore : back) = 256;  // a direct colour: none the program sends
      i += 4;
    }
  }
}

}  // namespace

std::vector<std::vector<StyledCell>> ParseStyledRows(const std::vector<std::string>& lines) {
  std::vector<std::vector<StyledCell>> rows;
  int fore = kDefaultColour;
  int back = kDefaultColour;
  for (const std::string& line : lines) {
    std::string plain;
    std::vector<std::pair<int, int>> colours;  // per byte of `plain`
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        const std::size_t end = line.find_first_not_of("0123456789;:", i + 2);
        if (end == std::string::npos) break;
        if (line[end] == 'm') ApplySgr(line.substr(i + 2, end - i - 2), fore, back);
        i = end + 1;
        continue;
      }
      plain += line[i];
      colours.emplace_back(fore, back);
      ++i;
    }
    std::vector<StyledCell> cells;
    std::size_t offset = 0;
    for (std::string& glyph : Utf8Characters(plain)) {
      cells.push_back(StyledCell{glyph, colours[offset].first, colours[offset].second});
      offset += glyph.size();
    }
    rows.push_back(std::move(cells));
  }
  return rows;
}

bool TmuxSession::WaitFor(const std::string& text, std::chrono::milliseconds timeout, int row) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (row > 0) {
      if (Row(row).find(text) != std::string::npos) return true;
    } else {
      for (const std::string& line : Rows())
        if (line.find(text) != std::string::npos) return true;
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
}

int TmuxSession::WaitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const std::string state = Tmux("display -p -t 0 '#{pane_dead} #{pane_dead_status}'");
    if (state.rfind("1 ", 0) == 0) {
      if (state.size() > 2 && std::isdigit(static_cast<unsigned char>(state[2]))) return std::stoi(state.substr(2));
      // The pane is dead but tmux has not reaped the command: now and then it misses the
      // SIGCHLD and would leave the zombie until the next one. Send it another.
      const std::string server = Tmux("display -p '#{pid}'");
      if (!server.empty() && std::isdigit(static_cast<unsigned char>(server[0]))) kill(std::stoi(server), SIGCHLD);
    }
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(20ms);
  }
}

void TmuxSession::WaitForQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<std::string> last = StyledRows();
  auto stableSince = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
    std::vector<std::string> now = StyledRows();
    if (now != last) {
      last = std::move(now);
      stableSince = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - stableSince >= quiet) {
      return;
    }
  }
}

int TmuxSession::CursorColumn() { return std::stoi(Tmux("display -p -t 0 '#{cursor_x}'")) + 1; }
int TmuxSession::CursorRow() { return std::stoi(Tmux("display -p -t 0 '#{cursor_y}'")) + 1; }
bool TmuxSession::CursorVisible() { return Tmux("display -p -t 0 '#{cursor_flag}'").rfind('1', 0) == 0; }
int TmuxSession::PanePid() { return std::stoi(Tmux("display -p -t 0 '#{pane_pid}'")); }
std::string TmuxSession::PaneTitle() {
  std::string title = Tmux("display -p -t 0 '#{pane_title}'");
  if (!title.empty() && title.back() == '\n') title.pop_back();
  return title;
}
bool TmuxSession::AlternateScreen() { return Tmux("display -p -t 0 '#{alternate_on}'").rfind('1', 0) == 0; }

}  // namespace kestrun::e2e
