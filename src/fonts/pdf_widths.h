#pragma once
// The widths a PDF font dictionary lists for a subfont, in font design units
// (the writer scales them by 1000 / units per em), with the two facts of its
// subset: the glyph count and the six-letter tag that prefixes its name.
// Which list fits depends on the subfont's encoding: identity (one pair per
// glyph), custom (codes 1..n), or the MacRoman lists (codes 32..255).
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fonts/subsetting.h"

namespace zelvar::fonts::pdf_widths {

// (code, width) per glyph in glyph order; a glyph coded for a simple font is
// a broken invariant ("get_font_widths_identity0: " and its code).
std::vector<std::pair<int, int>> get_font_widths_identity(const used_font_record& font, font_id id);
// The widths of codes 1..n, ordered by code.
std::vector<int> get_font_widths_custom(const used_font_record& font, font_id id);
// 224 widths, for codes 32..255.
std::vector<int> get_font_widths_macroman_custom(const used_font_record& font, font_id id);
std::vector<int> get_font_widths_macroman(const used_font_record& font, font_id id);

std::optional<size_t> subset_glyph_count(const used_font_record& font, font_id id);
// "ZV" and id - 1 in four base-26 letters (id 1: ZVAAAA); none without a subset.
std::optional<std::string> subset_tag(const used_font_record& font, font_id id);
std::string tag_for_id(font_id id);

}  // namespace zelvar::fonts::pdf_widths
