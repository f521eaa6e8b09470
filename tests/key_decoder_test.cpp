// The key decoder: terminal bytes and the time in, the program's key codes out.
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrun {
namespace {

using namespace std::chrono_literals;
using namespace std::string_view_literals;
using std::chrono::milliseconds;
using Codes = std::vector<int>;

constexpr TerminalFamily kXterm = TerminalFamily::Xterm;
constexpr TerminalFamily kRxvt = TerminalFamily::Rxvt;
constexpr TerminalFamily kLinux = TerminalFamily::LinuxConsole;

Codes Drain(KeyDecoder& decoder) {
  Codes codes;
  while (decoder.HasKey()) codes.push_back(decoder.PopKey());
  return codes;
}

// Bytes as a readable trace: ESC, controls and non-ASCII bytes in hex.
std::string Printable(std::string_view bytes) {
  std::string text;
  for (unsigned char byte : bytes) {
    if (byte == 0x1B) {
      text += "ESC ";
    } else if (byte > 0x20 && byte < 0x7F) {
      text += static_cast<char>(byte);
      text += ' ';
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X ", byte);
      text += hex;
    }
  }
  return text;
}

struct Case {
  std::string_view bytes;
  Codes codes;
  TerminalFamily family = kXterm;
  bool waits = false;  // the last key is only settled by the Escape timeout
};

const Case kCases[] = {
    // Characters and control keys.
    {"a", {'a'}},
    {"Z9 ", {'Z', '9', ' '}},
    {"\r", {13}},
    {"\t", {9}},
    {"\x03", {3}},
    {"\x01\x13", {1, 19}},
    {"\x7f", {8}},  // DEL is Backspace
    {"\b", {8}},
    {"a\0b"sv, {'a', 'b'}},  // Ctrl-Space's 0 is swallowed, never a bare extended marker
    {"\x1b", {27}, kXterm, true},
    {"a\x1b", {'a', 27}, kXterm, true},
    {"\x1b\x1b", {27, 27}, kXterm, true},
    {"\x1b\r", {27, 13}},  // a control key after ESC: that ESC was the Escape key
    // Cursor keys, normal and application mode.
    {"\x1b[A", {0, 72}},
    {"\x1b[B", {0, 80}},
    {"\x1b[C", {0, 77}},
    {"\x1b[D", {0, 75}},
    {"\x1bOA", {0, 72}},
    {"\x1bOD", {0, 75}},
    // Home, End, PgUp, PgDn, Insert, Delete in their several forms.
    {"\x1b[H", {0, 71}},
    {"\x1b[F", {0, 79}},
    {"\x1bOH", {0, 71}},
    {"\x1bOF", {0, 79}},
    {"\x1b[1~", {0, 71}},
    {"\x1b[4~", {0, 79}},
    {"\x1b[7~", {0, 71}, kRxvt},
    {"\x1b[8~", {0, 79}, kRxvt},
    {"\x1b[5~", {0, 73}},
    {"\x1b[6~", {0, 81}},
    {"\x1b[2~", {0, 82}},
    {"\x1b[3~", {0, 83}},
    // Function keys.
    {"\x1bOP", {0, 59}},
    {"\x1bOS", {0, 62}},
    {"\x1b[11~", {0, 59}, kRxvt},
    {"\x1b[14~", {0, 62}, kRxvt},
    {"\x1b[[A", {0, 59}, kLinux},
    {"\x1b[[E", {0, 63}, kLinux},
    {"\x1b[15~", {0, 63}},
    {"\x1b[17~", {0, 64}},
    {"\x1b[21~", {0, 68}},
    // ESC [ 23~ / 24~ by family: F11/F12 on xterm, Shift-F1/F2 on rxvt and the Linux console.
    {"\x1b[23~", {0, 133}},
    {"\x1b[24~", {0, 134}},
    {"\x1b[23~", {0, 84}, kRxvt},
    {"\x1b[24~", {0, 85}, kLinux},
    // Shifted function keys: xterm's modifier forms, the F(n+10) run elsewhere.
    {"\x1b[17;2~", {0, 89}},
    {"\x1b[29~", {0, 89}, kRxvt},
    {"\x1b[29~", {0, 89}, kLinux},
    {"\x1b[1;2P", {0, 84}},
    {"\x1b[21;2~", {0, 93}},
    {"\x1b[34~", {0, 93}, kLinux},
    {"\x1b[23;2~", {0, 135}},
    {"\x1b[24;2~", {0, 136}},
    {"\x1b[23$", {0, 135}, kRxvt},  // rxvt's Shift-F11, not Shift-Shift-F1
    {"\x1bO2P", {0, 84}},           // older SS3 modifier form
    // Ctrl and Alt forms.
    {"\x1b[1;5P", {0, 94}},
    {"\x1b[21;5~", {0, 103}},
    {"\x1b[1;3P", {0, 104}},
    {"\x1b[21;3~", {0, 113}},
    {"\x1b[1;7P", {0, 104}},  // Ctrl+Alt: Alt wins
    {"\x1b[1;5D", {0, 115}},
    {"\x1b[1;5C", {0, 116}},
    {"\x1b[1;5F", {0, 117}},
    {"\x1b[6;5~", {0, 118}},
    {"\x1b[1;5H", {0, 119}},
    {"\x1b[5;5~", {0, 132}},
    {"\x1b[11^", {0, 94}, kRxvt},
    {"\x1b[7^", {0, 119}, kRxvt},
    {"\x1bOd", {0, 115}, kRxvt},
    // Shift with a cursor key gives the plain key's code.
    {"\x1b[1;2A", {0, 72}},
    {"\x1b[1;2H", {0, 71}},
    {"\x1b[6;2~", {0, 81}},
    {"\x1b[a", {0, 72}, kRxvt},
    {"\x1b[8$", {0, 79}, kRxvt},
    // Alt with a letter or digit; ESC ESC before a key's sequence (rxvt).
    {"\x1bq", {0, 16}},
    {"\x1bQ", {0, 16}},
    {"\x1bp", {0, 25}},
    {"\x1b" "a", {0, 30}},
    {"\x1bl", {0, 38}},
    {"\x1bz", {0, 44}},
    {"\x1bm", {0, 50}},
    {"\x1b" "1", {0, 120}},
    {"\x1b" "0", {0, 129}},
    {"\x1bO", {0, 24}, kXterm, true},  // ESC O with nothing after it is Alt-O
    {"\x1b\x1b[A", {0, 152}, kRxvt},
    {"\x1b\x1bq", {27, 0, 16}},
    // Shift-Tab; the application keypad.
    {"\x1b[Z", {0, 15}},
    {"\x1b\t", {0, 15}, kLinux},
    {"\x1bOM", {13}},
    {"\x1bOp\x1bOy\x1bOk", {'0', '9', '+'}},
    // A sequence broken off by another key: swallowed, and that key decoded.
    {"\x1b[1;5\r", {13}},
    {"\x1b[1\x1b[B", {0, 80}},
    {"\x1b[2\x7f", {8}},
    {"\x1bO\x1b[A", {0, 24, 0, 72}},
    {"\x1b[", {}, kXterm, true},
    {"\x1b[[", {}, kLinux, true},
};

void ExpectDecodes(const Case& c, bool byteByByte) {
  SCOPED_TRACE(Printable(c.bytes) + (byteByByte ? "(byte by byte)" : "(whole)"));
  KeyDecoder decoder(c.family);
  milliseconds now = 1000ms;
  if (byteByByte) {
    // Time moves on between bytes but the whole stays within the Escape timeout.
    const milliseconds step = (KeyDecoder::kEscapeTimeout - 1ms) / static_cast<int>(c.bytes.size());
    for (char byte : c.bytes) {
      decoder.Feed(static_cast<unsigned char>(byte), now);
      decoder.Tick(now);
      now += step;
    }
  } else {
    decoder.Feed(c.bytes, now);
  }
  Codes codes = Drain(decoder);
  EXPECT_EQ(decoder.Pending(), c.waits);
  decoder.Tick(now + KeyDecoder::kEscapeTimeout);
  for (int code : Drain(decoder)) codes.push_back(code);
  EXPECT_FALSE(decoder.Pending());
  EXPECT_EQ(codes, c.codes);
}

TEST(KeyDecoderTest, SequencesGiveTheirCodesWholeAndByteByByte) {
  for (const Case& c : kCases) {
    ExpectDecodes(c, false);
    ExpectDecodes(c, true);
  }
}

TEST(KeyDecoderTest, LoneEscapeSettlesExactlyAtTheTimeout) {
  KeyDecoder decoder;
  decoder.Feed(0x1B, 100ms);
  EXPECT_TRUE(decoder.Pending());
  EXPECT_EQ(decoder.Deadline(), 150ms);
  decoder.Tick(149ms);
  EXPECT_FALSE(decoder.HasKey());
  EXPECT_TRUE(decoder.Pending());
  decoder.Tick(150ms);
  EXPECT_EQ(Drain(decoder), Codes{27});
  EXPECT_FALSE(decoder.Pending());
  EXPECT_EQ(decoder.Deadline(), KeyDecoder::kNoDeadline);
}

TEST(KeyDecoderTest, TheTimeoutIsKeptToTheNanosecond) {
  // A first byte just short of a millisecond's end: a deadline kept in whole milliseconds would
  // settle the Escape key up to a millisecond early, or take the next bytes for the key's.
  const KeyDecoder::Time start = 1000ms + 999999ns;
  const KeyDecoder::Time deadline = start + KeyDecoder::kEscapeTimeout;
  KeyDecoder decoder;
  decoder.Feed(0x1B, start);
  EXPECT_EQ(decoder.Deadline(), deadline);
  decoder.Tick(deadline - 1ns);
  EXPECT_FALSE(decoder.HasKey()) << "not a nanosecond early";
  decoder.Tick(deadline);
  EXPECT_EQ(Drain(decoder), Codes{27});

  decoder.Feed(0x1B, start);
  decoder.Feed("[A", deadline - 1ns);
  EXPECT_EQ(Drain(decoder), (Codes{0, 72})) << "the rest of the sequence just in time";
  decoder.Feed(0x1B, start);
  decoder.Feed("[A", deadline);
  EXPECT_EQ(Drain(decoder), (Codes{27, '[', 'A'})) << "the rest of the sequence just too late";
}

TEST(KeyDecoderTest, BytesAfterTheTimeoutStartAfresh) {
  // The deadline counts from a sequence's first byte, not its latest.
  struct Timed {
    std::string_view bytes;
    milliseconds at;
  };
  struct TimedCase {
    std::vector<Timed> input;
    Codes codes;
  } cases[] = {
      {{{"\x1b", 100ms}, {"a", 149ms}}, {0, 30}},
      {{{"\x1b", 100ms}, {"a", 150ms}}, {27, 'a'}},
      {{{"\x1b", 100ms}, {"[A", 149ms}}, {0, 72}},
      {{{"\x1b", 100ms}, {"[A", 150ms}}, {27, '[', 'A'}},
      {{{"\x1b[", 100ms}, {"A", 151ms}}, {'A'}},
      {{{"\x1b", 100ms}, {"[", 130ms}, {"1", 140ms}, {"~", 151ms}}, {'~'}},
      {{{"\xc3", 100ms}, {"\xa9", 160ms}}, {}},
  };
  for (const TimedCase& c : cases) {
    KeyDecoder decoder;
    std::string trace;
    for (const Timed& t : c.input) {
      decoder.Feed(t.bytes, t.at);
      trace += Printable(t.bytes) + "@" + std::to_string(t.at.count()) + " ";
    }
    SCOPED_TRACE(trace);
    EXPECT_FALSE(decoder.Pending());
    EXPECT_EQ(Drain(decoder), c.codes);
  }
}

TEST(KeyDecoderTest, UnknownAndBrokenSequencesAreSwallowedWhole) {
  const std::string overlong = "\x1b[" + std::string(5000, '1') + "~";
  const std::string manyParameters = "\x1b[" + std::string(500, ';') + "A";
  const std::string swallowed[] = {
      "\x1b[99~",       "\x1b[16~",     "\x1b[?1;2c",  // a device report, not a key
      "\x1b[200~",      "\x1b[1;2;3A",  "\x1b[1;99A",  "\x1b[5A",     "\x1b[12:3~",
      "\x1b[ A",        "\x1b[<0;1;1M", "\x1bOZ",      "\x1bO1;5~",   "\x1b[[Z",
      "\x1b[E",         "\x1b!",        "\x1b\x7f",    "\x1b[99999999999999999999~",
      "\x1b[$",         "\x1b\x1b[99~", overlong,      manyParameters,
  };
  for (const std::string& bytes : swallowed) {
    SCOPED_TRACE(Printable(bytes));
    KeyDecoder decoder;
    decoder.Feed(bytes + "q\x1b[B", 0ms);
    EXPECT_FALSE(decoder.Pending());
    EXPECT_EQ(Drain(decoder), (Codes{'q', 0, 80}));
  }
}

TEST(KeyDecoderTest, TypedCharactersMapToCodePage437) {
  struct CharacterCase {
    std::string_view bytes;
    Codes codes;
    bool utf8;
  } cases[] = {
      {"\xc3\xa9", {130}, true},          // é
      {"\xc3\xbc\xc2\xa3", {129, 156}, true},  // ü £
      {"\xe2\x96\x91", {176}, true},      // ░
      {"\xce\xb1", {224}, true},          // α
      {"\xe2\x8c\x82", {127}, true},      // ⌂ is a character, not Backspace
      {"\xe2\x82\xac", {}, true},         // € has no code
      {"\xf0\x9f\x98\x80", {}, true},     // nor has an emoji
      {"\xe2\x98\xba", {}, true},         // ☺ is code 1's glyph; typed, it must not act as Ctrl-A
      // Invalid UTF-8 is dropped, and the byte that shows it is decoded afresh.
      {"\xc3" "a", {'a'}, true},          // cut short
      {"\xa9" "b", {'b'}, true},          // a lone continuation byte
      {"\xc0\xaf" "c", {'c'}, true},      // overlong '/'
      {"\xe0\x80\xaf" "d", {'d'}, true},  // overlong in three bytes
      {"\xed\xa0\x80" "e", {'e'}, true},  // a surrogate
      {"\xf4\x90\x80\x80" "f", {'f'}, true},  // past U+10FFFF
      {"\xff" "g", {'g'}, true},
      {"\xe2\x96\x1b[A", {0, 72}, true},  // cut short by a key's sequence
      // Not a UTF-8 locale: each byte is a Latin-1 code point.
      {"\xe9", {130}, false},
      {"\xfc\xa3", {129, 156}, false},
      {"\xc3\xa9", {}, false},  // Ã and © have no code
      {"\x85", {}, false},      // a C1 control
  };
  for (const CharacterCase& c : cases) {
    SCOPED_TRACE(Printable(c.bytes) + (c.utf8 ? "(UTF-8)" : "(Latin-1)"));
    KeyDecoder decoder(kXterm, c.utf8);
    decoder.Feed(c.bytes, 0ms);
    EXPECT_FALSE(decoder.Pending());
    EXPECT_EQ(Drain(decoder), c.codes);
  }
}

TEST(KeyDecoderTest, AnUnfinishedCharacterIsDroppedAtTheTimeout) {
  KeyDecoder decoder;
  decoder.Feed("\xe2\x96"sv, 0ms);
  EXPECT_TRUE(decoder.Pending());
  decoder.Tick(KeyDecoder::kEscapeTimeout);
  EXPECT_FALSE(decoder.Pending());
  decoder.Feed("\x91x"sv, 60ms);
  EXPECT_EQ(Drain(decoder), Codes{'x'});
}

TEST(KeyDecoderTest, AFullQueueDropsWholeKeysOnly) {
  KeyDecoder decoder;
  for (std::size_t i = 0; i + 1 < KeyDecoder::kQueueCapacity; ++i) decoder.Feed('x', 0ms);
  decoder.Feed("\x1b[A", 0ms);  // one slot left: no room for 0 and its scan code
  const Codes held = Drain(decoder);
  EXPECT_EQ(held.size(), KeyDecoder::kQueueCapacity - 1);
  EXPECT_EQ(std::count(held.begin(), held.end(), 0), 0);
  EXPECT_EQ(decoder.PopKey(), -1);
  decoder.Feed("\x1b[A", 0ms);
  EXPECT_EQ(Drain(decoder), (Codes{0, 72}));
}

TEST(KeyDecoderTest, ALimitedQueueDropsWholeKeysPastItsLimitAndDiscardEmptiesIt) {
  KeyDecoder decoder;
  decoder.LimitQueue(5);
  decoder.Feed("ab\x1b[Acd\x1b[B", 0ms);  // a b 0 72 fill four; c fits, d and Down do not
  EXPECT_EQ(Drain(decoder), (Codes{'a', 'b', 0, 72, 'c'}));
  decoder.Feed("xy\x1b[", 0ms);  // a sequence left pending
  decoder.Discard();
  EXPECT_FALSE(decoder.HasKey());
  EXPECT_FALSE(decoder.Pending());
  decoder.Feed("A", 0ms);  // after the discard an A is a plain A, not the end of an arrow
  EXPECT_EQ(Drain(decoder), (Codes{'A'}));
}

TEST(KeyDecoderTest, FamilyFollowsTerm) {
  const std::pair<std::string_view, TerminalFamily> cases[] = {
      {"xterm", kXterm},         {"xterm-256color", kXterm}, {"screen", kXterm},
      {"tmux-256color", kXterm}, {"vt220", kXterm},          {"", kXterm},
      {"rxvt", kRxvt},           {"rxvt-unicode-256color", kRxvt},
      {"linux", kLinux},         {"linux-16color", kLinux},  {"xterm-linux", kXterm},
  };
  for (const auto& [term, family] : cases) EXPECT_EQ(FamilyFromTerm(term), family) << term;
}

}  // namespace
}  // namespace kestrun
