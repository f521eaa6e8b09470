// Records split across reads: a line end, a field or the 0x1A mark may fall at a read's edge.
#include "data/record_parser.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace kestrun {
namespace {

// The Code + Kind + State + Description of every record after feeding `pieces` in turn.
std::vector<std::string> Parse(const std::vector<std::string>& pieces) {
  auto table = std::make_unique<std::array<AreaRecord, kMaxRecords>>();
  int count = 0;
  RecordParser parser(*table, count);
  bool more = true;
  for (const std::string& piece : pieces)
    if (more) more = parser.Feed(piece.data(), piece.size());
  parser.Finish();
  std::vector<std::string> records;
  for (int i = 0; i < count; ++i) {
    const AreaRecord& r = (*table)[i];
    records.push_back(std::string(r.Code.View()) + "|" + std::string(r.Kind.View()) + "|" +
                      std::string(r.State.View()) + "|" + std::string(r.Description.View()));
  }
  return records;
}

TEST(RecordParserTest, ReadEdgesChangeNothing) {
  const std::string long38 = "5121TX" + std::string(32, 'd');
  struct Case {
    std::vector<std::string> pieces;
    std::vector<std::string> expected;
  } cases[] = {
      {{"512\r", "\n416"}, {"512|||", "416|||"}},
      {{"512\r", "", "\n", "\n416"}, {"512|||", "|||", "416|||"}},
      {{"51", "21T", "XAus", "tin"}, {"512|1|TX|Austin"}},
      {{long38, "more", "\r\n4162ON"}, {"512|1|TX|" + std::string(32, 'd'), "416|2|ON|"}},
      {{long38 + "more", "\x1A", "4162ON"}, {"512|1|TX|" + std::string(32, 'd')}},
      {{"512\r", "\x1A"}, {"512|||"}},
      {{"512", "\x1A\r\n416"}, {"512|||"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Parse(c.pieces), c.expected) << c.pieces.size() << " pieces starting " << c.pieces[0];
    std::string whole;
    for (const std::string& piece : c.pieces) whole += piece;
    std::vector<std::string> bytes;
    for (char ch : whole) bytes.emplace_back(1, ch);
    EXPECT_EQ(Parse(bytes), c.expected) << "byte by byte: " << whole;
  }
}

// Line ends are looked for eight bytes at a time, among the codes below 0x1B: the others of them
// (tab, NUL, 0x19) are characters like any, and so is 0x1B.
TEST(RecordParserTest, OtherControlCodesAreCharactersOfTheLine) {
  using namespace std::string_literals;
  const std::string eight = "5121TXab";
  struct Case {
    std::string bytes;
    std::vector<std::string> expected;
  } cases[] = {
      {"512\t1\0TX\x19" "Austin\r\n416"s, {"512|\t|1\0|TX\x19" "Austin"s, "416|||"}},
      {eight + "\r\n" + eight + "\n" + eight + "\x1A", {"512|1|TX|ab", "512|1|TX|ab", "512|1|TX|ab"}},
      {eight + "\t\x1B\x19" "cdefgh\r" + eight + eight + "\r\n", {"512|1|TX|ab\t\x1B\x19" "cdefgh", "512|1|TX|ab5121TXab"}},
      {"\0\0\0\0\0\0\0\n\r\r\n"s, {"\0\0\0|\0|\0\0|\0"s, "|||", "|||"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Parse({c.bytes}), c.expected) << c.bytes;
    std::vector<std::string> bytes;
    for (char ch : c.bytes) bytes.emplace_back(1, ch);
    EXPECT_EQ(Parse(bytes), c.expected) << "byte by byte: " << c.bytes;
  }
}

// Long pieces take whole lines a block at a time, a byte at a time takes the careful way: over
// lines of every length up to past 38, with line ends of each kind and other low codes at every
// place of a block, both give the same records.
TEST(RecordParserTest, WholeLinesInLongPiecesGiveWhatBytesOneByOneGive) {
  std::string text;
  unsigned seed = 12345;
  const auto next = [&seed](unsigned bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % bound;
  };
  const char* const ends[] = {"\r\n", "\n", "\r", "\r\r\n"};
  const char others[] = {'a', 'Z', ' ', '\t', '\x19', '\x1B', '\0', '\xE9'};
  for (int line = 0; line < 700; ++line) {
    const unsigned length = next(46);
    for (unsigned i = 0; i < length; ++i) {
      const unsigned pick = next(16);
      text += pick < 8 ? static_cast<char>('A' + next(26)) : others[pick - 8];
    }
    text += ends[next(4)];
  }
  std::vector<std::string> bytes;
  for (char ch : text) bytes.emplace_back(1, ch);
  const std::vector<std::string> oneByOne = Parse(bytes);
  ASSERT_GT(oneByOne.size(), 600u);
  EXPECT_EQ(Parse({text}), oneByOne);
  for (std::size_t piece : {31u, 37u, 64u, 8192u}) {
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < text.size(); at += piece) pieces.push_back(text.substr(at, piece));
    EXPECT_EQ(Parse(pieces), oneByOne) << "pieces of " << piece;
  }
}

// The whole table, byte for byte (the bytes past each field's length too, and the records past
// the count), after feeding `text` in pieces that end at `cuts`.
std::string TableBytes(const std::string& text, const std::vector<std::size_t>& cuts) {
  auto table = std::make_unique<std::array<AreaRecord, kMaxRecords>>();
  int count = 0;
  RecordParser parser(*table, count);
  std::size_t from = 0;
  bool more = true;
  for (std::size_t cut : cuts) {
    // Each piece in a buffer of its own size, so that a read past it is caught under ASan.
    const std::vector<char> piece(text.begin() + static_cast<std::ptrdiff_t>(from), text.begin() + static_cast<std::ptrdiff_t>(cut));
    if (more) more = parser.Feed(piece.data(), piece.size());
    from = cut;
  }
  parser.Finish();
  std::string bytes(reinterpret_cast<const char*>(table->data()), sizeof(*table));
  return std::to_string(count) + ":" + bytes;
}

// Lines in long pieces are mostly made whole in a few word and vector steps, and every other line
// the plain way: over random files of lines 0 to 60 characters long, with every kind of line end,
// other low codes, the end-of-data mark and tables that fill (with the shortest lines too), long
// pieces, pieces cut at random places and single bytes all give the same table to the byte.
TEST(RecordParserTest, RandomFilesGiveTheSameTableHoweverTheyArrive) {
  std::mt19937 random(20240611);
  const auto below = [&random](unsigned bound) { return static_cast<unsigned>(random() % bound); };
  const char* const ends[] = {"\r\n", "\r\n", "\r\n", "\n", "\r", "\r\r\n", "\n\r"};
  const char others[] = {'\t', '\x19', '\x1B', '\0', '\xE9', '\x7F'};
  for (int file = 0; file < 60; ++file) {
    std::string text;
    const int lines = file % 6 == 5 ? kMaxRecords + 40 : static_cast<int>(below(400));
    const int markedLine = file % 4 == 3 ? static_cast<int>(below(static_cast<unsigned>(lines) + 1)) : -1;
    const bool shortest = file % 12 == 11;  // a full table of 7-byte lines
    for (int line = 0; line < lines; ++line) {
      if (shortest) {
        text += "5121TX";
        text += below(2) == 0 ? '\n' : '\r';
        continue;
      }
      const unsigned length = below(4) == 0 ? below(61) : 6 + below(33);
      for (unsigned i = 0; i < length; ++i)
        text += below(40) == 0 ? others[below(sizeof others)] : static_cast<char>(' ' + below(95));
      if (line == markedLine) text += '\x1A';
      text += ends[below(sizeof ends / sizeof ends[0])];
    }
    if (below(2) == 0) text.resize(text.size() - below(3));  // a last line without its end, or half of it

    std::vector<std::size_t> oneByOne;
    for (std::size_t at = 1; at <= text.size(); ++at) oneByOne.push_back(at);
    const std::string expected = TableBytes(text, oneByOne);
    EXPECT_EQ(TableBytes(text, {text.size()}), expected) << "file " << file << " whole";
    std::vector<std::size_t> cuts;
    for (std::size_t at = below(200); at < text.size(); at += below(below(8) == 0 ? 8 : 3000)) cuts.push_back(at);
    cuts.push_back(text.size());
    EXPECT_EQ(TableBytes(text, cuts), expected) << "file " << file << " in " << cuts.size() << " pieces";
  }
}

TEST(RecordParserTest, FeedReportsTheEndOfTheData) {
  auto table = std::make_unique<std::array<AreaRecord, kMaxRecords>>();
  int count = 0;
  RecordParser parser(*table, count);
  EXPECT_TRUE(parser.Feed("512\r\n", 5));
  EXPECT_FALSE(parser.Feed("416\x1A" "713\r\n", 9));
  EXPECT_FALSE(parser.Feed("999\r\n", 5));
  parser.Finish();
  EXPECT_EQ(count, 2);

  std::string full;
  for (int i = 0; i < kMaxRecords; ++i) full += "1\n";
  RecordParser filling(*table, count);
  EXPECT_FALSE(filling.Feed(full.data(), full.size())) << "a full table needs no more bytes";
  EXPECT_EQ(count, kMaxRecords);
}

}  // namespace
}  // namespace kestrun
