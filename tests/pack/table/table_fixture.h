#pragma once
// Tables for the table layout tests: cells tagged by a letter (kept in the
// content's column id, which layout never reads), rows and groups, styles
// with borders written straight into copies of the initial style, and a
// one-line picture of a padded grid, and the table stages installed for a
// test.
#include "pack/stage_fixture.h"  // first: it includes block layout's records
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "css/style/style.h"
#include "pack/table/cells.h"
#include "pack/table/table_stages.h"
#include "prepack/table.h"

namespace zelvar::pack::test {

namespace box = css::box;

// The table stages in block layout's stage table for one test.
struct with_table_stages : with_stages {
  with_table_stages() : with_stages(table_stages::add_table_stages) {}
};

inline css::color::color rgb(double r, double g, double b) { return css::color::color{css::color::computed::rgb{r, g, b}}; }

inline box::border bd(double width, box::line_style style = box::line_style::solid,
                      css::color::color color = rgb(0, 0, 0)) {
  box::border b;
  b.border_color = color;
  b.border_style = style;
  b.border_width.value = width;
  return b;
}

inline box::borders all_sides(const box::border& b) {
  box::borders s;
  s.borders_border_top_color = s.borders_border_bottom_color = b.border_color;
  s.borders_border_left_color = s.borders_border_right_color = b.border_color;
  s.borders_border_top_style = s.borders_border_bottom_style = b.border_style;
  s.borders_border_left_style = s.borders_border_right_style = b.border_style;
  s.borders_border_top_width = s.borders_border_bottom_width = b.border_width;
  s.borders_border_left_width = s.borders_border_right_width = b.border_width;
  return s;
}

template <class F>
css::style::style_ptr styled(F&& change, const css::style::style_ptr& from = css::style::initial_style()) {
  auto s = std::make_shared<css::style::style>(*from);
  change(*s);
  return s;
}

inline css::style::style_ptr with_borders(const box::borders& b,
                                          const css::style::style_ptr& from = css::style::initial_style()) {
  return styled([&](css::style::style& s) { s.borders = std::make_shared<const box::borders>(b); }, from);
}

inline css::style::style_ptr collapsing(const css::style::style_ptr& from = css::style::initial_style()) {
  return styled(
      [](css::style::style& s) {
        auto g = std::make_shared<css::style::misc_inh_props>(*s.misc_inh_props);
        g->mi_border_collapse = box::border_collapse::collapse;
        s.misc_inh_props = std::shared_ptr<const css::style::misc_inh_props>(std::move(g));
      },
      from);
}

inline prepack::cell tcell(char tag, std::int64_t colspan = 1, std::int64_t rowspan = 1,
                           css::style::style_ptr style = css::style::initial_style()) {
  prepack::cell0 c;
  c.cell_content.second = tag;
  c.cell_style = style;
  c.cell_borders = *style->borders;
  c.cell_background_color = css::color::color{css::color::computed::transparent{}};
  c.cell_sub_info = prepack::cell_sub_info_alt::cell_sub_info{colspan, rowspan, {}};
  return prepack::cell_alt::cell{std::move(c)};
}

inline prepack::row trow(std::vector<prepack::cell> cells,
                         css::style::style_ptr style = css::style::initial_style()) {
  prepack::row r;
  r.row_content = std::move(cells);
  r.row_style = style;
  return r;
}

inline prepack::rowgroup tgroup(std::vector<prepack::row> rows,
                                css::style::style_ptr style = css::style::initial_style()) {
  prepack::rowgroup g;
  g.rowgroup_content = std::move(rows);
  g.rowgroup_style = style;
  return g;
}

inline prepack::table body_only(std::vector<prepack::row> rows) {
  prepack::table t;
  t.body = std::vector<prepack::rowgroup>{tgroup(std::move(rows))};
  return t;
}

inline const prepack::cell0& cell0_of(const prepack::cell& c) {
  return *std::get<prepack::cell_alt::cell>(c).value;
}

// "A" a real cell, "A*3/2" one spanning 3 columns and 2 rows, "r/1" a
// row-span placeholder with its remaining rows ("r*2/1" two columns wide),
// "c" a column-span placeholder, "_" the anonymous cell; rows joined by
// " | ".
inline std::string slot_text(const prepack::cell& c) {
  std::string s;
  if (const auto* r = std::get_if<prepack::cell_alt::cell>(&c)) {
    const auto& tag = r->value->cell_content.second;
    s = tag ? std::string(1, char(*tag)) : "_";
    if (auto n = cells::cell_colspan(*r->value); n > 1) s += "*" + std::to_string(n);
    if (auto n = cells::cell_rowspan(*r->value); n > 1) s += "/" + std::to_string(n);
  } else if (const auto* p = std::get_if<prepack::cell_alt::rowspan>(&c)) {
    s = "r";
    if (p->colspan2 > 1) s += "*" + std::to_string(p->colspan2);
    s += "/" + std::to_string(p->rowspan2);
  } else {
    s = "c";
  }
  return s;
}

inline std::string grid_text(const std::vector<prepack::row>& rows) {
  std::string out;
  for (const auto& r : rows) {
    if (!out.empty()) out += " | ";
    bool first = true;
    for (const auto& c : *r.row_content) {
      if (!first) out += ' ';
      out += slot_text(c);
      first = false;
    }
  }
  return out;
}

}  // namespace zelvar::pack::test
