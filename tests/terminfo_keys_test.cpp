// The key decoder against what terminfo says real terminals send (tests/terminfo_keys.inc, made by
// tools/terminfo-keys.sh), each with the family its TERM gives.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_codes.h"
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
    {keys::kF1, keys::kF2, keys::kF3, keys::kF4, keys::kF5, keys::kF6, keys::kF7, keys::kF8, keys::kF9, keys::kF10,
     keys::kF11, keys::kF12},
    {keys::kShiftF1, keys::kShiftF1 + 1, keys::kShiftF1 + 2, keys::kShiftF1 + 3, keys::kShiftF1 + 4,
     keys::kShiftF1 + 5, keys::kShiftF1 + 6, keys::kShiftF1 + 7, keys::kShiftF1 + 8, keys::kShiftF1 + 9,
     keys::kShiftF11, keys::kShiftF12},
    {keys::kCtrlF1, keys::kCtrlF1 + 1, keys::kCtrlF1 + 2, keys::kCtrlF1 + 3, keys::kCtrlF1 + 4, keys::kCtrlF1 + 5,
     keys::kCtrlF1 + 6, keys::kCtrlF1 + 7, keys::kCtrlF1 + 8, keys::kCtrlF1 + 9, keys::kCtrlF11, keys::kCtrlF12},
    {keys::kAltF1, keys::kAltF1 + 1, keys::kAltF1 + 2, keys::kAltF1 + 3, keys::kAltF1 + 4, keys::kAltF1 + 5,
     keys::kAltF1 + 6, keys::kAltF1 + 7, keys::kAltF1 + 8, keys::kAltF1 + 9, keys::kAltF11, keys::kAltF12},
};
enum { kPlain, kShift, kCtrl, kAlt };

struct NamedKey {
  std::string_view capability;
  int scanCode;
};
constexpr NamedKey kNamedKeys[] = {
    {"khome", keys::kHome}, {"kend", keys::kEnd},     {"kpp", keys::kPgUp},     {"knp", keys::kPgDn},
    {"kcuu1", keys::kUp},   {"kcud1", keys::kDown},   {"kcub1", keys::kLeft},   {"kcuf1", keys::kRight},
    {"kich1", keys::kInsert}, {"kdch1", keys::kDelete}, {"kcbt", keys::kBackTab},
    // Shift with a cursor key gives the plain key's code.
    {"kHOM", keys::kHome},  {"kEND", keys::kEnd},     {"kPRV", keys::kPgUp},    {"kNXT", keys::kPgDn},
    {"kUP", keys::kUp},     {"kDN", keys::kDown},     {"kLFT", keys::kLeft},    {"kRIT", keys::kRight},
    {"kHOM5", keys::kCtrlHome}, {"kEND5", keys::kCtrlEnd}, {"kUP5", keys::kCtrlUp}, {"kDN5", keys::kCtrlDown},
    {"kLFT5", keys::kCtrlLeft}, {"kRIT5", keys::kCtrlRight},
};

// VT220's F11-F20 are keys of their own, with no Shift-Fn meaning.
bool HasSeparateUpperFunctionKeys(std::string_view terminal) { return terminal == "vt220"; }

// The codes a capability must give on `terminal`; nullopt where the program has no key for it.
std::optional<Codes> Expected(std::string_view terminal, std::string_view capability, TerminalFamily family) {
  if (capability == "kbs") return Codes{keys::kBackspace};
  for (const NamedKey& named : kNamedKeys)
    if (named.capability == capability) return Codes{keys::kExtended, named.scanCode};
  if (!capability.starts_with("kf")) return std::nullopt;
  const int n = std::stoi(std::string(capability.substr(2)));
  if (n <= 10) return Codes{keys::kExtended, kFunctionCodes[kPlain][n - 1]};
  if (family != TerminalFamily::Xterm) {
    // rxvt and the Linux console: Shift-Fn is F(n+10).
    if (n <= 20) return Codes{keys::kExtended, kFunctionCodes[kShift][n - 11]};
    return std::nullopt;
  }
  if (HasSeparateUpperFunctionKeys(terminal)) {
    if (n <= 12) return Codes{keys::kExtended, kFunctionCodes[kPlain][n - 1]};
    return std::nullopt;
  }
  // xterm's numbering: twelve keys each plain, Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift; Ctrl
  // outranks Shift and Alt outranks both.
  constexpr int kGroupColumn[] = {kPlain, kShift, kCtrl, kCtrl, kAlt, kAlt};
  const int group = (n - 1) / 12;
  if (group >= 6) return std::nullopt;
  return Codes{keys::kExtended, kFunctionCodes[kGroupColumn[group]][(n - 1) % 12]};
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
