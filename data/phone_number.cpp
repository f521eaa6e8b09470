#include "data/phone_number.h"

namespace kestrun {

namespace {

constexpr std::size_t kMinimumDigits = 7;
constexpr std::size_t kAreaCodeDigits = 3;
constexpr std::size_t kLongestCallingCode = 3;
// The longest digit string worth keeping: a search text holds at most 24 characters.
constexpr std::size_t kMaxDigits = 24;

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

bool IsNumberPunctuation(char ch) {
  return ch == ' ' || ch == '+' || ch == '-' || ch == '(' || ch == ')' || ch == '.' || ch == '/';
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

PhoneNumber WithCode(NumberKind kind, std::string_view code) {
  PhoneNumber number;
  number.kind = kind;
  number.code.Assign(code);
  return number;
}

PhoneNumber NorthAmerican(std::string_view afterOne) {
  return WithCode(NumberKind::NorthAmerican,
                  afterOne.size() >= kAreaCodeDigits ? afterOne.substr(0, kAreaCodeDigits) : std::string_view{});
}

}  // namespace

std::size_t CallingCodes::Index(std::string_view digits) {
  if (digits.empty() || digits.size() > kLongestCallingCode) return kCount;
  // One-digit codes take 0-9, two-digit 10-109, three-digit 110-1109: "1", "01" and "001" differ.
  std::size_t value = 0;
  for (char ch : digits) {
    if (!IsDigit(ch)) return kCount;
    value = value * 10 + static_cast<std::size_t>(ch - '0');
  }
  const std::size_t offsets[] = {0, 10, 110};
  return offsets[digits.size() - 1] + value;
}

void CallingCodes::Add(std::string_view code) {
  const std::size_t index = Index(code);
  if (index < kCount) known_.set(index);
}

bool CallingCodes::Contains(std::string_view digits) const {
  const std::size_t index = Index(digits);
  return index < kCount && known_.test(index);
}

PhoneNumber ReadPhoneNumber(std::string_view text, const CallingCodes& known) {
  text = TrimBlanks(text);
  FixedText<kMaxDigits> kept;
  for (char ch : text) {
    if (IsDigit(ch)) {
      kept.Append(ch);
    } else if (!IsNumberPunctuation(ch)) {
      return {};
    }
  }
  std::string_view digits = kept.View();
  const bool plus = !text.empty() && text.front() == '+';
  if (!plus && digits.size() < kMinimumDigits) return {};

  bool international = plus;
  if (!plus) {
    for (std::string_view prefix : {std::string_view("011"), std::string_view("00")}) {
      if (digits.substr(0, prefix.size()) == prefix) {
        digits.remove_prefix(prefix.size());
        international = true;
        break;
      }
    }
  }

  if (international) {
    if (!digits.empty() && digits.front() == '1') return NorthAmerican(digits.substr(1));
    for (std::size_t length = kLongestCallingCode; length >= 1; --length) {
      if (digits.size() >= length && known.Contains(digits.substr(0, length)))
        return WithCode(NumberKind::International, digits.substr(0, length));
    }
    return WithCode(NumberKind::NoCode, {});
  }
  if (digits.size() == 10) return NorthAmerican(digits);
  if (digits.size() == 11 && digits.front() == '1') return NorthAmerican(digits.substr(1));
  return WithCode(NumberKind::NoCode, {});
}

}  // namespace kestrun
