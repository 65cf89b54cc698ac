#pragma once
// Font descriptors: what one face offers (its style, weight, width and
// capitals, the characters it is meant for and the languages it serves),
// whether an @font-face rule or an installed face describes it, and how well
// it fits a request. Two rules with equal `font_desc0` describe the same face
// and are merged by the family map; the quality is compared
// lexicographically, smaller being better.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

#include "css/props/fonts.h"
#include "unicode/unicode_range.h"

namespace zelvar::font_desc {

enum class font_desc_origin : std::uint8_t { font_desc_origin_font_face, font_desc_origin_system_font };

// Weight 1 to 1000 for installed faces, as written for rules; width 1
// (ultra-condensed) to 9 (ultra-expanded), numbered like OS/2 usWidthClass.
struct font_desc0 {
  font_desc_origin origin = font_desc_origin::font_desc_origin_font_face;
  css::fonts::font_style style = css::fonts::font_style::normal;
  std::int64_t weight = 400;
  int width = 5;
  css::fonts::font_variant_caps variant_caps = css::fonts::font_variant_caps::font_variant_caps_normal;
  // Marks the faces of the default fallback family "serif".
  bool fallback = false;
  friend bool operator==(const font_desc0&, const font_desc0&) = default;
  friend auto operator<=>(const font_desc0&, const font_desc0&) = default;
};

struct font_desc {
  std::string family;
  std::optional<unicode_range::unicode_range> unicode_range;
  css::fonts::font_lang lang = css::fonts::font_lang_auto{};
  font_desc0 desc0;
  friend bool operator==(const font_desc&, const font_desc&) = default;
};

font_desc from_font_face(const css::fonts::font_face& rule);

// (style, stretch, weight, capitals) penalties.
struct font_desc_quality {
  int style = 0, stretch = 0;
  std::int64_t weight = 0;
  int caps = 0;
  friend bool operator==(const font_desc_quality&, const font_desc_quality&) = default;
  friend auto operator<=>(const font_desc_quality&, const font_desc_quality&) = default;
};
font_desc_quality quality(const font_desc0& d, const css::fonts::font_props& request);

// Whether an installed face's weight is usable as it is (1 to 1000).
inline bool weight_class_ok(std::int64_t w) { return w >= 1 && w <= 1000; }

}  // namespace zelvar::font_desc
