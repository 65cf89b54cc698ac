#pragma once
// The price of ending a line at a break: a float, larger being worse. The
// breakers add it to a line's demerits; a hyphenation point's cost is scaled
// by how good the hyphenation dictionary found the point.
namespace zelvar::break_cost {

using break_cost = double;

inline break_cost zero() { return 0.0; }

// The factor on a hyphenation point's break cost by its dictionary score:
// strong points (score 20 or less) cost more than the middling ones, weak
// ones (512 and above) half.
double hyphen_score_factor(double score);

}  // namespace zelvar::break_cost
