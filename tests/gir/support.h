#pragma once
// Small builders for drawing-tree tests, a font provider with fixed boxes,
// and the paint trace: every painting of a drawing with the state values it
// needs, which simplification and pruning must keep.
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "base/abort.h"
#include "gir/gir.h"
#include "gir/gir_text_bbox.h"

namespace zelvar::gir_test {

using namespace gir;

inline graphics_object gs(graphics_state_op op) { return graphics_state{std::move(op)}; }
inline graphics_object fill_rgb(double r, double g, double b) {
  return gs(set_color_fill{pdf::color::rgb{r, g, b}, conversion::color_conversion_off});
}
inline graphics_object fill_pattern(const std::string& name) {
  return gs(set_color_fill{pdf::color::pattern{name}, conversion::color_conversion_off});
}
inline graphics_object stroke_pattern(const std::string& name) {
  return gs(set_color_stroke{pdf::color::pattern{name}, conversion::color_conversion_off});
}
inline subpath box(double x, double y, double w, double h) { return rect{{x, y}, w, h}; }
inline graphics_object fill_box(double x, double y, double w, double h) { return fill_nonzero_subpath(box(x, y, w, h)); }
inline graphics_object seq(std::vector<graphics_object> l) { return compound{std::move(l)}; }
inline graphics_object an_image() {
  return image_xobject_do{{"I1"}, from_image_id{images::image_id{images::image_num{1}, {}, images::image_source_internal{images::rgba_bytes{}}}, std::nullopt, conversion::color_conversion_off}};
}

// Glyph fonts: the used font's address stands for its number; every font
// has the box (0, -200, 500, 800) at 1000 units per em, except those marked
// as having 0 units per em.
class fake_fonts : public gir_text_bbox::font_provider {
 public:
  mutable int box_lookups = 0;
  fonts::font_ref font(int id, bool zero_em = false) {
    auto& f = fonts_[id];
    if (!f.font) f.font = std::shared_ptr<const fonts::used_font>(reinterpret_cast<const fonts::used_font*>(new char(0)),
                                                                  [](const fonts::used_font* p) { delete reinterpret_cast<const char*>(p); });
    ids_[f.font.get()] = id;
    if (zero_em) zero_em_.insert(id);
    return f;
  }
  fonts::font_id get_glyph_font_id(const fonts::font_ref& f, std::uint32_t index) const override {
    if (index == 9999) abort::abort("attempt to get font id of unused glyph");
    return ids_.at(f.font.get());
  }
  gir_text_bbox::font_box glyph_font_box(const fonts::font_ref& f) const override {
    ++box_lookups;
    const bool zero = zero_em_.count(ids_.at(f.font.get())) != 0;
    return {0, -200, 500, 800, zero ? 0 : 1000};
  }

 private:
  std::map<int, fonts::font_ref> fonts_;
  std::map<const void*, int> ids_;
  std::set<int> zero_em_;
};

inline fonts::glyph glyph(const fonts::font_ref& f, double adv = 0.5) { return {f, 1, adv, 1.0}; }

inline shown_glyph shown(const fonts::glyph& g) { return {g.font_ref.font.get(), g.index, g.hori_advance, g.vert_advance}; }
inline glyph_list shown_all(const std::vector<fonts::glyph>& gs) {
  glyph_list out;
  for (const fonts::glyph& g : gs) out.push_back(shown(g));
  return out;
}

// A show of glyphs of one font.
inline text_object_op show(const std::vector<fonts::glyph>& g) {
  return text_show{show_strings{fonts::identity_encoding{}, css::box::writing_mode::horizontal,
                                g.empty() ? fonts::font_ref{} : g.front().font_ref, shown_all(g), {}}};
}
inline text_object_op font(fonts::font_id id, double size) { return text_state{set_text_font_and_size{id, size}}; }
inline text_object_op move(double x, double y) { return text_position{move_text_position{{x, y}}}; }

// One painting with the state it needs: the painting itself, the transform
// and clip operations in force, the settings of the parameters it needs
// (by the need sets), and for text the text matrix.
struct paint_entry {
  graphics_object what;
  matrix::matrix text_line_matrix;
  int shows_since_line = 0;
  std::vector<graphics_object> ctm_and_clips;
  std::map<std::string, graphics_object> settings;
  friend bool operator==(const paint_entry&, const paint_entry&) = default;
};

std::vector<paint_entry> paint_trace(const graphics_object& g);

}  // namespace zelvar::gir_test

namespace zelvar::gir {
// gtest output: a drawing written out as operators.
void PrintTo(const graphics_object& g, std::ostream* os);
}  // namespace zelvar::gir
namespace zelvar::gir_test {
void PrintTo(const paint_entry& e, std::ostream* os);
}  // namespace zelvar::gir_test
