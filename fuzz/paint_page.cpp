// fuzz-libs: zelvar_paint
// Builds a page from bytes (boxes nesting up to a hundred thousand deep,
// any position, size, border width and radius including NaN and
// infinities, transforms, opacity, z-index, floats, clips, overflow,
// tables with collapsed grids; the body's rotation and scale, printer
// marks), paints it through the page driver and writes the drawing as a
// page's content stream: nothing may crash, "q" and "Q" and "BT" and "ET"
// balance, and the only refusals are the painters not built yet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "painting.h"

#include "base/abort.h"
#include "css/page/page.h"
#include "paint/page_content.h"
#include "paint/writegir.h"
#include "prepack/used_style.h"

namespace {

using namespace zelvar;
namespace alt = pack::box_content_alt;
namespace cb = css::box;

using reader = fuzzing::paint_reader;
using fuzzing::colour;

// Draws one style from a flag byte, with further input read only for the bits that are set. The
// position uses the whole byte modulo 5 and so depends on the same bits as the rest: 0x20 is 32,
// which gives an absolute position together with a transform. Remainders 0 and 4 keep the initial
// position.
css::style::style_ptr style(reader& r) {
  auto s = *css::style::initial_style();
  auto m = *s.misc_uninh_props;
  const std::uint8_t flags = r.byte();
  switch (flags % 5) {
    case 1: s.position = cb::position_relative{}; break;
    case 2: s.position = cb::position_absolute{}; break;
    case 3: s.position = cb::position_fixed{}; break;
    default: break;
  }
  // The cast makes half of the byte values negative: 0xff becomes -1, and the range is -128 to
  // 127.
  if (flags & 0x08) m.mu_z_index = cb::z_index_number{static_cast<std::int8_t>(r.byte())};
  if (flags & 0x10) m.mu_opacity = {r.unit()};
  // Six unrestricted numbers, so the matrix may have no inverse or hold values that are not
  // finite.
  if (flags & 0x20)
    m.mu_transform = cb::function_list<cb::transform_function>{
        {cb::transform_matrix{matrix::matrix{r.num(), r.num(), r.num(), r.num(), r.num(), r.num()}}}};
  if (flags & 0x40) s.float_placement = cb::float_placement_left{};
  if (flags & 0x80) {
    m.mu_overflow = cb::overflow::hidden;
    m.mu_clip = cb::clip_rect{cb::offset_length{r.num()}, cb::offset_length{r.num()}, cb::offset_auto{},
                              cb::offset_length{r.num()}};
  }
  // m is a copy, so its changes count only once it is wrapped and stored back in s, ahead of the
  // final copy below.
  s.misc_uninh_props =
      css::style::group<css::style::misc_uninh_props>(std::make_shared<const css::style::misc_uninh_props>(m));
  return std::make_shared<const css::style::style>(s);
}

cb::borders borders(reader& r) {
  cb::borders b;
  // Reads style, width and colour for one side through references, so a side is complete before
  // the next one starts.
  auto side = [&](cb::line_style& st, float_util::boxed_float& w, css::color::color& c) {
    st = static_cast<cb::line_style>(r.byte() % 10);
    w = {r.num()};
    c = colour(r);
  };
  side(b.borders_border_top_style, b.borders_border_top_width, b.borders_border_top_color);
  side(b.borders_border_right_style, b.borders_border_right_width, b.borders_border_right_color);
  side(b.borders_border_bottom_style, b.borders_border_bottom_width, b.borders_border_bottom_color);
  side(b.borders_border_left_style, b.borders_border_left_width, b.borders_border_left_color);
  for (auto* rad : {&b.borders_border_top_left_radius, &b.borders_border_top_right_radius,
                    &b.borders_border_bottom_right_radius, &b.borders_border_bottom_left_radius})
    *rad = cb::radius{cb::radius_length{r.num()}, cb::radius_length{r.num()}};
  return b;
}

// Makes the box tree. make and table call each other, both end in plain, and all three read from
// the same reader, so the order of the calls decides which bytes a box gets.
struct builder {
  reader& r;
  int budget = 2000;  // boxes made by the recursive part

  // Makes one box with the given children and does not recurse. It also serves as the leaf once
  // the input has run out, so the reader must still answer then. Borders are read only when the
  // byte before them is odd.
  pack::box plain(const std::vector<pack::box>& children) {
    pack::box b;
    b.box_x = r.num();
    b.box_y = r.num();
    b.box_w = r.num();
    b.box_h = r.num();
    b.box_style = style(r);
    auto u = std::make_shared<used_style::used_style>();
    u->used_background_color = colour(r);
    if (r.byte() & 1) u->used_borders = borders(r);
    u->used_padding_top = r.num();
    u->used_padding_left = r.num();
    b.box_used_style = pack::held<used_style::used_style>(u);
    b.box_content = alt::boxes{pack::boxes(children)};
    return b;
  }

  // Up to three rows of up to three cells. The content of each cell comes from make one level
  // deeper, so tables can nest until its limits stop them.
  pack::box table(int depth) {
    pack::tablebox t;
    std::vector<pack::rowbox> rows;
    std::vector<pack::border_boxes> grid;
    const int n = r.byte() % 4, m = r.byte() % 4;
    for (int i = 0; i < n; ++i) {
      std::vector<pack::tablecellbox> cells;
      std::vector<pack::border_box> edges;
      for (int j = 0; j < m; ++j) {
        cells.push_back({.tablecell_content = make(depth + 1)});
        // An edge is added only for an odd byte, so a grid row can be shorter than its row of
        // cells: bytes 1, 0, 1 give two edges for three cells.
        if (r.byte() & 1) edges.push_back({r.num(), r.num(), r.num(), r.num(), borders(r)});
      }
      pack::rowbox row;
      row.row_content = plain({});
      // plain filled in the geometry and style of the row; only its content is replaced here.
      row.row_content.box_content = alt::table_row{pack::tablecellboxes(cells)};
      rows.push_back(row);
      grid.push_back(pack::border_boxes(edges));
    }
    t.tbody = pack::rowboxes(rows);
    t.borders = pack::list_of<pack::border_boxes>(grid);
    pack::box b = plain({});
    b.box_content = alt::table{t};
    return b;
  }

  pack::box make(int depth) {
    const std::uint8_t op = r.byte();
    // The budget drops first, on each call, so 1,999 calls can get past it. The depth test bounds
    // the recursion, and hence the stack, at 41 levels. Only calls of make are counted: a whole
    // chain below costs one.
    if (--budget <= 0 || depth > 40 || r.done()) return plain({});
    if (op % 8 == 0) {
      // A chain of nested boxes built with a loop: usually short, a hundred
      // thousand deep when the next byte asks (slow, so rare).
      const int n = r.byte() == 0xff ? 100000 : 1 + r.byte();
      pack::box b = plain({});
      // Each pass wraps the box so far in a new parent, so the innermost box is made first and the
      // depth costs no call stack here.
      for (int i = 0; i < n; ++i) b = plain({b});
      return b;
    }
    if (op % 8 == 1) return table(depth);
    std::vector<pack::box> children;
    const int k = r.byte() % 4;
    for (int i = 0; i < k; ++i) children.push_back(make(depth + 1));
    pack::box b = plain(children);
    // Remainders 3 to 7 skip this and return the box with its children as it is.
    if (op % 8 == 2) {
      // Positioned boxes round the content, maybe two layers of them.
      alt::with_abs inner{b.box_content, pack::boxes(std::vector<pack::box>{make(depth + 1)})};
      b.box_content = alt::with_abs{pack::box_content{inner}, pack::boxes(std::vector<pack::box>{make(depth + 1)})};
    }
    return b;
  }
};

bool ends_with(std::string_view s, std::string_view tail) {
  // The size is compared first, because the subtraction would wrap round for a string shorter than
  // the tail.
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  reader r(data, size);
  // The builder keeps a reference to r, so the page settings read below use up input before the
  // tree does.
  builder b{r};
  pack::packed_page page = pack::plain_page(600, 800);
  page.rotate_body = static_cast<pack::zelvar_rotate_body>(r.byte() % 4);
  // Odd bytes set a scale from 0.5 to 4.46875: 1 gives 0.5, and 33 gives 0.5 + 16 / 32 = 1. Even
  // bytes leave the scale of the plain page.
  if (const int s = r.byte(); s % 2) page.scaled = 0.5 + (s >> 1) / 32.0;  // never 0
  page.shrink_margin_boxes = r.byte() % 2;
  auto page_style = std::make_shared<css::page::page_style>(css::page::default_page_style());
  page_style->page_marks = static_cast<css::page::marks>(r.byte() % 4);
  page_style->page_mark_length = r.num();
  // The marks and their length are set before the style is wrapped for the page.
  page.packed_page_style = prepack::opaque<css::page::page_style>::make(page_style);
  page.body_box.body_content = pack::boxes(std::vector<pack::box>{b.make(0)});
  writepdf::page_content::drawings out;
  try {
    writepdf::page_content::resource_tables tables;
    out.push_back(writepdf::page_content::paint_page({}, page, false, false, tables));
  } catch (const abort::program_error& e) {
    // A refusal ends the run without the balance check, since nothing was added to out. Any other
    // program error aborts, and one thrown by the check below is not caught here.
    if (ends_with(e.what(), " is not built yet")) return 0;
    std::abort();
  }
  fuzzing::check_written_page(gir::to_graphics_object(out));
  return 0;
}
