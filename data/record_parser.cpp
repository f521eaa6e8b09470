#include "data/record_parser.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/byte_words.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrun {

namespace {
constexpr char kCarriageReturn = '\r', kLineFeed = '\n', kEndOfData = '\x1A';
// 1-based character positions of the fields: 1-3 Code, 4 Kind, 5-6 State, 7-38 Description.
constexpr std::size_t kKindColumn = 3, kStateColumn = 4, kDescriptionColumn = 6;

bool EndsOrBreaks(char ch) { return ch == kCarriageReturn || ch == kLineFeed || ch == kEndOfData; }

// The first line end or end of data at or after `from`, or `size` when there is none. 32
// bytes at a time are first tested for codes below 0x1B (the highest of the three): a line's text
// seldom holds one, and only the flagged bytes are looked at.
std::size_t FindBreak(const char* bytes, std::size_t from, std::size_t size) {
  const char* at = bytes + from;
  const char* const end = bytes + size;
  const auto low = [](const char* word) { return words::BytesBelow(words::Load(word), kEndOfData + 1); };
  // The first break among the eight bytes from `word` on, whose low codes are flagged in `flags`.
  const auto breakIn = [](const char* word, std::uint64_t flags) -> const char* {
    if constexpr (std::endian::native == std::endian::little) {
      // The flags from the lowest up, that is in the bytes' order; every low byte is flagged.
      for (; flags != 0; flags &= flags - 1) {
        const char* const ch = word + std::countr_zero(flags) / 8;
        if (EndsOrBreaks(*ch)) return ch;
      }
    } else {
      for (int i = 0; i < 8; ++i)
        if (EndsOrBreaks(word[i])) return word + i;
    }
    return nullptr;
  };
#if defined(__SSE2__)
  // Where the processor has SSE2 (every x86-64 one), sixteen bytes are compared at once and the
  // low ones come out as the bits of a mask, in the bytes' order; the words below take the rest.
  const __m128i highest = _mm_set1_epi8(kEndOfData);
  const auto lowBits = [&](const char* chunk) {
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk));
    // A code of at most 0x1A is its own minimum with 0x1A.
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(chars, highest), chars)));
  };
  for (; end - at >= 32; at += 32) {
    for (std::uint32_t flags = lowBits(at) | lowBits(at + 16) << 16; flags != 0; flags &= flags - 1) {
      const char* const ch = at + std::countr_zero(flags);
      if (EndsOrBreaks(*ch)) return static_cast<std::size_t>(ch - bytes);
    }
  }
#endif
  for (; end - at >= 32; at += 32) {
    const std::uint64_t first = low(at), second = low(at + 8), third = low(at + 16), fourth = low(at + 24);
    if ((first | second | third | fourth) == 0) continue;
    if (const char* found = breakIn(at, first)) return static_cast<std::size_t>(found - bytes);
    if (const char* found = breakIn(at + 8, second)) return static_cast<std::size_t>(found - bytes);
    if (const char* found = breakIn(at + 16, third)) return static_cast<std::size_t>(found - bytes);
    if (const char* found = breakIn(at + 24, fourth)) return static_cast<std::size_t>(found - bytes);
  }
  for (; end - at >= 8; at += 8)
    if (const char* found = breakIn(at, low(at))) return static_cast<std::size_t>(found - bytes);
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
  if (text.size() >= kDescriptionColumn) {  // the usual line: its first three fields full, in fixed-size copies
    record.Code.Assign(text.substr(0, kKindColumn));
    record.Kind.Assign(text.substr(kKindColumn, kStateColumn - kKindColumn));
    record.State.Assign(text.substr(kStateColumn, kDescriptionColumn - kStateColumn));
    record.Description.Assign(text.substr(kDescriptionColumn));
    return record;
  }
  record.Code.Assign(FieldOf(text, 0, kKindColumn));
  record.Kind.Assign(FieldOf(text, kKindColumn, kStateColumn - kKindColumn));
  record.State.Assign(FieldOf(text, kStateColumn, kDescriptionColumn - kStateColumn));
  record.Description.Assign(FieldOf(text, kDescriptionColumn, RecordParser::kLineWidth - kDescriptionColumn));
  return record;
}

// RecordOf for a line of at least 6 characters, `length` of them (at most 38) within the first 38,
// whose 38 bytes from `text` on may all be read: each field a copy of its full width.
void FillUsualRecord(AreaRecord& record, const char* text, std::size_t length) {
  static_assert(decltype(record.Description)::Capacity == RecordParser::kLineWidth - kDescriptionColumn);
  record.Code.AssignFromWhole(text, kKindColumn);
  record.Kind.AssignFromWhole(text + kKindColumn, kStateColumn - kKindColumn);
  record.State.AssignFromWhole(text + kStateColumn, kDescriptionColumn - kStateColumn);
  record.Description.AssignFromWhole(text + kDescriptionColumn, length - kDescriptionColumn);
}

#if defined(__SSE2__)
// Lines as the data file mostly has them, each a record in a few word and vector operations: a
// line of 6 to 47 characters without a code below 0x1B, ended by CR or LF, whose 48 bytes from
// its start and the byte after its end lie in the piece. Any other line is left to the plain
// way; a line taken here gets the very bytes FillUsualRecord gives it.
class UsualLines {
 public:
  static constexpr std::size_t kSpan = 49;  // 48 bytes looked at for the end, and the one after it

  // From a line's start, the usual lines from `at` on while kSpan bytes remain and `room` records
  // are left; returns where it stopped, with `record` moved past those it filled.
  static std::size_t Take(const char* bytes, std::size_t at, std::size_t size, AreaRecord*& record, int room) {
    if (size < kSpan || room <= 0) return at;
    AreaRecord* const full = record + room;
    // A usual line takes at least 7 bytes, so no more lines start by `last` than there are
    // records left: the table needs no test of its own a line. Once past it, it is set again.
    for (std::size_t last; record < full && at <= (last = LastStart(at, size, full - record));) {
      while (at <= last) {
        const char* const line = bytes + at;
        const std::size_t end = FirstLowCode(line);
        if (end - kDescriptionColumn > kLongest - kDescriptionColumn) return at;  // too short, or none
        std::uint16_t ends;
        std::memcpy(&ends, line + end, sizeof ends);
        std::size_t next = end + 1;
        if (ends == (kCarriageReturn | kLineFeed << 8)) {
          ++next;  // the LF belongs to the CR
        } else if ((ends & 0xFF) != kCarriageReturn && (ends & 0xFF) != kLineFeed) {
          return at;  // the end of data, or another low code within the line
        }
        Fill(*record++, line, end);
        at += next;
      }
    }
    return at;
  }

 private:
  static constexpr std::size_t kLongest = 47;
  static constexpr std::size_t kShortest = kDescriptionColumn + 1;  // with its end

  // The last start from `at` on of a line to take, with `room` records left (at least one).
  static std::size_t LastStart(std::size_t at, std::size_t size, std::ptrdiff_t room) {
    return std::min(size - kSpan, at + kShortest * static_cast<std::size_t>(room - 1));
  }

  // Where the first code of at most 0x1A is among the 48 bytes from `line` on; 64 when there is
  // none. The last sixteen are looked at only for a line of 32 characters or more.
  static std::size_t FirstLowCode(const char* line) {
    const __m128i highest = _mm_set1_epi8(kEndOfData), zero = _mm_setzero_si128();
    const auto lowBits = [&](std::size_t from) -> std::uint32_t {
      const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + from));
      // Taking 0x1A off with saturation leaves 0 of exactly those codes.
      return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(chars, highest), zero)));
    };
    const std::uint32_t first = lowBits(0) | lowBits(16) << 16;
    if (first != 0) return static_cast<unsigned>(std::countr_zero(first));
    return 32 + static_cast<unsigned>(std::countr_zero(lowBits(32)));
  }

  // The record of the line whose end is `end` characters from `text`, put together in its
  // layout: the three short fields and their lengths in one word and a byte, the Description in
  // two masked vectors and its length.
  static void Fill(AreaRecord& record, const char* text, std::size_t end) {
    unsigned char* const to = reinterpret_cast<unsigned char*>(&record);
    // The first eight characters, then the Kind and the State each moved to its place over them,
    // then the lengths: a few stores rather than shifts and masks.
    std::memcpy(to, text, 8);
    std::memcpy(to + kStateAt, text + kStateColumn, 2);
    to[kKindAt] = static_cast<unsigned char>(text[kKindColumn]);
    to[kCodeLengthAt] = kKindColumn;
    to[kKindLengthAt] = kStateColumn - kKindColumn;
    to[kStateLengthAt] = kDescriptionColumn - kStateColumn;
    const unsigned char* const keep = kKeep.data() + (kLongest - end);
    const auto masked = [&](std::size_t at) {
      return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + kDescriptionColumn + at)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep + at)));
    };
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + kDescriptionAt), masked(0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + kDescriptionAt + 16), masked(16));
    to[kDescriptionLengthAt] = kDescriptionLengths[end];
  }

  // The record's layout, as Fill writes it: every byte of it, the fields' characters and lengths.
  static constexpr std::size_t kDescriptionWidth = decltype(AreaRecord::Description)::Capacity;
  static constexpr std::size_t kCodeLengthAt = offsetof(AreaRecord, Code) + decltype(AreaRecord::Code)::LengthOffset();
  static constexpr std::size_t kKindAt = offsetof(AreaRecord, Kind);
  static constexpr std::size_t kKindLengthAt = kKindAt + decltype(AreaRecord::Kind)::LengthOffset();
  static constexpr std::size_t kStateAt = offsetof(AreaRecord, State);
  static constexpr std::size_t kStateLengthAt = kStateAt + decltype(AreaRecord::State)::LengthOffset();
  static constexpr std::size_t kDescriptionAt = offsetof(AreaRecord, Description);
  static constexpr std::size_t kDescriptionLengthAt = kDescriptionAt + decltype(AreaRecord::Description)::LengthOffset();
  static_assert(offsetof(AreaRecord, Code) == 0 && kCodeLengthAt == kKindColumn && kKindAt == kCodeLengthAt + 1);
  static_assert(kKindLengthAt == kKindAt + 1 && kStateAt == kKindLengthAt + 1 && kStateLengthAt == kStateAt + 2);
  static_assert(kDescriptionAt == kStateLengthAt + 1 && kDescriptionLengthAt == kDescriptionAt + kDescriptionWidth);
  static_assert(sizeof(AreaRecord) == kDescriptionLengthAt + 1 && kStateAt + 2 <= 8);
  static_assert(kDescriptionColumn + kDescriptionWidth == RecordParser::kLineWidth && kSpan == kLongest + 2);

  // The Description's length for each line end.
  static constexpr std::array<unsigned char, kLongest + 1> kDescriptionLengths = [] {
    std::array<unsigned char, kLongest + 1> lengths{};
    for (std::size_t end = kDescriptionColumn; end <= kLongest; ++end)
      lengths[end] = static_cast<unsigned char>(std::min(end, RecordParser::kLineWidth) - kDescriptionColumn);
    return lengths;
  }();

  // The Description's mask for a line end `end` starts kLongest - end in: a byte of all ones for
  // each of the first min(end, 38) - 6 characters, zeros past them.
  static constexpr std::size_t kOnes = kLongest - kDescriptionColumn;
  static constexpr std::array<unsigned char, kOnes + kDescriptionWidth> kKeep = [] {
    std::array<unsigned char, kOnes + kDescriptionWidth> keep{};
    for (std::size_t i = 0; i < kOnes; ++i) keep[i] = 0xFF;
    return keep;
  }();
};
#endif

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
    if (!lineOpen_) {
      i = TakeWholeLines(bytes, i, size);
      if (ended_ || i == size) break;
      // The line from `i` on ends past this piece.
    }
    // The line's ordinary characters up to its end (or this piece's); past the 38th only the
    // line's end matters. At most one line a piece comes this way, so its end is looked for a
    // byte at a time.
    std::size_t end = i;
    while (end < size && !EndsOrBreaks(bytes[end])) ++end;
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

// Nearly every line is seen whole, from its start to its end within one piece: each goes straight
// into the table, with the parser's state kept in locals while it runs (the records' characters
// could otherwise alias it).
std::size_t RecordParser::TakeWholeLines(const char* bytes, std::size_t at, std::size_t size) {
  AreaRecord* const table = table_.data();
  int count = count_;
  bool afterCr = false;
  bool ended = false;
  while (at < size) {
#if defined(__SSE2__)
    // The last record that fits is left to the plain way, which ends the data there.
    AreaRecord* record = table + count;
    at = UsualLines::Take(bytes, at, size, record, kMaxRecords - 1 - count);
    count = static_cast<int>(record - table);
    if (at >= size) break;
#endif
    const std::size_t end = FindBreak(bytes, at, size);
    if (end == size) break;
    const char ch = bytes[end];
    // Every line end makes a record, of an empty line too; the end of data makes one only after
    // a character of the line.
    if (ch != kEndOfData || end > at) {
      const std::size_t length = std::min(end - at, kLineWidth);
      if (length >= kDescriptionColumn && size - at >= kLineWidth) {
        FillUsualRecord(table[count++], bytes + at, length);  // the usual line, away from the piece's end
      } else {
        table[count++] = RecordOf(std::string_view(bytes + at, length));
      }
      ended = count >= kMaxRecords;
    }
    at = end + 1;
    if (ended || ch == kEndOfData) {
      ended = true;
      break;
    }
    if (ch == kCarriageReturn) {  // an LF right after it belongs to the line end
      if (at == size) {
        afterCr = true;  // the next piece may start with it
        break;
      }
      if (bytes[at] == kLineFeed) ++at;
    }
  }
  count_ = count;
  afterCr_ = afterCr;
  ended_ = ended;
  return at;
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
  ++count_;
  if (Full()) ended_ = true;
}

}  // namespace kestrun
