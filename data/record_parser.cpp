#include "data/record_parser.h"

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
      default:
        TakeChar(ch);
    }
  }
  return !ended_;
}

void RecordParser::Finish() {
  if (!ended_ && lineOpen_) EndLine();
  ended_ = true;
}

void RecordParser::TakeChar(char ch) {
  lineOpen_ = true;
  if (column_ < kKindColumn) {
    line_.Code.Append(ch);
  } else if (column_ < kStateColumn) {
    line_.Kind.Append(ch);
  } else if (column_ < kDescriptionColumn) {
    line_.State.Append(ch);
  } else if (column_ < kLineWidth) {
    line_.Description.Append(ch);
  }
  if (column_ < kLineWidth) ++column_;  // the rest of a long line is ignored
}

void RecordParser::EndLine() {
  table_[count_++] = line_;
  line_ = AreaRecord{};
  column_ = 0;
  lineOpen_ = false;
  if (Full()) ended_ = true;
}

}  // namespace kestrun
