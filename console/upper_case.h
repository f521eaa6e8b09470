#pragma once
// Upper case as the program knows it: a to z become A to Z, every other code stays as it is.

namespace kestrun {

constexpr char UpperCase(char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch; }

}  // namespace kestrun
