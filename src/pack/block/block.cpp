#include "pack/block/block.h"

#include <algorithm>
#include <cmath>

#include "base/abort.h"
#include "base/stack_guard.h"
#include "css/style/queries.h"
#include "log/log.h"
#include "pack/block/abs_pos.h"
#include "pack/block/blocks.h"
#include "pack/block/forms.h"
#include "pack/block/box_rules.h"
#include "pack/block/image.h"
#include "pack/block/list_item.h"
#include "pack/block/svg.h"
#include "pack/block/relative.h"
#include "pack/block/resolve.h"
#include "pack/block/static_pos.h"
#include "pack/block/stages.h"
#include "pack/block/util.h"
#include "css/sheets/quirks.h"
#include "pack/paginator/state_records.h"

namespace zelvar::pack::block {
namespace {

// The line height a box's last lines were set in: the largest of its own
// and those of the in-flow boxes that hold them, last inside last. A box
// whose own lines are tiny (a `line-height: 0` or small-font wrapper) may
// hold lines of the usual height.
double last_lines_height(const box_content& content, double own) {
  double h = own;
  const box_content* at = &content;
  while (at != nullptr) {
    if (const auto* w = std::get_if<box_content_alt::with_abs>(at)) {
      at = &*w->content;
      continue;
    }
    const auto* list = std::get_if<box_content_alt::boxes>(at);
    if (list == nullptr) break;
    const auto last = std::find_if(list->children->rbegin(), list->children->rend(), [](const box& x) {
      return !x.box_style || css::style::queries::is_in_flow(*x.box_style);
    });
    if (last == list->children->rend()) break;
    if (last->box_style) h = std::max(h, util::line_height(*last->box_style).second);
    at = &last->box_content;
  }
  return h;
}

namespace bt = block_type_alt;
namespace bc = prepack::bcontent_alt;
namespace et = prepack::element_type_alt;
namespace mc = margin_collapsing;
using used_style::used_style_ptr;
using areas::area;

template <class T>
bool is(const block_type& t) {
  return std::holds_alternative<T>(t);
}

bool is_static_normal(const block_type& t) {
  const auto* s = std::get_if<bt::static_block>(&t);
  return s != nullptr && std::holds_alternative<static_block_type_alt::static_normal>(s->type);
}

page_info with_flags(const page_info& pi, const flags& f) {
  page_info out = pi;
  out.flags = f;
  return out;
}

const char* content_name(const prepack::bcontent& c) { return prepack::bcontent_name(c); }

// ---- The content dispatch ----

packed<bcontent_res> from_blocks_res(packed<blocks::blocks_res> r) {
  packed<bcontent_res> out{bcontent_res_alt::none{}, std::move(r.pi), std::move(r.gap), std::move(r.areas)};
  if (auto* m = std::get_if<blocks::blocks_res_alt::packed_main>(&r.res)) {
    cookie_or_rem<prepack::bcontent> rest = all_packed<prepack::bcontent>{std::move(m->cookie)};
    if (!m->remain.empty())
      rest = remaining<prepack::bcontent>{bc::blocks{std::move(m->remain), std::nullopt}};
    out.res = bcontent_res_alt::packed_main{box_content_alt::boxes{pack::boxes(std::move(m->boxes))}, std::move(rest),
                                            m->edges};
  } else if (auto* p = std::get_if<blocks::blocks_res_alt::packed_page_stuff>(&r.res)) {
    out.res = bcontent_res_alt::packed_page_stuff{bc::blocks{std::move(p->remain), std::nullopt}};
  }
  return out;
}

void refuse_cookie(const pack_less& cookie, const char* code) {
  if (cookie) abort::abort(code);
}

// A paragraph's packing, built where the dispatch returns it: the dispatch
// returns other results too, so a named result there would move.
packed<bcontent_res> pack_para_content(const stages::registry& st, const prepack::block& b, const used_style_ptr& used,
                                       const used_style::used_indent& indent, const pack_less& cookie,
                                       const prepack::para& para, const page_info& pi, const areas::areas& a) {
  packed<bcontent_res> r = st.pack_para(b.block_style, used, indent, cookie, para, pi, a);
  r.gap = mc::initial_gap;
  return r;
}

packed<bcontent_res> dispatch(bool in_columns, css::box::writing_mode replaced_mode, const prepack::block& b,
                              const used_style_ptr& used,
                              const used_style::used_indent& indent, std::int64_t column_count,
                              const pack_less& cookie, const page_info& pi, const mc::gap& bottom_gap,
                              const mc::gap& gap, const areas::areas& a, bool may_retry) {
  const css::style::style& s = *b.block_style;
  const stages::registry& st = stages::stages();
  auto other = [&](const stages::pack_other_fn& f, const char* what, const pack_less& c) {
    if (!f) stages::not_built(what);
    return f(in_columns, b, used, column_count, c, pi, bottom_gap, gap, a);
  };
  const prepack::bcontent& c = b.block_content;
  if (const auto* l = std::get_if<bc::blocks>(&c)) {
    if (css::style::queries::is_multicol(s))
      return other(st.pack_columns, "multi-column layout (the paginator's columns)", std::nullopt);
    return from_blocks_res(blocks::pack_blocks(used, css::style::direction(s), in_columns, std::nullopt, cookie,
                                               l->content, pi, bottom_gap, gap, a, may_retry));
  }
  if (const auto* p = std::get_if<bc::para>(&c)) {
    if (!st.pack_para) stages::not_built("paragraph packing (line breaking)");
    return pack_para_content(st, b, used, indent, cookie, *p->value, pi, a);
  }
  if (const auto* li = std::get_if<bc::list_item>(&c))
    return list_item::pack_list_item(used, s, in_columns, cookie, *li->value, pi, bottom_gap, gap, a, may_retry);
  if (std::holds_alternative<bc::computed_table>(c)) return other(st.pack_table, "table packing (table layout)", {});
  if (std::holds_alternative<bc::computed_table_anony_box>(c))
    return other(st.pack_table_wrapper, "tables with captions (table layout)", cookie);
  if (std::holds_alternative<bc::flex>(c)) {
    if (cookie) abort::abort("L3567");
    return other(st.pack_flex, "flex containers (flex layout)", {});
  }
  if (std::holds_alternative<bc::computed_flex_col>(c) || std::holds_alternative<bc::flex_col>(c) ||
      std::holds_alternative<bc::resolved_flex_row>(c) || std::holds_alternative<bc::computed_flex_rows>(c))
    return other(st.pack_flex, "flex containers (flex layout)", {});
  if (const auto* sv = std::get_if<bc::svg>(&c)) {
    refuse_cookie(cookie, "L1377");
    std::optional<zelvar::util::ud> ud;
    if (sv->baseline) ud = zelvar::util::ud{sv->baseline->first, sv->baseline->second};
    auto [res, after] = svg::pack_svg(replaced_mode, *used, pi, a.container,
                                      held<images::svg_image_info>(sv->info.ptr()), ud, sv->mode);
    if (std::holds_alternative<bcontent_res_alt::none>(res)) return {std::move(res), pi, gap, a};
    // Whoever met the SVG first warned that drawings are not built; the
    // box keeps its place, and the job knows content was dropped.
    log::note_failure(*pi.general->log.ptr(), log::fail_type::dropped_content_fail);
    return {std::move(res), pi, mc::initial_gap, areas::replace_area(a, after)};
  }
  if (const auto* im = std::get_if<bc::image>(&c)) {
    refuse_cookie(cookie, "L2675");
    auto [res, after] = image::pack_image(replaced_mode, *used, pi, a.container, *im->id);
    if (std::holds_alternative<bcontent_res_alt::none>(res)) return {std::move(res), pi, gap, a};
    return {std::move(res), pi, mc::initial_gap, areas::from_area(after)};
  }
  if (const auto* fc = std::get_if<bc::form_control>(&c)) {
    refuse_cookie(cookie, "L7729");
    auto [res, after] = forms::pack_form_control(s, *used, pi, a.container,
                                                 held<prepack::forms::form_control_block_info>(fc->info.ptr()));
    if (std::holds_alternative<bcontent_res_alt::none>(res)) return {std::move(res), pi, gap, a};
    return {std::move(res), pi, mc::initial_gap, areas::replace_area(a, after)};
  }
  abort::abort(std::string("unexpected content type: ") + content_name(c));
}

// Floats whose reference reaches into the page margins pack in areas that
// page furniture widens; everything else keeps its areas (none here).
std::optional<areas::areas> wide_float_areas(const block_type& t, const page_info& pi, const css::style::style& s,
                                             const areas::areas& a) {
  if (!is<bt::float_block>(t) && !is<bt::page_float_block>(t)) return std::nullopt;
  const auto* r = std::get_if<css::box::float_reference_on_page>(&css::style::float_reference(s));
  if (r == nullptr || r->value == css::box::float_reference_page::normal) return std::nullopt;
  const auto& widen = stages::stages().wide_float_areas;
  if (!widen) stages::not_built("wide floats reaching into the page margins (page furniture)");
  return widen(t, pi, s, a);
}

// ---- Remaining in-flow content ----

bool any_counts(const prepack::block_list& list, bool every) {
  return std::any_of(list.begin(), list.end(), [&](const prepack::block& b) { return util::counts_as_inflow(b, every); });
}

const prepack::block_list* children_of(const prepack::bcontent& c) {
  if (const auto* l = std::get_if<bc::blocks>(&c)) return &l->content;
  if (const auto* li = std::get_if<bc::list_item>(&c)) return &li->value->content;
  return nullptr;
}

bool out_of_flow_left_in_overflow(const page_info& pi, const prepack::block_list& list);

// A rest is typed overflowing once nothing in flow is left in it, even
// while it still holds boxes out of flow (floats met in its lines or their
// rests, block floats of a block inside it): to its own flow those are
// carried beside the next blocks, but a box that must enclose them has to
// go on with them.
bool only_out_of_flow_left(const page_info& pi, const prepack::block& b) {
  const remaining<prepack::bcontent> rest{b.block_content};
  // In flow where only in-flow blocks count (or whatever counts, for
  // content of other kinds): an overflow of a height limit, say.
  if (remaining_inflow_content(pi, rest, false)) return false;
  if (remaining_inflow_content(pi, rest, true)) return true;
  const prepack::block_list* list = children_of(b.block_content);
  return list != nullptr && out_of_flow_left_in_overflow(pi, *list);
}

bool out_of_flow_left_in_overflow(const page_info& pi, const prepack::block_list& list) {
  return std::any_of(list.begin(), list.end(), [&](const prepack::block& b) {
    return std::holds_alternative<et::overflowing>(b.block_type) && only_out_of_flow_left(pi, b);
  });
}

// Where the pieces that packing made end, at the front of a rest. A rest
// is the pieces carried on and the cut block's rest, then the blocks that
// followed it, untouched; packing never types a piece it makes original or
// original_frag, so a piece that overflowed lies before the first block so
// typed, and a walk for one stops there instead of crossing a long rest at
// every break.
prepack::block_list::iterator cut_end(const prepack::block_list& list) {
  return std::find_if(list.begin(), list.end(), [](const prepack::block& b) {
    return std::holds_alternative<et::original>(b.block_type) ||
           std::holds_alternative<et::original_frag>(b.block_type);
  });
}

// A piece of columns that overflowed their set height, or a piece that only
// overflows around one.
bool column_overflow_piece(const prepack::block& b) {
  if (!std::holds_alternative<et::overflowing>(b.block_type)) return false;
  if (const auto* l = std::get_if<bc::blocks>(&b.block_content); l != nullptr && l->column_id) return true;
  const prepack::block_list* list = children_of(b.block_content);
  return list != nullptr && std::any_of(list->begin(), cut_end(*list), column_overflow_piece);
}

// A footnote's area is stacked up from the page foot by the heights of its
// boxes, and a piece that only overflows takes no height: columns of a set
// height overflowed inside a footnote, and the pieces around them, would go
// on below the page, every piece on the page the footnote started on.
// There they go on as pieces sized by what they fill instead, each taking
// its room in the footnote area of a page after; so do such columns set
// inside other columns, whose overflowed piece would take no height in the
// outer columns' content either. Whether any was retyped.
bool size_column_overflow(prepack::bcontent& rest) {
  const prepack::block_list* list = children_of(rest);
  if (list == nullptr) return false;
  const auto front_end = cut_end(*list);
  if (std::none_of(list->begin(), front_end, column_overflow_piece)) return false;
  std::vector<prepack::block> sized(list->begin(), front_end);
  for (prepack::block& b : sized)
    if (column_overflow_piece(b)) {
      b.block_type = et::remaining{};
      size_column_overflow(b.block_content);
    }
  const std::size_t front = sized.size();
  prepack::block_list retyped = list->drop(front).with_front(std::move(sized));
  if (auto* l = std::get_if<bc::blocks>(&rest)) {
    l->content = std::move(retyped);
  } else {
    auto& li = std::get<bc::list_item>(rest);
    prepack::list_item item = *li.value;
    item.content = std::move(retyped);
    li.value = prepack::shared<prepack::list_item>(std::move(item));
  }
  return true;
}

// Whether a block is such a piece, sized. A continuation without a size
// record, holding columns, is known as one by that alone: inside a footnote
// only the retyping above makes it. A footnote's other breaks record the
// size of what went before; a piece that goes on whole keeps the type it
// had; and page sections, which also go on unsized, are cut from the
// document's flow before packing, not from a footnote's body taken out of
// it (flex items and table rows and cells keep their types in records of
// their own). Anything new that makes unsized continuations inside a
// footnote must be told apart here, or its pieces would wait for an empty
// footnote area too.
bool sized_column_piece(const prepack::block& b) {
  const auto* r = std::get_if<et::remaining>(&b.block_type);
  if (r == nullptr || r->prev_frag_size) return false;
  if (const auto* l = std::get_if<bc::blocks>(&b.block_content); l != nullptr && l->column_id) return true;
  const prepack::block_list* list = children_of(b.block_content);
  return list != nullptr && !list->empty() && sized_column_piece(list->front());
}

// Whether the height of a box in the rest below follows its content. Its
// container, and every box up to the one that clips, has no height of its
// own there, so a percentage resolves to none, as in layout; a positioned
// box takes its percentage from elsewhere, and any height set counts.
bool height_follows_content(const css::style::style& s) {
  if (css::box::is_absolutely_positioned(s.position))
    return !resolve::is_specified_value(s.height) && !resolve::is_specified_value(css::style::max_height(s));
  return !box_rules::resolve_height(s, std::nullopt) && !box_rules::resolve_max_height(s, std::nullopt);
}

bool only_floats_carried_on(const page_info& pi, const prepack::bcontent& rest);

// A box of the rest below: one that goes on as it is (the rest of a float
// cut at the page foot, a float not placed yet), or one that overflows
// without a height of its own reached and holds only such boxes.
bool carried_on(const page_info& pi, const prepack::block& b) {
  if (!std::holds_alternative<et::overflowing>(b.block_type)) return true;
  if (!height_follows_content(*b.block_style)) return false;
  return !remaining_inflow_content(pi, remaining<prepack::bcontent>{b.block_content}, false) &&
         only_floats_carried_on(pi, b.block_content);
}

// Whether a rest with nothing in flow left holds only what floats carry
// on (a float cut at the page foot, or the overflowing blocks around one),
// and no overflow of a height given to a block inside it or to a float it
// holds, or to a block inside such a float: a block that clips must still
// cut that off where that box ends.
bool only_floats_carried_on(const page_info& pi, const prepack::bcontent& rest) {
  const auto test = [&](const prepack::block& b) { return carried_on(pi, b); };
  if (const auto* p = std::get_if<bc::para>(&rest)) {
    const auto& all = stages::stages().para_outflow_all;
    if (!all) stages::not_built("scanning the rest of a paragraph (line breaking)");
    return all(*p->value, test);
  }
  const prepack::block_list* list = children_of(rest);
  return list != nullptr && std::all_of(list->begin(), list->end(), test);
}

// ---- The block body ----

// Whether the height a block's earlier fragments took can no longer change
// how it goes on. It is read only against the heights the block has of
// its own (one given, a column flex item's from its line, a minimum, a
// maximum), each of which it uses up as it goes: past all of them, the
// room left is the content's whatever came before. Tables and their
// wrappers go by their rows alone, and a wrapping flex container by its
// lines. A flex row with a height or a maximum of its own sets its line's
// foot that far below where its first piece began, a place its earlier
// pieces' height moves: only a row with neither goes by its items alone.
bool earlier_heights_spent(const prepack::block& b, const used_style::used_style& u) {
  const double before = util::prev_frags_height(b.block_type);
  if ((u.used_height && before < *u.used_height) || before < u.used_min_height ||
      (u.used_max_height && before < *u.used_max_height))
    return false;
  return std::visit(
      [&u](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, bc::resolved_flex_row>) return !u.used_height && !u.used_max_height;
        return std::is_same_v<C, bc::blocks> || std::is_same_v<C, bc::para> ||
               std::is_same_v<C, bc::computed_flex_col> || std::is_same_v<C, bc::computed_table> ||
               std::is_same_v<C, bc::computed_table_anony_box> || std::is_same_v<C, bc::list_item> ||
               std::is_same_v<C, bc::computed_flex_rows>;
      },
      b.block_content);
}

// Whether a block of a rest is the one it came from, its content looked at
// last: blocks that came back unchanged share their content's parts with
// what they came from, and one that changed differs in its fragment's
// height or its content's parts at once, so the look rarely goes deeper
// than one level.
bool block_came_back(const prepack::block& rest, const prepack::block& was) {
  if (&rest == &was) return true;
  return rest.block_type == was.block_type && rest.block_style == was.block_style && rest.block_bg == was.block_bg &&
         rest.block_size_info == was.block_size_info && rest.block_element_origin == was.block_element_origin &&
         rest.block_content == was.block_content;
}

bool blocks_came_back(const prepack::blocks& x, const prepack::blocks& y) {
  if (x.same(y)) return true;
  if (x->size() != y->size()) return false;
  for (std::size_t i = 0; i < x->size(); ++i)
    if (!block_came_back((*x)[i], (*y)[i])) return false;
  return true;
}

// Whether two rests of one list hold the same elements, those at their
// fronts compared by `same`: past both fronts, two lists that go on in the
// same stretch of one shared list hold the very same elements.
template <class T, class Same>
bool tail_came_back(const prepack::tail_list<T>& x, const prepack::tail_list<T>& y, Same same) {
  if (x.same(y)) return true;
  if (x.size() != y.size()) return false;
  const std::size_t xf = x.front_part()->size(), yf = y.front_part()->size();
  std::size_t n = x.size();
  if (x.shared_list().same(y.shared_list()) && x.from() + yf == y.from() + xf) n = std::min(n, std::max(xf, yf));
  for (std::size_t i = 0; i < n; ++i)
    if (!same(x[i], y[i])) return false;
  return true;
}

// Whether the rests of a flex container's items, in line order, are the
// items they came from.
template <class Rests>
bool item_rests_came_back(const Rests& x, const Rests& y) {
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const std::optional<prepack::block>& a = x[i];
    const std::optional<prepack::block>& c = y[i];
    if (a.has_value() != c.has_value() || (a && !block_came_back(*a, *c))) return false;
  }
  return true;
}

bool cell_came_back(const prepack::cell& x, const prepack::cell& y) {
  const auto* a = std::get_if<prepack::cell_alt::cell>(&x);
  const auto* c = std::get_if<prepack::cell_alt::cell>(&y);
  if (a == nullptr || c == nullptr) return x == y;
  if (a->value.same(c->value)) return true;
  const prepack::cell0& u = *a->value;
  const prepack::cell0& v = *c->value;
  return u.cell_type == v.cell_type && u.cell_content.second == v.cell_content.second &&
         blocks_came_back(u.cell_content.first, v.cell_content.first) && u == v;
}

bool row_came_back(const prepack::row& x, const prepack::row& y) {
  if (x.row_type != y.row_type || !(x.row_breaks == y.row_breaks)) return false;
  if (!x.row_content.same(y.row_content)) {
    if (x.row_content->size() != y.row_content->size()) return false;
    for (std::size_t i = 0; i < x.row_content->size(); ++i)
      if (!cell_came_back((*x.row_content)[i], (*y.row_content)[i])) return false;
  }
  return x == y;
}

// Whether a paragraph's rest is the paragraph it came from. Its items hold
// the floats it carries, and a look at their value walks a changed one
// down to its last block: the floats are looked at first, each as a block
// of a rest.
bool para_came_back(const prepack::para& a, const prepack::para& c) {
  if (!a.para_spans.same(c.para_spans) || a.current_line_number != c.current_line_number) return false;
  const auto& all = stages::stages().para_outflow_all;
  if (!all) stages::not_built("scanning the rest of a paragraph (line breaking)");
  std::vector<prepack::block> x, y;
  all(a, [&](const prepack::block& b) { x.push_back(b); return true; });
  all(c, [&](const prepack::block& b) { y.push_back(b); return true; });
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (!block_came_back(x[i], y[i])) return false;
  return a == c;
}

// Whether the rest of a block's content is the content it was given, the
// blocks inside looked at before the records around them.
bool came_back_unchanged(const prepack::bcontent& rest, const prepack::bcontent& was) {
  if (const auto* r = std::get_if<bc::blocks>(&rest)) {
    const auto* w = std::get_if<bc::blocks>(&was);
    return w != nullptr && r->column_id == w->column_id && tail_came_back(r->content, w->content, block_came_back);
  }
  if (const auto* r = std::get_if<bc::para>(&rest)) {
    const auto* w = std::get_if<bc::para>(&was);
    if (w == nullptr) return false;
    if (r->value.same(w->value)) return true;
    return para_came_back(*r->value, *w->value);
  }
  if (const auto* r = std::get_if<bc::computed_flex_col>(&rest)) {
    const auto* w = std::get_if<bc::computed_flex_col>(&was);
    if (w == nullptr) return false;
    if (r->value.same(w->value)) return true;
    const prepack::flex_col_items& x = r->value->flex_col_items;
    const prepack::flex_col_items& y = w->value->flex_col_items;
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i)
      if (x[i].flex_col_item_used_height != y[i].flex_col_item_used_height ||
          !block_came_back(*x[i].flex_col_item_block, *y[i].flex_col_item_block))
        return false;
    return *r->value == *w->value;
  }
  if (const auto* r = std::get_if<bc::resolved_flex_row>(&rest)) {
    const auto* w = std::get_if<bc::resolved_flex_row>(&was);
    if (w == nullptr) return false;
    if (r->row.ptr() == w->row.ptr()) return true;
    const auto& items = stages::stages().flex_row_items;
    if (!items) stages::not_built("comparing the rest of a flex row (flex layout)");
    return item_rests_came_back(items(*r), items(*w)) && r->row == w->row;
  }
  if (const auto* r = std::get_if<bc::computed_flex_rows>(&rest)) {
    const auto* w = std::get_if<bc::computed_flex_rows>(&was);
    if (w == nullptr) return false;
    if (r->rows.ptr() == w->rows.ptr()) return true;
    const auto& items = stages::stages().flex_rows_items;
    if (!items) stages::not_built("comparing the rest of a wrapping flex container (flex layout)");
    return item_rests_came_back(items(*r), items(*w)) && r->rows == w->rows;
  }
  if (const auto* r = std::get_if<bc::list_item>(&rest)) {
    const auto* w = std::get_if<bc::list_item>(&was);
    if (w == nullptr) return false;
    if (r->value.same(w->value)) return true;
    return r->value->marker == w->value->marker &&
           tail_came_back(r->value->content, w->value->content, block_came_back);
  }
  if (const auto* r = std::get_if<bc::computed_table_anony_box>(&rest)) {
    const auto* w = std::get_if<bc::computed_table_anony_box>(&was);
    return w != nullptr && blocks_came_back(r->table_blocks, w->table_blocks) && *r == *w;
  }
  if (const auto* r = std::get_if<bc::computed_table>(&rest)) {
    const auto* w = std::get_if<bc::computed_table>(&was);
    if (w == nullptr) return false;
    if (r->value.same(w->value)) return true;
    return tail_came_back<prepack::row>(r->value->computed_body, w->value->computed_body, row_came_back) &&
           *r->value == *w->value;
  }
  return false;
}

struct body_result {
  block_res res;
  page_info pi;
  mc::gap gap;
  areas::areas areas;
  bool pushed = false;  // `none`: everything as it came in
};

bool avoids_break_inside(const block_type& t, const css::style::style& s) {
  return is<bt::page_float_block>(t) || css::style::page_break_inside(s) == css::box::page_break::avoid;
}

bool overflow_clips(const css::style::style& s) {
  const css::box::overflow o = css::style::overflow(s);
  return o == css::box::overflow::hidden || o == css::box::overflow::clip;
}

bool is_column_flex(const prepack::bcontent& c) {
  return std::holds_alternative<bc::computed_flex_col>(c) || std::holds_alternative<bc::flex_col>(c);
}

bool has_top_edge(const used_style::used_style& u) {
  return u.used_borders.borders_border_top_width.value != 0 || u.used_padding_top != 0;
}
bool has_bottom_edge(const used_style::used_style& u) {
  return u.used_borders.borders_border_bottom_width.value != 0 || u.used_padding_bottom != 0;
}

// A continuation fragment inserts grid room at its end only: it has no
// start edge left to pad.
css::box::resize_insert resize_insert_continuation(css::box::resize_insert v) {
  using ri = css::box::resize_insert;
  switch (v) {
    case ri::insert_margin_equal:
    case ri::insert_margin_prefer_start:
    case ri::insert_margin_prefer_end:
    case ri::insert_margin_only_end: return ri::insert_margin_only_end;
    case ri::insert_padding_equal:
    case ri::insert_padding_prefer_start:
    case ri::insert_padding_prefer_end:
    case ri::insert_padding_only_end: return ri::insert_padding_only_end;
    default: return ri::insert_none;
  }
}

// The style of a fragment that continues under `slice`: its top edge is
// gone (the border width and top radii, the top margin and padding).
css::style::style_ptr sliced_continuation_style(const css::style::style_ptr& s) {
  auto out = std::make_shared<css::style::style>(*s);
  auto borders = std::make_shared<css::box::borders>(*s->borders);
  borders->borders_border_top_width.value = 0;
  borders->borders_border_top_left_radius = css::box::radius{};
  borders->borders_border_top_right_radius = css::box::radius{};
  out->borders = std::shared_ptr<const css::box::borders>(std::move(borders));
  out->margin_top = css::box::margin_length{0};
  out->padding_top = css::box::padding_length{0};
  css::style::style_ptr p = out;
  return css::style::set_resize_insert(p, resize_insert_continuation(css::style::resize_insert(*s)));
}

css::style::style_ptr overflowing_style(const css::style::style_ptr& s) {
  auto out = std::make_shared<css::style::style>(*s);
  auto borders = std::make_shared<css::box::borders>(*s->borders);
  borders->borders_border_top_width.value = 0;
  borders->borders_border_bottom_width.value = 0;
  borders->borders_border_left_color = css::color::color{css::color::computed::transparent{}};
  borders->borders_border_right_color = css::color::color{css::color::computed::transparent{}};
  out->borders = std::shared_ptr<const css::box::borders>(std::move(borders));
  out->margin_top = out->margin_bottom = css::box::margin_length{0};
  out->padding_top = out->padding_bottom = css::box::padding_length{0};
  return out;
}

// A background image that does not repeat down the box is painted on the
// first fragment only: later fragments keep the layer without its image.
prepack::bg first_fragment_only(const prepack::bg& l) {
  if (const auto* im = std::get_if<prepack::bg_alt::bg_image>(&l))
    if (im->bg_repeat.vertical == css::box::repeat_style_component::no_repeat)
      return prepack::bg_alt::no_bg_image{im->bg_clip};
  return l;
}

struct remain_value {
  enum class kind : std::uint8_t { empty_remaining, remaining, overflowing, none } k = kind::none;
  prepack::bcontent content;
  less_cookie cookie = less_cookie_alt::no_break_avail{};
};

// The page-state flags a block's content packs under.
flags child_flags(const block_type& t, const css::style::style& s, const used_style::used_style& u, flags own) {
  flags child = own;
  child.content_follows = own.content_follows_child;
  child.content_follows_child = true;
  if (!is<bt::inflow_block>(t)) child.pack_page_stuff = child.pack_column_stuff = false;
  if (is<bt::absolute_block>(t) || is<bt::static_block>(t) || is<bt::inline_block>(t) || is<bt::flex_block>(t))
    child.max_page_area = true;
  // Only the normal flow and column flex items can be given more room by
  // the item that asked for a refusal; elsewhere a refusal means another
  // column or page. A table's captions, refused, go on as plain blocks.
  if (!is<bt::inflow_block>(t) && !is<bt::flex_col_item>(t)) child.refuse_unfit = false;
  if (is<bt::inflow_block>(t) &&
      (css::style::page_break_inside(s) == css::box::page_break::avoid || mc::has_nonzero_height(u)))
    child.pack_page_stuff = child.pack_column_stuff = false;
  return child;
}

bool width_is_definite(const css::style::style& s) {
  return std::holds_alternative<css::box::width_length>(s.width) ||
         std::holds_alternative<css::box::width_percent>(s.width) ||
         std::holds_alternative<css::box::width_percent_plus_length>(s.width);
}

// A block whose writing mode differs from its fragmentainer's: its content
// packs in its own frame into one area that practically never ends, and
// the box is marked to be turned back when painted. It never breaks.
body_result pack_orthogonal(const pack_block_args& args, const prepack::block& b, const used_style_ptr& used,
                            const page_info& pi0, const mc::gap& bottom_gap, const mc::gap& gap,
                            const areas::areas& a0) {
  const block_type& t = args.type;
  const css::style::style& s = *b.block_style;
  const used_style::used_style& u = *used;
  const css::box::writing_mode mode = css::style::writing_mode(s);
  const bool vertical = mode == css::box::writing_mode::vertical;
  const body_result pushed{block_res_alt::none{}, pi0, gap, a0, true};
  const bool right_page = is_right_page(pi0);
  const mc::block_view view = mc::view_of(b);
  const bool in_flow = css::style::queries::is_in_flow(s);
  const bool definite = width_is_definite(s);
  const bool col_item = is<bt::flex_col_item>(t);
  const bool floated_right = std::holds_alternative<css::box::float_placement_right>(s.float_placement);
  const prepack::bcontent& c = b.block_content;
  const bool replaced = std::holds_alternative<bc::image>(c) || std::holds_alternative<bc::svg>(c);
  const bool table = std::holds_alternative<bc::computed_table>(c) ||
                     std::holds_alternative<bc::computed_table_anony_box>(c);

  page_info child = pi0;
  {
    general g = *pi0.general;
    g.writing_mode = mode;
    child.general = general_record(std::move(g));
    flags f = pi0.flags;
    f.pack_page_stuff = f.pack_column_stuff = false;
    child.flags = child_flags(t, s, u, f);
  }

  bool max_area = pi0.flags.max_page_area;
  areas::areas a = a0;
  // Each restart moves down to a strictly wider strip, so this ends.
  for (;;) {
    areas::areas room_areas;
    if (in_flow) {
      room_areas = mc::apply_gap_to_bottom(mc::add_margin(bottom_gap, used_style::used_margin_bottom(u)),
                                           mc::apply_gap(mc::add_margin(gap, used_style::used_margin_top(u)), a));
    } else {
      room_areas = areas::shrink_bottom(
          areas::shrink_top(mc::apply_gap_to_bottom(bottom_gap, mc::apply_gap(gap, a)), used_style::used_margin_top(u)),
          used_style::used_margin_bottom(u));
    }
    area strip = room_areas.container;
    if (!room_areas.available.empty()) {
      strip = room_areas.available.front();
      strip.bottom = room_areas.container.bottom;
    }
    const double room = areas::area_width(strip) - used_style::horizontal_margins_borders_padding(u);
    const auto wider = [&] { return areas::skip_to_wider(a); };
    if (!col_item) {
      const double w = used_style::margin_box_width(u);
      if (floated_right) strip.left = strip.right - w;
      else strip.right = strip.left + w;
    }
    if (is<bt::flex_rows_item>(t)) strip.bottom += used_style::border_bottom_width(u) + u.used_padding_bottom;
    if (is<bt::inflow_block>(t) && (table || replaced)) {
      strip.left += used_style::used_margin_left(u);
      strip.right -= used_style::used_margin_right(u);
    }
    areas::areas h_areas = mc::block_content_areas(t, view, u, args.direction, areas::replace_area(room_areas, strip));
    const double t0 = h_areas.container.top, l0 = h_areas.container.left, r0 = h_areas.container.right;
    const double span = areas::area_width(h_areas.container);
    const double extent = u.used_height ? *u.used_height : span;
    if (u.used_height && *u.used_height > span && !max_area && !pi0.general->packs_whole) return pushed;
    const auto restart = [&](const areas::areas& from) {
      max_area = false;
      child.flags.max_page_area = false;
      a = from;
    };
    if (u.used_width > room && definite) {
      if (auto w = wider()) {
        restart(*w);
        continue;
      }
    }

    auto inner = std::make_shared<used_style::used_style>(u);
    if (!replaced) {
      inner->used_width = extent;
      const bool image_button = [&] {
        const auto* fc = std::get_if<bc::form_control>(&c);
        return fc != nullptr && std::holds_alternative<prepack::forms::form_control_block_info_alt::image_button>(
                                    *fc->info.ptr());
      }();
      if (col_item || definite || image_button) inner->used_height = u.used_width;
      else inner->used_height.reset();
    }
    const used_style_ptr inner_used = used_style::canonical_used_style(std::move(inner));
    const area packing = vertical ? area{t0, -1000000, r0, r0 + extent} : area{t0 - extent, -1000000, l0, l0 + extent};
    const css::box::writing_mode replaced_mode =
        vertical ? css::box::writing_mode::horizontal : css::box::writing_mode::vertical;
    packed<bcontent_res> content =
        pack_content(args.in_columns, replaced_mode, b, inner_used, box_rules::used_text_indent(s, extent), 1,
                     std::nullopt, child, mc::initial_gap, mc::initial_gap, areas::from_area(packing));
    if (std::holds_alternative<bcontent_res_alt::packed_page_stuff>(content.res))
      abort::abort("horizontal to vertical block: unexpected Res.");
    if (std::holds_alternative<bcontent_res_alt::none>(content.res)) {
      if (auto w = wider()) {
        restart(*w);
        continue;
      }
      return pushed;
    }
    auto& main = std::get<bcontent_res_alt::packed_main>(content.res);
    const double taken = packing.top - mc::apply_gap(content.gap, content.areas).container.top;
    if (taken > room && !definite) {
      if (auto w = wider()) {
        restart(*w);
        continue;
      }
    }
    if (std::holds_alternative<remaining<prepack::bcontent>>(main.rest)) {
      // A block nested here that is pushed for want of width breaks the
      // content before it, and the content of a block that never breaks
      // has nowhere to put the rest: packed again whole, the nested blocks
      // take their own extent, as the first of them does on an empty page.
      if (!child.general->packs_whole) {
        general g = *child.general;
        g.packs_whole = true;
        child.general = general_record(std::move(g));
        continue;
      }
      // What still does not fit (after a block sized on the practically
      // unbounded area, say) has no later area to go to: it is left out,
      // and the job says so.
      util::report_dropped_block(pi0);
    }
    box_content placed = std::move(main.content);
    used_style::box_rect content_box{l0, t0, r0 - l0, extent};
    if (!(definite || col_item || (replaced && !vertical))) {
      if (floated_right) {
        h_areas = areas::set_left(h_areas, r0 - taken);
        placed = util::move_content(placed, r0 - taken - l0, 0);
        content_box = {r0 - taken, t0, taken, extent};
      } else {
        h_areas = areas::set_right(h_areas, l0 + taken);
        if (vertical) placed = util::move_content(placed, l0 + taken - r0, 0);
        content_box = {l0, t0, taken, extent};
      }
    }
    const used_style::box_rect border = used_style::content_box_to_border_box(u, content_box);
    pack::box bx{border.x, border.y, border.width, border.height, std::move(placed), b.block_style,
                 held<used_style::used_style>(used), prepack::shared<prepack::element_origin>(b.block_element_origin),
                 b.block_type};
    bx.rotate_content = true;
    // A float narrows the areas it came with, which the lines beside it
    // go on in, as an upright float does: its own strip is only as wide as
    // the float, and after a restart in a wider strip `a` has lost the
    // narrower room above it.
    const bool floated = mc::margin_kind_of(t) == mc::margin_kind::float_;
    const mc::after_block_result ab =
        mc::after_block(t, right_page, view, u, mc::initial_gap, floated ? a0 : h_areas, mc::initial_gap, h_areas,
                        areas::shrink_top(h_areas, extent), false, false);
    // The content's state goes on under the block's own flags, back in the
    // fragmentainer's writing mode.
    page_info out = content.pi;
    general g = *out.general;
    g.writing_mode = pi0.general->writing_mode;
    g.packs_whole = pi0.general->packs_whole;
    out.general = general_record(std::move(g));
    out.flags = pi0.flags;
    out.flags.max_page_area = max_area && pi0.flags.max_page_area;
    areas::areas after = in_flow ? areas::set_top(a0, ab.areas.container.top) : ab.areas;
    return {block_res_alt::packed_main{std::move(bx),
                                       all_packed<prepack::block>{less_cookie_alt::pack_less_not_yet_implemented{}},
                                       {t0, t0 - extent}},
            std::move(out), ab.gap, std::move(after)};
  }
}

// Whether content packed below `a` stacks onto it: both of one kind, a
// list of blocks, a table's pieces, flex lines, columns or a list item's
// content.
bool stacks_onto(const box_content& a, const box_content& b) {
  namespace ba = box_content_alt;
  const bool kind = std::holds_alternative<ba::boxes>(a) || std::holds_alternative<ba::table_anony_box>(a) ||
                    std::holds_alternative<ba::flex>(a) || std::holds_alternative<ba::columns>(a) ||
                    std::holds_alternative<ba::list>(a);
  return kind && a.index() == b.index();
}

// The list `into` followed by the list that `part` reads from each piece,
// made once for all the pieces.
template <class T, class F>
list_of<T> extended(const list_of<T>& into, const std::vector<box_content>& pieces, F part) {
  std::vector<T> all = *into;
  for (const box_content& c : pieces) {
    const list_of<T>& more = part(c);
    all.insert(all.end(), more->begin(), more->end());
  }
  return list_of<T>(std::move(all));
}

// Appends the pieces packed below `into`, each one that stacks onto it.
void append_contents(box_content& into, const std::vector<box_content>& pieces) {
  namespace ba = box_content_alt;
  if (pieces.empty()) return;
  if (auto* x = std::get_if<ba::boxes>(&into)) {
    x->children = extended(x->children, pieces, [](const box_content& c) { return std::get<ba::boxes>(c).children; });
  } else if (auto* x = std::get_if<ba::table_anony_box>(&into)) {
    x->children =
        extended(x->children, pieces, [](const box_content& c) { return std::get<ba::table_anony_box>(c).children; });
  } else if (auto* x = std::get_if<ba::flex>(&into)) {
    x->lines = extended(x->lines, pieces, [](const box_content& c) { return std::get<ba::flex>(c).lines; });
  } else if (auto* x = std::get_if<ba::columns>(&into)) {
    multicols m = *x->cols;
    m.columns =
        extended(m.columns, pieces, [](const box_content& c) { return std::get<ba::columns>(c).cols->columns; });
    m.rules = extended(m.rules, pieces, [](const box_content& c) { return std::get<ba::columns>(c).cols->rules; });
    x->cols = shared<multicols>(std::move(m));
  } else if (auto* x = std::get_if<ba::list>(&into)) {
    listbox l = *x->item;
    l.list_content =
        extended(l.list_content, pieces, [](const box_content& c) { return std::get<ba::list>(c).item->list_content; });
    for (const box_content& c : pieces)
      if (!l.markerbox) l.markerbox = std::get<ba::list>(c).item->markerbox;
    x->item = shared<listbox>(std::move(l));
  }
}

// The lowest edge that a content draws, or `low` when that is lower. A
// piece that overflows a height of its own takes no room where it stands,
// and still draws below it: so do the lines of a paragraph, or of an inline
// block, shorter than they are.
double drawn_bottom(const box_content& c, double low);
double drawn_bottom(const pack::box& b, double low) {
  return drawn_bottom(b.box_content, std::min<double>(low, b.box_y - b.box_h));
}
double drawn_bottom(const pack::boxes& list, double low) {
  for (const pack::box& b : *list) low = drawn_bottom(b, low);
  return low;
}
// A line's own foot is in its box; what reaches lower in it is an atomic
// inline (its own content overflowing it), maybe inside spans.
double drawn_bottom(const spanbox_list& items, double low) {
  for (const spanbox& item : items) {
    if (const auto* span = std::get_if<nested_spanbox>(&item))
      low = stack_guard::run([&] { return drawn_bottom(*span->spanbox_content, low); });
    else if (const auto* inline_box = std::get_if<pack::box>(&item))
      low = drawn_bottom(*inline_box, low);
  }
  return low;
}
double drawn_bottom(const box_content& c, double low) {
  namespace ba = box_content_alt;
  // Nesting depth follows the document; deep trees continue on a fresh stack.
  return stack_guard::run([&] {
    if (const auto* x = std::get_if<ba::with_abs>(&c)) return drawn_bottom(*x->content, low);
    if (const auto* x = std::get_if<ba::boxes>(&c)) return drawn_bottom(x->children, low);
    if (const auto* x = std::get_if<ba::table_anony_box>(&c)) return drawn_bottom(x->children, low);
    if (const auto* x = std::get_if<ba::list>(&c)) return drawn_bottom(x->item->list_content, low);
    if (const auto* x = std::get_if<ba::para>(&c)) {
      // The floats set between the lines are boxes of their own.
      for (const parabox& item : *x->items) {
        if (const auto* line = std::get_if<linebox>(&item))
          low = drawn_bottom(*line->linebox_content, std::min<double>(low, line->linebox_base - line->linebox_depth));
        else
          low = drawn_bottom(std::get<pack::box>(item), low);
      }
    } else if (const auto* x = std::get_if<ba::flex>(&c)) {
      for (const flexlinebox& l : *x->lines)
        low = drawn_bottom(l.flexlinebox_items, std::min<double>(low, l.flexlinebox_y - l.flexlinebox_h));
    } else if (const auto* x = std::get_if<ba::table>(&c)) {
      for (const rowboxes* rows : {&x->grid->thead, &x->grid->tbody, &x->grid->tfoot})
        for (const rowbox& r : **rows) low = drawn_bottom(r.row_content, low);
    } else if (const auto* x = std::get_if<ba::table_row>(&c)) {
      for (const tablecellbox& cell : *x->cells) low = drawn_bottom(cell.tablecell_content, low);
    } else if (const auto* x = std::get_if<ba::columns>(&c)) {
      for (const columnbox& col : *x->cols->columns)
        low = drawn_bottom(col.column_content, std::min<double>(low, col.column_y - col.column_h));
    }
    return low;
  });
}

// A box that is never split (a positioned box, an inline block) has no
// later page or column for what its content hands back: the content after
// a forced break, or what overflows columns of a height of their own. That
// goes on below, in the same box and the same deep area, round after
// round, as it would on the pages that follow in normal flow. The rounds
// stop when nothing remains. They also stop, leaving the rest out with an
// error, when a round gives no packed content, hands back the very rest it
// was given, or packs content of another kind than the first piece (it
// could not be joined to it), and after the last round the bound allows.
void pack_rest_below(packed<bcontent_res>& content, bool in_columns, const prepack::block& b,
                     const used_style_ptr& used, std::int64_t columns, const flags& child, const mc::gap& bottom_gap,
                     bool may_retry, const page_info& pi) {
  auto* main = std::get_if<bcontent_res_alt::packed_main>(&content.res);
  if (main == nullptr || std::holds_alternative<all_packed<prepack::bcontent>>(main->rest)) return;
  // Each round starts below all that the rounds before it drew, as the next
  // page would: the rest of columns of a set height overflows them, and
  // takes no room.
  const auto below = [&](const box_content& drawn) {
    const double y = content.areas.container.top;
    const double low = drawn_bottom(drawn, y);
    // A line's foot is found again from its baseline, and may miss the
    // edge it ends on by a rounding: that is no overflow.
    if (low < y - 1e-6) content.areas = areas::set_top(std::move(content.areas), low);
  };
  below(main->content);
  // A round that hands back another rest has mostly placed some of it, so
  // the rounds end with it. The bound stops a rest that changes without
  // shrinking; it also cuts a box holding more forced breaks than it allows,
  // whose content after the last round is left out. The pieces are joined
  // once, at the end: joined round by round, a long rest in many rounds
  // would copy what came before it each time.
  constexpr int max_rounds = 1 << 16;
  std::vector<box_content> pieces;
  bool left_out = true;
  for (int round = 0; round < max_rounds; ++round) {
    const auto* rem = std::get_if<remaining<prepack::bcontent>>(&main->rest);
    if (rem == nullptr) {
      left_out = false;
      break;
    }
    prepack::block rest = b;
    rest.block_content = rem->rest;
    // The rest is packed under the flags the content first had, as on a
    // new page: its area is the largest there is, so nothing of it is
    // refused for want of room. The gap goes on from the round before,
    // though: the margins on either side of the break collapse as between
    // siblings, not as at the top of a page.
    content.pi.flags = child;
    packed<bcontent_res> next =
        pack_content(in_columns, css::style::writing_mode(*b.block_style), rest, used,
                     box_rules::used_text_indent(*b.block_style, used->used_width), columns, std::nullopt,
                     content.pi, bottom_gap, content.gap, content.areas, may_retry);
    auto* more = std::get_if<bcontent_res_alt::packed_main>(&next.res);
    const auto* left = more ? std::get_if<remaining<prepack::bcontent>>(&more->rest) : nullptr;
    if (more == nullptr || (left != nullptr && left->rest == rest.block_content) ||
        !stacks_onto(main->content, more->content))
      break;
    main->rest = std::move(more->rest);
    main->edges.second = more->edges.second;
    content.pi = std::move(next.pi);
    content.gap = next.gap;
    content.areas = std::move(next.areas);
    below(more->content);
    pieces.push_back(std::move(more->content));
  }
  append_contents(main->content, pieces);
  if (!left_out) return;
  util::report_dropped_block(pi);
  main->rest = all_packed<prepack::bcontent>{less_cookie_alt::no_break_avail{}};
}

// The result is built where pack_block returns it, so `pushed` tells the
// block pushed to the next page (the result then `none` as the block came
// in) apart from a placed one.
packed<block_res> block_body(const pack_block_args& args, const prepack::block& b, const used_style_ptr& used0,
                             const page_info& pi0, const mc::gap& bottom_gap, const mc::gap& gap,
                             const areas::areas& a0, bool& was_pushed) {
  const block_type& t = args.type;
  const css::style::style& s = *b.block_style;
  // Made only on the paths that push the block: most blocks place, and the
  // page state and areas it copies are the largest records a block makes.
  const auto pushed = [&] {
    was_pushed = true;
    return packed<block_res>{block_res_alt::none{}, pi0, gap, a0};
  };
  if (css::style::writing_mode(s) != pi0.general->writing_mode && !is<bt::flex_col_item>(t)) {
    body_result o = pack_orthogonal(args, b, used0, pi0, bottom_gap, gap, a0);
    was_pushed = o.pushed;
    return {std::move(o.res), std::move(o.pi), std::move(o.gap), std::move(o.areas)};
  }

  const std::optional<page_info> reset = util::reset_footnote_counter_if(b, pi0);
  const page_info& pi1 = reset ? *reset : pi0;
  const bool right_page = is_right_page(pi1);
  const mc::block_view view = mc::view_of(b);
  const mc::before_result before =
      mc::before_block(t, right_page, view, bottom_gap, gap, args.top_limit, a0, args.direction, used0);
  const used_style_ptr& used = before.used;
  areas::areas content_areas = before.content;
  const bool extended = overflow_clips(s) &&
                        util::height_limit_reached(b.block_type, *used, areas::container_height(content_areas));
  if (extended) content_areas = areas::shrink_bottom(content_areas, -100000);
  const std::int64_t columns =
      std::holds_alternative<bc::blocks>(b.block_content) ? util::column_count(s, used->used_width) : 1;

  flags own = pi1.flags;
  if (before.cleared) own.max_page_area = false;
  const flags child = child_flags(t, s, *used, own);

  const auto* class_c = args.cookie ? std::get_if<less_cookie_alt::class_c>(&*args.cookie) : nullptr;
  // The content reads the state under its own flags, copied only when
  // they differ from the block's.
  std::optional<page_info> child_pi;
  if (class_c == nullptr && !(child == pi1.flags)) child_pi = with_flags(pi1, child);
  // A column item that may not shrink grows with its content (below).
  const bool col_item_grows = [&] {
    const auto* fc = std::get_if<bt::flex_col_item>(&t);
    return fc != nullptr && !(fc->shrink && css::style::flex_shrink(s).value != 0);
  }();
  const bool sized_by_content = !resolve::is_specified_value(s.height) && !used->used_max_height;
  // Whether this block's height is its content's and nothing else's, for
  // a flex container among that content: a minimum height may hold it
  // taller. A flex item learns from its container whether the container's
  // height is (a column's items are sized from it, a row's stretched items
  // take it); a row item stretched to such a height grows with its content
  // like a column item (its own minimum height is only a floor there).
  const auto& min_h = css::style::min_height(s);
  const bool content_only =
      sized_by_content && !(resolve::is_specified_value(min_h) && resolve::resolve_value(min_h, 1.0).value_or(1) > 0);
  const bool container_from_content = util::height_from_content();
  const bool row_item_grows = is<bt::flex_row_item>(t) && container_from_content && sized_by_content;
  const bool from_content = is<bt::flex_col_item>(t) ? col_item_grows && content_only && container_from_content
                            : is<bt::flex_row_item>(t) ? row_item_grows && content_only
                                                       : is<bt::inflow_block>(t) && content_only;
  const util::content_height_scope content_height(from_content);
  packed<bcontent_res> content = class_c != nullptr
                                     ? packed<bcontent_res>{class_c->state->res, class_c->state->pi,
                                                            class_c->state->gap, class_c->state->areas}
                                     : pack_content(args.in_columns, css::style::writing_mode(s), b, used,
                                                    box_rules::used_text_indent(s, used->used_width), columns,
                                                    args.cookie, child_pi ? *child_pi : pi1, before.bottom_gap,
                                                    before.top_gap, content_areas, args.may_retry);
  if (class_c == nullptr && (is<bt::absolute_block>(t) || is<bt::inline_block>(t)))
    pack_rest_below(content, args.in_columns, b, used, columns, child, before.bottom_gap, args.may_retry, pi1);
  if (extended) {
    content_areas = areas::shrink_bottom(content_areas, 100000);
    content.areas = areas::shrink_bottom(content.areas, 100000);
  }
  if (std::holds_alternative<bcontent_res_alt::none>(content.res)) return pushed();
  mc::after_content_result after = mc::after_content(t, view, *used, content.gap, content.areas);

  // The content's state goes on under the block's own flags: taken over,
  // not copied. Only a class C cookie wants it back under the content's
  // flags, and builds that from this one.
  const flags content_flags = content.pi.flags;
  page_info pi_out = std::move(content.pi);
  pi_out.flags = own;
  // A float cut at the foot inside the content lies in the room the
  // blocks after this one share, unless this block keeps its floats in.
  if (is<bt::float_block>(t) || (is<bt::inflow_block>(t) && !util::establishes_fc_any(b)))
    pi_out.flags.float_drawn_to_foot = own.float_drawn_to_foot || content_flags.float_drawn_to_foot;
  if (is<bt::float_block>(t) || is<bt::footnote_block>(t) || is<bt::page_float_block>(t) || is<bt::inflow_block>(t) ||
      is<bt::flex_col_item>(t))
    pi_out.flags.max_page_area = content_flags.max_page_area;

  if (auto* ps = std::get_if<bcontent_res_alt::packed_page_stuff>(&content.res)) {
    prepack::block rest{ps->rest, b.block_style, b.block_element_origin, b.block_type, b.block_bg, {}};
    mc::after_block_result ab = mc::after_block(t, right_page, view, *used, gap, a0, after.gap, content_areas,
                                                after.areas, false, before.cleared);
    return {block_res_alt::packed_page_stuff{std::move(rest)}, std::move(pi_out), ab.gap, std::move(ab.areas)};
  }
  auto& main = std::get<bcontent_res_alt::packed_main>(content.res);
  const auto [ct, cb] = main.edges;

  // Content edges and heights.
  const bool every_counts = util::establishes_fc(b) || !(is<bt::inflow_block>(t) || is_static_normal(t));
  bool rest_inflow = remaining_inflow_content(pi_out, main.rest, every_counts);
  // A footnote's area is as tall as its box, and so is a flex item's room
  // in its line or a growing column item's in its column: a continuation
  // typed overflowing would be sized to nothing and draw the floats its
  // inner blocks still hold below the page, or under whatever follows the
  // item, where a block-level float of its own goes on inside the box.
  if (!rest_inflow && (is<bt::footnote_block>(t) || is<bt::flex_row_item>(t) || is<bt::flex_rows_item>(t) ||
                       col_item_grows))
    if (const auto* r = std::get_if<remaining<prepack::bcontent>>(&main.rest))
      if (const prepack::block_list* list = children_of(r->rest))
        rest_inflow = out_of_flow_left_in_overflow(pi_out, *list);
  if (is<bt::footnote_block>(t))
    if (auto* r = std::get_if<remaining<prepack::bcontent>>(&main.rest))
      if (size_column_overflow(r->rest)) rest_inflow = true;
  // Columns enclose their floats: a float's rest left in them goes on in
  // columns of its own height on the next page, not in a container sized
  // to nothing with what follows drawn over it. Asked of the columns' own
  // break only: a box around them that asks what remains of them for
  // content in flow must not take that rest for it (it would end with an
  // overflow of the columns' height), and asked inside that reading, the
  // walk down nested columns branched at every level.
  if (!rest_inflow)
    if (const auto* r = std::get_if<remaining<prepack::bcontent>>(&main.rest))
      if (const auto* l = std::get_if<bc::blocks>(&r->rest); l != nullptr && l->column_id)
        rest_inflow = out_of_flow_left_in_overflow(pi_out, l->content);
  areas::areas after_areas = std::move(after.areas);  // its last reader
  if (rest_inflow) {
    // Its line goes on to the area's foot, but an area deep enough for
    // any measure has no foot the item may claim: measured, the item ends
    // with its content, where a forced break ended it.
    if (is<bt::flex_row_item>(t)) {
      if (!util::measuring()) after_areas = areas::set_top(after_areas, content_areas.container.bottom);
    }
    else if (!every_counts) after_areas = areas::set_top(after_areas, areas::full_width_bottom_top(after_areas));
  }
  const bool is_remaining_type = std::holds_alternative<et::remaining>(b.block_type);
  double top = content_areas.container.top;
  if (is_column_flex(b.block_content)) top = ct;
  else if (!every_counts && !is_remaining_type && !has_top_edge(*used)) top = ct;
  double bottom = after_areas.container.top;
  if (!every_counts && !has_bottom_edge(*used) && !used->used_height && !rest_inflow && !after.applied) bottom = cb;
  const double d = top - bottom;
  const bool table = std::holds_alternative<bc::computed_table>(b.block_content) ||
                     std::holds_alternative<bc::computed_table_anony_box>(b.block_content);
  const bool is_overflowing = std::holds_alternative<et::overflowing>(b.block_type);
  double f;
  bool height_limited = true;
  if (is_overflowing) {
    f = 0;
  } else if (table || util::is_unsized_fragment(b.block_type)) {
    f = d;
    height_limited = false;
  } else {
    f = util::remaining_height(*used, d, util::prev_frags_height(b.block_type));
  }
  // Such an item is raised to its content wherever that content reaches
  // the height it has left, just reaching it included, whether or not it
  // has a height of its own: a float cut over the pages, each piece
  // filling its page, takes more than it measured whole. (The margin is
  // the one a height limit is reached within.) An item with no height and
  // no maximum height of its own is never held to the height it was given
  // (its basis, its minimum height or its content measured unbroken):
  // broken, its content may take more (a page that ends short of it,
  // pages of another width). Nor is a row item stretched to a row whose
  // height only measured its content: its content goes on in its line.
  if ((col_item_grows && (f < d + 1e-4 || sized_by_content)) || row_item_grows) {
    f = std::max(f, d);
    height_limited = false;
  }
  // A column item with no height of its own whose content is all placed
  // and takes just the height the item has left (the height sizing took
  // from that content) ends with it, as a block of no height of its own
  // does: a line taller than the page overflows the page here, and so
  // does a last bottom margin that runs past the page's foot. Cut there,
  // the item would count what its content took below the foot as one
  // page's room, and go on empty over the pages that content already
  // passed. A percentage height with no container height to take it from
  // is no height; a minimum height is one only where it holds the item at
  // least as tall as its content, and an item shrunk below its content
  // keeps the height it was given. The content's edges are page positions:
  // taken from them, a tall content's height may come out a few units of
  // its last place short of its measure.
  const bool col_item_ends_with_content = [&] {
    if (!is<bt::flex_col_item>(t) || used->used_max_height) return false;
    if (resolve::is_specified_value(s.height) &&
        !(container_from_content && !resolve::resolve_value(s.height, std::nullopt)))
      return false;
    const double margin = 1e-4 + 1e-9 * std::abs(d);
    const double min_left = used->used_min_height - util::prev_frags_height(b.block_type);
    return !(min_left > 0 && min_left >= d - margin) && std::abs(f - d) <= margin;
  }();

  const bool all_fitted = std::holds_alternative<all_packed<prepack::bcontent>>(main.rest);
  used_style_ptr box_used = used;
  double lowered = 0;  // the content goes down onto the grid by this much

  // A block outside the grid pads itself back onto its parent's grid.
  if (css::style::baseline_grid(s) == css::box::baseline_grid::none && s.baseline_grid_spacing.value > 1e-5 &&
      css::style::resize_insert(s) != css::box::resize_insert::insert_none && all_fitted) {
    const double sp = s.baseline_grid_spacing.value;
    const double h = used_style::vertical_margins_borders_padding(*used) + f;
    double r = std::fmod(h, sp);
    if (r < 0) r += sp;
    const double e = sp - r;
    if (e < 0) abort::abort("L3358");
    if (r != 0 && e != 0 && e <= top - content_areas.container.bottom) {
      if (r <= 1e-4) {
        top += r;
      } else {
        auto u = std::make_shared<used_style::used_style>(*used);
        double lower = 0;
        auto add_bottom_margin = [&](double x) {
          u->used_margins = used_style::set_vertical_used_margins(
              u->used_margins, used_style::used_margin_top(*u), used_style::used_margin_bottom(*u) + x);
        };
        using ri = css::box::resize_insert;
        switch (css::style::resize_insert(s)) {
          case ri::insert_margin_equal:
            lower = e / 2;
            add_bottom_margin(e / 2);
            break;
          case ri::insert_margin_prefer_start:
          case ri::insert_margin_only_start: lower = e; break;
          case ri::insert_margin_prefer_end:
          case ri::insert_margin_only_end: add_bottom_margin(e); break;
          case ri::insert_padding_equal:
            lower = e / 2;
            u->used_padding_top += e / 2;
            u->used_padding_bottom += e / 2;
            break;
          case ri::insert_padding_prefer_start:
          case ri::insert_padding_only_start:
            lower = e;
            u->used_padding_top += e;
            break;
          case ri::insert_padding_prefer_end:
          case ri::insert_padding_only_end: u->used_padding_bottom += e; break;
          case ri::insert_none: abort::abort("R8660.ins");
        }
        if (lower != 0) {
          lowered = lower;
          top -= lower;
        }
        box_used = used_style::canonical_used_style(std::move(u));
      }
    }
  }

  // The break decision.
  const double v = top - content_areas.container.bottom;
  const bool fits = f <= v + 0.1;
  const auto* rest_rem = std::get_if<remaining<prepack::bcontent>>(&main.rest);
  // A caller that never asks again gets no cookie worth keeping.
  const less_cookie rest_cookie = all_fitted && args.may_retry
                                      ? std::get<all_packed<prepack::bcontent>>(main.rest).cookie
                                      : less_cookie{less_cookie_alt::no_break_avail{}};
  using rk = remain_value::kind;
  remain_value rv;
  auto none_with = [&](less_cookie c) { rv = {rk::none, {}, std::move(c)}; };
  const bool may_push = !pi0.flags.max_page_area && avoids_break_inside(t, s);
  if (class_c != nullptr) {
    rv.k = rk::empty_remaining;
  } else if (is<bt::absolute_block>(t)) {
    // Its rest went on below it, or was left out (pack_rest_below).
    none_with(rest_cookie);
  } else if (is<bt::static_block>(t) || is<bt::inline_block>(t) || is<bt::flex_block>(t)) {
    if (rest_rem != nullptr && args.rest_left_out != nullptr) *args.rest_left_out = true;
    none_with(less_cookie_alt::no_break_avail{});
  } else if (rest_rem != nullptr && is_overflowing) {
    rv = {rk::overflowing, rest_rem->rest, {}};
  } else if (fits) {
    if (all_fitted) none_with(rest_cookie);
    else if (may_push) return pushed();
    else if (const bool limit_reached = height_limited && util::height_limit_reached(b.block_type, *used, v);
             !rest_inflow || limit_reached) {
      // Clipping cuts off what runs past the box. A box that encloses its
      // floats and is sized by its content has no such edge on this page
      // for a float cut at the page foot: the float's rest goes on in a
      // box that holds it (an overflowing piece has no height, and would
      // clip it away). What runs past a height of its own, the float's or
      // that of a block inside, lies past the box's edge and is cut off;
      // and a box that does not enclose its floats has ended above them.
      if (!overflow_clips(s)) rv = {rk::overflowing, rest_rem->rest, {}};
      else if (every_counts && !limit_reached && !used->used_height &&
               only_floats_carried_on(pi_out, rest_rem->rest))
        rv = {rk::remaining, rest_rem->rest, {}};
      else none_with(less_cookie_alt::no_break_avail{});
    } else {
      rv = {rk::remaining, rest_rem->rest, {}};
    }
  } else {
    const bool quirk = !is<bt::flex_col_item>(t) && css::style::quirks(s).contains(quirks::quirk::fixed_height_avoids_break);
    if (may_push || quirk) return pushed();
    if (rest_rem != nullptr) rv = {rk::remaining, rest_rem->rest, {}};
    else if (box_rules::is_replaced_content(b)) none_with(rest_cookie);
    else if (col_item_ends_with_content) none_with(rest_cookie);
    else if (used->used_height || used->used_min_height > 0) rv.k = rk::empty_remaining;
    else none_with(rest_cookie);
  }

  // The box.
  double e_bottom;
  if (rv.k == rk::empty_remaining) e_bottom = content_areas.container.bottom;
  else if (rv.k == rk::remaining && !(is_remaining_type && util::is_unsized_fragment(b.block_type))) e_bottom = bottom;
  else e_bottom = top - f;
  if (rv.k == rk::none && bottom - 1 >= top - f && class_c == nullptr && args.may_retry)
    rv.cookie = less_cookie_alt::class_c{std::make_shared<const class_c_state>(
        class_c_state{with_flags(pi_out, content_flags), content.areas, content.gap, content.res})};
  if (e_bottom != bottom) after_areas = areas::set_top(after_areas, e_bottom);
  const bool breaks = rv.k != rk::none;
  const bool slice = css::style::box_decoration_break(s) == css::box::box_decoration_break::slice;
  if (breaks && slice) box_used = used_style::canonical_used_style(used_style::slice_bottom(box_used));

  // The remaining portion.
  cookie_or_rem<prepack::block> rest_portion = all_packed<prepack::block>{std::move(rv.cookie)};
  if (breaks) {
    prepack::block nb = b;
    nb.block_content = rv.k == rk::empty_remaining ? prepack::bcontent{bc::blocks{}} : rv.content;
    const bool keep_all =
        is_overflowing || (is_remaining_type && util::is_unsized_fragment(b.block_type)) ;
    if (rv.k == rk::overflowing) {
      nb.block_type = et::overflowing{};
      nb.block_style = overflowing_style(b.block_style.ptr());
      nb.block_bg = {};
    } else if (!keep_all) {
      // An empty remainder has no content to measure: this fragment used
      // the room it filled. Counting its content alone (nothing) would leave
      // a block three or more pages tall asking for the same height forever.
      double h = d;
      if (rv.k == rk::empty_remaining) h = class_c != nullptr ? f : v;
      // A fragment that hands its content on as it came placed none of
      // it. Where the height it took can change nothing after it, its rest
      // is the block as it came, in the very same parts: a flow whose
      // pages place nothing of it then hands on what it found, and the
      // blocks around it can tell theirs came back unchanged without a
      // look inside.
      if (rv.k == rk::remaining && is_remaining_type && earlier_heights_spent(b, *used) &&
          came_back_unchanged(rv.content, b.block_content)) {
        h = 0;
        nb.block_content = b.block_content;
      }
      if (const auto* r = std::get_if<et::remaining>(&b.block_type); r && r->prev_frag_size) {
        nb.block_type = et::remaining{prepack::prev_frag_size{h + r->prev_frag_size->accum_height,
                                                              r->prev_frag_size->frag_width}};
      } else {
        nb.block_type = et::remaining{prepack::prev_frag_size{h, used->used_width}};
        if (!table && slice) {
          nb.block_style = sliced_continuation_style(b.block_style.ptr());
          std::vector<prepack::bg> layers = *b.block_bg;
          for (prepack::bg& l : layers) l = first_fragment_only(l);
          nb.block_bg = std::move(layers);
        }
      }
    }
    nb.block_style = css::style::clear_pdf_destination(nb.block_style.ptr());
    rest_portion = remaining<prepack::block>{std::move(nb)};
  }

  const used_style::box_rect content_box{content_areas.container.left, top,
                                          content_areas.container.right - content_areas.container.left,
                                          top - e_bottom};
  const used_style::box_rect border = used_style::content_box_to_border_box(*box_used, content_box);
  // A float cut off narrows the area beside it down to the foot, where it
  // goes on. An area deep enough for any measure has no foot it may claim:
  // measured for a column flex item, a float that a forced break or a
  // footnote waiting in its columns cuts off ends with its box, not a
  // million points down, a height the item would fill with empty pieces
  // page after page.
  const bool runs_on = breaks && !util::measuring();
  // Its lines end less than two of its lines above the foot (a widow
  // moved on leaves one): nothing placed at the foot beside it fits
  // without being drawn over them. A float cut well above the foot (a
  // forced break, a float inside it going on with its own lines short)
  // leaves that room usable. The lines are those it set, which its own
  // style may not show.
  if (runs_on && is<bt::float_block>(t) &&
      cb - content_areas.container.bottom < 2 * last_lines_height(main.content, util::line_height(s).second))
    pi_out.flags.float_drawn_to_foot = true;
  mc::after_block_result ab = mc::after_block(t, right_page, view, *box_used, gap, a0, after.gap, content_areas,
                                              after_areas, runs_on, before.cleared);
  // The content's last reader was the class C cookie, which keeps a copy
  // of its own: the box takes it over.
  box_content packed_content = std::move(main.content);
  if (lowered != 0) packed_content = util::move_content(packed_content, 0, lowered);
  pack::box bx{border.x, border.y, border.width, border.height, std::move(packed_content), b.block_style,
               held<used_style::used_style>(std::move(box_used)),
               prepack::shared<prepack::element_origin>(b.block_element_origin), b.block_type};
  const top_bottom edges = util::vertical_extent(bx);
  return {block_res(std::in_place_type<block_res_alt::packed_main>, std::move(bx), std::move(rest_portion), edges),
          std::move(pi_out), ab.gap, std::move(ab.areas)};
}

}  // namespace

std::int64_t para_best_fit_count(const less_cookie& c) {
  if (const auto* p = std::get_if<less_cookie_alt::para_best_fit>(&c)) return p->count;
  abort::abort("R7637");
}

const std::shared_ptr<const para_main::total_fit_choices>& para_total_fit_choices(const less_cookie& c) {
  if (const auto* p = std::get_if<less_cookie_alt::para_total_fit>(&c)) return p->choices;
  abort::abort("R2794");
}

const std::shared_ptr<const std::vector<pack::blocks::temp_blocks_res>>& blocks_entries(const less_cookie& c) {
  if (const auto* p = std::get_if<less_cookie_alt::blocks>(&c)) return p->entries;
  abort::abort("R8280");
}

bool remaining_inflow_content(const page_info& pi, const cookie_or_rem<prepack::bcontent>& rest,
                              bool every_block_counts) {
  const auto* r = std::get_if<remaining<prepack::bcontent>>(&rest);
  if (r == nullptr) return false;
  const prepack::bcontent& c = r->rest;
  if (const auto* l = std::get_if<bc::blocks>(&c)) {
    if (l->column_id) {
      const accum& a = *pi.accum;
      auto has = [&](const auto& entries) {
        return std::any_of(entries->begin(), entries->end(), [&](const auto& e) { return e.key == *l->column_id; });
      };
      if (has(a.column_floats) || has(a.column_footnotes)) return true;
    }
    return any_counts(l->content, every_block_counts);
  }
  if (const auto* li = std::get_if<bc::list_item>(&c)) return any_counts(li->value->content, every_block_counts);
  if (const auto* fc = std::get_if<bc::computed_flex_col>(&c))
    return std::any_of(fc->value->flex_col_items.begin(), fc->value->flex_col_items.end(), [](const auto& i) {
      return !std::holds_alternative<et::overflowing>(i.flex_col_item_block->block_type);
    });
  if (const auto* p = std::get_if<bc::para>(&c)) {
    if (std::holds_alternative<prepack::para_content_alt::initial>(p->value->para_content))
      abort::abort("remaining_inflow_content: unexpected condition");
    const auto& scan = stages::stages().para_has_inflow;
    if (!scan) stages::not_built("scanning the rest of a paragraph (line breaking)");
    return scan(*p->value, every_block_counts);
  }
  if (std::holds_alternative<bc::resolved_flex_row>(c) || std::holds_alternative<bc::computed_flex_rows>(c)) {
    const auto& scan = stages::stages().flex_has_inflow;
    if (!scan) stages::not_built("scanning the rest of a flex container (flex layout)");
    return scan(c);
  }
  return true;
}

packed<bcontent_res> pack_content(bool in_columns, css::box::writing_mode replaced_mode, const prepack::block& b,
                                  const used_style_ptr& used, const used_style::used_indent& indent,
                                  std::int64_t column_count, const pack_less& cookie, const page_info& pi,
                                  const mc::gap& bottom_gap, const mc::gap& gap, const areas::areas& a,
                                  bool may_retry) {
  // Every return hands back `r` itself, built in the caller's storage.
  packed<bcontent_res> r = a.available.empty() ? packed<bcontent_res>{bcontent_res_alt::none{}, pi, gap, a}
                                               : dispatch(in_columns, replaced_mode, b, used, indent, column_count,
                                                          cookie, pi, bottom_gap, gap, a, may_retry);
  if (cookie) {
    const auto* m = std::get_if<bcontent_res_alt::packed_main>(&r.res);
    if (m != nullptr && std::holds_alternative<all_packed<prepack::bcontent>>(m->rest)) {
      log::log_message(*pi.general->log.ptr(), log::level::warning, log::internal{},
                       "Failed to break earlier within block; pushing whole block to next page");
      r = packed<bcontent_res>{bcontent_res_alt::none{}, pi, gap, a};
    }
  }
  return r;
}

packed<block_res> pack_block(const pack_block_args& args, const prepack::block& b, const used_style_ptr& used,
                             const page_info& pi, const mc::gap& bottom_gap, const mc::gap& gap,
                             const areas::areas& a) {
  const int depth = util::depth_guard::current_depth();
  return stack_guard::run([&]() -> packed<block_res> {
    const util::depth_guard guard("pack_block", depth);
    const grow_list<abs_block> before = pi.accum->abs_blocks;
    // Nearly always none is pending, and the state then goes in uncopied.
    // Every return hands back `body` itself: it is built in the caller's
    // storage, and the placed result, a box and its state, never moves.
    bool pushed = false;
    packed<block_res> body = before.is_empty()
                                 ? block_body(args, b, used, pi, bottom_gap, gap, a, pushed)
                                 : block_body(args, b, used, util::with_abs_blocks(pi, {}), bottom_gap, gap, a, pushed);
    if (pushed) {
      if (!before.is_empty()) body.pi = pi;
      return body;
    }
    // The positioned blocks met inside, in the order met. Nearly always
    // none is met: the list is then not made.
    const bool none_met = body.pi.accum->abs_blocks.is_empty();
    std::vector<abs_block> met;
    if (!none_met) met = rlist::to_list(body.pi.accum->abs_blocks);
    const css::style::style& s = *b.block_style;
    if (auto* ps = std::get_if<block_res_alt::packed_page_stuff>(&body.res)) {
      // They are met again when the block is packed once more.
      if (auto* l = std::get_if<bc::blocks>(&ps->rest.block_content); l != nullptr && !met.empty()) {
        std::vector<prepack::block> list;
        for (const abs_block& x : met) list.push_back(*x.block);
        l->content = l->content.with_front(list);
        met.clear();
      }
    }
    auto* m = std::get_if<block_res_alt::packed_main>(&body.res);
    if (m != nullptr && std::holds_alternative<css::box::position_relative>(s.position)) {
      const auto [x1, y1] = relative::relative_offset(args.containing_height, args.direction, s,
                                                      is_right_page(body.pi), args.containing_width, m->box.box_x,
                                                      m->box.box_y);
      const double dx = x1 - m->box.box_x, dy = m->box.box_y - y1;
      m->box = util::move_box(m->box, dx, dy);
      for (abs_block& x : met)
        x.pos = held<static_pos::static_pos>(
            std::make_shared<const static_pos::static_pos>(static_pos::moved(*x.pos.ptr(), dx, dy)));
    }
    if (m != nullptr && !std::holds_alternative<css::box::position_static>(s.position) && !met.empty()) {
      // This block is the containing block of what was met inside it.
      const used_style::used_style& bu = m->box.box_used_style.ptr() ? *m->box.box_used_style.ptr() : *used;
      const used_style::box_rect pad = used_style::border_box_to_padding_box(
          bu, {m->box.box_x, m->box.box_y, m->box.box_w, m->box.box_h});
      const areas::area containing{pad.y, pad.y - pad.height, pad.x, pad.x + pad.width};
      abs_pos::placed_boxes placed =
          abs_pos::place_abs_blocks(body.pi, containing, css::style::direction(s), met);
      m->box.box_content = box_content_alt::with_abs{shared<box_content>(std::move(m->box.box_content)),
                                                     boxes(std::move(placed.boxes))};
      body.pi = std::move(placed.pi);
      util::set_abs_blocks(body.pi, before);
    } else if (!(none_met && before.is_empty())) {
      grow_list<abs_block> all = before;
      for (const abs_block& x : met) all = rlist::snoc(all, x);
      util::set_abs_blocks(body.pi, all);
    }

    if (std::holds_alternative<bt::inflow_block>(args.type)) {
      // Mostly nothing is pending: the gapped areas are made only for a
      // placer that takes them.
      const accum& acc = *body.pi.accum;
      const stages::registry& st = stages::stages();
      std::optional<std::pair<page_info, areas::areas>> placed;
      if (body.pi.flags.pack_page_stuff) {
        if (!acc.page_floats.is_empty() || !acc.page_footnotes.is_empty()) {
          if (!st.place_page_stuff) stages::not_built("placing page floats and footnotes (the paginator)");
          placed = st.place_page_stuff(body.pi, mc::apply_gap(body.gap, body.areas));
        }
      } else if (body.pi.flags.pack_column_stuff && body.pi.general->column_id) {
        if (!acc.column_floats->empty() || !acc.column_footnotes->empty()) {
          if (!st.place_column_stuff) stages::not_built("placing column floats and footnotes (the paginator)");
          placed = st.place_column_stuff(body.pi, mc::apply_gap(body.gap, body.areas));
        }
      }
      if (placed) {
        body.pi = std::move(placed->first);
        body.areas = areas::set_bottom(std::move(body.areas), placed->second.container.bottom);
      }
    }
    return body;
  });
}

packed<block_res> pack_child_block(const used_style_ptr& parent_used, css::box::direction direction, bool in_columns,
                                   const block_type& type, std::optional<double> top_limit, const pack_less& cookie,
                                   const prepack::block& b, const page_info& pi, const mc::gap& bottom_gap,
                                   const mc::gap& gap, const areas::areas& a, bool may_retry) {
  const css::style::style& s = *b.block_style;
  const std::optional<areas::areas> widened = wide_float_areas(type, pi, s, a);
  const areas::areas& prepared = widened ? *widened : a;
  const double w = areas::container_width(prepared);
  const double h = mc::height_within_gaps(gap, bottom_gap, prepared);
  std::optional<double> ch = parent_used->used_height;
  if (is<bt::absolute_block>(type) || is<bt::static_block>(type)) ch = h;
  else if (is<bt::footnote_block>(type) || is<bt::page_float_block>(type)) ch = area_height(pi.general->body_area);
  else if (is<bt::inline_block>(type)) ch = std::nullopt;
  const pack_block_args args{in_columns, ch, direction, type, top_limit, w, cookie, may_retry};
  // Most blocks meet a container their style has met before: the kept
  // used style then comes with this block and state as they are, and
  // block_used_style, the general path, would hand back copies of both.
  packed<block_res> r = [&] {
    if (const used_style_ptr kept = box_rules::kept_block_used_style(type, pi, ch, direction, b, w))
      return pack_block(args, b, kept, pi, bottom_gap, gap, prepared);
    const box_rules::used_block ub = box_rules::block_used_style(in_columns, type, pi, ch, direction, b, w, h);
    return pack_block(args, ub.block, ub.used, ub.pi, bottom_gap, gap, prepared);
  }();
  // Both returns hand back `r` itself, built in the caller's storage.
  if (std::holds_alternative<block_res_alt::none>(r.res)) {
    r = packed<block_res>{block_res_alt::none{}, pi, gap, a};
    return r;
  }
  r.areas = areas::set_right(areas::set_left(std::move(r.areas), a.container.left), a.container.right);
  return r;
}

// Told apart as `sized_column_piece` tells them, on the same ground.
bool resumes_sized_column_overflow(const prepack::block& b) {
  if (!std::holds_alternative<et::remaining>(b.block_type)) return false;
  const prepack::block_list* list = children_of(b.block_content);
  return list != nullptr && !list->empty() && sized_column_piece(list->front());
}

}  // namespace zelvar::pack::block
