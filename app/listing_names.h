#pragma once
// The five listings by the names the main menu shows; the number of each is its ViewMode.

#include <array>
#include <string_view>

namespace kestrun {

inline constexpr std::array<std::string_view, 5> kListingNames = {
    "AreaCodes", "US/AreaCode", "Non-US/A-Cd", "CountryCode", "DataBase"};

}  // namespace kestrun
