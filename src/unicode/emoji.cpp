/*
 * Reduces the numeric property from unicode_props to a bool; nonzero means yes.
 */
#include "unicode/emoji.h"

#include "unicode/unicode_props.h"

namespace zelvar::unicode::emoji {

bool is_emoji_presentation(codepoint::unicode c) { return unicode_props::is_emoji_presentation(c) != 0; }

}  // namespace zelvar::unicode::emoji
