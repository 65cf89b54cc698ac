#pragma once
// The names of the cost block's named words and their indexes, as lists that
// para_costs and break_tuning expand into their getters. Words 55 and 72 to 76
// hold patch values that nothing reads and have no name.

// Curve values (the p2 of each piece) and the words up to 80.
#define ZELVAR_PARA_COSTS_WORDS(X)                                              \
  X(shrink_y1, 2) X(shrink_y2, 5) X(shrink_y3, 8) X(shrink_y4, 11)              \
  X(stretch_y1, 14) X(stretch_y2, 17) X(stretch_y3, 20) X(stretch_y4, 23)       \
  X(shrink_de_y1, 26) X(shrink_de_y2, 29) X(shrink_de_y3, 32)                   \
  X(shrink_de_y4, 35) X(stretch_de_y1, 38) X(stretch_de_y2, 41)                 \
  X(stretch_de_y3, 44) X(stretch_de_y4, 47)                                     \
  X(shrink_knot1, 48) X(shrink_knot2, 49) X(shrink_knot3, 50)                   \
  X(shrink_limit, 51) X(stretch_knot1, 52) X(stretch_knot2, 53)                 \
  X(stretch_knot3, 54) X(line_cost_body, 56) X(line_cost_heading, 57)           \
  X(line_cost_title, 58) X(last_line_indent_cost, 59)                           \
  X(short_last_line_cost, 60) X(short_last_line_cost_de, 61)                    \
  X(short_fill_last_line_cost, 62) X(full_last_line_cost, 63)                   \
  X(hyphen_line_cost, 64) X(hyphen_limit_cost, 65)                              \
  X(hyphen_before_last_line_cost, 66) X(hyphen_tail_last_line_cost, 67)         \
  X(lone_dash_line_cost, 68) X(dash_line_start_cost, 69)                        \
  X(ellipsis_line_start_cost, 70) X(overfull_ragged_cost, 71)                   \
  X(first_line_shrink_weight, 77) X(first_line_shrink_weight_de, 78)            \
  X(first_line_stretch_weight, 79) X(first_line_stretch_weight_de, 80)

// Words 81 to 97: the costs that item building, hyphenation, paragraph
// packing and the page-break search read.
#define ZELVAR_BREAK_TUNING_WORDS(X)                                            \
  X(hard_penalty_cost, 81) X(hyphen_after_break_cost, 82)                       \
  X(hyphen_before_break_cost, 83) X(hyphen_after_break_cost_de, 84)             \
  X(hyphen_before_break_cost_de, 85) X(soft_penalty_cost, 86)                   \
  X(page_end_hyphen_cost, 87) X(page_end_hyphen_cost_de, 88)                    \
  X(wrap_inside_auto_cost, 89) X(footnote_call_break_cost, 90)                  \
  X(wrap_inside_phrase_cost, 91) X(wrap_inside_avoid_cost, 92)                  \
  X(page_search_cost, 93) X(spread_cost, 94) X(widow_short_cost, 95)            \
  X(widow_base_cost, 96) X(single_line_cost, 97)
