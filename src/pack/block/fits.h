#pragma once
// The two tolerant comparisons with which every packer decides whether
// something fits: loosely (0.1 pt) where boxes go beside floats, in the
// older flex model, tables and wrapping flex rows; tightly (1e-4 pt) for
// lines, page floats and paragraphs. A NaN on either side never fits, so a
// size that went wrong upstream cannot slip onto a page.
namespace zelvar::pack::fits {

inline constexpr double loose_tolerance = 0.1;
inline constexpr double tolerance = 1e-4;

// room + 0.1 >= need.
bool fits_loose(double need, double room);
// room + 1e-4 >= need.
bool fits(double need, double room);

}  // namespace zelvar::pack::fits
