#include "data/state_index.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace kestrun {

namespace {

// A pair of State characters' list is 26 times the first one's letter (0 for A to 25 for Z) and
// the second one's: a character matches an upper-case search letter when it is that letter in
// either case, which clearing its case bit tells. The two parts come from tables, as every line
// of the file is looked up once; a character that is no letter has kLetterPairs for its part, so
// that any sum with it is past every list.
constexpr int kLetterPairs = 26 * 26;
constexpr std::array<std::uint16_t, 256> LetterParts(unsigned weight) {
  std::array<std::uint16_t, 256> parts{};
  for (unsigned code = 0; code < 256; ++code) {
    const unsigned letter = (code & 0xDF) - 'A';
    parts[code] = static_cast<std::uint16_t>(letter < 26 ? letter * weight : kLetterPairs);
  }
  return parts;
}
constexpr std::array<std::uint16_t, 256> kFirstParts = LetterParts(26), kSecondParts = LetterParts(1);

// The list of a pair of State characters; kLetterPairs or more when no search text can match them.
std::size_t PairOf(unsigned char first, unsigned char second) {
  return std::size_t{kFirstParts[first]} + kSecondParts[second];
}

}  // namespace

void StateIndex::Build(std::span<const AreaRecord> table) {
  const int count = static_cast<int>(std::min(table.size(), static_cast<std::size_t>(kMaxRecords)));
  const LineHeadTest usual = StateHeadTest(0, 0, 0, true);
  first_.fill(kNone);
  // From the last line up, each line goes in front of its list.
  for (std::size_t index = static_cast<std::size_t>(count); index-- > 0;) {
    const AreaRecord& line = table[index];
    std::size_t list = kOthers;
    if (usual.Passes(LineHeadTest::HeadOf(line))) {
      list = PairOf(static_cast<unsigned char>(line.State[0]), static_cast<unsigned char>(line.State[1]));
      if (list >= kLetterPairs) continue;
    }
    next_[index] = first_[list];
    first_[list] = static_cast<std::uint16_t>(index);
  }
  count_ = count;
  built_ = true;
}

StateIndex::Candidates StateIndex::For(char first, char second) const {
  Candidates candidates;
  candidates.next_ = next_.data();
  candidates.end_ = count_;
  candidates.other_ = first_[kOthers];
  const std::size_t pair = PairOf(static_cast<unsigned char>(first), static_cast<unsigned char>(second));
  if (pair < kLetterPairs) candidates.pair_ = first_[pair];
  return candidates;
}

int StateIndex::Candidates::Next(int from) {
  while (pair_ < from) pair_ = next_[pair_];
  while (other_ < from) other_ = next_[other_];
  return std::min({pair_, other_, end_});
}

}  // namespace kestrun
