#pragma once
// The record table's lines by their State, made once the table is loaded: a search for a state or
// province abbreviation looks only at the lines that can match it rather than at every line.

#include <array>
#include <cstdint>
#include <span>

#include "data/area_record.h"

namespace kestrun {

class StateIndex {
 public:
  // Indexes the first `count` lines of `table`. Until Build, and for a table of another count,
  // the index is not used.
  void Build(std::span<const AreaRecord> table);
  bool Covers(int count) const { return built_ && count == count_; }

  // The lines a search for `pair` (two upper-case letters) in the State column can match, in
  // table order: the usual lines (a Code of 3, a Kind of 1, a State of 2) whose State is `pair`
  // in either case, and every line that is not usual, which the search looks at whole.
  class Candidates {
   public:
    // The first candidate at or after line `from`, or the table's count when none is left.
    int Next(int from);

   private:
    friend class StateIndex;
    const std::uint16_t* next_ = nullptr;
    int pair_ = kNone;
    int other_ = kNone;
    int end_ = 0;
  };
  Candidates For(char first, char second) const;

 private:
  static constexpr int kPairs = 26 * 26;
  static constexpr int kOthers = kPairs;  // the list of the lines that are not usual
  static constexpr std::uint16_t kNone = 0xFFFF;  // past every line
  static_assert(kMaxRecords < kNone);

  // Each list runs through the table in its order: its first line, then from each line the next.
  std::array<std::uint16_t, kPairs + 1> first_{};
  std::array<std::uint16_t, kMaxRecords> next_{};
  int count_ = 0;
  bool built_ = false;
};

}  // namespace kestrun
