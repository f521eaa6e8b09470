#pragma once
// Drives a program in a real terminal for end-to-end tests: a private tmux server (its own socket,
// killed at the end) with one pane of the given size running one shell command.

#include <chrono>
#include <string>
#include <vector>

namespace kestrun::e2e {

using namespace std::chrono_literals;

// A colour as capture-pane -e reports it: the terminal's palette number (0 black, 1 red, 4 blue,
// 7 light grey, 8 to 15 their bright forms) or kDefaultColour when none was set.
constexpr int kDefaultColour = -1;

struct StyledCell {
  std::string glyph;  // one character, UTF-8
  int fore = kDefaultColour;
  int back = kDefaultColour;
};

class TmuxSession {
 public:
  struct Options {
    int columns = 80;
    int rows = 25;
    std::string term = "tmux-256color";
    std::string workingDirectory;  // empty: the test's own
  };

  // Starts `shellCommand` (run by /bin/sh) in the pane. The pane stays after the command ends,
  // showing what it left, without tmux's dead-pane notice; the server stays when the pane is
  // killed, so that it still reaps the command.
  explicit TmuxSession(const std::string& shellCommand);
  TmuxSession(const std::string& shellCommand, const Options& options);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // tmux key names ("Down", "Enter", "F1", "Escape", "y").
  void SendKeys(const std::vector<std::string>& keys);
  // Text typed as it stands.
  void SendText(const std::string& text);
  // Raw bytes, as another terminal would send them.
  void SendBytes(const std::string& bytes);
  void Resize(int columns, int rows);

  // The pane's rows as plain text (trailing blanks kept to the pane's width).
  std::vector<std::string> Rows();
  std::string Row(int row);  // 1-based
  // Columns `from` to `to` (1-based, counted in characters) of `row`.
  std::string Text(int row, int from, int to);
  // The pane with colour and attribute escapes (capture-pane -e), one line a row.
  std::vector<std::string> StyledRows();
  // The pane cell by cell with its colours, [row - 1][column - 1].
  std::vector<std::vector<StyledCell>> Cells();

  // Polls until `text` is on the screen (or on `row`, when given); false on timeout.
  bool WaitFor(const std::string& text, std::chrono::milliseconds timeout = 5s, int row = 0);
  // Polls until the command has ended; its exit status, or -1 on timeout.
  int WaitForExit(std::chrono::milliseconds timeout = 5s);
  // Polls until the screen stops changing for `quiet`.
  void WaitForQuiet(std::chrono::milliseconds quiet = 150ms, std::chrono::milliseconds timeout = 5s);

  int CursorColumn();  // 1-based
  int CursorRow();
  bool CursorVisible();
  int PanePid();
  std::string PaneTitle();
  bool AlternateScreen();

  // Runs a tmux command against this server and returns what it printed.
  std::string Tmux(const std::string& arguments);

 private:
  std::string socket_;
};

// Runs a shell command and returns its standard output.
std::string ShellOutput(const std::string& command);
// Quotes `text` for /bin/sh.
std::string ShellQuote(const std::string& text);
// The characters of a UTF-8 line, one string each.
std::vector<std::string> Utf8Characters(const std::string& line);
// Columns `from` to `to` (1-based, counted in characters) of `line`.
std::string Columns(const std::string& line, int from, int to);
// Turns capture-pane -e lines into cells. The colour state runs on from line to line, as tmux
// writes only the changes.
std::vector<std::vector<StyledCell>> ParseStyledRows(const std::vector<std::string>& lines);

}  // namespace kestrun::e2e
