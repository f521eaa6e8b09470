#pragma once
// Upper case as the program knows it: a to z become A to Z, every other code stays as it is.

namespace kestrun {

// On a key code or a byte's value.
constexpr int UpperCaseCode(int code) { return code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code; }
constexpr char UpperCase(char ch) { return static_cast<char>(UpperCaseCode(ch)); }

}  // namespace kestrun
