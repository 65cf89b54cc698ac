#pragma once
// The "%.4f" text of a real, for the writers of this folder that put
// several numbers of one operator into one write: an operator's operands
// and name go to the buffer together rather than a piece at a time.
#include <cstddef>

namespace zelvar::pdf {

// Room fixed4 may need: the exact conversion of a huge real is long.
inline constexpr std::size_t fixed4_room = 400;

// "%.4f" of x (0 for a NaN or an infinity) into `to`, which has at least
// fixed4_room bytes; answers the length.
std::size_t fixed4(double x, char* to);

}  // namespace zelvar::pdf
