// The prepared form of a capability string must expand exactly as the interpreter does, or not be
// prepared at all.
#include "console/capability_template.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "console/capability_format.h"

namespace kestrun {
namespace {

// Glyphs as rep takes them (a %c of 0 is the interpreter's own matter), and counts.
constexpr std::array<int, 2> kProbes[] = {{'x', 2}, {' ', 79}};

std::string Interpreted(std::string_view capability, int first, int second) {
  ByteBuffer<64> out;
  const int parameters[2] = {first, second};
  EXPECT_TRUE(FormatCapability(capability, parameters, out)) << capability;
  return std::string(out.View());
}

TEST(CapabilityTemplateTest, ExpandsAsTheInterpreterForEveryRowAndColumn) {
  const std::vector<std::string> shapes = {
      "\x1b[%i%p1%d;%p2%dH",     // cup of xterm and most others
      "\x1b[%p1%d;%p2%dH",       // without %i
      "\x1b[%i%p2%d;%p1%dH",     // the parameters the other way round
      "\x1b[%i%p1%dG",           // hpa
      "\x1b[%p1%dX",             // ech
      "%p1%c\x1b[%p2%{1}%-%db",  // rep: a byte, then a count less one
      "\x1b[%p1%{32}%+%dq%%",    // a constant added, and a percent sign
  };
  for (const std::string& shape : shapes) {
    CapabilityTemplate prepared;
    ASSERT_TRUE(prepared.Prepare(shape, kProbes)) << shape;
    for (int first = 0; first <= 80; ++first)
      for (int second : {0, 1, 9, 10, 79, 80}) {
        const int byte = shape[0] == '%' ? ' ' + first % 90 : first;  // rep's first is a glyph
        const std::string expected = Interpreted(shape, byte, second);
        ByteBuffer<64> made;
        prepared.Put(byte, second, made);
        ASSERT_EQ(std::string(made.View()), expected) << shape << " " << byte << "," << second;
        ASSERT_EQ(prepared.Length(byte, second), static_cast<int>(expected.size())) << shape;
      }
  }
}

TEST(CapabilityTemplateTest, WithLittleRoomLeftPutsWhatFitsAsTheInterpreterDoes) {
  // The room for the whole string is checked once; short of it, the pieces go one by one.
  const std::string shape = "\x1b[%i%p1%d;%p2%dH";
  CapabilityTemplate prepared;
  ASSERT_TRUE(prepared.Prepare(shape, kProbes));
  for (std::size_t room = 0; room <= 40; ++room) {
    std::vector<char> made(room), expected(room);
    ByteWriter into(made.data(), room), reference(expected.data(), room);
    prepared.Put(23, 79, into);
    const int parameters[2] = {23, 79};
    FormatCapability(shape, parameters, reference);
    ASSERT_EQ(std::string(into.View()), std::string(reference.View())) << room;
    EXPECT_EQ(into.Overflowed(), reference.Overflowed()) << room;
  }
}

TEST(CapabilityTemplateTest, LeavesEveryOtherShapeToTheInterpreter) {
  for (const char* shape : {
           "\x1b[%?%p1%{8}%<%t3%p1%d%e38;5;%p1%d%;m",  // a condition (xterm's setaf)
           "\x1b[%p1%{2}%*%dm",                         // arithmetic other than + and -
           "\x1b[%p3%dm",                               // a third parameter
           "\x1b[%p1%02dm",                             // a width
           "\x1b[%p1%d%i;%p2%dH",                       // %i after a field
           "\x1b[%p1%x",                                // hexadecimal
           "\x1b[%i%i%p1%d;%p2%dH",                     // %i twice counts two
           "\x1b[%p1%dX$<5>",                           // padding, which the interpreter drops
           "%p1%c%p2%{79}%-%c",                         // a %c of 0 (the second probe), sent as 0x80
       }) {
    CapabilityTemplate prepared;
    EXPECT_FALSE(prepared.Prepare(shape, kProbes)) << shape;
    EXPECT_FALSE(prepared.Ready()) << shape;
  }
}

}  // namespace
}  // namespace kestrun
