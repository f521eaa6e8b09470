#include "data/state_index.h"

#include <algorithm>

namespace kestrun {

namespace {

// The list of a pair of State characters: a character matches an upper-case search letter when
// it is that letter in either case, which clearing its case bit tells. -1 when no search text
// can match them.
int PairOf(unsigned first, unsigned second) {
  const unsigned a = (first & 0xDF) - 'A', b = (second & 0xDF) - 'A';
  return a < 26 && b < 26 ? static_cast<int>(a * 26 + b) : -1;
}

}  // namespace

void StateIndex::Build(std::span<const AreaRecord> table) {
  const int count = static_cast<int>(std::min(table.size(), static_cast<std::size_t>(kMaxRecords)));
  const LineHeadTest usual = StateHeadTest(0, 0, 0, true);
  first_.fill(kNone);
  // From the last line up, each line goes in front of its list.
  for (int index = count - 1; index >= 0; --index) {
    const std::uint64_t head = LineHeadTest::HeadOf(table[static_cast<std::size_t>(index)]);
    int list = kOthers;
    if (usual.Passes(head)) {
      list = PairOf((head >> (8 * LineHeadTest::kStateChars)) & 0xFF, (head >> (8 * LineHeadTest::kStateChars + 8)) & 0xFF);
      if (list < 0) continue;
    }
    next_[static_cast<std::size_t>(index)] = first_[static_cast<std::size_t>(list)];
    first_[static_cast<std::size_t>(list)] = static_cast<std::uint16_t>(index);
  }
  count_ = count;
  built_ = true;
}

StateIndex::Candidates StateIndex::For(char first, char second) const {
  Candidates candidates;
  candidates.next_ = next_.data();
  candidates.end_ = count_;
  candidates.other_ = first_[kOthers];
  const int pair = PairOf(static_cast<unsigned char>(first), static_cast<unsigned char>(second));
  if (pair >= 0) candidates.pair_ = first_[static_cast<std::size_t>(pair)];
  return candidates;
}

int StateIndex::Candidates::Next(int from) {
  while (pair_ < from) pair_ = next_[pair_];
  while (other_ < from) other_ = next_[other_];
  return std::min({pair_, other_, end_});
}

}  // namespace kestrun
