#include "paint/stacking_context.h"

#include <algorithm>
#include <cassert>
#include <set>

#include "base/abort.h"
#include "base/stack_guard.h"
#include "css/style/queries.h"
#include "paint/paint_parts.h"
#include "paint/table.h"

namespace zelvar::writepdf::stacking_context {

namespace alt = pack::box_content_alt;
namespace nb = sc_node_box_alt;

// ---- int_set ----

bool int_set::contains(std::int64_t v) const {
  const auto rs = runs();
  auto it = std::upper_bound(rs.begin(), rs.end(), v, [](std::int64_t x, const run& r) { return x < r.first; });
  return it != rs.begin() && std::prev(it)->second >= v;
}

void int_set::insert(std::int64_t v) {
  if (contains(v)) return;
  builder b;
  b.add(*this);
  b.add({v, v});
  *this = std::move(b).finish();
}

std::vector<std::int64_t> int_set::values() const {
  std::vector<std::int64_t> out;
  for (const auto& [lo, hi] : runs())
    for (std::int64_t v = lo;; ++v) {
      out.push_back(v);
      if (v == hi) break;
    }
  return out;
}

int_set int_set::union_of(std::vector<run> runs) {
  builder b;
  for (const run& r : runs) b.add(r);
  return std::move(b).finish();
}

namespace {

// Whether r, starting at or after last's start, merges into it: it overlaps
// or touches it. hi + 1 is guarded against the top of the range.
bool merges_into(const int_set::run& last, const int_set::run& r) {
  return r.first <= last.second || (last.second < INT64_MAX && r.first == last.second + 1);
}

}  // namespace

void int_set::builder::add_slow(run r) {
  int_set& s = set_;
  if (sorted_) {
    if (s.empty()) {
      s.one_ = r;
      return;
    }
    run& last = s.many_.empty() ? s.one_ : s.many_.back();
    if (r.first >= last.first) {
      if (merges_into(last, r)) {
        last.second = std::max(last.second, r.second);
      } else {
        if (s.many_.empty()) s.many_.push_back(s.one_);
        s.many_.push_back(r);
      }
      return;
    }
    sorted_ = false;
  }
  if (s.many_.empty()) s.many_.push_back(s.one_);
  s.many_.push_back(r);
}

int_set int_set::builder::finish() && {
  if (!sorted_) set_.normalise();
  return std::move(set_);
}

void int_set::normalise() {
  std::sort(many_.begin(), many_.end());
  std::size_t n = 0;
  for (const run& r : many_) {
    if (n > 0 && merges_into(many_[n - 1], r))
      many_[n - 1].second = std::max(many_[n - 1].second, r.second);
    else
      many_[n++] = r;
  }
  many_.resize(n);
  if (n == 1) {
    one_ = many_.front();
    many_ = {};
  }
}

// ---- nodes ----

sc_node_info::sc_node_info(sc_node_box&& b, stacking_context::descendant_type d)
    : box(std::move(b)), descendant_type(d) {}
sc_node_info::sc_node_info(sc_node_info&&) noexcept = default;
sc_node_info& sc_node_info::operator=(sc_node_info&& o) noexcept {
  // The old subtree goes through the destructor's loop.
  sc_node_info old(std::move(*this));
  box = std::move(o.box);
  descendant_type = o.descendant_type;
  subnodes = std::move(o.subnodes);
  sub_labels = std::move(o.sub_labels);
  sub_levels = std::move(o.sub_levels);
  floats_below = o.floats_below;
  backgrounds_below = o.backgrounds_below;
  lines_all_plain = o.lines_all_plain;
  return *this;
}

sc_node_info::~sc_node_info() {
  // A leaf (most nodes are paragraphs of plain lines) has nothing to walk.
  // While the stack has room a subtree is freed by its members' own
  // destructors, level by level; where it runs low, the rest is freed
  // with a loop. Only nodes with subnodes of their own are moved out to its
  // list; a leaf is freed where it is, as is a node emptied by the move.
  if (subnodes.empty() || !stack_guard::stack_low()) return;
  std::vector<sc_node> todo;
  auto take_inner = [&todo](std::vector<sc_node>& nodes) {
    for (auto& c : nodes)
      if (!c.info.subnodes.empty()) todo.push_back(std::move(c));
  };
  take_inner(subnodes);
  while (!todo.empty()) {
    sc_node n = std::move(todo.back());
    todo.pop_back();
    take_inner(n.info.subnodes);
  }
}

bool paints_in_floats_layer(const sc_node& s) {
  return std::holds_alternative<begin_new_context>(s.type) &&
         std::holds_alternative<nonpositioned_floating_descendant>(s.info.descendant_type);
}

bool may_paint_in_backgrounds_layer(const sc_node& s) {
  const auto* b = std::get_if<nb::blocklevel>(&s.info.box);
  return b && std::holds_alternative<inflow_nonpositioned_blocklike_descendant>(s.info.descendant_type) &&
         !page_content::draws_no_background(*b->box);
}

std::optional<sc_level> level_of(const descendant_type& d) {
  if (const auto* p = std::get_if<positioned_descendant>(&d)) return p->level;
  if (std::holds_alternative<descendant_that_forces_new_context_level_zero>(d)) return 0;
  return std::nullopt;
}

namespace {

bool has_transform(const css::style::style& s) {
  const auto* f = std::get_if<css::box::function_list<css::box::transform_function>>(&css::style::transform(s));
  return f && !f->functions.empty();
}

bool forces_context(const css::style::style& s) {
  return css::style::opacity(s).value < 1 || !css::style::filter(s).empty() || has_transform(s);
}

bool is_positioned(const css::box::position& p) { return !std::holds_alternative<css::box::position_static>(p); }

}  // namespace

std::optional<descendant_type> descendant_type_of_style(const css::style::style& s) {
  if (is_positioned(s.position)) {
    const auto* n = std::get_if<css::box::z_index_number>(&css::style::z_index(s));
    return positioned_descendant{n ? n->value : 0};
  }
  if (forces_context(s)) return descendant_that_forces_new_context_level_zero{};
  if (css::style::queries::is_float(s)) return nonpositioned_floating_descendant{};
  return std::nullopt;
}

const css::style::style* sc_node_style(const sc_node_box& b) {
  return std::visit(
      [](const auto& x) -> const css::style::style* {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, nb::linebox>) {
          return nullptr;
        } else if constexpr (std::is_same_v<T, nb::spanbox>) {
          return x.span->spanbox_style.ptr().get();
        } else {
          return x.box->box_style.ptr().get();
        }
      },
      b);
}

namespace {

bool is_run(const pack::spanbox& s) { return std::holds_alternative<pack::charsbox>(s); }

}  // namespace

// Neither test looks deeper than one span: a span holding a span is never
// plain, so nested spans are each read once, however deep.
bool is_plain_span(const pack::nested_spanbox& s) {
  if (s.spanbox_style && forces_context(*s.spanbox_style)) return false;
  return std::all_of(s.spanbox_content->begin(), s.spanbox_content->end(), is_run);
}

bool is_plain_line(const pack::linebox& l) {
  return std::all_of(l.linebox_content->begin(), l.linebox_content->end(), [](const pack::spanbox& s) {
    if (is_run(s)) return true;
    const auto* span = std::get_if<pack::nested_spanbox>(&s);
    return span && is_plain_span(*span);
  });
}

namespace {

// The paragraph content of a node's box, if it has one.
const alt::para* para_of(const sc_node_box& b) {
  return std::visit(
      [](const auto& x) -> const alt::para* {
        if constexpr (requires { x.box; })
          return std::get_if<alt::para>(&x.box->box_content);
        else
          return nullptr;
      },
      b);
}

}  // namespace

namespace {

// Writes an item where the list's room is, set or not, and answers the
// place after it.
inline_item* put(inline_item* at, const inline_item& item) {
  static_assert(std::is_trivially_copyable_v<inline_item> && std::is_trivially_destructible_v<inline_item>);
  ::new (static_cast<void*>(at)) inline_item(item);
  return at + 1;
}

}  // namespace

inline_item* inline_item_list::room(std::size_t n) {
  if (n > few_count) many_.resize(n);
  return many_.empty() ? few() : many_.data();
}

void inline_item_list::finish(inline_item* out, pack::content_order order) {
  inline_item* first = many_.empty() ? few() : many_.data();
  size_ = static_cast<std::size_t>(out - first);
  if (order == pack::content_order::reverse_of_logical_order) std::reverse(first, out);
}

inline_item_list::inline_item_list(const pack::spanboxes& content, pack::content_order order, sc_label label) {
  inline_item* out = room(content->size());
  for (const auto& item : *content) {
    if (const auto* c = std::get_if<pack::charsbox>(&item)) {
      out = put(out, {c, nullptr});
      continue;
    }
    const auto* span = std::get_if<pack::nested_spanbox>(&item);
    if (!span) abort::abort("inline_items: plain content holds an atomic inline");
    out = put(out, {nullptr, nullptr, nullptr, span, label});
  }
  finish(out, order);
}

inline_item_list::inline_item_list(const sc_node& n, pack::content_order order) {
  const pack::spanboxes* content = nullptr;
  if (const auto* l = std::get_if<nb::linebox>(&n.info.box))
    content = &l->line->linebox_content;
  else if (const auto* s = std::get_if<nb::spanbox>(&n.info.box))
    content = &s->span->spanbox_content;
  const auto& subnodes = n.info.subnodes;
  // What the node's runs, plain spans and plain lines paint in (see
  // make_node).
  const auto* begun = std::get_if<begin_new_context>(&n.type);
  const sc_label inner = begun ? begun->label : n.label;
  if (content) {
    inline_item* out = room((*content)->size());
    std::size_t k = 0;
    for (const auto& item : **content) {
      if (const auto* c = std::get_if<pack::charsbox>(&item)) {
        out = put(out, {c, nullptr});
        continue;
      }
      if (const auto* span = std::get_if<pack::nested_spanbox>(&item); span && is_plain_span(*span)) {
        out = put(out, {nullptr, nullptr, nullptr, span, inner});
        continue;
      }
      if (k == subnodes.size()) abort::abort("inline_items: fewer subnodes than items");
      out = put(out, {nullptr, &subnodes[k++]});
    }
    if (k != subnodes.size()) abort::abort("inline_items: more subnodes than items");
    finish(out, order);
    return;
  }
  if (const auto* p = para_of(n.info.box)) {
    // The plain lines stand for themselves; what follows the paragraph's
    // own subnodes (its positioned boxes) comes after its lines.
    // At most one item a line or float, and one a further subnode.
    inline_item* out = room((*p->items).size() + subnodes.size());
    std::size_t k = 0;
    for (const auto& item : *p->items) {
      // The build found every line plain already when it says so: the
      // test is not made again for each line painted.
      const auto* line = std::get_if<pack::linebox>(&item);
      if (line && (n.info.lines_all_plain || is_plain_line(*line))) {
        out = put(out, {nullptr, nullptr, line, nullptr, inner});
        continue;
      }
      if (k == subnodes.size()) abort::abort("inline_items: fewer subnodes than lines");
      out = put(out, {nullptr, &subnodes[k++]});
    }
    for (; k < subnodes.size(); ++k) out = put(out, {nullptr, &subnodes[k]});
    finish(out, order);
    return;
  }
  inline_item* out = room(subnodes.size());
  for (const auto& s : subnodes) out = put(out, {nullptr, &s});
  finish(out, order);
}

std::vector<inline_item> inline_items(const sc_node& n, pack::content_order order) {
  const inline_item_list list(n, order);
  return {list.items().begin(), list.items().end()};
}

namespace {

// Calls f with each box directly inside a content, in painting order (see
// content_child_boxes); the walk of a build takes them as they come rather
// than listed first.
template <class F>
void for_each_child_box(const pack::box_content& c, const F& f) {
  auto each = [&](const pack::boxes& bs) {
    for (const pack::box& b : *bs) f(b);
  };
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, alt::with_abs>) {
          // A wrapper without content reads as the empty default wrapper.
          if (&*x.content != &c) for_each_child_box(*x.content, f);
          each(x.abs_boxes);
        } else if constexpr (std::is_same_v<T, alt::boxes> || std::is_same_v<T, alt::table_anony_box>) {
          each(x.children);
        } else if constexpr (std::is_same_v<T, alt::table>) {
          for (const auto* rows : {&x.grid->thead, &x.grid->tbody, &x.grid->tfoot})
            for (const auto& r : **rows) f(r.row_content);
        } else if constexpr (std::is_same_v<T, alt::table_row>) {
          for (const auto& cell : *x.cells) f(cell.tablecell_content);
        } else if constexpr (std::is_same_v<T, alt::flex>) {
          for (const auto& line : *x.lines) each(line.flexlinebox_items);
        } else if constexpr (std::is_same_v<T, alt::list>) {
          if (x.item->markerbox) f(*x.item->markerbox);
          each(x.item->list_content);
        } else if constexpr (std::is_same_v<T, alt::columns>) {
          for (const auto& col : *x.cols->columns) each(col.column_content);
        }
      },
      c);
}

}  // namespace

std::vector<const pack::box*> content_child_boxes(const pack::box_content& c) {
  std::vector<const pack::box*> out;
  for_each_child_box(c, [&](const pack::box& b) { out.push_back(&b); });
  return out;
}

namespace {

// One build: the label counter.
struct builder {
  sc_label counter = 0;

  static sc_label innermost(const current_sc& c) {
    return std::visit([](const auto& x) { return x.label; }, c);
  }
  static sc_label nearest_actual(const current_sc& c) {
    if (const auto* a = std::get_if<asnew_sc>(&c)) return a->enclosing_actual;
    return std::get<actual_sc>(c).label;
  }

  static how_make_node how_for_style(const std::optional<descendant_type>& d, const css::style::style& s) {
    if (!d) return how_make_node::not_new_context;
    if (std::holds_alternative<positioned_descendant>(*d))
      return std::holds_alternative<css::box::z_index_auto>(css::style::z_index(s))
                 ? how_make_node::begin_as_new_context
                 : how_make_node::begin_actual_new_context;
    if (std::holds_alternative<nonpositioned_floating_descendant>(*d)) return how_make_node::begin_as_new_context;
    return how_make_node::begin_actual_new_context;
  }

  // Each node is made in the list that keeps it, the parent's subnodes,
  // and its own subnodes in its own list there: a node handed up by value
  // was moved into its place and the moved-from one destroyed, for every
  // node of the page.

  // A block-level box (or row or cell), by the rules of its style.
  void block_node(std::vector<sc_node>& out, const current_sc& cur, const pack::box& b, int kind,
                  collapse_borders collapse) {
    const auto& s = *b.box_style;
    auto d = descendant_type_of_style(s);
    descendant_type dt = d ? *d : descendant_type{inflow_nonpositioned_blocklike_descendant{}};
    const auto ref = nb::box_ref::borrow(b);
    sc_node_box nbox = kind == 1   ? sc_node_box{nb::table_row{ref, collapse}}
                       : kind == 2 ? sc_node_box{nb::table_cell{ref, collapse}}
                                   : sc_node_box{nb::blocklevel{ref}};
    make_node(out, cur, how_for_style(d, s), std::move(nbox), dt);
  }

  // An atomic inline, or a float between lines: always a real context.
  // It is painted whole where its line is, so it is labelled with the
  // line's context: inside a float or a relative box with z-index auto
  // that is the box's own, which alone paints the box's lines.
  void inline_box_node(std::vector<sc_node>& out, const current_sc& cur, const pack::box& b) {
    make_node(out, cur, how_make_node::begin_actual_new_context, nb::inline_box{nb::box_ref::borrow(b)},
              inlinelevel_descendant{}, true);
  }

  // The nodes of a line's or span's items; `runs` is set when any item is
  // a run of characters or a plain span. A run, the commonest item, makes
  // no node, nor does a plain span, which paints in `inner` as a run does
  // (see inline_items).
  void span_subnodes(std::vector<sc_node>& out, const current_sc& inner, const pack::spanboxes& content, bool& runs) {
    const auto& items = *content;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const auto& s = items[i];
      if (is_run(s)) {
        runs = true;
        continue;
      }
      if (const auto* span = std::get_if<pack::nested_spanbox>(&s); span && is_plain_span(*span)) {
        runs = true;
        continue;
      }
      // Room for every item left at the first node: one list, never moved.
      if (out.empty()) out.reserve(items.size() - i);
      span_node(out, inner, s);
    }
  }

  void span_node(std::vector<sc_node>& out, const current_sc& cur, const pack::spanbox& s) {
    if (const auto* b = std::get_if<pack::box>(&s)) return inline_box_node(out, cur, *b);
    const auto& span = std::get<pack::nested_spanbox>(s);
    // Positioning and z-index of an inline span play no part. A span with
    // a context of its own (an opacity) is painted at its place in the line,
    // as an atomic inline is.
    bool own = span.spanbox_style && forces_context(*span.spanbox_style);
    make_node(out, cur, own ? how_make_node::begin_actual_new_context : how_make_node::not_new_context,
              nb::spanbox{&span}, inlinelevel_descendant{}, true);
  }

  // Appends the node to `out`. Its subtree is built while `out` is left
  // alone, so the node stays where it was put until it is whole. A node
  // `in_line` is painted by the line holding it, whatever context it begins.
  void make_node(std::vector<sc_node>& out, const current_sc& cur, how_make_node how, sc_node_box&& nbox,
                 descendant_type dt, bool in_line = false) {
    stack_guard::run([&] {
      sc_label label =
          how == how_make_node::begin_actual_new_context && !in_line ? nearest_actual(cur) : innermost(cur);
      sc_node_type type = not_new_context{};
      current_sc inner = cur;
      if (how != how_make_node::not_new_context) {
        sc_label u = ++counter;
        type = begin_new_context{u};
        if (how == how_make_node::begin_actual_new_context)
          inner = actual_sc{u};
        else
          inner = asnew_sc{u, nearest_actual(cur)};
      }
      sc_node& n = out.emplace_back(label, type, std::move(nbox), dt);
      bool runs = false;
      subnodes_of(n.info.subnodes, inner, n.info.box, runs, n.info.lines_all_plain);
      // The runs of characters paint in the node's inner context.
      summarise(n.info, runs ? std::optional<sc_label>(innermost(inner)) : std::nullopt);
      // `n` is a reference into `out`: anything appended to the parent's
      // list while `n` was built would have moved it from under us.
      assert(&out.back() == &n);
    });
  }

  void subnodes_of(std::vector<sc_node>& out, const current_sc& inner, sc_node_box& nbox, bool& runs,
                   bool& lines_all_plain) {
    std::visit(
        [&](auto& x) {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, nb::linebox>) {
            span_subnodes(out, inner, x.line->linebox_content, runs);
          } else if constexpr (std::is_same_v<T, nb::spanbox>) {
            span_subnodes(out, inner, x.span->spanbox_content, runs);
          } else {
            collapse_borders collapse = false;
            if constexpr (std::is_same_v<T, nb::table_row> || std::is_same_v<T, nb::table_cell>)
              collapse = x.collapse;
            // Positioned layers come off innermost first; their boxes follow
            // the content's own nodes.
            std::vector<pack::boxes> abs_layers;  // outermost first
            const pack::box_content* content = &x.box->box_content;
            // A wrapper without content reads as the empty default, which is
            // itself such a wrapper: met twice, it ends the walk instead of
            // looping. The set is made only for a box with such layers: the
            // release of an empty one cost every block a call.
            if (std::holds_alternative<alt::with_abs>(*content)) {
              std::set<const pack::box_content*> seen;
              while (const auto* w = std::get_if<alt::with_abs>(content)) {
                if (!seen.insert(&*w->content).second) abort::abort("make_subnodes_for_content: with_abs");
                abs_layers.push_back(w->abs_boxes);
                content = &*w->content;
              }
            }
            // The node keeps its box without the layers: a copy of its own.
            if (content != &x.box->box_content) {
              pack::box unwrapped = *x.box;
              unwrapped.box_content = *content;
              x.box = nb::box_ref::own(std::move(unwrapped));
            }
            content_subnodes(out, inner, x.box->box_content, collapse, runs, lines_all_plain);
            for (auto it = abs_layers.rbegin(); it != abs_layers.rend(); ++it)
              for (const auto& ab : **it) block_node(out, inner, ab, 0, false);
          }
        },
        nbox);
  }

  // `runs` is set for a paragraph with a plain line: such a line makes no
  // node, and paints in `inner` as its runs would; `lines_all_plain` for a
  // paragraph whose every item is a plain line.
  void content_subnodes(std::vector<sc_node>& out, const current_sc& inner, const pack::box_content& c,
                        collapse_borders collapse, bool& runs, bool& lines_all_plain) {
    if (std::holds_alternative<alt::with_abs>(c))
      abort::abort("make_subnodes_for_content: with_abs");
    if (const auto* t = std::get_if<alt::table>(&c)) {
      collapse_borders coll = table::has_border_grid(t->grid->borders);
      // Room for every row at once, as for the children below: a table's
      // rows grew the list one reallocation at a time.
      out.reserve(out.size() + t->grid->thead->size() + t->grid->tbody->size() + t->grid->tfoot->size());
      for (const auto* rows : {&t->grid->thead, &t->grid->tbody, &t->grid->tfoot})
        for (const auto& r : **rows) block_node(out, inner, r.row_content, 1, coll);
      return;
    }
    if (const auto* r = std::get_if<alt::table_row>(&c)) {
      out.reserve(out.size() + r->cells->size());
      for (const auto& cell : *r->cells) block_node(out, inner, cell.tablecell_content, 2, collapse);
      return;
    }
    if (const auto* p = std::get_if<alt::para>(&c)) {
      // Whether a line is plain is found again, by the same test, when its
      // paragraph's items are walked (inline_item_list), unless this build
      // found every line plain (lines_all_plain): the lines that are not
      // plain must meet their nodes there in this order.
      std::size_t nodes = 0;
      for (const auto& item : *p->items) {
        const auto* line = std::get_if<pack::linebox>(&item);
        if (line && is_plain_line(*line)) {
          runs = true;
          continue;
        }
        if (nodes == 0) out.reserve(p->items->size());
        ++nodes;
        if (line)
          make_node(out, inner, how_make_node::not_new_context, nb::linebox{line}, inlinelevel_descendant{});
        else
          inline_box_node(out, inner, std::get<pack::box>(item));
      }
      lines_all_plain = nodes == 0;
      return;
    }
    std::size_t children = 0;
    for_each_child_box(c, [&](const pack::box&) { ++children; });
    out.reserve(children);
    for_each_child_box(c, [&](const pack::box& b) { block_node(out, inner, b, 0, false); });
  }

  // `runs` is the label the node's runs of characters paint in, if it has
  // any: they count as the leaves they would be as nodes.
  static void summarise(sc_node_info& info, std::optional<sc_label> runs) {
    int_set::builder labels, levels;
    if (runs) labels.add({*runs, *runs});
    for (const auto& s : info.subnodes) {
      labels.add({s.label, s.label});
      labels.add(s.info.sub_labels);
      if (auto l = level_of(s.info.descendant_type)) levels.add({*l, *l});
      levels.add(s.info.sub_levels);
      info.floats_below = info.floats_below || s.info.floats_below || paints_in_floats_layer(s);
      info.backgrounds_below =
          info.backgrounds_below || s.info.backgrounds_below || may_paint_in_backgrounds_layer(s);
    }
    info.sub_labels = std::move(labels).finish();
    info.sub_levels = std::move(levels).finish();
  }
};

}  // namespace

std::pair<sc_label, sc_node_info> make_stacking_context_borrowing(const pack::box& root) {
  builder b;
  auto d = descendant_type_of_style(*root.box_style);
  std::vector<sc_node> made;
  made.reserve(1);
  b.make_node(made, actual_sc{0}, how_make_node::begin_actual_new_context, nb::blocklevel{nb::box_ref::borrow(root)},
              d ? *d : descendant_type{inflow_nonpositioned_blocklike_descendant{}});
  sc_node& n = made.front();
  const auto* begun = std::get_if<begin_new_context>(&n.type);
  if (!begun) abort::abort("make_stacking_context: not_new_context");
  return {begun->label, std::move(n.info)};
}

}  // namespace zelvar::writepdf::stacking_context
