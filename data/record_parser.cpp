#include "data/record_parser.h"

#include <algorithm>
#include <string_view>

namespace kestrun {

namespace {
constexpr char kCarriageReturn = '\r', kLineFeed = '\n', kEndOfData = '\x1A';
// 1-based character positions of the fields: 1-3 Code, 4 Kind, 5-6 State, 7-38 Description.
constexpr std::size_t kKindColumn = 3, kStateColumn = 4, kDescriptionColumn = 6;

bool EndsOrBreaks(char ch) { return ch == kCarriageReturn || ch == kLineFeed || ch == kEndOfData; }

}  // namespace

RecordParser::RecordParser(std::array<AreaRecord, kMaxRecords>& table, int& count)
    : table_(table), count_(count) {
  count_ = 0;
  ended_ = Full();
}

bool RecordParser::Feed(const char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size && !ended_; ++i) {
    if (column_ >= kLineWidth && !afterCr_) {
      // Past the 38th character only the line's end matters: skip straight to it.
      while (i < size && !EndsOrBreaks(bytes[i])) ++i;
      if (i == size) break;
    }
    const char ch = bytes[i];
    if (afterCr_) {
      afterCr_ = false;
      if (ch == kLineFeed) continue;
    }
    switch (ch) {
      case kEndOfData:
        // Inside a line it ends that line, which still counts; at a line start it makes no record.
        if (lineOpen_) EndLine();
        ended_ = true;
        break;
      case kCarriageReturn:
        EndLine();
        afterCr_ = true;
        break;
      case kLineFeed:
        EndLine();
        break;
      default: {
        // The characters up to the line's end (or the 38th, or the end of these bytes) in one go.
        std::size_t end = i + 1;
        const std::size_t limit = std::min(size, i + (kLineWidth - column_));
        while (end < limit && !EndsOrBreaks(bytes[end])) ++end;
        TakeChars(bytes + i, end - i);
        i = end - 1;
      }
    }
  }
  return !ended_;
}

void RecordParser::Finish() {
  if (!ended_ && lineOpen_) EndLine();
  ended_ = true;
}

void RecordParser::TakeChars(const char* chars, std::size_t count) {
  lineOpen_ = true;
  // Each field takes the part of the run that falls into its columns.
  const std::size_t from = column_, to = column_ + count;
  auto fill = [&](auto& field, std::size_t first, std::size_t last) {
    const std::size_t begin = std::max(from, first), end = std::min(to, last);
    if (begin < end) field.Append(std::string_view(chars + (begin - from), end - begin));
  };
  fill(line_.Code, 0, kKindColumn);
  fill(line_.Kind, kKindColumn, kStateColumn);
  fill(line_.State, kStateColumn, kDescriptionColumn);
  fill(line_.Description, kDescriptionColumn, kLineWidth);
  column_ = to;
}

void RecordParser::EndLine() {
  table_[count_++] = line_;
  line_ = AreaRecord{};
  column_ = 0;
  lineOpen_ = false;
  if (Full()) ended_ = true;
}

}  // namespace kestrun
