#pragma once
// Splits the data file's bytes into records as they stream in, so a file of any size loads in
// bounded memory. A line ends at CR (an LF right after it belongs to the line end) or at a lone
// LF; 0x1A ends the data; characters past the 38th of a line are ignored.

#include <array>
#include <cstddef>
#include <string_view>

#include "data/area_record.h"

namespace kestrun {

class RecordParser {
 public:
  // Characters of a line that can reach a record; the rest of the line is skipped.
  static constexpr std::size_t kLineWidth = 38;

  RecordParser(std::array<AreaRecord, kMaxRecords>& table, int& count);

  // Takes the next bytes of the file. Returns false once the data has ended (a 0x1A byte, or the
  // table is full and the rest cannot change it): nothing more need be read.
  bool Feed(const char* bytes, std::size_t size);
  // The physical end of the file: a last line without a line end is a record like any other.
  void Finish();

 private:
  // From a line's start, the lines whose ends are in `bytes`; returns where it stopped: at a line
  // that ends past them, or past the end of the data.
  std::size_t TakeWholeLines(const char* bytes, std::size_t at, std::size_t size);
  // Ordinary characters of the current line within its first 38, in order.
  void TakeRun(std::string_view run);
  void EndLine();
  bool Full() const { return count_ >= kMaxRecords; }

  std::array<AreaRecord, kMaxRecords>& table_;
  int& count_;
  AreaRecord line_{};
  std::size_t column_ = 0;   // characters of the current line so far
  bool lineOpen_ = false;    // the current line has a byte that is not its line end
  bool afterCr_ = false;     // the previous byte was a CR, so an LF now belongs to it
  bool ended_ = false;
};

}  // namespace kestrun
