/*
 * Gives block packing its shared arithmetic: sizes and edges of boxes, column counts, height
 * limits, tests on blocks, and the moving of finished box trees. Trees are shared and treated as
 * immutable, so a move copies the lists on its path and leaves other holders their old
 * coordinates. The public movers drop a zero shift and wrap the rest as a list of one move; inline
 * boxes instead queue moves that settle_inline_box later applies to their content together. Page
 * state is changed the same way, by copying a record and putting the new one in its place. The
 * nesting depth and the measuring state are scoped values, restored when their guards end.
 */
#include "pack/block/util.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "base/abort.h"
#include "base/misc_util.h"
#include "base/carried.h"
#include "base/stack_guard.h"
#include "css/style/queries.h"
#include "css/syntax/units.h"
#include "log/log.h"
#include "pack/block/static_pos.h"
#include "xml/dom.h"
#include "xml/xmlname.h"
#include "pack/paginator/state_records.h"

namespace zelvar::pack::util {
namespace {

namespace cbox = css::box;
namespace bc = box_content_alt;
using zelvar::util::pos;

// A box without a used style measures as if it had the zero style, so callers need no null test.
const used_style::used_style& used_of(const box& b) {
  const auto& p = b.box_used_style.ptr();
  return p ? *p : *used_style::zero_used_style();
}

// Page y grows upward while dy counts downward, hence the subtraction: (10, 700) moved by (5, 20)
// becomes (15, 680). Each mover here keeps this sign rule.
pos moved(const pos& p, double dx, double dy) { return {p.x + dx, p.y - dy}; }

template <class List, class F>
shared<List> map_list(const shared<List>& list, F f) {
  if (list->empty()) return list;  // nothing to move: no new empty list per box
  List out;
  out.reserve(list->size());
  for (const auto& x : *list) out.push_back(f(x));
  return out;
}

// Copies the list once and moves each copy where it lies, so that an item
// costs one copy rather than a copy, a moved temporary and its destructor.
template <class List, class F>
shared<List> map_list_in_place(const shared<List>& list, F f) {
  if (list->empty()) return list;
  List out(list->begin(), list->end());
  for (auto& x : out) f(x);
  return out;
}

// Edits a copy and wraps it as a new shared value, so other boxes that hold the old record do not
// see the change.
template <class T>
shared<T> changed(const shared<T>& v, auto change) {
  T copy = *v;
  change(copy);
  return copy;
}

std::optional<std::pair<int, int>> recorded_dpi(const image::image_info& info) {
  const auto* d = std::get_if<image::dpi_value>(&info.image_dpi);
  // A file that records zero (or a negative) resolution records none.
  if (!d || d->x <= 0 || d->y <= 0) return std::nullopt;
  return std::pair{d->x, d->y};
}

// The movers below make a list of moves, in order, in one copy of the tree:
// every coordinate takes each move in turn, as it would from moves made one
// by one, and each list is copied once. No move in the list is (0, 0).
using moves = std::span<const box_move>;

template <class T>
void add_x(T& x, moves ms) {
  // The moves are not summed first, since floating-point addition depends on grouping. In doubles,
  // 0.1 + 0.2 + 0.3 taken in turn gives 0.6000000000000001, while 0.1 + 0.5 gives 0.6.
  for (const box_move& m : ms) x += m.dx;
}
template <class T>
void sub_y(T& y, moves ms) {
  for (const box_move& m : ms) y -= m.dy;
}

box move_box_by(const box& b, moves ms);
void move_box_in_place_by(box& b, moves ms);
boxes move_boxes_by(const boxes& list, moves ms);
box_content move_content_by(const box_content& c, moves ms);

rowbox move_row(const rowbox& r, moves ms) {
  rowbox out{move_box_by(r.row_content, ms), r.row_base, r.row_overran};
  // The row's baseline is a page coordinate of its own and must follow the content, or cells would
  // no longer line up with it.
  sub_y(out.row_base, ms);
  return out;
}

template <class Span>
void move_span_fields(Span& s, moves ms) {
  add_x(s.spanbox_x, ms);
  sub_y(s.spanbox_y, ms);
  sub_y(s.spanbox_base, ms);
}

void move_chars_in_place(charsbox& c, moves ms) {
  add_x(c.charsbox_x, ms);
  sub_y(c.charsbox_y, ms);
  // The extra pieces keep only their x.
  if (std::none_of(ms.begin(), ms.end(), [](const box_move& m) { return m.dx != 0; })) return;
  c.charsbox_extra = map_list(c.charsbox_extra, [&](charsbox_content x) {
    for (const box_move& m : ms)
      if (m.dx != 0) x.content_x += m.dx;
    return x;
  });
}

void move_spanbox_in_place(spanbox& s, moves ms);

spanboxes move_spanboxes(const spanboxes& list, moves ms) {
  return map_list_in_place(list, [&](spanbox& s) { move_spanbox_in_place(s, ms); });
}

// A run of characters holds no items, so only a span or a box nested in
// the line leads the walk deeper.
void move_spanbox_in_place(spanbox& s, moves ms) {
  if (auto* c = std::get_if<charsbox>(&s)) return move_chars_in_place(*c, ms);
  if (auto* b = std::get_if<box>(&s)) return move_box_in_place_by(*b, ms);
  auto& n = std::get<nested_spanbox>(s);
  move_span_fields(n, ms);
  // The guard wraps each level of nesting, because the depth of spans follows the document and
  // could outgrow the stack.
  n.spanbox_content = stack_guard::run([&] { return move_spanboxes(n.spanbox_content, ms); });
}

void move_parabox_in_place(parabox& p, moves ms) {
  if (auto* b = std::get_if<box>(&p)) return move_box_in_place_by(*b, ms);
  linebox& l = std::get<linebox>(p);
  add_x(l.linebox_x, ms);
  sub_y(l.linebox_base, ms);
  l.linebox_content = move_spanboxes(l.linebox_content, ms);
}

// A block waiting to be positioned moves only through its recorded static position. That record is
// shared, so a shifted one replaces it; a block without one is copied unchanged.
abs_blocks move_abs_blocks(const abs_blocks& blocks, double dx, double dy) {
  return map_list(blocks, [&](const abs_block& a) {
    abs_block out = a;
    if (a.pos.ptr())
      out.pos = held<static_pos::static_pos>(std::make_shared<const static_pos::static_pos>(
          static_pos::moved(*a.pos.ptr(), dx, dy)));
    return out;
  });
}

// The box's edges move now, its content when it is settled.
void defer_inline_box_move(proto_spanbox_alt::proto_inline_box& ib, double dx, double dy) {
  ib.box.box_x += dx;
  ib.box.box_y -= dy;
  // Until settle_inline_box runs, the box's edges are in new coordinates and its content in old
  // ones. Code that reads positions inside the content must settle the box first.
  ib.pending.push_back({dx, dy});
  ib.abs_blocks = move_abs_blocks(ib.abs_blocks, dx, dy);
}

proto_spanbox move_proto(const proto_spanbox& p, double dx, double dy) {
  return std::visit(
      [&](const auto& x) -> proto_spanbox {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, proto_spanbox_alt::proto_spanbox>) {
          proto_spanbox_alt::proto_spanbox out = x;
          const box_move m{dx, dy};
          move_span_fields(out.span, moves(&m, 1));
          // Children carry page coordinates too, not offsets from their span, so the same shift
          // goes down to them.
          out.children = move_proto_spanboxes(x.children, dx, dy);
          return out;
        } else if constexpr (std::is_same_v<T, proto_spanbox_alt::proto_inline_box>) {
          proto_spanbox_alt::proto_inline_box out = x;
          defer_inline_box_move(out, dx, dy);
          return out;
        } else {
          charsbox out = x;
          const box_move m{dx, dy};
          move_chars_in_place(out, moves(&m, 1));
          return out;
        }
      },
      p);
}

box move_box_by(const box& b, moves ms) {
  box out = b;
  move_box_in_place_by(out, ms);
  return out;
}

void move_box_in_place_by(box& b, moves ms) {
  add_x(b.box_x, ms);
  sub_y(b.box_y, ms);
  // Content positions are absolute, so moving the box's edges alone would leave its lines and
  // children behind.
  b.box_content = move_content_by(b.box_content, ms);
}

boxes move_boxes_by(const boxes& list, moves ms) {
  return map_list_in_place(list, [&](box& b) { move_box_in_place_by(b, ms); });
}

template <class P>
P moved_by(P p, moves ms) {
  for (const box_move& m : ms) p = moved(p, m.dx, m.dy);
  return p;
}

box_content move_content_by(const box_content& c, moves ms) {
  if (ms.empty()) return c;
  // Nesting depth follows the document; deep trees continue on a fresh stack.
  return stack_guard::run([&]() -> box_content {
    // Each kind of content lists the coordinates it holds itself and hands nested boxes back to
    // the box movers. A new coordinate field in one of these records needs a line here, or it
    // stays put when its box moves.
    return std::visit(
        [&](const auto& x) -> box_content {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, bc::with_abs>) {
            return bc::with_abs{move_content_by(*x.content, ms), move_boxes_by(x.abs_boxes, ms)};
          } else if constexpr (std::is_same_v<T, bc::boxes>) {
            return bc::boxes{move_boxes_by(x.children, ms)};
          } else if constexpr (std::is_same_v<T, bc::table_anony_box>) {
            return bc::table_anony_box{move_boxes_by(x.children, ms)};
          } else if constexpr (std::is_same_v<T, bc::list>) {
            return bc::list{changed(x.item, [&](listbox& l) {
              l.list_content = move_boxes_by(l.list_content, ms);
              if (l.markerbox) move_box_in_place_by(*l.markerbox, ms);
            })};
          } else if constexpr (std::is_same_v<T, bc::para>) {
            return bc::para{map_list_in_place(x.items, [&](parabox& p) { move_parabox_in_place(p, ms); })};
          } else if constexpr (std::is_same_v<T, bc::table>) {
            return bc::table{changed(x.grid, [&](tablebox& t) {
              auto rows = [&](const rowboxes& r) { return map_list(r, [&](const rowbox& b) { return move_row(b, ms); }); };
              t.thead = rows(t.thead);
              t.tbody = rows(t.tbody);
              t.tfoot = rows(t.tfoot);
              // Borders are stored apart from the rows, with positions of their own, so they need
              // a separate pass.
              t.borders = map_list(t.borders, [&](const border_boxes& row) {
                return map_list(row, [&](border_box bb) {
                  add_x(bb.border_box_x, ms);
                  sub_y(bb.border_box_y, ms);
                  return bb;
                });
              });
            })};
          } else if constexpr (std::is_same_v<T, bc::table_row>) {
            return bc::table_row{map_list(x.cells, [&](tablecellbox cell) {
              cell.tablecell_content = move_box_by(cell.tablecell_content, ms);
              return cell;
            })};
          } else if constexpr (std::is_same_v<T, bc::flex>) {
            return bc::flex{map_list(x.lines, [&](flexlinebox l) {
              add_x(l.flexlinebox_x, ms);
              sub_y(l.flexlinebox_y, ms);
              sub_y(l.flexlinebox_baseline, ms);
              l.flexlinebox_items = move_boxes_by(l.flexlinebox_items, ms);
              return l;
            })};
          } else if constexpr (std::is_same_v<T, bc::columns>) {
            return bc::columns{changed(x.cols, [&](multicols& m) {
              m.columns = map_list(m.columns, [&](columnbox col) {
                add_x(col.column_x, ms);
                sub_y(col.column_y, ms);
                col.column_content = move_boxes_by(col.column_content, ms);
                return col;
              });
              // The rules between columns are not part of any column and would otherwise stay
              // where they were drawn.
              m.rules = map_list(m.rules, [&](rulebox r) {
                r.rulebox_pos = moved_by(r.rulebox_pos, ms);
                return r;
              });
            })};
          } else if constexpr (std::is_same_v<T, bc::svg>) {
            return bc::svg{changed(x.drawing, [&](svgbox& s) { s.svgbox_pos = moved_by(s.svgbox_pos, ms); })};
          } else if constexpr (std::is_same_v<T, bc::image>) {
            return bc::image{changed(x.picture, [&](imagebox& i) { i.imagebox_pos = moved_by(i.imagebox_pos, ms); })};
          } else {
            // The remaining kind is a form control, whose only coordinate here is an optional
            // baseline. Without one, the content is returned still shared.
            if (!x.control->formcontrolbox_base) return x;
            return bc::form_control_placeholder{changed(x.control, [&](formcontrolbox& f) { sub_y(*f.formcontrolbox_base, ms); })};
          }
        },
        c);
  });
}

}  // namespace

// The pixel size becomes points at 72 to the inch: 600 x 300 pixels at 150 dpi give 288 x 144. A
// plain dpi in the style overrides the file's resolution, the automatic forms prefer the file's,
// and the CSS pixel resolution serves when neither gives one.
zelvar::util::size calc_image_size_in_points(const cbox::image_resolution& resolution,
                                             cbox::image_orientation orientation, const images::image_id& image) {
  const image::image_info& info = image.image_info;
  const double css_dpi = css::units::get_px_resolution();
  double rx = css_dpi, ry = css_dpi;
  if (const auto* d = std::get_if<cbox::image_resolution_dpi>(&resolution)) {
    rx = ry = d->value;
  } else if (std::holds_alternative<cbox::image_resolution_auto_or_normal>(resolution)) {
    if (const auto own = recorded_dpi(info)) std::tie(rx, ry) = *own;
  } else if (const auto* a = std::get_if<cbox::image_resolution_auto_or_dpi>(&resolution)) {
    rx = ry = a->value;
    if (const auto own = recorded_dpi(info)) std::tie(rx, ry) = *own;
  }
  // An orientation that transposes the picture swaps the resolutions along with the sides. With
  // 400 x 300 pixels at 200 x 100 dpi, the width becomes 300 * 72 / 100 = 216 and the height 400 *
  // 72 / 200 = 144.
  const bool swap = orientation == cbox::image_orientation::from_image && info.image_orientation &&
                    info.image_orientation->transpose;
  const double w_px = swap ? info.image_height : info.image_width;
  const double h_px = swap ? info.image_width : info.image_height;
  const double w_dpi = swap ? ry : rx;
  const double h_dpi = swap ? rx : ry;
  // Recorded resolutions are known to be positive by now, but one from the style has not been
  // tested here, so both are checked before dividing.
  misc_util::check_divisor("pack/util:calc_image_size_in_points", w_dpi);
  misc_util::check_divisor("pack/util:calc_image_size_in_points", h_dpi);
  return {w_px * 72 / w_dpi, h_px * 72 / h_dpi};
}

// A gap that is not a length counts as one em of the block's font.
double used_column_gap(const css::style::style& s) {
  if (const auto* g = std::get_if<cbox::column_gap_length>(&css::style::column_gap(s))) return g->value;
  return s.font_size.value;
}

// Finds how many columns fit in the width x. A column width takes precedence over a column count,
// which is then not read; with neither, there is one column.
std::int64_t column_count(const css::style::style& s, double x) {
  const double g = used_column_gap(s);
  double n = 1;
  if (const auto* cw = std::get_if<cbox::column_width_length>(&css::style::column_width(s))) {
    double c = cw->value;
    // Zero-width columns without a gap would be infinitely many.
    if (!(c + g > 0)) c = css::units::px_to_pt(1) - g;
    // Adding one gap to x accounts for the last column having none after it: 500 points with
    // columns of 100 and gaps of 10 give floor(510 / 110) = 4. A column at least as wide as x
    // leaves the count at one.
    if (c < x) n = std::floor((x + g) / (c + g));
  } else if (const auto* cn = std::get_if<cbox::column_count_number>(&css::style::column_count(s))) {
    const double count = double(cn->value);
    // The count holds while its gaps alone leave some room. Five columns with gaps of 20 need more
    // than 80, so at x = 70 the count falls to floor(70 / 20) = 3.
    if (x > (count - 1) * g) n = count;
    else if (g >= x) n = 1;
    else n = std::floor(x / g);
  }
  if (!(n >= 1)) return 1;  // NaN widths too
  // The cap is applied while the value is still a double, since converting an infinite or huge one
  // to an integer would be undefined.
  return std::int64_t(std::min(n, double(max_columns)));
}

// Returns the font size and the line height, in that order. A plain number multiplies the font
// size; a value that is neither a length nor a number gives 1.2 times it.
std::pair<double, double> line_height(const css::style::style& s) {
  const double size = s.font_size.value;
  const auto& lh = css::style::line_height(s).v;
  if (const auto* l = std::get_if<css::fonts::lh::length>(&lh)) return {size, l->value};
  if (const auto* n = std::get_if<css::fonts::lh::number>(&lh)) return {size, n->value * size};
  return {size, 1.2 * size};
}

// The content starts below the top border and padding: a box top at 700 with padding 5 and border
// 1 gives 694.
double content_top(const box& b) {
  const auto& u = used_of(b);
  return b.box_y - (u.used_padding_top + used_style::border_top_width(u));
}

double content_bottom(const box& b) {
  const auto& u = used_of(b);
  return b.box_y - b.box_h + u.used_padding_bottom + used_style::border_bottom_width(u);
}

std::pair<double, double> vertical_extent(const box& b) { return {b.box_y, b.box_y - b.box_h}; }

double content_height(const box& b) { return b.box_h - used_style::vertical_borders_and_padding(used_of(b)); }

// The first value is the height with both vertical margins, the second the margins alone, so a
// height of 100 with margins totalling 30 gives {130, 30}.
std::pair<double, double> box_margin_height(const box& b) {
  const double m = used_style::vertical_margins(used_of(b));
  return {b.box_h + m, m};
}

// Finds the edge a list marker stands against by following the first box in flow down through
// nested lists. A paragraph answers with its first line and other content with the box's own edge.
// None comes back if a level holds only floats, a box list is empty or a paragraph has no line.
std::optional<double> marker_start_edge(cbox::direction direction, const boxes& list) {
  const bool rtl = direction == cbox::direction::rtl;
  auto own_edge = [&](const box& b) {
    const auto& u = used_of(b);
    return rtl ? b.box_x + b.box_w + used_style::right_edge_width(u) : b.box_x - used_style::left_edge_width(u);
  };
  auto floated = [](const box& b) { return b.box_style.ptr() && css::style::queries::is_floated(*b.box_style); };
  // Walks down through nested box lists without recursion.
  const std::vector<box>* current = &*list;
  while (true) {
    auto it = std::find_if_not(current->begin(), current->end(), floated);
    if (it == current->end()) return std::nullopt;
    const box_content* c = &it->box_content;
    while (const auto* w = std::get_if<bc::with_abs>(c)) c = &*w->content;
    if (const auto* p = std::get_if<bc::para>(c)) {
      for (const parabox& item : *p->items)
        if (const auto* l = std::get_if<linebox>(&item)) return rtl ? double(l->linebox_x + l->linebox_w) : double(l->linebox_x);
      return std::nullopt;
    }
    if (const auto* bs = std::get_if<bc::boxes>(c)) {
      if (bs->children->empty()) return std::nullopt;
      const box& first = bs->children->front();
      // When the box starts with another list item, the search stops at the box itself, so the
      // outer marker does not go by the inner item's text.
      if (!floated(first) && std::holds_alternative<bc::list>(first.box_content)) return own_edge(*it);
      current = &*bs->children;
      continue;
    }
    return own_edge(*it);
  }
}

box move_box(const box& b, double dx, double dy) {
  box out = b;
  move_box_in_place(out, dx, dy);
  return out;
}

void move_box_in_place(box& b, double dx, double dy) {
  // Besides saving a copy, this keeps the rule the inner movers rely on, that no move in their
  // list is (0, 0).
  if (dx == 0 && dy == 0) return;
  const box_move m{dx, dy};
  move_box_in_place_by(b, moves(&m, 1));
}

boxes move_boxes(const boxes& list, double dx, double dy) {
  if (dx == 0 && dy == 0) return list;
  const box_move m{dx, dy};
  return move_boxes_by(list, moves(&m, 1));
}

box_content move_content(const box_content& c, double dx, double dy) {
  if (dx == 0 && dy == 0) return c;
  const box_move m{dx, dy};
  return move_content_by(c, moves(&m, 1));
}

void move_proto_spanbox_in_place(proto_spanbox& p, double dx, double dy) {
  if (dx == 0 && dy == 0) return;
  const box_move m{dx, dy};
  if (auto* c = std::get_if<charsbox>(&p)) {
    move_chars_in_place(*c, moves(&m, 1));
  } else if (auto* s = std::get_if<proto_spanbox_alt::proto_spanbox>(&p)) {
    move_span_fields(s->span, moves(&m, 1));
    s->children = move_proto_spanboxes(s->children, dx, dy);
  } else {
    defer_inline_box_move(std::get<proto_spanbox_alt::proto_inline_box>(p), dx, dy);
  }
}

proto_spanboxes move_proto_spanboxes(const proto_spanboxes& list, double dx, double dy) {
  if (dx == 0 && dy == 0) return list;
  // This and move_proto call each other for nested spans, so each level passes through the stack
  // guard.
  return stack_guard::run([&] { return map_list(list, [&](const proto_spanbox& p) { return move_proto(p, dx, dy); }); });
}

void settle_inline_box(proto_spanbox_alt::proto_inline_box& ib) {
  if (ib.pending.empty()) return;
  // Only the content is moved, as the box's own edges took each shift when it was queued. Clearing
  // the queue makes a second call do nothing; without that the content would shift twice.
  ib.box.box_content = move_content_by(ib.box.box_content, ib.pending);
  ib.pending.clear();
}

// Boxes and the blocks still waiting to be positioned shift together, so that a static position
// keeps its place relative to the box it was met in.
std::pair<box, abs_blocks> move_box_with_abs(const box& b, const abs_blocks& blocks, double dx, double dy) {
  if (dx == 0 && dy == 0) return {b, blocks};
  return {move_box(b, dx, dy), move_abs_blocks(blocks, dx, dy)};
}

void set_abs_blocks(page_info& pi, const grow_list<abs_block>& list) {
  // On exit nearly always none is met: an empty list over an empty one
  // leaves the state as it is (pack_block skips the entry call itself when
  // none is pending).
  if (list.is_empty() && pi.accum->abs_blocks.is_empty()) return;
  // The accumulated state is shared between page states, so a changed copy replaces it in this one
  // and the others keep their list.
  accum a = *pi.accum;
  a.abs_blocks = list;
  pi.accum = accum_record(std::move(a));
}

page_info with_abs_blocks(const page_info& pi, const grow_list<abs_block>& list) {
  page_info out = pi;
  set_abs_blocks(out, list);
  return out;
}

double prev_frags_height(const prepack::element_type& t) {
  const auto* r = std::get_if<prepack::element_type_alt::remaining>(&t);
  return r && r->prev_frag_size ? double(r->prev_frag_size->accum_height) : 0;
}

// True for a fragment that carries no size of earlier fragments: an original one marked as a
// fragment, or a remainder without a recorded size.
bool is_unsized_fragment(const prepack::element_type& t) {
  if (std::holds_alternative<prepack::element_type_alt::original_frag>(t)) return true;
  const auto* r = std::get_if<prepack::element_type_alt::remaining>(&t);
  return r && !r->prev_frag_size;
}

bool is_original(const prepack::element_type& t) {
  return std::holds_alternative<prepack::element_type_alt::original>(t) ||
         std::holds_alternative<prepack::element_type_alt::original_frag>(t);
}

// A repeating block starts afresh each time it appears, so it counts here though is_original
// rejects it.
bool is_starting(const prepack::element_type& t) {
  return is_original(t) || std::holds_alternative<prepack::element_type_alt::repeating>(t);
}

bool height_limit_reached(const prepack::element_type& t, const used_style::used_style& u, double height) {
  // The small slack absorbs rounding: with a height of 100, 60 used before and 39.99995 now, the
  // sum falls just short but still counts as reached.
  const double limit = prev_frags_height(t) + height + 1e-4;
  if (u.used_height && *u.used_height <= limit) return true;
  // A minimum above the maximum wins, so a maximum of 40 with a minimum of 60 is reached only at
  // 60.
  return u.used_max_height && std::max(u.used_min_height, *u.used_max_height) <= limit;
}

// Gives the height left for this fragment once earlier ones have taken `accumulated`. With content
// 80, accumulated 50 and a maximum of 100, the target is min(130, 100) = 100 and 50 is left.
double remaining_height(const used_style::used_style& u, double content_height, double accumulated) {
  double target;
  if (u.used_height) {
    target = *u.used_height;
  } else {
    target = content_height + accumulated;
    if (u.used_max_height) target = std::min(target, *u.used_max_height);
    // The minimum is applied after the maximum so that it wins when the two conflict.
    target = std::max(target, u.used_min_height);
  }
  const double left = target - accumulated;
  // Earlier fragments may already have passed the target; the result is then zero, not negative.
  return left > 0 ? left : 0;
}

double clamp_used_height(const used_style::used_style& u, double height) {
  if (u.used_height) return *u.used_height;
  return used_style::clamp_height(u, height);
}

// A definite size can grow but not cut the content: content 120 with a definite 100 gives 120.
// Neither limit is consulted in that case, so the caller must have applied them to the definite
// size if they matter.
double resolve_height(std::optional<double> definite, std::optional<double> maximum, double minimum,
                      double content_height) {
  if (definite) return std::max(content_height, *definite);
  if (maximum) return std::max(minimum, std::min(content_height, *maximum));
  return std::max(minimum, content_height);
}

bool is_flex_or_table(content_kind k) {
  switch (k) {
    case content_kind::blocks:
    case content_kind::para:
    case content_kind::list_item:
    case content_kind::svg:
    case content_kind::image:
    case content_kind::form_control: return false;
    // A content kind added later counts as flex or table until it is listed above.
    default: return true;
  }
}

bool establishes_fc(content_kind k, const css::style::style& s) {
  return is_flex_or_table(k) || css::style::force_fc(s) ||
         (k == content_kind::blocks && css::style::queries::is_multicol(s));
}

bool establishes_fc_any(content_kind k, const css::style::style& s, bool hr_or_legend) {
  return establishes_fc(k, s) || k == content_kind::svg || k == content_kind::image ||
         k == content_kind::form_control || hr_or_legend;
}

bool shrinks_beside_floats(content_kind k, const css::style::style& s, bool hr_or_legend) {
  // Only an automatic width can shrink; any other width is kept even beside a float.
  if (!std::holds_alternative<cbox::width_auto>(s.width)) return false;
  return k == content_kind::svg || k == content_kind::image || css::style::force_fc(s) ||
         (k == content_kind::blocks && css::style::queries::is_multicol(s)) || hr_or_legend;
}

namespace {
// Each thread counts its own nesting, so layouts running in parallel do not add up.
thread_local int layout_depth = 0;
}  // namespace

depth_guard::depth_guard(const char* procedure, int caller_depth) : previous_(layout_depth) {
  // The check precedes the assignment, so a refused level does not change the thread's depth. The
  // level is counted from the depth the caller passes in, not from the thread's current value.
  if (caller_depth + 1 > max_layout_depth)
    abort::abort(std::string(procedure) + ": blocks nested deeper than " + std::to_string(max_layout_depth) +
                 " levels");
  layout_depth = caller_depth + 1;
}

// Puts back the saved value instead of subtracting one, because the caller's depth need not equal
// the one in force before.
depth_guard::~depth_guard() { layout_depth = previous_; }

int depth_guard::current_depth() { return layout_depth; }

bool is_hr_or_legend(const prepack::element_origin& o) {
  const auto* e = std::get_if<prepack::element_origin_alt::element_origin>(&o);
  if (e == nullptr) return false;
  const auto* el = std::get_if<prepack::element_info_alt::element>(&e->stuff->element_info);
  // Blocks that do not come from an element of the document have no name to compare and are
  // neither.
  if (el == nullptr || !el->value.element) return false;
  const xmlname::xmlname name = dom::element_name(el->value.element);
  return name == xmlname::xmlname_html_hr || name == xmlname::xmlname_html_legend;
}

bool establishes_fc(const prepack::block& b) { return establishes_fc(kind_of(b.block_content), *b.block_style); }

bool establishes_fc_any(const prepack::block& b) {
  return establishes_fc_any(kind_of(b.block_content), *b.block_style, is_hr_or_legend(b.block_element_origin));
}

bool shrinks_beside_floats(const prepack::block& b) {
  return shrinks_beside_floats(kind_of(b.block_content), *b.block_style, is_hr_or_legend(b.block_element_origin));
}

bool counts_as_inflow(const prepack::block& b, bool every_block_counts) {
  // Overflowing blocks are left out even when every_block_counts is set.
  if (std::holds_alternative<prepack::element_type_alt::overflowing>(b.block_type)) return false;
  return every_block_counts || css::style::queries::is_in_flow(*b.block_style);
}

std::optional<std::int64_t> footnote_reset_of(const prepack::block& b) {
  std::optional<std::int64_t> value;
  for (const auto& [name, v] : css::style::counter_reset(*b.block_style))
    if (name == "footnote") value = v;
  return value;
}

std::optional<page_info> reset_footnote_counter_if(const prepack::block& b, const page_info& pi) {
  // Only the first appearance of a block resets the counter; its later fragments and repeated
  // copies must not restart the numbering.
  if (!is_original(b.block_type)) return std::nullopt;
  const std::optional<std::int64_t> value = footnote_reset_of(b);
  // None also means that the counter already has this value, which spares the copy of the shared
  // record.
  if (!value || pi.general->footnote_counter == *value) return std::nullopt;
  page_info out = pi;
  general g = *pi.general;
  g.footnote_counter = *value;
  out.general = general_record(std::move(g));
  return out;
}

page_info reset_footnote_counter(const prepack::block& b, const page_info& pi) {
  std::optional<page_info> out = reset_footnote_counter_if(b, pi);
  return out ? std::move(*out) : pi;
}

// Keeps the flags from before the block, except for two. A float drawn to the foot is remembered
// from either side, and max_page_area is cleared if room was lost; it is not set here.
page_info note_reduced_area(const areas::areas& before, const areas::areas& after, const page_info& pi_before,
                            page_info pi_after) {
  // Available areas are compared with the old container's full width, so an area of 300 beside a
  // float in a container of 400 counts as reduced even if it was that narrow before.
  const double width_before = area_width(before.container);
  const bool shrank = area_height(before.container) > area_height(after.container) ||
                      std::any_of(after.available.begin(), after.available.end(),
                                  [&](const areas::area& a) { return area_width(a) < width_before; });
  // A float cut at the foot by the block, or in it, stays beside what
  // follows it.
  const bool drawn_to_foot = pi_before.flags.float_drawn_to_foot || pi_after.flags.float_drawn_to_foot;
  // This overwrites the later flags, so the foot flag had to be combined above first.
  pi_after.flags = pi_before.flags;
  pi_after.flags.float_drawn_to_foot = drawn_to_foot;
  if (shrank) pi_after.flags.max_page_area = false;
  return pi_after;
}

namespace {
struct measuring_depth {
  int depth = 0;
};
int& depth() { return stack_guard::carried<measuring_depth>().depth; }
}  // namespace

// A count, not a flag, lets scopes nest: when an inner one ends, the outer one is still measuring.
measuring_scope::measuring_scope() { ++depth(); }
measuring_scope::~measuring_scope() { --depth(); }
bool measuring() { return depth() > 0; }

namespace {
struct content_height {
  bool from_content = false;
};
bool& from_content() { return stack_guard::carried<content_height>().from_content; }
}  // namespace

// The old value is saved before the new one is written, so an inner scope may turn the setting off
// and the outer one gets it back.
content_height_scope::content_height_scope(bool v) : before_(from_content()) { from_content() = v; }
content_height_scope::~content_height_scope() { from_content() = before_; }
bool height_from_content() { return from_content(); }

// Only reports the loss, as an error message and as a recorded failure; leaving the block out is
// up to the caller.
void report_dropped_block(const page_info& pi) {
  log::log_message(*pi.general->log.ptr(), log::level::error, log::internal{}, "dropping unpackable block");
  log::note_failure(*pi.general->log.ptr(), log::fail_type::dropped_content_fail);
}

}  // namespace zelvar::pack::util
