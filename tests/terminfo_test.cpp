// Reading compiled terminfo entries: the two number formats built by hand, the entries of real
// terminals (compiled copies in tests/terminfo/), damaged entries, where entries are looked for,
// and expanding capability strings with their parameters.
#include "console/terminfo.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/capability_format.h"
#include "console/terminfo_file.h"

namespace kestrun {
namespace {

const std::string kFixtures = std::string(KESTRUN_SOURCE_DIR) + "/tests/terminfo";

std::string ReadFixture(const std::string& path) {
  std::ifstream file(kFixtures + "/" + path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void PutShort(std::string& bytes, int value) {
  bytes += static_cast<char>(value & 0xff);
  bytes += static_cast<char>((value >> 8) & 0xff);
}

// A compiled entry built by hand: booleans and numbers by index, strings by index.
std::string BuildEntry(bool extendedNumbers, const std::string& names, std::vector<char> booleans,
                       std::vector<int> numbers, const std::vector<std::pair<int, std::string>>& strings) {
  int stringCount = 0;
  for (const auto& [index, value] : strings) stringCount = std::max(stringCount, index + 1);
  std::vector<int> offsets(static_cast<std::size_t>(stringCount), -1);
  std::string table;
  for (const auto& [index, value] : strings) {
    offsets[static_cast<std::size_t>(index)] = static_cast<int>(table.size());
    table += value;
    table += '\0';
  }
  std::string bytes;
  PutShort(bytes, extendedNumbers ? 01036 : 0432);
  PutShort(bytes, static_cast<int>(names.size() + 1));
  PutShort(bytes, static_cast<int>(booleans.size()));
  PutShort(bytes, static_cast<int>(numbers.size()));
  PutShort(bytes, stringCount);
  PutShort(bytes, static_cast<int>(table.size()));
  bytes += names;
  bytes += '\0';
  for (char flag : booleans) bytes += flag;
  if (bytes.size() % 2) bytes += '\0';
  for (int number : numbers) {
    PutShort(bytes, number);
    if (extendedNumbers) PutShort(bytes, number < 0 ? -1 : number >> 16);
  }
  for (int offset : offsets) PutShort(bytes, offset);
  return bytes + table;
}

std::vector<char> BooleansWithBce(bool bce) {
  std::vector<char> flags(29, 0);
  flags[28] = bce ? 1 : 0;
  return flags;
}

TEST(TerminfoTest, ReadsBothNumberFormatsWithThePadBeforeTheNumbers) {
  for (bool extended : {false, true}) {
    // An odd length of names and booleans, so the numbers start after a pad byte.
    std::vector<int> numbers(14, -1);
    numbers[13] = extended ? 0x100 : 8;
    const std::string entry = BuildEntry(extended, "t1|test", BooleansWithBce(true), numbers,
                                         {{6, "\x1b[K"}, {10, "\x1b[%i%p1%d;%p2%dH"}, {359, "\x1b[3%p1%dm"}, {37, ""}});
    ASSERT_EQ((12 + 8 + 29) % 2, 1);
    TerminalCapabilities caps;
    ASSERT_TRUE(ParseTerminfo(entry, caps)) << extended;
    EXPECT_TRUE(caps.backColourErase);
    EXPECT_EQ(caps.colours, extended ? 256 : 8);
    EXPECT_EQ(caps.Get(TermString::ClearToEol), "\x1b[K");
    EXPECT_EQ(caps.Get(TermString::CursorAddress), "\x1b[%i%p1%d;%p2%dH");
    EXPECT_EQ(caps.Get(TermString::SetForeground), "\x1b[3%p1%dm");
    EXPECT_FALSE(caps.Has(TermString::EraseChars)) << "an empty string is as good as none";
    EXPECT_FALSE(caps.Has(TermString::SetBackground)) << "beyond the entry's strings";
  }
  // Absent (-1) and cancelled (-2) values, and an entry with fewer booleans than bce's index.
  std::vector<int> numbers(14, -1);
  numbers[13] = -2;
  TerminalCapabilities caps;
  ASSERT_TRUE(ParseTerminfo(BuildEntry(false, "t2", std::vector<char>(3, 1), numbers, {{6, "x"}}), caps));
  EXPECT_FALSE(caps.backColourErase);
  EXPECT_EQ(caps.colours, 0);
}

TEST(TerminfoTest, RealEntriesGiveTheirCapabilities) {
  struct Case {
    const char* path;
    bool bce;
    int colours;
    const char* eraseChars;
    const char* setForeground;
    const char* repeat;
  } cases[] = {
      {"x/xterm-256color", true, 256, "\x1b[%p1%dX", "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m",
       "%p1%c\x1b[%p2%{1}%-%db"},
      {"x/xterm-nobce", false, 256, "\x1b[%p1%dX", "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m",
       "%p1%c\x1b[%p2%{1}%-%db"},
      {"s/screen-256color", false, 256, "", "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", ""},
      {"t/tmux-256color", false, 256, "", "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", ""},
      {"l/linux", true, 8, "\x1b[%p1%dX", "\x1b[3%p1%dm", ""},
      {"v/vt220", false, 0, "\x1b[%p1%dX", "", ""},
      {"76/vt220-hex", false, 0, "\x1b[%p1%dX", "", ""},
  };
  for (const Case& c : cases) {
    const std::string bytes = ReadFixture(c.path);
    ASSERT_FALSE(bytes.empty()) << c.path;
    TerminalCapabilities caps;
    ASSERT_TRUE(ParseTerminfo(bytes, caps)) << c.path;
    EXPECT_EQ(caps.backColourErase, c.bce) << c.path;
    EXPECT_EQ(caps.colours, c.colours) << c.path;
    EXPECT_EQ(caps.Get(TermString::EraseChars), c.eraseChars) << c.path;
    EXPECT_EQ(caps.Get(TermString::SetForeground), c.setForeground) << c.path;
    EXPECT_EQ(caps.Get(TermString::RepeatChar), c.repeat) << c.path;
    EXPECT_EQ(caps.Get(TermString::CursorAddress), "\x1b[%i%p1%d;%p2%dH") << c.path;
    EXPECT_EQ(caps.Get(TermString::ClearToEol), "\x1b[K") << c.path;
    EXPECT_EQ(caps.Get(TermString::DeleteLine), "\x1b[M") << c.path;
  }
}

TEST(TerminfoTest, DamagedEntriesAreRefusedWhole) {
  const std::string entry = ReadFixture("x/xterm-256color");
  // Every cut before the end of the string table loses something the reader needs.
  const int namesSize = static_cast<unsigned char>(entry[2]) | static_cast<unsigned char>(entry[3]) << 8;
  const int booleans = static_cast<unsigned char>(entry[4]) | static_cast<unsigned char>(entry[5]) << 8;
  const int numbers = static_cast<unsigned char>(entry[6]) | static_cast<unsigned char>(entry[7]) << 8;
  const int strings = static_cast<unsigned char>(entry[8]) | static_cast<unsigned char>(entry[9]) << 8;
  const int table = static_cast<unsigned char>(entry[10]) | static_cast<unsigned char>(entry[11]) << 8;
  std::size_t standardEnd = 12 + static_cast<std::size_t>(namesSize + booleans);
  standardEnd += standardEnd % 2;
  standardEnd += static_cast<std::size_t>(4 * numbers + 2 * strings + table);
  ASSERT_LT(standardEnd, entry.size()) << "the extended capabilities follow";
  TerminalCapabilities caps;
  for (std::size_t length = 0; length < standardEnd; ++length) {
    ASSERT_FALSE(ParseTerminfo(std::string_view(entry).substr(0, length), caps)) << length;
    ASSERT_FALSE(caps.Has(TermString::CursorAddress)) << length;
  }
  EXPECT_TRUE(ParseTerminfo(std::string_view(entry).substr(0, standardEnd), caps));

  std::string wrongMagic = entry;
  wrongMagic[0] = 0x1b;
  EXPECT_FALSE(ParseTerminfo(wrongMagic, caps));
  // A string offset past the table, and a last string without its NUL.
  EXPECT_FALSE(ParseTerminfo(BuildEntry(false, "t", {}, {}, {{6, "abc"}}).substr(0, 12 + 2 + 14 + 3) + "c", caps));
  std::string unterminated = BuildEntry(false, "t", {}, {}, {{6, "abc"}});
  unterminated.back() = 'x';
  EXPECT_FALSE(ParseTerminfo(unterminated, caps));
}

TEST(TerminfoTest, EntriesAreFoundWhereTheTerminfoLibraryLooks) {
  char buffer[kMaxTerminfoBytes];
  const std::string fixtures = kFixtures;
  auto found = [&](const char* term, TerminfoPlaces places) {
    places.systemDirectories = false;
    const std::size_t length = ReadTerminfoEntry(term, places, buffer, sizeof buffer);
    return std::string(buffer, length);
  };
  const std::string linux = ReadFixture("l/linux");
  EXPECT_EQ(found("linux", {fixtures.c_str(), nullptr, nullptr}), linux);
  EXPECT_EQ(found("vt220-hex", {fixtures.c_str(), nullptr, nullptr}), ReadFixture("76/vt220-hex")) << "hex layout";
  const std::string dirs = "/nonexistent::" + fixtures;
  EXPECT_EQ(found("linux", {nullptr, nullptr, dirs.c_str()}), linux);
  EXPECT_EQ(found("linux", {"/nonexistent", nullptr, fixtures.c_str()}), linux) << "on to the next place";
  // ~/.terminfo, in a home made for the test.
  const std::filesystem::path home = std::filesystem::temp_directory_path() / ("kestrun-home-" + std::to_string(getpid()));
  std::filesystem::create_directories(home / ".terminfo" / "l");
  std::filesystem::copy_file(fixtures + "/l/linux", home / ".terminfo" / "l" / "linux");
  EXPECT_EQ(found("linux", {nullptr, home.c_str(), nullptr}), linux);
  std::filesystem::remove_all(home);
  for (const char* bad : {"", ".", "../l/linux", "l/linux", "x/../linux"}) EXPECT_EQ(found(bad, {fixtures.c_str()}), "") << bad;
  EXPECT_EQ(found("kestrun-no-such-terminal", {fixtures.c_str(), nullptr, fixtures.c_str()}), "");

  TerminalCapabilities caps;
  EXPECT_TRUE(LoadTerminalCapabilities("linux", {fixtures.c_str(), nullptr, nullptr, false}, caps));
  EXPECT_TRUE(caps.backColourErase);
  EXPECT_FALSE(LoadTerminalCapabilities("kestrun-no-such-terminal", {fixtures.c_str(), nullptr, nullptr, false}, caps));
  EXPECT_FALSE(caps.Has(TermString::CursorAddress));
}

TEST(TerminfoTest, ThePlacesAreTheEnvironmentsAsGetenvFindsThem) {
  // Environments made for the test: names that share a start, empty values, a name twice (the
  // first counts), entries without '=' and none of the three.
  std::vector<std::vector<std::string>> environments = {
      {"HOME=/home/a", "TERMINFO=/t", "TERMINFO_DIRS=/d1:/d2"},
      {"TERM=xterm", "TERMINFOX=/no", "TERMINFO_DIR=/no", "HOMEX=/no", "HOM=/no", "TERMINF=/no", "HOME"},
      {"TERMINFO_DIRS=", "TERMINFO=", "HOME=", "HOME=/second", "TERMINFO=/second", "TERMINFO_DIRS=/second"},
      {"PATH=/bin", "TERMINFO_DIRS=/d", "H", "T", "", "HOME=/h"},
      {},
  };
  char** const saved = environ;
  for (std::vector<std::string>& environment : environments) {
    std::vector<char*> entries;
    for (std::string& entry : environment) entries.push_back(entry.data());
    entries.push_back(nullptr);
    environ = entries.data();
    const TerminfoPlaces places = EnvironmentTerminfoPlaces();
    const char *terminfo = std::getenv("TERMINFO"), *home = std::getenv("HOME"), *dirs = std::getenv("TERMINFO_DIRS");
    environ = saved;
    const std::string where = environment.empty() ? "empty" : environment.front();
    EXPECT_EQ(places.terminfo, terminfo) << where;
    EXPECT_EQ(places.home, home) << where;
    EXPECT_EQ(places.terminfoDirs, dirs) << where;
    EXPECT_TRUE(places.systemDirectories);
  }
  EXPECT_STREQ(EnvironmentTerminfoPlaces().home, std::getenv("HOME"));
}

std::string Format(std::string_view capability, std::initializer_list<int> parameters, bool* ok = nullptr) {
  ByteBuffer<256> out;
  const bool formatted = FormatCapability(capability, std::span(parameters.begin(), parameters.size()), out);
  if (ok != nullptr) *ok = formatted;
  return formatted ? std::string(out.View()) : "<refused>";
}

TEST(CapabilityFormatTest, ExpandsParametersAsTheTerminalExpectsThem) {
  constexpr const char* kXtermForeground = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  struct Case {
    const char* capability;
    std::initializer_list<int> parameters;
    const char* expected;
  } cases[] = {
      {"\x1b[%i%p1%d;%p2%dH", {0, 0}, "\x1b[1;1H"},
      {"\x1b[%i%p1%d;%p2%dH", {24, 79}, "\x1b[25;80H"},
      {"\x1b[%i%p1%dG", {9}, "\x1b[10G"},
      {kXtermForeground, {1}, "\x1b[31m"},
      {kXtermForeground, {12}, "\x1b[94m"},
      {kXtermForeground, {200}, "\x1b[38;5;200m"},
      {"\x1b[3%p1%dm", {4}, "\x1b[34m"},                                 // linux
      {"%p1%c\x1b[%p2%{1}%-%db", {'=', 7}, "=\x1b[6b"},                  // xterm's rep
      {"\x1b[%p1%dX$<5>", {12}, "\x1b[12X"},                             // padding dropped
      {"%p1%02d|%p1%3d|%%", {7}, "07|  7|%"},
      {"%{3}%{4}%*%d %{7}%{2}%/%d %{7}%{2}%m%d %{6}%{3}%^%d", {}, "12 3 1 5"},
      {"%p1%p2%>%tgt%e%p1%p2%=%teq%elt%;", {5, 3}, "gt"},
      {"%p1%p2%>%tgt%e%p1%p2%=%teq%elt%;", {3, 3}, "eq"},
      {"%p1%p2%>%tgt%e%p1%p2%=%teq%elt%;", {1, 3}, "lt"},
      {"%?%p1%t%?%p2%tAB%eA%;%eN%;.", {1, 0}, "A."},                     // nested
      {"%?%p1%t%?%p2%tAB%eA%;%eN%;.", {0, 1}, "N."},
      {"%p1%Pa%ga%ga%+%d %'x'%c %p1%!%d%p1%~%d", {5}, "10 x 0-6"},
      {"%p1%p2%&%d%p1%p2%|%d%p1%p2%A%d%p1%{0}%O%d", {6, 3}, "2711"},
      {"%p1%d", {-42}, "-42"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Format(c.capability, c.parameters), c.expected) << c.capability;
  }
}

TEST(CapabilityFormatTest, RefusesWhatItDoesNotInterpret) {
  for (const char* capability : {"%", "%p", "%p0", "%{12", "%?%{0}%tA", "%s", "%l", "%x", "%:-d", "$<5", "%'x", "%Pz%gZ"}) {
    bool ok = true;
    Format(capability, {1}, &ok);
    EXPECT_FALSE(ok) << capability;
  }
  // An empty stack gives 0, and a division by zero gives 0, as the terminfo library does.
  EXPECT_EQ(Format("%d%{1}%{0}%/%d", {}), "00");
}

TEST(CapabilityFormatTest, CommonColourStringsGiveTheInterpretersBytesForEveryColour) {
  for (const char* capability : {
           "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m",   // xterm-256color setaf
           "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m",  // and setab
           "\x1b[3%p1%dm",                                                        // linux, xterm
           "\x1b[4%p1%dm",
       }) {
    CommonColourString known;
    ASSERT_TRUE(known.Find(capability)) << capability;
    for (int colour = 0; colour < 256; ++colour) {
      ByteBuffer<64> out;
      known.Put(colour, out);
      ASSERT_EQ(std::string(out.View()), Format(capability, {colour})) << capability << " " << colour;
      // With little room left, what fits of the same bytes.
      const std::string whole(out.View());
      for (std::size_t room = 0; room <= whole.size(); ++room) {
        std::array<char, 16> storage{};
        ByteWriter into(storage.data(), room);
        known.Put(colour, into);
        ASSERT_EQ(std::string(into.View()), whole.substr(0, room)) << capability << " " << colour << " in " << room;
        ASSERT_EQ(into.Overflowed(), room < whole.size()) << capability << " " << colour << " in " << room;
      }
    }
  }
  // Any other text is interpreted, however close.
  CommonColourString known;
  for (const char* capability : {"\x1b[3%p1%dm;", "\x1b[%?%p1%{8}%<%t3%p1%d%e38;5;%p1%d%;m", "\x1b[38;5;%p1%dm", ""})
    EXPECT_FALSE(known.Find(capability)) << capability;
}

}  // namespace
}  // namespace kestrun
