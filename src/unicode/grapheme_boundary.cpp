/*
 * Maps code points to classes and decides boundaries from two neighbouring classes alone.
 */
#include "unicode/grapheme_boundary.h"

#include "unicode/grapheme_class.h"

namespace zelvar::grapheme_boundary {

grapheme_class char_grapheme_class(codepoint::unicode c) {
  // The enumerators must keep the numbers that get_grapheme_break_class returns.
  return static_cast<grapheme_class>(get_grapheme_break_class(codepoint::to_int(c)));
}

bool is_boundary(grapheme_class earlier, grapheme_class later) {
  // Tested first, so a mark after a control still starts anew.
  if (earlier == grapheme_class::control_cr_lf) return true;
  if (later == grapheme_class::extend_spacingmark) return false;
  if (earlier == grapheme_class::regional_indicator && later == grapheme_class::regional_indicator) return false;
  return true;
}

}  // namespace zelvar::grapheme_boundary
