/*
 * Works out how narrow and how wide a block can be and how wide its overflowing content reaches,
 * with the page state that follows the measuring. block_min_max is the way in: it asks the memos
 * first, then measure_block settles column counts and block_min_max_by_content branches on the
 * kind of content, coming back through blocks_min_max for child lists. The arithmetic helpers
 * apply a block's own limits and add its edges. The memos fill only while a scope object stands.
 * They refuse a result whose measuring logged a message or took a column id, since a hit would not
 * repeat either.
 */
#include "pack/block/minmax.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <numeric>
#include <utility>

#include "base/abort.h"
#include "base/carried.h"
#include "base/stack_guard.h"
#include "css/style/queries.h"
#include "log/message_count.h"
#include "pack/block/box_rules.h"
#include "pack/block/replaced_size.h"
#include "pack/block/resolve.h"
#include "pack/block/forms.h"
#include "pack/block/stages.h"
#include "pack/block/util.h"

namespace zelvar::pack::minmax {
namespace {

namespace cbox = css::box;

// The minimum is applied last, so it wins over a smaller maximum: 80 with a maximum of 50 and a
// minimum of 60 gives 60.
double limited(double v, const own_limits& l) {
  return std::max(l.min_width, l.max_width ? std::min(*l.max_width, v) : v);
}

}  // namespace

// Only lengths become limits; any other kind of value leaves its field as own_limits starts it.
// `ignore_width` drops the width alone: the minimum and maximum still hold. Each length passes
// through box_sizing_adjust, so all three are on the same footing when standard_finish compares
// them with content widths.
own_limits own_width_limits(const css::style::style& s, const used_style::used_style& u, bool ignore_width) {
  const double hbp = used_style::horizontal_borders_and_padding(u);
  const resolve::edges e{used_style::horizontal_paddings(u), hbp, hbp};
  own_limits l;
  if (const auto* w = std::get_if<cbox::width_length>(&s.width); w && !ignore_width)
    l.width = resolve::box_sizing_adjust(s, e, w->value);
  if (const auto* mn = std::get_if<cbox::min_width_length>(&css::style::min_width(s)))
    l.min_width = resolve::box_sizing_adjust(s, e, mn->value);
  if (const auto* mx = std::get_if<cbox::max_width_length>(&css::style::max_width(s)))
    l.max_width = resolve::box_sizing_adjust(s, e, mx->value);
  return l;
}

// Takes content widths and returns them with `z`, the margins, borders and paddings, added once
// after limiting. A set width replaces the minimum and maximum but not the overflow, which is
// still never less than the limited minimum. With a width of 100, no other limit in force and z
// 10, content of 40, 200 and 150 gives 110, 110 and 160; an overflow of 60 would give 110.
min_max standard_finish(double mn, double mx, double ov, const own_limits& l, double z) {
  if (l.width) mn = mx = *l.width;
  const double min1 = limited(mn, l);
  return {min1 + z, limited(mx, l) + z, std::max(limited(ov, l), min1) + z};
}

// Count and column width settle the sum without looking at content: 3 columns of 100 with gaps of
// 20 and z 10 make 10 + 40 + 300 = 350. A count of 1 has no gap.
min_max multicol_fixed(double z, std::int64_t count, double gap, double column_width) {
  const double n = double(count);
  const double v = z + (n - 1) * gap + n * column_width;
  return {v, v, v};
}

// Takes `z` off each measure, repeats the rest once per column with a gap between neighbours, and
// adds `z` back a single time. For 2 columns, a gap of 20 and z 10, a measure of 110 gives 200 +
// 20 + 10 = 230.
min_max multicol_repeat(const min_max& v, double z, std::int64_t count, double gap) {
  const double n = double(count);
  auto repeat = [&](double x) { return n * (x - z) + (n - 1) * gap + z; };
  return {repeat(v.min), repeat(v.max), repeat(v.overflow)};
}

// Spacing stands before, between and after the columns, so 3 columns with a spacing of 2 add 8. An
// empty grid still yields one spacing.
std::pair<double, double> grid_min_max(const std::vector<double>& mins, const std::vector<double>& maxs,
                                       double spacing) {
  const double around = spacing * double(mins.size() + 1);
  return {std::accumulate(mins.begin(), mins.end(), 0.0) + around,
          std::accumulate(maxs.begin(), maxs.end(), 0.0) + around};
}

// A set width gives way to the grid's minimum, as the columns cannot be squeezed below it: a width
// of 100 over a grid minimum of 120 gives 120 for both results. Without a width, the maximum width
// caps the grid's maximum, but not below the minimum width.
std::pair<double, double> table_min_max(double grid_min, double grid_max, const own_limits& l) {
  const double a = std::max(l.min_width, grid_min);
  const double b = l.max_width ? std::min(grid_max, *l.max_width) : grid_max;
  if (l.width) return {std::max(*l.width, a), std::max(*l.width, a)};
  return {a, std::max(b, l.min_width)};
}

// Collapsed borders are shared with the neighbouring cell, so each side counts half of its border;
// padding counts in full. A border of 2 and a padding of 5 give 6 when collapsed, else 7.
std::pair<double, double> cell_edges(bool collapse, double bl, double pl, double br, double pr) {
  const double f = collapse ? 0.5 : 1;
  return {bl * f + pl, br * f + pr};
}

// A maximum width below the minimum width is raised to it before it caps `mx`: with a minimum of
// 60 and a maximum of 40, an `mx` of 100 becomes 60, not 40.
std::pair<double, double> cell_limits(double mn, double mx, std::optional<double> min_width,
                                      std::optional<double> max_width) {
  if (min_width) mn = std::max(mn, *min_width);
  if (max_width) mx = std::min(mx, min_width ? std::max(*min_width, *max_width) : *max_width);
  return {mn, mx};
}

}  // namespace zelvar::pack::minmax

namespace zelvar::pack::minmax {
namespace {

namespace bc = prepack::bcontent_alt;

// The three equal values of content measured by its own rules.
min_max fixed(double v) { return {v, v, v}; }

// Widths here run along the line, which in vertical writing is the second number of the pair.
double replaced_extent(const page_info& pi, const replaced_size::size& wh) {
  return pi.general->writing_mode == css::box::writing_mode::vertical ? wh.second : wh.first;
}

}  // namespace

static measured measure_block(const page_info& pi, bool ignore_width, bool in_columns, const prepack::block& b, double x);

// Children stack, so each measure is the largest among them and not a sum; floats too count one by
// one. A child neither in flow nor floating adds nothing, and an empty list gives zeros. The page
// state runs through the children in order, each starting from what the one before left.
// `ignore_width` is not passed down: a child's own width still counts.
measured blocks_min_max(const page_info& pi, bool in_columns, const prepack::block_list& list, double x) {
  measured out{pi, {0, 0, 0}};
  for (const prepack::block& b : list) {
    const css::style::style& s = *b.block_style;
    if (!css::style::queries::is_in_flow(s) && !css::style::queries::is_float(s)) continue;
    measured m = block_min_max(out.pi, false, in_columns, b, x);
    out.pi = std::move(m.pi);
    out.widths = {std::max(out.widths.min, m.widths.min), std::max(out.widths.max, m.widths.max),
                  std::max(out.widths.overflow, m.widths.overflow)};
  }
  return out;
}

namespace {

// The starting page state belongs in the key because a result also holds the state after the
// measuring: one found for another start would hand on the wrong state.
struct measure_key {
  std::tuple<bool, bool, double> flags_and_width;
  block_identity block;
  page_info pi;
  friend auto operator<=>(const measure_key&, const measure_key&) = default;
};

// A remembered measure keeps its block alive, so no address in a key can
// stand for another block while the scope lasts.
struct measure_memo {
  int scopes = 0;
  std::map<measure_key, std::pair<prepack::block, measured>> results;
};
measure_memo& memo() { return stack_guard::carried<measure_memo>(); }

}  // namespace

// Scopes nest by a count, and only the end of the outermost clears the results. At a count of 0,
// block_min_max neither reads nor fills this memo.
measure_scope::measure_scope() { ++memo().scopes; }
measure_scope::~measure_scope() {
  if (--memo().scopes == 0) memo().results.clear();
}

namespace {

// The widths by their bits: a total order (a NaN width is no key equal to
// every other), and a result kept for -0 is not handed out for +0.
struct table_key {
  std::tuple<bool, std::uint64_t, std::uint64_t> flags_and_widths;
  block_identity block;
  page_info pi;
  friend auto operator<=>(const table_key&, const table_key&) = default;
};

// As the measure memo, a kept result holds its block alive.
struct table_memo {
  int scopes = 0;
  std::map<table_key, std::pair<prepack::block, stages::table_widths>> results;
};
table_memo& tables() { return stack_guard::carried<table_memo>(); }

// The counter sits behind a pointer in the page state, so reading it through the same `pi` before
// and after a measure shows whether ids were handed out in between. No counter reads as 0.
std::int64_t column_ids_taken(const page_info& pi) {
  const auto& ids = pi.general->column_id_mutvar.ptr();
  return ids ? *ids : 0;
}

// Calls the table stage directly unless a table_measure_scope is open and the block has an
// identity. Both widths are in the key, since the stage receives the two of them.
stages::table_widths measure_table(const stages::table_min_max_fn& measure, const page_info& pi, bool ignore_width,
                                   const prepack::block& b, double x, double k) {
  const std::optional<block_identity> id = tables().scopes == 0 ? std::nullopt : identity_of(b);
  if (!id) return measure(pi, ignore_width, b, x, k);
  table_key key{{ignore_width, std::bit_cast<std::uint64_t>(x), std::bit_cast<std::uint64_t>(k)}, *id, pi};
  if (auto it = tables().results.find(key); it != tables().results.end()) return it->second.second;
  const std::uint64_t messages = log::messages_logged();
  const std::int64_t ids = column_ids_taken(pi);
  stages::table_widths t = measure(pi, ignore_width, b, x, k);
  // Such a measure did more than return widths. Keeping it would make the next equal call skip the
  // message or the ids, so it is worked out afresh each time.
  if (log::messages_logged() != messages || column_ids_taken(pi) != ids) return t;
  // Found after the work inside, which may have filled the memo itself.
  tables().results.emplace(std::move(key), std::pair{b, t});
  return t;
}

}  // namespace

// Counted apart from measure_scope: opening one does not turn on the other's memo.
table_measure_scope::table_measure_scope() { ++tables().scopes; }
table_measure_scope::~table_measure_scope() {
  if (--tables().scopes == 0) tables().results.clear();
}

namespace {

// The nesting depth is part of this key, unlike in measure_key, so a result is reused only at the
// depth it was measured at.
struct repeated_key {
  // The width by its bits: a NaN would leave the map's order undefined.
  std::tuple<bool, bool, std::uint64_t, int> flags_width_depth;
  block_identity block;
  page_info pi;
  friend auto operator<=>(const repeated_key&, const repeated_key&) = default;
};

// A kept measure holds its block, so no address in a key stands for another
// block while it is kept, and what makes its traces again. The parts of the
// page state it handed on as it was given are handed on as the caller's
// own: a caller may tell an unchanged state by its address.
struct repeated_measure {
  prepack::block block;
  measured result;
  std::shared_ptr<const void> traces;
  bool same_general = false, same_accum = false, same_stuff = false;
};

// `traces` is null while no repeated_measures object stands, which is how block_min_max knows to
// leave this memo alone.
struct repeated_memo {
  // A nesting measures each float a few times over for each packing; the
  // bound only keeps one huge float from holding every page state met.
  static constexpr std::size_t bound = 1 << 16;
  const repeated_measures::traces* traces = nullptr;
  std::map<repeated_key, repeated_measure> results;
};
repeated_memo& repeated() { return stack_guard::carried<repeated_memo>(); }

}  // namespace

// Keeps the address of `t`, so `t` must outlive this object. Objects must end in the reverse order
// of their making, as each puts back the one it replaced; the outermost, which replaced none, also
// clears the results.
repeated_measures::repeated_measures(const traces& t) : outer_(repeated().traces) { repeated().traces = &t; }
repeated_measures::~repeated_measures() {
  repeated_memo& m = repeated();
  m.traces = outer_;
  if (!outer_) m.results.clear();
}

// An open measure_scope takes precedence: the memo with traces is used only when there is none.
// With neither in force, or for a block without an identity, the block is simply measured. The
// depth is read before stack_guard::run and handed to the guard inside, so the count goes on from
// the caller's.
measured block_min_max(const page_info& pi, bool ignore_width, bool in_columns, const prepack::block& b, double x) {
  const int depth = util::depth_guard::current_depth();
  const auto measure = [&] {
    return stack_guard::run([&] {
      const util::depth_guard guard("block_min_max", depth);
      return measure_block(pi, ignore_width, in_columns, b, x);
    });
  };
  const repeated_measures::traces* traces = repeated().traces;
  if (memo().scopes == 0 && traces) {
    const std::optional<block_identity> rid = identity_of(b);
    // begin comes before the measuring, and end, given what begin returned, after it. A null from
    // begin means nothing can be recorded now, so the memo is passed by.
    const std::shared_ptr<const void> begun = rid ? traces->begin() : nullptr;
    if (!begun) return measure();
    repeated_key key{{ignore_width, in_columns, std::bit_cast<std::uint64_t>(x), depth}, *rid, pi};
    if (auto it = repeated().results.find(key); it != repeated().results.end()) {
      const repeated_measure& k = it->second;
      // A hit skips the measuring, so what it would have left behind is made again from the kept
      // traces before the result is returned.
      traces->repeat(k.traces);
      measured r = k.result;
      if (k.same_general) r.pi.general = pi.general;
      if (k.same_accum) r.pi.accum = pi.accum;
      if (k.same_stuff) r.pi.packed_stuff = pi.packed_stuff;
      return r;
    }
    const std::uint64_t messages = log::messages_logged();
    const std::int64_t ids = column_ids_taken(pi);
    measured m = measure();
    std::shared_ptr<const void> made = traces->end(begun);
    // A null from end rules out keeping the result, just as a message or a taken id does: a later
    // hit could not bring back all that the measuring did.
    if (!made || log::messages_logged() != messages || column_ids_taken(pi) != ids) return m;
    // Found after the work inside, which may have filled the memo itself.
    repeated_memo& rm = repeated();
    // A full memo drops nothing: entries already there go on serving, and new results are returned
    // without being kept.
    if (rm.results.size() < repeated_memo::bound)
      rm.results.emplace(std::move(key), repeated_measure{b, m, std::move(made), m.pi.general.same(pi.general),
                                                          m.pi.accum.same(pi.accum),
                                                          m.pi.packed_stuff.same(pi.packed_stuff)});
    return m;
  }
  const std::optional<block_identity> id = memo().scopes == 0 ? std::nullopt : identity_of(b);
  if (!id) return measure();
  measure_key key{{ignore_width, in_columns, x}, *id, pi};
  if (auto it = memo().results.find(key); it != memo().results.end()) return it->second.second;
  const std::uint64_t messages = log::messages_logged();
  const std::int64_t ids = column_ids_taken(pi);
  measured m = measure();
  if (log::messages_logged() != messages || column_ids_taken(pi) != ids) return m;
  memo().results.emplace(std::move(key), std::pair{b, m});
  return m;
}

// Settles what a column count means for paragraphs, lists and block lists, and leaves the rest to
// block_min_max_by_content. A count of 1 without a column width is measured like a block without
// columns.
static measured measure_block(const page_info& pi, bool ignore_width, bool in_columns, const prepack::block& b, double x) {
  const css::style::style& s = *b.block_style;
  const bool flow_content = std::holds_alternative<bc::para>(b.block_content) ||
                            std::holds_alternative<bc::list_item>(b.block_content) ||
                            std::holds_alternative<bc::blocks>(b.block_content);
  if (flow_content) {
    const auto* n = std::get_if<css::box::column_count_number>(&css::style::column_count(s));
    const double g = util::used_column_gap(s);
    const bool width_is_length = std::holds_alternative<css::box::width_length>(s.width);
    // With a count and a column width both given, the content has no say and is not measured. A
    // width given as a length rules this path out, even under `ignore_width`.
    if (n != nullptr && !width_is_length) {
      if (const auto* w = std::get_if<css::box::column_width_length>(&css::style::column_width(s))) {
        // block_min_max_by_content does this reset itself, but this path returns without reaching
        // it.
        const page_info p = util::reset_footnote_counter(b, pi);
        const auto u = box_rules::make_used_style(s, is_right_page(p), {}, x, x);
        return {p, multicol_fixed(used_style::horizontal_margins_borders_padding(*u), n->value, g, w->value)};
      }
    }
    if (n != nullptr && n->value > 1) {
      measured m = block_min_max_by_content(pi, ignore_width, true, b, x);
      const auto u = box_rules::make_used_style(s, is_right_page(m.pi), {}, x, x);
      const double z = used_style::horizontal_margins_borders_padding(*u);
      const min_max per{m.widths.min - z, m.widths.max - z, m.widths.overflow - z};
      return {std::move(m.pi), multicol_repeat(per, z, n->value, g)};
    }
  }
  return block_min_max_by_content(pi, ignore_width, in_columns, b, x);
}

measured block_min_max_by_content(const page_info& pi_in, bool ignore_width, bool in_columns,
                                  const prepack::block& b, double x) {
  // `pi` refers into `reset` when the block restarts the footnote counter and to the caller's
  // state otherwise, which spares a copy. Everything below must use `pi`, not `pi_in`.
  const std::optional<page_info> reset = util::reset_footnote_counter_if(b, pi_in);
  const page_info& pi = reset ? *reset : pi_in;
  const css::style::style& s = *b.block_style;
  const auto u = box_rules::kept_used_style(b.block_style.ptr(), is_right_page(pi), {}, x, x);
  const own_limits l = own_width_limits(s, *u, ignore_width);
  const double z = used_style::horizontal_margins_borders_padding(*u);
  // The room the children get: the block's own width if set, else what its edges leave of `x`.
  // With x 500 and z 40 that is 460.
  const double k = l.width ? *l.width : x - z;
  // Measures a child list in that room, then applies this block's limits and edges to the result.
  // The page state returned is the one the last child left.
  auto children = [&](const prepack::block_list& list, bool cols) {
    measured m = blocks_min_max(pi, cols, list, k);
    return measured{std::move(m.pi), standard_finish(m.widths.min, m.widths.max, m.widths.overflow, l, z)};
  };
  const prepack::bcontent& c = b.block_content;
  if (const auto* p = std::get_if<bc::para>(&c)) {
    const auto& measure = stages::stages().para_min_max;
    if (!measure) stages::not_built("measuring paragraph widths (line breaking)");
    // A paragraph has no overflow measure of its own, so its minimum stands in for it.
    stages::para_widths w = measure(pi, b.block_style, *p->value, k);
    return {std::move(w.pi), standard_finish(w.min, w.max, w.min, l, z)};
  }
  if (const auto* li = std::get_if<bc::list_item>(&c)) return children(li->value->content, in_columns);
  if (const auto* bl = std::get_if<bc::blocks>(&c)) return children(bl->content, in_columns);
  if (const auto* fc = std::get_if<bc::flex_col>(&c)) return children(fc->items, false);
  if (const auto* t = std::get_if<bc::computed_table>(&c)) {
    // A computed table already has its width, and its edges are read from its own used style, not
    // from `u`; without that style there is nothing to measure by.
    if (!t->value->table_used_style) abort::abort("block_min_max: computed table without a used style");
    const used_style::used_style& tu = *t->value->table_used_style.ptr();
    return {pi, fixed(tu.used_width + used_style::horizontal_margins_borders_padding(tu))};
  }
  if (const auto* t = std::get_if<bc::computed_table_anony_box>(&c)) return {pi, fixed(t->table_width + z)};
  if (const auto* f = std::get_if<bc::computed_flex_col>(&c)) return {pi, fixed(f->value->flex_col_width + z)};
  if (const auto* im = std::get_if<bc::image>(&c))
    return {pi, fixed(replaced_extent(pi, replaced_size::image_content_size(s, *u, std::nullopt, ignore_width,
                                                                            *im->id, x)) + z)};
  if (std::holds_alternative<bc::svg>(c)) stages::not_built("measuring SVG content (SVG images)");
  if (const auto* fc = std::get_if<bc::form_control>(&c)) {
    // An image button's face measures as its image; other controls as
    // their text or their font size.
    namespace fk = prepack::forms::form_control_block_info_alt;
    if (const auto* ib = std::get_if<fk::image_button>(fc->info.ptr().get())) {
      // The button's image must be a bitmap: std::get throws on any other alternative.
      const auto& im = std::get<prepack::forms::image_info0_alt::bitmap_image>(ib->value.image);
      return {pi, fixed(replaced_extent(pi, replaced_size::image_content_size(s, *u, std::nullopt, ignore_width,
                                                                              im.id, x)) + z)};
    }
    return {pi, fixed(forms::intrinsic_width(pi, s, *fc->info.ptr()) + z)};
  }
  if (std::holds_alternative<bc::table_anony_box>(c)) {
    const auto& measure = stages::stages().table_min_max;
    if (!measure) stages::not_built("measuring tables (table layout)");
    // The table's own edges come from table layout; the wrapper adds only
    // its margins.
    const stages::table_widths t = measure_table(measure, pi, ignore_width, b, x, k);
    // Only margins are taken from `u`, because adding `z` would count borders and paddings on top
    // of `t.edges`. A minimum of 100 with edges of 4 and margins of 20 gives 124, which also
    // serves as the overflow.
    const double h = used_style::horizontal_margins(*u);
    return {t.pi, {t.min + h + t.edges, t.max + h + t.edges, t.min + h + t.edges}};
  }
  if (std::holds_alternative<bc::flex>(c)) {
    // A column container of the older model is as wide as its lines, all
    // three measures alike; a specified width settles it at once. Finding
    // the lines packs the items, which meets their footnotes and page
    // floats; the layout packs them again, so the measure keeps the state
    // it was given, else each would be placed twice.
    if (l.width) return {pi, fixed(*l.width + z)};
    // Both stages are needed; with either missing, control runs down to the not_built at the end.
    const auto& compute = stages::stages().compute_flex;
    const auto& measure = stages::stages().flex_min_max;
    if (compute && measure) {
      const stages::sized_flex f = compute(pi, b, std::nullopt, u, x);
      // Packing may turn the container into a column of items, which are then measured like any
      // child list, starting from `pi` and not from the packed state `f.pi`.
      if (const auto* fc = std::get_if<bc::flex_col>(&f.block.block_content)) return children(fc->items, false);
      const stages::para_widths w = measure(f.pi, f.block);
      return {pi, fixed(w.max + z)};
    }
  }
  if (std::holds_alternative<bc::flex_row>(c) || std::holds_alternative<bc::resolved_flex_row>(c) ||
      std::holds_alternative<bc::flex_rows>(c) || std::holds_alternative<bc::computed_flex_rows>(c)) {
    const auto& measure = stages::stages().flex_min_max;
    if (measure) {
      // Unlike the older model above, this measure hands on the stage's page state and applies the
      // block's own limits.
      const stages::para_widths w = measure(pi, b);
      return {w.pi, standard_finish(w.min, w.max, w.min, l, z)};
    }
  }
  stages::not_built("measuring flex containers (flex layout)");
}

// Gives an address that stands for the content, so blocks are told apart without comparing what
// they hold. Equal contents stored in two places get two addresses, which costs a memo hit but
// never mixes up results. Kinds without an address to go by give null, and blocks holding them are
// measured every time.
const void* content_identity(const prepack::bcontent& c) {
  namespace bc = prepack::bcontent_alt;
  return std::visit(
      [](const auto& x) -> const void* {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, bc::blocks>) return x.content.whole_address();
        else if constexpr (std::is_same_v<T, bc::flex>) return x.value.ptr().get();
        else if constexpr (std::is_same_v<T, bc::computed_table> ||
                           std::is_same_v<T, bc::computed_flex_col> || std::is_same_v<T, bc::para> ||
                           std::is_same_v<T, bc::table_anony_box> || std::is_same_v<T, bc::list_item>)
          return &*x.value;
        else if constexpr (std::is_same_v<T, bc::flex_row> || std::is_same_v<T, bc::flex_col> ||
                           std::is_same_v<T, bc::flex_rows>)
          return &*x.items;
        else if constexpr (std::is_same_v<T, bc::resolved_flex_row>) return x.row.ptr().get();
        else if constexpr (std::is_same_v<T, bc::computed_flex_rows>) return x.rows.ptr().get();
        else if constexpr (std::is_same_v<T, bc::computed_table_anony_box>) return &*x.table_blocks;
        else if constexpr (std::is_same_v<T, bc::svg> || std::is_same_v<T, bc::form_control>) return x.info.ptr().get();
        else return nullptr;
      },
      static_cast<const prepack::bcontent::variant&>(c));
}

// The content's address alone is not enough: the index keeps apart two kinds of content that hold
// the same item list, and style and background enter by address, the remaining fields by value.
// The addresses mean something only while the block lives, so whoever stores an identity must also
// keep a copy of the block, as the memos do.
std::optional<block_identity> identity_of(const prepack::block& b) {
  const void* content = content_identity(b.block_content);
  if (content == nullptr) return std::nullopt;
  return block_identity{{content, b.block_content.index(), b.block_style.ptr().get(), &*b.block_bg},
                        b.block_type,
                        b.block_size_info,
                        b.block_element_origin};
}

}  // namespace zelvar::pack::minmax
