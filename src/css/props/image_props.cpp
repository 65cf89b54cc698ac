#include "css/props/image_props.h"

#include <cmath>
#include <span>

#include "css/props/box_model.h"

namespace zelvar::css::image_props {
namespace {

// The one argument of name(P%), truncated toward zero, when that lies in 0
// to 100. The range is tested on the written number, so that a huge
// percentage is refused before it is made an integer.
std::optional<int> quality_of(const value& v, std::string_view name) {
  auto f = v.get_if<values::function>();
  if (!f || f->name != name || f->args.size() != 1) return std::nullopt;
  auto p = box::percent_of(f->args[0]);
  if (!p || !(*p > -1 && *p < 101)) return std::nullopt;
  return static_cast<int>(std::trunc(*p));
}

std::optional<source_jpeg_option> jpeg_item(const value& v) {
  if (box::is_keyword(v, "jpeg-verbatim")) return source_jpeg_option(jpeg_verbatim{});
  for (std::string_view name : {"jpeg-quality", "recompress-jpeg"})
    if (auto q = quality_of(v, name)) return source_jpeg_option(recompress_jpeg{*q});
  return std::nullopt;
}

std::optional<source_nonjpeg_option> nonjpeg_item(const value& v) {
  if (box::is_keyword(v, "convert-to-jpeg")) return source_nonjpeg_option(convert_to_jpeg{});
  if (auto q = quality_of(v, "convert-to-jpeg")) return source_nonjpeg_option(convert_to_jpeg{*q});
  return std::nullopt;
}

}  // namespace

std::optional<zelvar_image_magic> parse_zelvar_image_magic(const value& v) {
  if (box::is_keyword(v, "none")) return zelvar_image_magic{};
  std::span<const value> items;
  if (auto list = box::list_items(v))
    items = *list;
  else if (v.is<values::ident>() || v.is<values::function>())
    items = std::span<const value>(&v, 1);
  else
    return std::nullopt;
  zelvar_image_magic m;
  bool have_jpeg = false, have_nonjpeg = false;
  for (const value& item : items) {
    if (box::is_keyword(item, "snap-to-integer-coords")) m.snap_to_integer_coords = true;
    if (box::is_keyword(item, "ignore-icc-profile")) m.ignore_icc_profile = true;
    if (!have_jpeg)
      if (auto j = jpeg_item(item)) m.source_jpeg = *j, have_jpeg = true;
    if (!have_nonjpeg)
      if (auto n = nonjpeg_item(item)) m.source_nonjpeg = *n, have_nonjpeg = true;
  }
  return m;
}

}  // namespace zelvar::css::image_props
