#pragma once
// Writing drawings to content-stream text for the painting tests.
#include <functional>
#include <memory>
#include <string>

#include "css/style/style.h"

#include "gir/gir.h"
#include "pack/paginator/box.h"
#include "paint/writegir.h"
#include "pdf/bulkio.h"

namespace zelvar::paint_test {

// One content stream being written: its state, group table and limits.
struct stream {
  pdf::content::gs g;
  writepdf::transparency_group::transparency_groups groups = writepdf::transparency_group::new_transparency_groups();
  writepdf::colorspace::colorspace_map colorspaces;
  pdf::implementation_limits limits = pdf::implementation_limits::unchecked;
  pdf::struct_parents mcids;
  // Every graphics-state value unknown, so that each setter is written.
  explicit stream(bool strip_transparency = false) : g(pdf::content::new_gs_unknown(strip_transparency)) {}

  writepdf::writegir::stream_state state() { return {g, groups, colorspaces, limits}; }
  // The tree as written for a form XObject (no page).
  std::string form(const gir::graphics_object& tree) {
    pdf::buffer_t b(nullptr, 64);
    mcids = writepdf::writegir::write_gir(std::nullopt, pdf::ref{9}, b, tree,
                                          colorconv::simple_colorconv_dest::no_color_conversion, state());
    return std::string(b.view());
  }
  std::string page(const gir::graphics_object& tree) {
    pdf::buffer_t b(nullptr, 64);
    mcids = writepdf::writegir::write_page_gir(pdf::ref{3}, b, tree,
                                               colorconv::simple_colorconv_dest::no_color_conversion, state());
    return std::string(b.view());
  }
};

// A computed style: the initial one with some fields changed.
using style_edit = std::function<void(css::style::style&, css::style::misc_uninh_props&)>;
inline css::style::style_ptr make_style(const style_edit& edit = {}) {
  auto s = *css::style::initial_style();
  auto m = *s.misc_uninh_props;
  if (edit) edit(s, m);
  s.misc_uninh_props =
      css::style::group<css::style::misc_uninh_props>(std::make_shared<const css::style::misc_uninh_props>(m));
  return std::make_shared<const css::style::style>(s);
}

inline std::string write_form(const gir::graphics_object& tree) { return stream().form(tree); }

// `box` with the positioned box `abs` after its own content (its lines, for
// a paragraph).
inline pack::box with_abs(pack::box box, pack::box abs) {
  const auto content = pack::shared<pack::box_content>(box.box_content);
  box.box_content = pack::box_content_alt::with_abs{content, pack::boxes(std::vector<pack::box>{std::move(abs)})};
  return box;
}

}  // namespace zelvar::paint_test
