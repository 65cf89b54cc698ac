/*
 * Wraps the lookups of unicode_props in typed results; the cast needs bidi_class to keep the
 * numbering those lookups return.
 */
#include "unicode/bidi.h"

#include "unicode/unicode_props.h"

namespace zelvar::unicode::bidi {

bidi_class char_bidi_class(codepoint::unicode c) { return static_cast<bidi_class>(unicode_props::bidi_class(c)); }

std::optional<codepoint::unicode> bidi_mirror(codepoint::unicode c) {
  // Zero stands for no partner.
  uint32_t partner = unicode_props::bidi_mirror(c);
  if (partner == 0) return std::nullopt;
  return codepoint::from_int(partner);
}

codepoint::unicode mirror_or_self(codepoint::unicode c) { return bidi_mirror(c).value_or(c); }

}  // namespace zelvar::unicode::bidi
