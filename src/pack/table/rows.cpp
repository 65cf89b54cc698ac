// One table row: its cells packed as blocks inside their borders and
// paddings, baselines aligned, the row height found and every cell box
// stretched to it. When the row with its open cells does not fit, the cells
// are packed again in shorter areas so that their content breaks earlier.
#include "pack/table/table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/abort.h"
#include "base/canon.h"
#include "base/carried.h"
#include "pack/block/box_rules.h"
#include "pack/block/fits.h"
#include "pack/block/keyed_memo.h"
#include "pack/block/margin_collapsing.h"
#include "pack/block/util.h"
#include "pack/table/cells.h"

namespace zelvar::pack::table {
namespace {

namespace bc = prepack::bcontent_alt;
namespace ca = prepack::cell_alt;
namespace cb = css::box;
namespace bca = box_content_alt;

// Inside a shorter attempt, tables nested in the cells decide on the
// first area they get: their own retries would multiply with every level.
struct shorter_attempts {
  int depth = 0;
};
int& shorter_attempt_depth() { return stack_guard::carried<shorter_attempts>().depth; }
struct shorter_attempt {
  shorter_attempt() { ++shorter_attempt_depth(); }
  ~shorter_attempt() { --shorter_attempt_depth(); }
  shorter_attempt(const shorter_attempt&) = delete;
  shorter_attempt& operator=(const shorter_attempt&) = delete;
};

bool collapsing(const css::style::style& s) {
  return css::style::border_collapse(s) == cb::border_collapse::collapse;
}

const css::color::color& transparent() {
  static const css::color::color c{css::color::computed::transparent{}};
  return c;
}

// A cell's content is packed under a used style of its paddings and its
// content width alone. The same few cells meet the same widths on every
// packing attempt and every page a table reaches, and each making ends in
// two canonicalisations, of the record and of it with its width; the
// answers are kept by the bits of the five numbers.
struct cell_used_key {
  std::array<std::uint64_t, 5> bits{};
  friend bool operator==(const cell_used_key&, const cell_used_key&) = default;
};
struct cell_used_key_hash {
  std::size_t operator()(const cell_used_key& k) const {
    std::size_t h = 0;
    for (const std::uint64_t b : k.bits) h = canon::detail::mix(h, b);
    return h;
  }
};
using cell_used_memo = keyed_memo::keyed_memo<cell_used_key, used_style::used_style_ptr, cell_used_key_hash, 1 << 12>;

used_style::used_style_ptr cell_content_used_style(const prepack::paddings& p, double width) {
  const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  const cell_used_key k{{bits(p.padding_top0), bits(p.padding_right0), bits(p.padding_bottom0),
                         bits(p.padding_left0), bits(width)}};
  cell_used_memo& m = cell_used_memo::mine();
  if (const used_style::used_style_ptr* found = m.find(k)) return *found;
  used_style::used_style u = *used_style::make_explicit_used_style(cb::borders{}, transparent(), {}, p.padding_top0,
                                                                   p.padding_right0, p.padding_bottom0,
                                                                   p.padding_left0);
  u.used_width = width;
  auto used = used_style::canonical_used_style(std::make_shared<used_style::used_style>(std::move(u)));
  m.slot(k) = used;
  return used;
}

// A cell's own box is drawn under a used style of its borders, background
// and paddings, a row's box under one of its background alone. Most cells
// and rows of a table carry one of a few such inputs (a first column's
// collapsed borders differ from the others', a top row's from the rows
// below), and each making (make_explicit_used_style, the general way) ends
// in a canonicalisation that hashes every field and allocates a record to
// look up. The last few makings are kept by their inputs; a box whose
// inputs equal some, the paddings to the bit, takes that making's record,
// which is the one the general way gives back for equal inputs.
struct box_used_inputs {
  cb::borders borders;
  css::color::color background;
  std::vector<prepack::bg> layers;
  std::array<std::uint64_t, 4> paddings{};
  friend bool operator==(const box_used_inputs&, const box_used_inputs&) = default;
};
struct box_used_tag {};
using box_used_memo = keyed_memo::recent_memo<box_used_tag, box_used_inputs, used_style::used_style_ptr, 8>;

used_style::used_style_ptr cell_box_used_style(const cb::borders& b, const css::color::color& background,
                                               const std::vector<prepack::bg>& layers, const prepack::paddings& p) {
  const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  const std::array<std::uint64_t, 4> pads{bits(p.padding_top0), bits(p.padding_right0), bits(p.padding_bottom0),
                                          bits(p.padding_left0)};
  box_used_memo& memo = box_used_memo::mine();
  // Compared in place, the cheap fields first: a hit copies nothing.
  if (const used_style::used_style_ptr* found = memo.find_if([&](const box_used_inputs& k) {
        return k.paddings == pads && k.background == background && k.borders == b && k.layers == layers;
      }))
    return *found;
  used_style::used_style_ptr& used = memo.slot(box_used_inputs{b, background, layers, pads});
  used = used_style::make_explicit_used_style(b, background, layers, p.padding_top0, p.padding_right0,
                                              p.padding_bottom0, p.padding_left0);
  return used;
}

// A row box's, or a hidden cell's: no borders, no paddings, a transparent
// background; only the layers vary, so the last few makings are kept by
// them alone. Looked up among the cells' makings instead, every row would
// first be compared border by border with the cells that have no paddings
// either. Either memo hands back the general way's record for its inputs.
struct plain_used_tag {};
using plain_used_memo = keyed_memo::recent_memo<plain_used_tag, std::vector<prepack::bg>, used_style::used_style_ptr, 4>;

used_style::used_style_ptr plain_used_style(const std::vector<prepack::bg>& layers) {
  plain_used_memo& memo = plain_used_memo::mine();
  if (const used_style::used_style_ptr* found = memo.find(layers)) return *found;
  const prepack::paddings none{};
  used_style::used_style_ptr used = used_style::make_explicit_used_style(
      cb::borders{}, transparent(), layers, none.padding_top0, none.padding_right0, none.padding_bottom0,
      none.padding_left0);
  memo.slot(layers) = used;
  return used;
}

used_style::used_style_ptr plain_used_style() {
  static const std::vector<prepack::bg> no_layers;
  return plain_used_style(no_layers);
}

double bt(const cb::borders& b) { return used_style::borders_top_width(b); }
double bb(const cb::borders& b) { return used_style::borders_bottom_width(b); }
double bl(const cb::borders& b) { return used_style::borders_left_width(b); }
double br(const cb::borders& b) { return used_style::borders_right_width(b); }

std::optional<double> first_baseline_of(const box_content& c);

std::optional<double> first_in(const boxes& list) {
  for (const box& b : *list)
    if (auto v = first_baseline(b)) return v;
  return std::nullopt;
}

std::optional<double> first_in_rows(const rowboxes& rows) {
  if (rows->empty()) return std::nullopt;
  return rows->front().row_base;
}

std::optional<double> first_baseline_of(const box_content& c) {
  if (const auto* w = std::get_if<bca::with_abs>(&c)) return first_baseline_of(*w->content);
  if (const auto* l = std::get_if<bca::boxes>(&c)) return first_in(l->children);
  if (const auto* l = std::get_if<bca::table_anony_box>(&c)) return first_in(l->children);
  if (const auto* t = std::get_if<bca::table>(&c)) {
    if (auto v = first_in_rows(t->grid->thead)) return v;
    if (auto v = first_in_rows(t->grid->tbody)) return v;
    return first_in_rows(t->grid->tfoot);
  }
  if (const auto* f = std::get_if<bca::flex>(&c)) {
    if (f->lines->empty()) return std::nullopt;
    return f->lines->front().flexlinebox_baseline;
  }
  if (const auto* p = std::get_if<bca::para>(&c)) {
    for (const parabox& item : *p->items)
      if (const auto* l = std::get_if<linebox>(&item)) return l->linebox_base;
    return std::nullopt;
  }
  if (const auto* l = std::get_if<bca::list>(&c)) return first_in(l->item->list_content);
  if (const auto* f = std::get_if<bca::form_control_placeholder>(&c)) return f->control->formcontrolbox_base;
  return std::nullopt;
}

bool baseline_aligned(const css::style::style& s) {
  const auto* k = std::get_if<cb::vertical_align_keyword>(&s.vertical_align);
  if (k == nullptr) return true;
  using enum cb::vertical_align_keyword;
  return *k != middle && *k != top && *k != center && *k != bottom;
}

// The widths of the next n columns: their sum and how many there were.
struct taken {
  double sum = 0;
  std::int64_t count = 0;
};

// ---- Positioned boxes in a cell that grows ----

double percent_or(const cb::position_offset& o, double fallback) {
  if (const auto* p = std::get_if<cb::position_offset_percent>(&o)) return p->value / 100;
  return fallback;
}

double abs_share(const css::style::style& s) {
  const cb::position_offset& top = css::style::top(s);
  const cb::position_offset& bottom = css::style::bottom(s);
  const double t = percent_or(top, 0);
  const double b = std::holds_alternative<cb::position_offset_percent>(bottom)
                       ? 1 - std::get<cb::position_offset_percent>(bottom).value / 100
                       : 1;
  if (std::holds_alternative<cb::position_offset_auto>(bottom)) return t;
  if (std::holds_alternative<cb::position_offset_auto>(top)) return b;
  if (std::holds_alternative<cb::width_auto>(s.height)) return t;
  if (!std::holds_alternative<cb::margin_auto>(s.margin_top)) return t;
  if (!std::holds_alternative<cb::margin_auto>(s.margin_bottom)) return b;
  return (t + b) / 2;
}

// The content moved down by `offset`, its positioned boxes by their share
// of the growth `e` instead.
box_content stretch_content(const box_content& c, double offset, double e) {
  const auto* w = std::get_if<bca::with_abs>(&c);
  if (w == nullptr || e == 0) return util::move_content(c, 0, offset);
  std::vector<box> moved;
  moved.reserve(w->abs_boxes->size());
  for (const box& b : *w->abs_boxes) {
    const double d = abs_share(*b.box_style) * e;
    moved.push_back(d != 0 ? util::move_box(b, 0, d) : b);
  }
  return bca::with_abs{stretch_content(*w->content, offset, e), boxes(std::move(moved))};
}

// Made in `out`, a cell box of the row's list, so that the box is moved no
// further.
void stretched_cell(const css::style::style& table_style, const cell_box& c, double row_height,
                    std::int64_t columns, tablecellbox& out) {
  const bool collapse = collapsing(table_style);
  // Both arms lvalues, so that the used style's borders are read in place,
  // not copied into a temporary.
  static const cb::borders no_borders{};
  const cb::borders& ub = c.box.box_used_style.ptr() ? c.box.box_used_style.ptr()->used_borders : no_borders;
  const double full = row_height + c.accum_span_height + (collapse ? (bt(ub) + bb(ub)) / 2 : 0);
  const double e = full - c.box.box_h;
  double offset = 0;
  if (const auto* k = std::get_if<cb::vertical_align_keyword>(&c.box.box_style->vertical_align)) {
    if (*k == cb::vertical_align_keyword::middle || *k == cb::vertical_align_keyword::center) offset = e / 2;
    if (*k == cb::vertical_align_keyword::bottom) offset = e;
  }
  // Built with its new content, rather than copying the old one over first.
  // The binding names every field of the box, so that one added to it stops
  // the build here instead of being left at its default in the stretched cell.
  const auto& [x, y, w, h_unused, content, style, used, origin, type, rotate] = c.box;
  pack::box& b = out.tablecell_content;
  b.box_x = x;
  b.box_y = y;
  b.box_w = w;
  b.box_h = full;
  b.box_content = stretch_content(content, offset, e);
  b.box_style = style;
  b.box_used_style = used;
  b.box_element_origin = origin;
  b.box_type = type;
  b.rotate_content = rotate;
  const bool rtl = css::style::direction(table_style) == cb::direction::rtl;
  out.tablecell_start_row_num = c.start_row_num;
  out.tablecell_last_row_num = c.last_row_num;
  out.tablecell_log_col_num = rtl ? columns - c.ltr_col_num + 1 : c.ltr_col_num;
  out.tablecell_colspan = cells::cell_colspan(*c.original_cell);
  out.tablecell_rowspan = cells::cell_rowspan(*c.original_cell);
}

}  // namespace

std::optional<double> first_baseline(const pack::box& b) { return first_baseline_of(b.box_content); }

double shorter_cell_area(double a, double font_size) {
  return std::min(a - std::min(font_size, 20.0), std::floor(0.99609375 * a - 5));
}

packed_cells pack_cells(const css::style::style& table_style, const prepack::row_breaks& breaks, const page_info& pi,
                        const column_widths& widths, double h, const area& cell_area, std::int64_t row_num,
                        const prepack::cells& slots) {
  const bool collapse = collapsing(table_style);
  std::size_t next_width = 0;
  auto take = [&](std::int64_t n) {
    taken t;
    while (t.count < n && next_width < widths.size()) {
      t.sum += widths[next_width++];
      ++t.count;
    }
    return t;
  };
  double x = cell_area.left;
  const double top = cell_area.top, bottom = cell_area.bottom;
  page_info cur = pi;
  cell_results out;
  out.reserve(slots->size());
  std::int64_t j = 0;
  for (const prepack::cell& slot : *slots) {
    ++j;
    if (const auto* s = std::get_if<ca::colspan>(&slot)) {
      out.push_back(cell_res_alt::colspan{s->style, s->borders, s->colspan1});
      continue;
    }
    if (const auto* s = std::get_if<ca::rowspan>(&slot)) {
      const taken t = take(s->colspan2);
      x += h + t.sum + double(t.count - 1) * h;
      out.push_back(cell_res_alt::rowspan{s->style, s->borders, s->colspan2});
      continue;
    }
    const prepack::shared<prepack::cell0>& cell = std::get<ca::cell>(slot).value;
    const prepack::cell0& c = *cell;
    const css::style::style& cs = *c.cell_style;
    const taken t = take(cells::cell_colspan(c));
    const double w = t.sum + double(t.count - 1) * h;
    const cb::borders& b = *c.cell_borders;
    const double k = collapse ? 0.5 : 1;
    const area inner{top - k * bt(b), bottom + k * bb(b), x + h + k * bl(b), x + h + w - k * br(b)};
    const prepack::paddings& p = c.cell_paddings;

    prepack::block content{bc::blocks{c.cell_content.first, c.cell_content.second}, c.cell_style,
                           prepack::element_origin_alt::unknown_origin{}, prepack::element_type_alt::original{}};
    const auto used = cell_content_used_style(p, area_width(inner) - p.padding_left0 - p.padding_right0);
    block::pack_block_args args;
    args.direction = css::style::direction(table_style);
    // A cell is packed whole, never asked again: what its rest needs is its
    // remaining content, not retry state.
    args.may_retry = false;
    // The cell reads the state under its own flags; `cur` is this loop's
    // own, and takes the row's flags back from the cell's result.
    cur.flags.pack_page_stuff = false;
    cur.flags.pack_column_stuff = false;
    cur.flags.refuse_unfit = false;  // a refused cell refuses its row
    block::packed<block::block_res> r =
        block::pack_block(args, content, used, cur, margin_collapsing::initial_gap, margin_collapsing::initial_gap,
                          areas::from_area(inner));
    auto* m = std::get_if<block::block_res_alt::packed_main>(&r.res);
    if (m == nullptr) return {pi, std::nullopt};
    const auto* rest = std::get_if<block::remaining<prepack::block>>(&m->rest);
    if (rest != nullptr && !pi.flags.max_page_area &&
        (css::style::page_break_inside(cs) == cb::page_break::avoid ||
         breaks.page_inside() == cb::page_break::avoid))
      return {pi, std::nullopt};

    const areas::areas after = margin_collapsing::apply_gap(r.gap, r.areas);
    const double reach = areas::full_width_bottom_top(after);
    const double content_bottom = std::max(reach, inner.bottom);
    const double natural = (inner.top - content_bottom) + bt(b) + bb(b);
    const double natural_used = collapse ? natural - bt(b) / 2 - bb(b) / 2 : natural;
    const std::optional<double> hs = box_rules::resolve_height(cs, std::nullopt);
    const double mn = box_rules::resolve_min_height(cs, std::nullopt);
    const std::optional<double> mx = box_rules::resolve_max_height(cs, std::nullopt);
    const double hi = area_height(inner);
    const double h1 = util::resolve_height(hs, mx, mn, natural_used);
    const std::optional<double> hs_in = hs ? std::optional<double>(std::min(hi, *hs)) : std::nullopt;
    const double h2 = util::resolve_height(hs_in, mx, std::min(hi, mn), natural_used);
    if (h1 > top - bottom && !pi.flags.max_page_area) return {pi, std::nullopt};

    const bool hide = css::style::empty_cells(cs) == cb::empty_cells::hide &&
                      (c.cell_content.first->empty() || css::style::visibility(cs) == cb::visibility::hidden);
    const auto cell_used =
        hide ? plain_used_style()
             : cell_box_used_style(b, c.cell_background_color, cells::cell_sub_bg(c), p);
    const double cell_bottom = top - h2 + (collapse ? bb(b) / 2 : bb(b));
    const double cell_base = first_baseline(m->box).value_or(cell_bottom);
    // Made in its slot (reserved above): the box is moved no further.
    cell_box& done = std::get<cell_res_alt::cell>(out.emplace_back(std::in_place_type<cell_res_alt::cell>)).c;
    pack::box& cellbox = done.box;
    if (collapse) {
      cellbox.box_x = x + h - bl(b) / 2;
      cellbox.box_y = top + bt(b) / 2;
      cellbox.box_w = w + bl(b) / 2 + br(b) / 2;
    } else {
      cellbox.box_x = x + h;
      cellbox.box_y = top;
      cellbox.box_w = w;
    }
    cellbox.box_h = natural;
    cellbox.box_content = std::move(m->box.box_content);
    cellbox.box_style = c.cell_style;
    cellbox.box_used_style = held<used_style::used_style>(cell_used);
    cellbox.box_element_origin = c.cell_element_origin;
    cellbox.box_type = c.cell_type;
    done.start_row_num = row_num;
    done.last_row_num = row_num + cells::cell_rowspan(c) - 1;
    done.ltr_col_num = j;
    done.original_cell = cell;
    done.cell_bottom = cell_bottom;
    done.cell_base = cell_base;
    done.cell_height = h2;
    done.accum_span_height = 0;
    done.fragmn_cost = after.fragmn_cost;
    done.overran = !fits::fits_loose(inner.top - reach, area_height(inner));
    if (rest != nullptr)
      if (const auto* l = std::get_if<bc::blocks>(&rest->rest.block_content))
        done.remain_content = cell_content{l->content.whole(), l->column_id};
    x += h + w;
    cur = std::move(r.pi);
    cur.flags = pi.flags;
  }
  return {std::move(cur), std::move(out)};
}

std::optional<double> align_row_baselines(cell_results& slots) {
  std::optional<double> base, lowest_bottom;
  for (const cell_res& s : slots)
    if (const auto* c = std::get_if<cell_res_alt::cell>(&s)) {
      lowest_bottom = std::min(lowest_bottom.value_or(c->c.cell_bottom), c->c.cell_bottom);
      if (baseline_aligned(*c->c.box.box_style)) base = std::min(base.value_or(c->c.cell_base), c->c.cell_base);
    }
  if (!lowest_bottom) return std::nullopt;
  if (!base) return lowest_bottom;
  for (cell_res& s : slots)
    if (auto* c = std::get_if<cell_res_alt::cell>(&s); c && baseline_aligned(*c->c.box.box_style)) {
      const double d = c->c.cell_base - *base;
      if (d == 0) continue;
      c->c.box.box_content = util::move_content(c->c.box.box_content, 0, d);
      c->c.cell_height += d;
    }
  return base;
}

namespace {

struct col_total {
  std::int64_t count = 0;  // columns the row's slots cover
  double height = 0;
};

// `over`, when given, holds a cell for every slot or null: a cell there
// stands in that slot instead of what the slot holds.
col_total total_of(double min_height, const cell_results& slots, std::span<const cell_box* const> over = {}) {
  std::int64_t count = 0;
  double height = std::max(min_height, 0.0);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const cell_box* c = over.empty() ? nullptr : over[i];
    if (c == nullptr) {
      if (const auto* r = std::get_if<cell_res_alt::rowspan>(&slots[i])) count += r->colspan;
      else if (const auto* sc = std::get_if<cell_res_alt::cell>(&slots[i])) c = &sc->c;
    }
    if (c == nullptr) continue;
    if (count != c->ltr_col_num - 1) abort::abort("total_cols: Count0 != ColN - 1");
    count = c->ltr_col_num - 1 + cells::cell_colspan(*c->original_cell);
    height = std::max(height, std::max(0.0, c->cell_height - c->accum_span_height));
  }
  return {count, height};
}

}  // namespace

double row_height(double min_height, const cell_results& slots) { return total_of(min_height, slots).height; }

double row_height_with(double min_height, const cell_results& slots, const pending_cells& pending) {
  if (pending.empty()) return row_height(min_height, slots);
  // As get_rowspan_cells places them: by column, a later one over an
  // earlier one in the same slot.
  std::vector<const cell_box*> over(slots.size(), nullptr);
  for (const rowspan_cell& c : pending) {
    if (c.ltr_col_num < 1 || c.ltr_col_num > std::int64_t(slots.size())) abort::abort("get_rowspan_cells: failed");
    over[std::size_t(c.ltr_col_num - 1)] = &c;
  }
  return total_of(min_height, slots, over).height;
}

row_shape total_cols(const css::style::style& table_style, const prepack::row& row, double x, double y, double width,
                     double min_height, const cell_results& slots) {
  const auto [count, height] = total_of(min_height, slots);
  std::vector<tablecellbox> cellboxes;
  cellboxes.reserve(slots.size());
  for (const cell_res& s : slots)
    if (const auto* c = std::get_if<cell_res_alt::cell>(&s))
      stretched_cell(table_style, c->c, height, count, cellboxes.emplace_back());
  if (css::style::direction(table_style) == cb::direction::rtl) std::reverse(cellboxes.begin(), cellboxes.end());
  pack::box b;
  b.box_x = x;
  b.box_y = y;
  b.box_w = width;
  b.box_h = height;
  b.box_content = bca::table_row{tablecellboxes(std::move(cellboxes))};
  b.box_style = row.row_style;
  b.box_used_style = held<used_style::used_style>(plain_used_style(*row.row_bg));
  b.box_element_origin = row.row_element_origin;
  b.box_type = row.row_type;
  return {std::move(b), height};
}

namespace {

struct attempt {
  page_info pi;
  std::optional<row_res0> packed;
  double need = 0;  // the height the row needs if the table breaks after it
};

attempt try_row(const css::style::style& table_style, const page_info& pi, const column_widths& widths, spacing sp,
                const pending_cells& pending, double min_height, double a, const area& ra, std::int64_t k,
                const prepack::row& row) {
  const area cell_area{ra.top, std::max(ra.top - a, ra.bottom), ra.left, ra.right};
  packed_cells pc = pack_cells(table_style, row.row_breaks, pi, widths, sp.h, cell_area, k, row.row_content);
  if (!pc.slots || pc.slots->size() < row.row_content->size()) return {pi, std::nullopt, 0};
  cell_results slots = std::move(*pc.slots);
  const double base = align_row_baselines(slots).value_or(ra.top);
  double cost = 0;
  bool overran = false;
  for (const cell_res& s : slots)
    if (const auto* c = std::get_if<cell_res_alt::cell>(&s)) {
      cost += c->c.fragmn_cost;
      overran = overran || c->c.overran;
    }
  auto [taken_slots, with_new] = take_rowspan_cells(std::move(slots), pending);
  auto [due, still] = get_due_rowspan_cells(k, std::move(taken_slots), with_new);
  row_shape shape = total_cols(table_style, row, ra.left, ra.top, area_width(ra), min_height, due);
  // The general form is row_height(min_height, get_rowspan_cells(still, due)).
  const double need = row_height_with(min_height, due, still);
  return {pc.pi, row_res0{std::move(shape.box), base, shape.height, cost, std::move(still), std::move(due), overran},
          need};
}

}  // namespace

pack_row_result pack_row(const css::style::style& table_style, const page_info& pi, const column_widths& widths,
                         spacing sp, const pending_cells& pending, double min_height, double cell_area_height,
                         const area& row_area, std::int64_t row_num, const prepack::row& row) {
  // Made only when the row is refused: most rows place.
  const auto refused = [&] { return pack_row_result{std::nullopt, pi, pending, row_area}; };
  double a = cell_area_height;
  attempt at = try_row(table_style, pi, widths, sp, pending, min_height, a, row_area, row_num, row);
  if (!at.packed) return refused();
  if (shorter_attempt_depth() == 0) {
    while (!fits::fits(at.need, area_height(row_area))) {
      const double f = shorter_cell_area(a, row.row_style->font_size.value);
      if (!(f > 0 && f < a)) break;
      a = f;
      const shorter_attempt inside;
      at = try_row(table_style, pi, widths, sp, pending, min_height, a, row_area, row_num, row);
      if (!at.packed) return refused();
    }
  }
  if (!fits::fits_loose(at.need, area_height(row_area)) && !pi.flags.max_page_area) return refused();
  row_res0 p = std::move(*at.packed);
  const double h = p.row_height;
  // The packed row keeps the heights before this row: closing a fragment
  // here stretches its cut cells over this row once.
  pending_cells still = add_span_height(p.accum_rowspan_cells, h + sp.v);
  return {std::move(p), std::move(at.pi), std::move(still),
          area{std::max(row_area.top - h, row_area.bottom), row_area.bottom, row_area.left, row_area.right}};
}

}  // namespace zelvar::pack::table
