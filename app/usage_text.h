#pragma once
// What -h/--help and -V/--version print on standard output.

#include <string_view>

namespace kestrun {

// The options, the listing names and the exit statuses.
extern const std::string_view HelpText;
// "kestrun 2.00": the version the title shows.
extern const std::string_view VersionText;
// The second line of every usage error on standard error.
inline constexpr std::string_view kTryHelp = "Try 'kestrun --help'.\n";

}  // namespace kestrun
