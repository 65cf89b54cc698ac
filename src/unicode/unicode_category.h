#pragma once
// The general category of a code point, numbered as
// unicode_props::general_category returns it, and the tests built on it.
#include <cstdint>

#include "unicode/codepoint.h"

namespace zelvar::unicode_category {

enum class general_category : uint8_t {
  category_lu = 1, category_ll, category_lt, category_lm, category_lo, category_mn, category_mc,
  category_me, category_nd, category_nl, category_no, category_pc, category_pd, category_ps,
  category_pe, category_pi, category_pf, category_po, category_sm, category_sc, category_sk,
  category_so, category_zs, category_zl, category_zp, category_cc, category_cf, category_cs,
  category_co, category_cn,
};

general_category char_category(codepoint::unicode c);
// Pc, Pd, Ps, Pe, Pi, Pf or Po.
bool is_punctuation(codepoint::unicode c);
// Letters, marks and numbers.
bool is_alphanumeric(codepoint::unicode c);
bool is_alphanumeric_category(general_category g);
// Letters and marks, or the two joiners U+200C and U+200D.
bool is_word_char(codepoint::unicode c);
inline bool is_zero_width_space(codepoint::unicode c) { return c == 0x200B; }
inline bool is_soft_hyphen(codepoint::unicode c) { return c == 0xAD; }
inline bool is_directional_mark(codepoint::unicode c) { return c == 0x200E || c == 0x200F; }

}  // namespace zelvar::unicode_category
