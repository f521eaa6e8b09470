#pragma once
// The program's title on screen row 1, written at start-up and again by every list view.

#include <string_view>

namespace kestrun {

inline constexpr std::string_view TitleText = "KESTRUN  (Version 2.00)   2/01/90";
inline constexpr int kTitleColumn = 22;
inline constexpr std::string_view kVersionNumber = "2.00";

}  // namespace kestrun
