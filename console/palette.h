#pragma once
// The sixteen colours of the text-mode palette, by number. A background takes only 0 to 7: 9
// shows as blue and 15 as light grey (see Console::SetBackColour).

namespace kestrun::palette {

inline constexpr int kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5, kBrown = 6,
                     kLightGrey = 7, kDarkGrey = 8, kLightBlue = 9, kLightGreen = 10, kLightCyan = 11,
                     kLightRed = 12, kLightMagenta = 13, kYellow = 14, kWhite = 15;

}  // namespace kestrun::palette
