// The key decoder against what terminfo says real terminals send (tests/terminfo_keys.inc, made by
// tools/terminfo-keys.sh), each with the family its TERM gives.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_decoder.h"

namespace kestrun {
namespace {

using namespace std::chrono_literals;
using Codes = std::vector<int>;

struct TerminfoKey {
  std::string_view terminal;
  std::string_view capability;
  std::string_view bytes;
};

constexpr TerminfoKey kTerminfoKeys[] = {
#include "terminfo_keys.inc"
};

// Scan codes of F1..F12 plain, with Shift, with Ctrl and with Alt.
constexpr int kFunctionCodes[4][12] = {
    {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 133, 134},
    {84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 135, 136},
    {94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 137, 138},
    {104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 139, 140},
};
enum { kPlain, kShift, kCtrl, kAlt };

struct NamedKey {
  std::string_view capability;
  int scanCode;
};
constexpr NamedKey kNamedKeys[] = {
    {"khome", 71}, {"kend", 79},  {"kpp", 73},   {"knp", 81},   {"kcuu1", 72},  {"kcud1", 80},
    {"kcub1", 75}, {"kcuf1", 77}, {"kich1", 82}, {"kdch1", 83}, {"kcbt", 15},
    // Shift with a cursor key gives the plain key's code.
    {"kHOM", 71},  {"kEND", 79},  {"kPRV", 73},  {"kNXT", 81},  {"kUP", 72},    {"kDN", 80},
    {"kLFT", 75},  {"kRIT", 77},
    {"kHOM5", 119}, {"kEND5", 117}, {"kUP5", 141}, {"kDN5", 145}, {"kLFT5", 115}, {"kRIT5", 116},
};

// VT220's F11-F20 are keys of their own, with no Shift-Fn meaning.
bool HasSeparateUpperFunctionKeys(std::string_view terminal) { return terminal == "vt220"; }

// The codes a capability must give on `terminal`; nullopt where the program has no key for it.
std::optional<Codes> Expected(std::string_view terminal, std::string_view capability, TerminalFamily family) {
  if (capability == "kbs") return Codes{8};
  for (const NamedKey& named : kNamedKeys)
    if (named.capability == capability) return Codes{0, named.scanCode};
  if (!capability.starts_with("kf")) return std::nullopt;
  const int n = std::stoi(std::string(capability.substr(2)));
  if (n <= 10) return Codes{0, kFunctionCodes[kPlain][n - 1]};
  if (family != TerminalFamily::Xterm) {
    // rxvt and the Linux console: Shift-Fn is F(n+10).
    if (n <= 20) return Codes{0, kFunctionCodes[kShift][n - 11]};
    return std::nullopt;
  }
  if (HasSeparateUpperFunctionKeys(terminal)) {
    if (n <= 12) return Codes{0, kFunctionCodes[kPlain][n - 1]};
    return std::nullopt;
  }
  // xterm's numbering: twelve keys each plain, Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift; Ctrl
  // outranks Shift and Alt outranks both.
  constexpr int kGroupColumn[] = {kPlain, kShift, kCtrl, kCtrl, kAlt, kAlt};
  const int group = (n - 1) / 12;
  if (group >= 6) return std::nullopt;
  return Codes{0, kFunctionCodes[kGroupColumn[group]][(n - 1) % 12]};
}

TEST(TerminfoKeysTest, EveryTerminalsSequencesGiveTheirCodes) {
  for (const TerminfoKey& key : kTerminfoKeys) {
    SCOPED_TRACE(std::string(key.terminal) + " " + std::string(key.capability));
    const TerminalFamily family = FamilyFromTerm(key.terminal);
    std::optional<Codes> expected = Expected(key.terminal, key.capability, family);
    if (!expected) continue;  // an F13 and up with no code here; the decoder's own tests cover swallowing
    expected->push_back('q');
    // A following key shows that the sequence ends where it should, and nothing waits for a timeout.
    KeyDecoder decoder(family);
    decoder.Feed(key.bytes, 0ms);
    decoder.Feed('q', 0ms);
    Codes codes;
    while (decoder.HasKey()) codes.push_back(decoder.PopKey());
    EXPECT_FALSE(decoder.Pending());
    EXPECT_EQ(codes, *expected);
  }
}

TEST(TerminfoKeysTest, TheTableHoldsTheBasicKeysOfEachTerminal) {
  // Guards against a table generated from missing entries.
  std::set<std::string> seen;
  for (const TerminfoKey& key : kTerminfoKeys)
    seen.insert(std::string(key.terminal) + " " + std::string(key.capability));
  for (std::string_view terminal : {"xterm", "xterm-256color", "screen", "tmux-256color", "linux", "rxvt-unicode", "vt220"})
    for (std::string_view capability : {"kf1", "kf4", "kf10", "kcuu1", "kcub1", "kpp", "knp", "kbs"})
      EXPECT_TRUE(seen.count(std::string(terminal) + " " + std::string(capability))) << terminal << " " << capability;
}

}  // namespace
}  // namespace kestrun
