#include "data/record_parser.h"

#include <algorithm>
#include <string_view>

#include "console/byte_words.h"

namespace kestrun {

namespace {
constexpr char kCarriageReturn = '\r', kLineFeed = '\n', kEndOfData = '\x1A';
// 1-based character positions of the fields: 1-3 Code, 4 Kind, 5-6 State, 7-38 Description.
constexpr std::size_t kKindColumn = 3, kStateColumn = 4, kDescriptionColumn = 6;

bool EndsOrBreaks(char ch) { return ch == kCarriageReturn || ch == kLineFeed || ch == kEndOfData; }

// The first line end or end of data at or after `from`, or `size` when there is none. Eight
// bytes at a time are first tested for a code below 0x1B (the highest of the three): a line's
// text seldom holds one.
std::size_t FindBreak(const char* bytes, std::size_t from, std::size_t size) {
  const char* at = bytes + from;
  const char* const end = bytes + size;
  for (; end - at >= 8; at += 8) {
    if (!words::HoldsByteBelow(words::Load(at), kEndOfData + 1)) continue;
    for (int i = 0; i < 8; ++i)
      if (EndsOrBreaks(at[i])) return static_cast<std::size_t>(at - bytes) + static_cast<std::size_t>(i);
  }
  for (; at < end; ++at)
    if (EndsOrBreaks(*at)) break;
  return static_cast<std::size_t>(at - bytes);
}

// Characters `from` to `from + width` of the line's first `text`, as far as it reaches.
std::string_view FieldOf(std::string_view text, std::size_t from, std::size_t width) {
  return from < text.size() ? text.substr(from, width) : std::string_view{};
}

// The record of a line whose characters within the first 38 are `text`.
AreaRecord RecordOf(std::string_view text) {
  AreaRecord record;
  record.Code.Assign(FieldOf(text, 0, kKindColumn));
  record.Kind.Assign(FieldOf(text, kKindColumn, kStateColumn - kKindColumn));
  record.State.Assign(FieldOf(text, kStateColumn, kDescriptionColumn - kStateColumn));
  record.Description.Assign(FieldOf(text, kDescriptionColumn, RecordParser::kLineWidth - kDescriptionColumn));
  return record;
}

}  // namespace

RecordParser::RecordParser(std::array<AreaRecord, kMaxRecords>& table, int& count)
    : table_(table), count_(count) {
  count_ = 0;
  ended_ = Full();
}

bool RecordParser::Feed(const char* bytes, std::size_t size) {
  std::size_t i = 0;
  while (i < size && !ended_) {
    if (afterCr_) {
      afterCr_ = false;
      if (bytes[i] == kLineFeed) {
        ++i;
        continue;
      }
    }
    // The line's ordinary characters up to its end (or this piece's); past the 38th only the
    // line's end matters.
    const std::size_t end = FindBreak(bytes, i, size);
    if (!lineOpen_ && end > i && end < size) {
      // A whole line from its start, as nearly every line is: its record goes straight into the
      // table. At its end it counts, whichever of the three that is.
      table_[static_cast<std::size_t>(count_)] = RecordOf(std::string_view(bytes + i, std::min(end - i, kLineWidth)));
      CountLine();
      const char ch = bytes[end];
      i = end + 1;
      if (ch == kEndOfData) ended_ = true;
      afterCr_ = ch == kCarriageReturn;
      continue;
    }
    if (end > i && column_ < kLineWidth)
      TakeRun(std::string_view(bytes + i, std::min(end - i, kLineWidth - column_)));
    i = end;
    if (i == size) break;
    const char ch = bytes[i++];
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
  }
  return !ended_;
}

void RecordParser::Finish() {
  if (!ended_ && lineOpen_) EndLine();
  ended_ = true;
}

void RecordParser::TakeRun(std::string_view run) {
  lineOpen_ = true;
  // Each field takes characters until it is full; kLineWidth bounds the run. The column is kept
  // aside while the characters go in.
  std::size_t column = column_;
  const auto take = [&](auto& field, std::size_t fieldEnd) {
    if (column >= fieldEnd || run.empty()) return;
    const std::size_t count = std::min(run.size(), fieldEnd - column);
    field.Append(run.substr(0, count));
    run.remove_prefix(count);
    column += count;
  };
  take(line_.Code, kKindColumn);
  take(line_.Kind, kStateColumn);
  take(line_.State, kDescriptionColumn);
  take(line_.Description, kLineWidth);
  column_ = column;
}

void RecordParser::EndLine() {
  table_[static_cast<std::size_t>(count_)] = line_;
  line_ = AreaRecord{};
  column_ = 0;
  lineOpen_ = false;
  CountLine();
}

void RecordParser::CountLine() {
  ++count_;
  if (Full()) ended_ = true;
}

}  // namespace kestrun
