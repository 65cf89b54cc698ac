// fuzz-libs: zelvar_paint
// Paints one box's background from bytes: borders and radii of any size
// (NaN and infinities too), colour, shadows outer and inset with any
// offset, blur and spread, and layers of bitmaps and linear and radial
// gradients (repeating ones with periods down to nothing) under every
// repeat, position, size, origin and clip; then text shadows over a small
// drawing. Nothing may crash or hang, "q" and "Q" balance in the written
// content, and no gradient is handed on with more than 4,096 stops.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "painting.h"

#include "paint/background.h"
#include "paint/text_shadow.h"
#include "paint/writegir.h"

namespace {

using namespace zelvar;
namespace cb = css::box;
namespace cc = css::color::computed;
using L = cb::bg_length;

using reader = fuzzing::paint_reader;
using fuzzing::colour;

// The first byte picks the kind and only then are its numbers read, so the kinds use up different
// amounts of input. In the mixed kind the braced list fixes the reading order: the percentage
// comes first, then the length.
L length(reader& r) {
  switch (r.byte() % 3) {
    case 0: return cb::bg_length_length{r.num()};
    case 1: return cb::bg_length_percent{r.num()};
    default: return cb::bg_length_percent_plus_length{r.num(), r.num()};
  }
}

// The inner low bit decides whether the first two kinds carry an offset or leave it empty; the
// middle takes none and the last kind must have one.
cb::bg_position_component position(reader& r) {
  switch (r.byte() % 4) {
    case 0: return cb::bg_position_min<L>{r.byte() & 1 ? std::optional<L>(length(r)) : std::nullopt};
    case 1: return cb::bg_position_max<L>{r.byte() & 1 ? std::optional<L>(length(r)) : std::nullopt};
    case 2: return cb::bg_position_mid{};
    default: return cb::bg_position_length_percent<L>{length(r)};
  }
}

cb::css_gradient_type gradient_type(reader& r) {
  if (r.byte() & 1) {
    const std::uint8_t k = r.byte() % 9;
    // The angle is read before the switch, so its number is consumed even when a keyword replaces
    // it. With k equal to 0 the switch changes nothing and the degrees stay.
    cb::gradient_angle a = cb::gradient_degrees{r.num()};
    switch (k) {
      case 1: a = cb::gradient_to_top{}; break;
      case 2: a = cb::gradient_to_right{}; break;
      case 3: a = cb::gradient_to_bottom{}; break;
      case 4: a = cb::gradient_to_left{}; break;
      case 5: a = cb::gradient_to_top_left{}; break;
      case 6: a = cb::gradient_to_top_right{}; break;
      case 7: a = cb::gradient_to_bottom_left{}; break;
      case 8: a = cb::gradient_to_bottom_right{}; break;
      default: break;
    }
    return cb::gradient_linear<cb::gradient_angle>{a};
  }
  // This value survives when the remainder below is 5; the other five cases replace it. Only the
  // two explicit sizes read more input, two lengths for one and a single length for the other.
  cb::gradient_size size = cb::gradient_farthest_corner{};
  switch (r.byte() % 6) {
    case 0: size = cb::gradient_closest_side{}; break;
    case 1: size = cb::gradient_farthest_side{}; break;
    case 2: size = cb::gradient_closest_corner{}; break;
    case 3: size = cb::gradient_two<L>{length(r), length(r)}; break;
    case 4: size = cb::gradient_one<L>{length(r)}; break;
    default: break;
  }
  // The braces evaluate left to right, so the shape byte is read before the two centre positions.
  return cb::gradient_radial<cb::gradient_size, cb::background_position0>{
      r.byte() & 1 ? cb::gradient_shape::circle : cb::gradient_shape::ellipse, size, {position(r), position(r)}};
}

// Builds one layer. A first byte divisible by 5 gives a layer without an image, which carries just
// a clip box and reads one more byte; otherwise the image comes first and then the properties that
// place it.
prepack::bg layer(reader& r) {
  if (r.byte() % 5 == 0) return prepack::bg_alt::no_bg_image{static_cast<cb::box_sizing>(r.byte() % 3)};
  prepack::bg_alt::bg_image l;
  if (r.byte() & 1) {
    images::image_id id;
    // Image numbers run from 1 to 256, never 0, while the width and height below run from 0 to
    // 255, so images with no area do occur.
    id.image_num = {1 + r.byte()};
    id.image_info.image_width = r.byte();
    id.image_info.image_height = r.byte();
    // The orientation stays unset when this bit is clear. When it is set, three more bytes give
    // the flags, one bit each.
    if (r.byte() & 1)
      id.image_info.image_orientation = image::image_orientation_flags{bool(r.byte() & 1), bool(r.byte() & 1),
                                                                      bool(r.byte() & 1)};
    l.image = prepack::bg_image_alt::image_bg{
        id, r.byte() & 1 ? cb::image_orientation::from_image : cb::image_orientation::none};
  } else {
    prepack::bg_image_alt::gradient g;
    g.value.type = gradient_type(r);
    // There are 0 to 5 stops, so a gradient may have none at all or a single one. Each stop may
    // lack a position, and the positions that are given come in no particular order.
    for (int n = r.byte() % 6; n > 0; --n)
      g.value.stops.push_back({r.byte() & 1 ? std::optional<L>(length(r)) : std::nullopt, colour(r)});
    g.value.repeating = r.byte() & 1;
    l.image = g;
  }
  // The remainder bounds the value before the cast, here to 0 to 2, so the enum never holds an
  // arbitrary byte. The casts below work the same way.
  l.bg_attachment = static_cast<cb::background_attachment0>(r.byte() % 3);
  l.bg_repeat = {static_cast<cb::repeat_style_component>(r.byte() % 4),
                 static_cast<cb::repeat_style_component>(r.byte() % 4)};
  l.bg_position = {position(r), position(r)};
  switch (r.byte() % 3) {
    case 0: l.bg_size = cb::background_size_cover{}; break;
    case 1: l.bg_size = cb::background_size_contain{}; break;
    default:
      // Either side of the pair may be left empty independently of the other, so one given
      // dimension beside an absent one is covered too.
      l.bg_size = cb::background_size_pair<L>{r.byte() & 1 ? std::optional<L>(length(r)) : std::nullopt,
                                              r.byte() & 1 ? std::optional<L>(length(r)) : std::nullopt};
  }
  l.bg_origin = static_cast<cb::box_sizing>(r.byte() % 3);
  l.bg_clip = static_cast<cb::box_sizing>(r.byte() % 3);
  return l;
}

// Reads all four widths, then all four styles, then the radii. Border colours are not read and
// keep the value a fresh borders object has.
cb::borders borders(reader& r) {
  cb::borders b;
  for (auto* w : {&b.borders_border_top_width, &b.borders_border_right_width, &b.borders_border_bottom_width,
                  &b.borders_border_left_width})
    w->value = r.num();
  for (auto* s : {&b.borders_border_top_style, &b.borders_border_right_style, &b.borders_border_bottom_style,
                  &b.borders_border_left_style})
    *s = static_cast<cb::line_style>(r.byte() % 10);
  for (auto* c : {&b.borders_border_top_left_radius, &b.borders_border_top_right_radius,
                  &b.borders_border_bottom_right_radius, &b.borders_border_bottom_left_radius})
    *c = {cb::radius_length{r.num()}, cb::radius_percent{r.num()}};
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  reader r(data, size);
  auto s = *css::style::initial_style();
  // This is a copy of the property group, so the shadows added to it do not reach the style until
  // the group is wrapped again below.
  auto m = *s.misc_uninh_props;
  // Between 0 and 4 shadows; a byte of 7, for example, gives 7 % 5 = 2.
  for (int n = r.byte() % 5; n > 0; --n) {
    cb::box_shadow0 sh;
    sh.box_shadow_horiz_offset.value = r.num();
    sh.box_shadow_vert_offset.value = r.num();
    sh.box_shadow_blur_radius.value = r.num();
    sh.box_shadow_spread_dist.value = r.num();
    sh.box_shadow_color = colour(r);
    sh.box_shadow_inset = r.byte() & 1;
    m.mu_box_shadow.push_back(sh);
  }
  // Puts the changed group back into s. It has to happen before the style is made from s, since
  // that takes a copy and later changes to s would not show in it.
  s.misc_uninh_props =
      css::style::group<css::style::misc_uninh_props>(std::make_shared<const css::style::misc_uninh_props>(m));
  auto style = std::make_shared<const css::style::style>(s);
  if (r.byte() & 1) style = css::style::set_writing_mode(style, cb::writing_mode::vertical);

  used_style::used_style u;
  u.used_background_color = colour(r);
  u.used_borders = borders(r);
  // The comma operator runs its left side first, so the paddings are read in the order written:
  // top, right, bottom, left.
  u.used_padding_top = r.num(), u.used_padding_right = r.num();
  u.used_padding_bottom = r.num(), u.used_padding_left = r.num();
  std::vector<prepack::bg> layers;
  // At most three layers; with none, only the background colour is left to paint.
  for (int n = r.byte() % 4; n > 0; --n) layers.push_back(layer(r));
  const pack::background::bg_areas areas{{r.num(), r.num(), r.num(), r.num()}, std::nullopt};
  const zelvar::util::pos pos{r.num(), r.num()};
  const zelvar::util::size box{r.num(), r.num()};
  const bool rotate = r.byte() & 1;

  // These three tables are filled while the box is drawn. The patterns are looked at again after
  // the call, so they must outlive it.
  auto images = writepdf::image::new_image_xobjects("I");
  auto forms = writepdf::form_xobject::new_form_xobjects("Fm");
  auto patterns = writepdf::pattern::new_pattern_map("Pat");
  std::vector<gir::graphics_object> out;
  writepdf::background::draw_box_background({}, areas, matrix::identity(), *style, u, rotate, layers, pos, box, out,
                                            {images, forms, patterns});
  // The stop limit is checked on the recorded patterns, not on the drawing. At most five stops
  // were put into a gradient, so a larger count comes from the painter repeating them; exactly the
  // maximum still passes.
  for (const auto& [name, value] : patterns.pattern_names)
    if (const auto* g = std::get_if<writepdf::pattern::gradient_pattern>(&value))
      if (g->grad_gradient.stops.size() > writepdf::background::max_repeated_stops) std::abort();

  std::vector<cb::text_shadow0> shadows;
  for (int n = r.byte() % 4; n > 0; --n) {
    cb::text_shadow0 t;
    t.text_shadow_horiz_offset.value = r.num();
    t.text_shadow_vert_offset.value = r.num();
    t.text_shadow_blur_radius.value = r.num();
    t.text_shadow_color = colour(r);
    shadows.push_back(t);
  }
  // Taken before the push below, so the shadows are made from the background drawing alone and not
  // from a list that already holds them.
  const auto source = writepdf::text_shadow::shadow_source(gir::to_graphics_object(out));
  // Pushed even when the list of shadows is empty, so that case is written and checked as well.
  out.push_back(writepdf::text_shadow::text_shadows(metadata::color_options::use_true_black, css::filter_props::resolution_auto{},
                                                    {}, source, shadows));

  fuzzing::check_written_page(gir::to_graphics_object(out));
  return 0;
}
