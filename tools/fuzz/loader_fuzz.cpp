// The input as a data file, loaded through OpenDataFile and LoadRecords, checked against a plain
// in-memory reading of the same bytes; and fed to the parser in small pieces, which must not
// change the result.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/program_state.h"
#include "console/program_exit.h"
#include "data/data_file.h"
#include "data/record_parser.h"
#include "testing/scripted_backend.h"
#include "tools/fuzz/invariant.h"

namespace kestrun {
namespace {

// The file format read the simple way: whole lines first, then fields by position.
std::vector<std::string> ReferenceLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char ch = bytes[i];
    if (ch == '\x1A') {
      if (open) lines.push_back(line);
      return lines;
    }
    if (ch == '\r' || ch == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (ch == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      continue;
    }
    line += ch;
    open = true;
  }
  if (open) lines.push_back(line);
  return lines;
}

std::string_view Field(const std::string& line, std::size_t from, std::size_t width) {
  if (from >= line.size()) return {};
  return std::string_view(line).substr(from, width);
}

void CheckTable(const std::array<AreaRecord, kMaxRecords>& table, int count, const std::vector<std::string>& lines) {
  Check(count >= 0 && count <= kMaxRecords, "RecordCount within 0 to 760");
  Check(static_cast<std::size_t>(count) == std::min<std::size_t>(lines.size(), kMaxRecords), "record count");
  for (int i = 0; i < count; ++i) {
    const AreaRecord& r = table[i];
    Check(r.Code.Length() <= 3 && r.Kind.Length() <= 1 && r.State.Length() <= 2 && r.Description.Length() <= 32,
          "field widths");
    const std::string& line = lines[i];
    Check(r.Code.View() == Field(line, 0, 3) && r.Kind.View() == Field(line, 3, 1) &&
              r.State.View() == Field(line, 4, 2) && r.Description.View() == Field(line, 6, 32),
          "fields by position");
  }
}

}  // namespace
}  // namespace kestrun

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrun;
  static ScriptedBackend backend;
  static auto state = std::make_unique<ProgramState>(backend);
  static auto pieces = std::make_unique<std::array<AreaRecord, kMaxRecords>>();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = ReferenceLines(bytes);

  const int memory = memfd_create("kestrun-fuzz", MFD_CLOEXEC);
  Check(memory >= 0, "memfd_create");
  Check(write(memory, data, size) == static_cast<ssize_t>(size), "write");
  const std::string path = "/proc/self/fd/" + std::to_string(memory);
  static DataFilePath dataFilePath;
  dataFilePath.Assign(path);
  int opened = -1;
  try {
    opened = OpenDataFile(state->console, state->flags.MonoMode, state->dataFile, dataFilePath);
    LoadRecords(state->records, opened);
  } catch (const ProgramExit&) {
    Check(false, "the file opens");
  } catch (const FatalError&) {
    Check(false, "the file reads");
  }
  close(memory);
  Check(fcntl(opened, F_GETFD) == -1, "the file is closed");
  CheckTable(state->records.RecordTable, state->records.RecordCount, lines);

  // The same bytes in pieces of 1 to 7 bytes, the sizes taken from the data itself.
  int count = 0;
  RecordParser parser(*pieces, count);
  for (std::size_t at = 0; at < size;) {
    const std::size_t piece = std::min<std::size_t>(1 + data[at] % 7, size - at);
    if (!parser.Feed(bytes.data() + at, piece)) break;
    at += piece;
  }
  parser.Finish();
  CheckTable(*pieces, count, lines);
  return 0;
}
