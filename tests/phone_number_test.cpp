// Reading a phone number for its code: which texts are numbers, their prefixes, and the code.
#include "data/phone_number.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrun {
namespace {

std::string KindName(NumberKind kind) {
  switch (kind) {
    case NumberKind::NotANumber: return "not a number";
    case NumberKind::NoCode: return "no code";
    case NumberKind::NorthAmerican: return "North American";
    case NumberKind::International: return "international";
  }
  return "?";
}

TEST(PhoneNumberTest, FormsPeopleWriteGiveTheirCode) {
  CallingCodes known;
  for (const char* code : {"44", "39", "353", "35", "7", "1"}) known.Add(code);
  const NumberKind none = NumberKind::NotANumber, noCode = NumberKind::NoCode,
                   nanp = NumberKind::NorthAmerican, abroad = NumberKind::International;
  struct Case {
    std::string text;
    NumberKind kind;
    std::string code;
  } cases[] = {
      {"+1 512 555 0100", nanp, "512"},
      {"(512) 555-0100", nanp, "512"},
      {"512.555.0100", nanp, "512"},
      {"512/555-0100", nanp, "512"},
      {"1-512-555-0100", nanp, "512"},           // 11 digits beginning with 1
      {"  (512) 555-0100  ", nanp, "512"},       // blanks at either end aside
      {"011 1 512 555 0100", nanp, "512"},       // dialled from abroad, then 1
      {"+1", nanp, ""},                          // no area code after +1
      {"+1 51", nanp, ""},
      {"+1 (51", nanp, ""},
      {"+44 20 7946 0018", abroad, "44"},
      {"011 39 06 6982 1234", abroad, "39"},     // from North America
      {"00 39 06 6982 1234", abroad, "39"},      // from most other countries
      {"0044 20 7946 0018", abroad, "44"},
      {"+353 1 234 5678", abroad, "353"},        // three digits, though 35 is a code too
      {"+359 2 123 4567", abroad, "35"},         // 359 is unknown here: the longest known
      {"+7 495 123 4567", abroad, "7"},          // one digit
      {"+999 123 4567", noCode, ""},             // no known calling code
      {"+", noCode, ""},
      {"011 (999) 12345", noCode, ""},
      {"555-0100", noCode, ""},                  // seven digits, local
      {"512 555 010", noCode, ""},               // nine digits
      {"2 512 555 0100", noCode, ""},            // eleven digits not beginning with 1
      {"512 555 01001", noCode, ""},             // eleven digits beginning with 5
      {"555-010", none, ""},                     // six digits and no +
      {"00 44 1", none, ""},                     // a prefix does not make it a number: 5 digits
      {"512 555 0100 X", none, ""},              // a letter: searched for as text
      {"512-555-0100 ext 9", none, ""},
      {"512_555_0100", none, ""},                // punctuation other than + - ( ) . /
      {"", none, ""},
      {"   ", none, ""},
      {"512", none, ""},
      {"(+44) 20 7946 0018", noCode, ""},        // + not first: twelve national digits
  };
  for (const Case& c : cases) {
    const PhoneNumber number = ReadPhoneNumber(c.text, known);
    EXPECT_EQ(KindName(number.kind), KindName(c.kind)) << '"' << c.text << '"';
    EXPECT_EQ(number.code.View(), c.code) << '"' << c.text << '"';
  }
}

TEST(PhoneNumberTest, CallingCodesTellOneTwoAndThreeDigitTextsApart) {
  CallingCodes known;
  known.Add("1");
  known.Add("044");
  known.Add("1234");  // too long: never a calling code
  known.Add("4a");
  known.Add("");
  EXPECT_TRUE(known.Contains("1"));
  EXPECT_FALSE(known.Contains("01"));
  EXPECT_FALSE(known.Contains("001"));
  EXPECT_TRUE(known.Contains("044"));
  EXPECT_FALSE(known.Contains("44"));
  EXPECT_FALSE(known.Contains("123"));
  EXPECT_FALSE(known.Contains("1234"));
  EXPECT_FALSE(known.Contains("4a"));
  EXPECT_FALSE(known.Contains(""));
}

}  // namespace
}  // namespace kestrun
