#pragma once
// What the painting targets share: their reading of the input (numbers in
// steps of 2 most of the time, raw bit patterns sometimes; computed
// colours, transparent, translucent or opaque) and the check of a painted
// page: written as a content stream, "q" and "Q" and "BT" and "ET" balance,
// and in every transparency group's own stream too.
#include <cstdlib>
#include <string_view>

#include "input_reader.h"

#include "css/syntax/color.h"
#include "paint/writegir.h"

namespace zelvar::fuzzing {

class paint_reader : public input_reader {
 public:
  using input_reader::input_reader;
  double num() { return input_reader::num(2); }
};

inline css::color::color colour(paint_reader& r) {
  switch (r.byte() % 4) {
    case 0: return css::color::color{css::color::computed::transparent{}};
    case 1: return css::color::color{css::color::computed::rgba{r.unit(), r.unit(), r.unit(), r.unit()}};
    default: return css::color::color{css::color::computed::rgb{r.unit(), r.unit(), r.unit()}};
  }
}

// Aborts when the written page does not balance.
inline void check_written_page(const gir::graphics_object& page) {
  pdf::content::gs state = pdf::content::new_gs(false);
  auto groups = writepdf::transparency_group::new_transparency_groups();
  writepdf::colorspace::colorspace_map colorspaces;
  pdf::implementation_limits limits = pdf::implementation_limits::unchecked;
  pdf::buffer_t buffer(nullptr, 4096);
  writepdf::writegir::write_page_gir(pdf::ref{3}, buffer, page, colorconv::simple_colorconv_dest::no_color_conversion,
                                     {state, groups, colorspaces, limits});
  const std::string_view text = buffer.view();
  if (count_lines(text, "q") != count_lines(text, "Q")) std::abort();
  if (count_lines(text, "BT") != count_lines(text, "ET")) std::abort();
  for (const auto& [name, info] : groups.groups) {
    pdf::content::gs gstate = info.state;
    pdf::content::enter_transparency_group(gstate);
    auto nested = writepdf::transparency_group::new_transparency_groups();
    pdf::buffer_t gb(nullptr, 4096);
    writepdf::writegir::write_gir(pdf::ref{3}, pdf::ref{4}, gb, info.group.transp_group_body,
                                  colorconv::simple_colorconv_dest::no_color_conversion,
                                  {gstate, nested, colorspaces, limits});
    if (count_lines(gb.view(), "q") != count_lines(gb.view(), "Q")) std::abort();
  }
}

}  // namespace zelvar::fuzzing
