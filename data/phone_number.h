#pragma once
// Reading a whole telephone number as people write it ("+44 20 7946 0018", "(512) 555-0100") for
// the code it is dialled with: a North American area code or an international calling code.

#include <bitset>
#include <cstddef>
#include <string_view>

#include "console/fixed_text.h"

namespace kestrun {

// The calling codes a data file knows: texts of one to three digits, kept as one bit each.
class CallingCodes {
 public:
  // Codes that are not one to three digits are never calling codes and are passed over.
  void Add(std::string_view code);
  bool Contains(std::string_view digits) const;

 private:
  static std::size_t Index(std::string_view digits);  // kCount when not one to three digits
  static constexpr std::size_t kCount = 10 + 100 + 1000;
  std::bitset<kCount> known_;
};

enum class NumberKind {
  NotANumber,     // not a phone number: the text is searched for as it stands
  NoCode,         // a phone number whose code cannot be told (a local number, an unknown country)
  NorthAmerican,  // `code` is the area code, empty after +1 with fewer than three further digits
  International,  // `code` is the calling code
};

struct PhoneNumber {
  NumberKind kind = NumberKind::NotANumber;
  FixedText<3> code;
};

// `text` holds a phone number when, blanks at either end aside, it has only digits, blanks and
// + - ( ) . /, and it begins with + or holds at least 7 digits. An international number begins
// with + or with the digits 011 (dialled from North America) or 00 (from most other countries);
// after that prefix, a 1 makes it North American, and otherwise its calling code is the longest of
// its first three, two or one digits that `known` holds. A national number of 10 digits, or of 11
// beginning with 1, is North American; other national numbers have no code.
PhoneNumber ReadPhoneNumber(std::string_view text, const CallingCodes& known);

}  // namespace kestrun
