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
  std::size_t i = 0;
  while (i < size && !ended_) {
    const char ch = bytes[i];
    if (afterCr_) {
      afterCr_ = false;
      if (ch == kLineFeed) {
        ++i;
        continue;
      }
    }
    if (EndsOrBreaks(ch)) {
      ++i;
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
        default:
          EndLine();
      }
      continue;
    }
    if (column_ >= kLineWidth) {
      // Past the 38th character only the line's end matters: skip straight to it.
      while (i < size && !EndsOrBreaks(bytes[i])) ++i;
      continue;
    }
    // The characters up to the line's end or its 38th column, taken a field at a time.
    const std::size_t limit = std::min(size, i + (kLineWidth - column_));
    std::size_t end = i;
    while (end < limit && !EndsOrBreaks(bytes[end])) ++end;
    TakeRun(std::string_view(bytes + i, end - i));
    i = end;
  }
  return !ended_;
}

void RecordParser::Finish() {
  if (!ended_ && lineOpen_) EndLine();
  ended_ = true;
}

void RecordParser::TakeRun(std::string_view run) {
  lineOpen_ = true;
  // Each field takes characters until it is full; kLineWidth bounds the run.
  const auto take = [&](auto& field, std::size_t fieldEnd) {
    if (column_ >= fieldEnd || run.empty()) return;
    const std::size_t count = std::min(run.size(), fieldEnd - column_);
    field.Append(run.substr(0, count));
    run.remove_prefix(count);
    column_ += count;
  };
  take(line_.Code, kKindColumn);
  take(line_.Kind, kStateColumn);
  take(line_.State, kDescriptionColumn);
  take(line_.Description, kLineWidth);
}

void RecordParser::EndLine() {
  table_[count_++] = line_;
  line_ = AreaRecord{};
  column_ = 0;
  lineOpen_ = false;
  if (Full()) ended_ = true;
}

}  // namespace kestrun
