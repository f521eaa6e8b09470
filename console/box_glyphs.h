#pragma once
// Code page 437 line-drawing codes the boxes are framed with, and the frames they make.

#include <cstdint>

namespace kestrun::glyph {

inline constexpr std::uint8_t kSingleVertical = 179, kSingleHorizontal = 196;
inline constexpr std::uint8_t kDoubleVertical = 186, kDoubleHorizontal = 205;
inline constexpr std::uint8_t kDoubleTopLeft = 201, kDoubleTopRight = 187, kDoubleBottomLeft = 200,
                              kDoubleBottomRight = 188;
// Corners where a single vertical line meets a double horizontal one.
inline constexpr std::uint8_t kMixedTopLeft = 213, kMixedTopRight = 184, kMixedBottomLeft = 212,
                              kMixedBottomRight = 190;
inline constexpr std::uint8_t kRightArrow = 26;

}  // namespace kestrun::glyph

namespace kestrun {

struct BoxFrame {
  std::uint8_t side, line;  // the vertical sides, the top and bottom lines
  std::uint8_t topLeft, topRight, bottomLeft, bottomRight;
};

// Double lines all round (the fatal-error box).
inline constexpr BoxFrame kDoubleFrame{glyph::kDoubleVertical, glyph::kDoubleHorizontal, glyph::kDoubleTopLeft,
                                       glyph::kDoubleTopRight, glyph::kDoubleBottomLeft, glyph::kDoubleBottomRight};
// Single sides under double top and bottom lines (the list view, the missing-file box).
inline constexpr BoxFrame kSingleSidedFrame{glyph::kSingleVertical, glyph::kDoubleHorizontal, glyph::kMixedTopLeft,
                                            glyph::kMixedTopRight, glyph::kMixedBottomLeft, glyph::kMixedBottomRight};

}  // namespace kestrun
