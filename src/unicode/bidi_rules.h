#pragma once
// Bidi resolution over styled content. The caller hands a tree of inline
// spans (each with its own direction and unicode-bidi) whose leaves are
// characters; explicit levels come from the spans, never from formatting
// characters. The result is the same content rebuilt in logical order as a
// tree whose spans carry the level they lie at: every change of direction
// becomes a span of its own, a span cut by a change of level reappears once
// per piece (pieces carry the style the caller gives for split runs), and
// characters at odd levels are mirrored. A consumer reverses the children of
// spans at odd levels (and the top list of a right-to-left paragraph).
//
// The module knows neither the caller's style nor its leaf type: both come
// with an operations object offering
//   bidi_unicode_class(U) -> unicode::bidi::bidi_class
//   bidi_unicode_maybe_mirror(U) -> U
//   bidi_style_unicode_bidi(Style) -> unicode::bidi::unicode_bidi
//   bidi_style_direction(Style) -> unicode::bidi::direction
//   bidi_style_for_split_run(Style) -> Style
//
// Levels stop at 125: a span that would go above has no bidi effect, nor has
// any span inside it. Isolates are ordinary units and bracket pairs are not
// matched. No walk recurses per nesting level, and destroying a deep tree
// does not either; copying and comparing trees do.
#include <algorithm>
#include <compare>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "unicode/bidi.h"

namespace zelvar::bidi_rules {

using unicode::bidi::bidi_class;
using unicode::bidi::direction;
using unicode::bidi::unicode_bidi;

inline constexpr int max_depth = 125;

template <class Style, class U>
struct bidi_span;

template <class Style, class U>
struct span_node {
  Style style;
  std::optional<int> level;  // on output: present for every span holding content
  std::vector<bidi_span<Style, U>> children;
  friend bool operator==(const span_node&, const span_node&) = default;
};

template <class Style, class U>
struct bidi_span {
  std::variant<span_node<Style, U>, U> node;

  bidi_span(span_node<Style, U> s) : node(std::in_place_index<0>, std::move(s)) {}
  static bidi_span leaf(U u) { return bidi_span(std::in_place_index<1>, std::move(u)); }
  static bidi_span span(Style s, std::optional<int> level, std::vector<bidi_span> children) {
    return bidi_span(span_node<Style, U>{std::move(s), level, std::move(children)});
  }
  bidi_span(const bidi_span&) = default;
  bidi_span(bidi_span&&) noexcept = default;
  bidi_span& operator=(const bidi_span&) = default;
  bidi_span& operator=(bidi_span&&) noexcept = default;
  // Deep trees are taken apart level by level, not by recursion.
  ~bidi_span() {
    auto* s = std::get_if<0>(&node);
    if (!s || s->children.empty()) return;
    std::vector<bidi_span> pending = std::move(s->children);
    s->children.clear();
    while (!pending.empty()) {
      bidi_span last = std::move(pending.back());
      pending.pop_back();
      if (auto* ls = std::get_if<0>(&last.node)) {
        for (auto& c : ls->children) pending.push_back(std::move(c));
        ls->children.clear();
      }
    }
  }

  bool is_leaf() const { return node.index() == 1; }
  const span_node<Style, U>& as_span() const { return std::get<0>(node); }
  const U& as_leaf() const { return std::get<1>(node); }
  friend bool operator==(const bidi_span&, const bidi_span&) = default;

 private:
  template <size_t I, class T>
  bidi_span(std::in_place_index_t<I> i, T&& v) : node(i, std::forward<T>(v)) {}
};

template <class Style, class U>
using bidi_spans = std::vector<bidi_span<Style, U>>;

// One unit of the flat sequence: a leaf, or an empty span standing in as a
// placeholder (its style), with its resolved class and level.
template <class Style, class U>
struct bidi_thing {
  std::variant<const Style*, const U*> content;
  bidi_class cls;
  int embed_level;
  int innermost_span;  // index in the span table, -1 for none
};

// Resolves weak and neutral types and implicit levels in place, per level
// run; levels hold the explicit levels on entry.
void resolve_levels(std::span<bidi_class> classes, std::span<int> levels, int base_level);

namespace detail {

inline int next_level(int level, direction d) {
  if (d == direction::rtl) return level % 2 == 0 ? level + 1 : level + 2;
  return level % 2 == 0 ? level + 2 : level + 1;
}

template <class Style>
struct span_entry {
  const Style* style;
  int parent;
  size_t first = 0, end = 0;  // the units inside
  std::vector<int> children;  // non-empty child spans, in order
};

}  // namespace detail

// The flat units with explicit levels resolved (steps up to implicit
// levels), and the span table they refer to.
template <class Style, class U>
struct resolved_units {
  std::vector<bidi_thing<Style, U>> things;
  std::vector<detail::span_entry<Style>> spans;  // by index; empty spans keep an unused entry
  std::vector<int> root_children;
  int base_level = 0;
};

template <class Ops, class Style, class U>
resolved_units<Style, U> resolve_units(const Ops& ops, const Style& root, const bidi_spans<Style, U>& content) {
  resolved_units<Style, U> r;
  r.base_level = ops.bidi_style_direction(root) == direction::rtl ? 1 : 0;
  std::optional<direction> root_override;
  if (ops.bidi_style_unicode_bidi(root) == unicode_bidi::bidi_override) root_override = ops.bidi_style_direction(root);

  struct frame {
    const bidi_spans<Style, U>* list;
    size_t i;
    int level;
    std::optional<direction> override_dir;
    bool overflow;
    int span;  // -1 at the root
    // Outside the span: for its placeholder unit when it holds nothing.
    int outer_level;
  };
  // Counted first, so that the unit list is allocated once.
  {
    size_t units = 0, spans = 0;
    std::vector<std::pair<const bidi_spans<Style, U>*, size_t>> walk = {{&content, 0}};
    while (!walk.empty()) {
      auto& [list, i] = walk.back();
      if (i == list->size()) {
        walk.pop_back();
        continue;
      }
      const bidi_span<Style, U>& item = (*list)[i++];
      if (item.is_leaf()) {
        ++units;
      } else {
        ++spans;
        walk.push_back({&item.as_span().children, 0});
      }
    }
    r.things.reserve(units + spans);
    r.spans.reserve(spans);
  }
  std::vector<frame> stack;
  stack.push_back({&content, 0, r.base_level, root_override, false, -1, r.base_level});
  while (!stack.empty()) {
    frame& f = stack.back();
    if (f.i == f.list->size()) {
      frame done = f;
      stack.pop_back();
      if (done.span < 0) continue;
      auto& entry = r.spans[static_cast<size_t>(done.span)];
      entry.end = r.things.size();
      if (entry.first == entry.end) {
        const Style& s = *entry.style;
        bidi_class cls = bidi_class::on;
        if (!done.overflow && ops.bidi_style_unicode_bidi(s) != unicode_bidi::normal)
          cls = ops.bidi_style_direction(s) == direction::rtl ? bidi_class::r : bidi_class::l;
        r.things.push_back({&s, cls, done.outer_level, entry.parent});
      } else if (entry.parent < 0) {
        r.root_children.push_back(done.span);
      } else {
        r.spans[static_cast<size_t>(entry.parent)].children.push_back(done.span);
      }
      continue;
    }
    const bidi_span<Style, U>& item = (*f.list)[f.i++];
    if (item.is_leaf()) {
      const U& u = item.as_leaf();
      bidi_class cls = f.override_dir ? (*f.override_dir == direction::rtl ? bidi_class::r : bidi_class::l)
                                      : ops.bidi_unicode_class(u);
      if (cls >= bidi_class::lre && cls <= bidi_class::pdf) continue;
      r.things.push_back({&u, cls, f.level, f.span});
      continue;
    }
    const auto& node = item.as_span();
    int level = f.level;
    std::optional<direction> override_dir = f.override_dir;
    bool overflow = f.overflow;
    unicode_bidi b = ops.bidi_style_unicode_bidi(node.style);
    if (!overflow && b != unicode_bidi::normal) {
      direction d = ops.bidi_style_direction(node.style);
      int next = detail::next_level(level, d);
      if (next > max_depth) {
        overflow = true;
      } else {
        level = next;
        override_dir = b == unicode_bidi::bidi_override ? std::optional<direction>(d) : std::nullopt;
      }
    }
    int index = static_cast<int>(r.spans.size());
    r.spans.push_back({&node.style, f.span, r.things.size(), 0, {}});
    int outer = f.level;
    stack.push_back({&node.children, 0, level, override_dir, overflow, index, outer});
  }
  std::vector<bidi_class> classes(r.things.size());
  std::vector<int> levels(r.things.size());
  for (size_t i = 0; i < r.things.size(); ++i) {
    classes[i] = r.things[i].cls;
    levels[i] = r.things[i].embed_level;
  }
  resolve_levels(classes, levels, r.base_level);
  for (size_t i = 0; i < r.things.size(); ++i) {
    r.things[i].cls = classes[i];
    r.things[i].embed_level = levels[i];
  }
  return r;
}

// The content rebuilt from resolved units (see the header comment).
template <class Ops, class Style, class U>
bidi_spans<Style, U> rebuild(const Ops& ops, const Style& root, const resolved_units<Style, U>& r) {
  const auto& things = r.things;
  const auto& spans = r.spans;
  if (things.empty()) return {};
  int min_level = things.front().embed_level;
  for (const auto& t : things) min_level = std::min(min_level, t.embed_level);

  auto child_containing = [&](int context, size_t u) {
    const std::vector<int>& kids = context < 0 ? r.root_children : spans[static_cast<size_t>(context)].children;
    auto it = std::upper_bound(kids.begin(), kids.end(), u,
                               [&](size_t unit, int k) { return unit < spans[static_cast<size_t>(k)].first; });
    return *(it - 1);
  };

  enum class state { build_start, build_groups, build_done, leaves };
  struct frame {
    state st;
    const Style* style;
    int outer_level, level;
    size_t b, e, pos;
    int context;
    const Style* split_style = nullptr;
    const Style* wrap_style = nullptr;
    int wrap_level = 0;
    bidi_spans<Style, U> out;
  };
  // Frames sit in a vector (their styles point at stable places: the input,
  // the root, or split_styles, which only grows).
  std::vector<frame> stack;
  std::deque<Style> split_styles;
  bidi_spans<Style, U> result;
  stack.push_back({state::build_start, &root, r.base_level, min_level, 0, things.size(), 0, -1, nullptr, nullptr, 0, {}});
  while (!stack.empty()) {
    frame& f = stack.back();
    bool pushed = false;
    switch (f.st) {
      case state::build_start: {
        if (f.b == f.e) break;
        int first_span = things[f.b].innermost_span;
        if (first_span != f.context) {
          int k = child_containing(f.context, f.b);
          const auto& ks = spans[static_cast<size_t>(k)];
          if (ks.end >= f.e) {
            f.st = state::build_done;
            stack.push_back({state::build_start, ks.style, f.level, f.level, f.b, f.e, f.b, k, nullptr, ks.style, f.level, {}});
            pushed = true;
            break;
          }
        }
        bool all_at_level = true;
        for (size_t i = f.b; i < f.e && all_at_level; ++i) all_at_level = things[i].embed_level == f.level;
        if ((f.level - f.outer_level) % 2 != 0) {
          f.wrap_style = f.style;
          f.wrap_level = f.level;
        }
        f.pos = f.b;
        if (all_at_level) {
          f.st = state::leaves;
        } else {
          split_styles.push_back(ops.bidi_style_for_split_run(*f.style));
          f.split_style = &split_styles.back();
          f.st = state::build_groups;
        }
        pushed = true;  // continue this frame in its new state
        break;
      }
      case state::build_groups: {
        if (f.pos == f.e) break;
        size_t g = f.pos;
        int group_level = things[g].embed_level;
        if (group_level == f.level) {
          while (g < f.e && things[g].embed_level == f.level) ++g;
        } else {
          while (g < f.e && things[g].embed_level > f.level) group_level = std::min(group_level, things[g++].embed_level);
        }
        size_t from = f.pos;
        f.pos = g;
        stack.push_back({state::build_start, f.split_style, f.level, group_level, from, g, from, f.context, nullptr,
                         nullptr, 0, {}});
        pushed = true;
        break;
      }
      case state::build_done: break;
      case state::leaves: {
        if (f.pos == f.b) f.out.reserve(std::min<size_t>(f.e - f.b, 128));
        while (f.pos < f.e) {
          const auto& t = things[f.pos];
          if (t.innermost_span != f.context) {
            int k = child_containing(f.context, f.pos);
            const auto& ks = spans[static_cast<size_t>(k)];
            size_t run_end = std::min(f.e, ks.end);
            size_t from = f.pos;
            f.pos = run_end;
            stack.push_back({state::leaves, ks.style, f.level, f.level, from, run_end, from, k, nullptr, ks.style, f.level, {}});
            pushed = true;
            break;
          }
          if (const Style* const* empty = std::get_if<0>(&t.content)) {
            f.out.push_back(bidi_span<Style, U>::span(**empty, std::nullopt, {}));
          } else {
            const U& u = *std::get<1>(t.content);
            f.out.push_back(bidi_span<Style, U>::leaf(f.level % 2 == 0 ? u : ops.bidi_unicode_maybe_mirror(u)));
          }
          ++f.pos;
        }
        break;
      }
    }
    if (pushed) continue;
    // This frame is complete: hand its list to the frame that asked for it.
    bidi_spans<Style, U> list;
    if (f.wrap_style) {
      list.push_back(bidi_span<Style, U>::span(*f.wrap_style, f.wrap_level, std::move(f.out)));
    } else {
      list = std::move(f.out);
    }
    stack.pop_back();
    bidi_spans<Style, U>& target = stack.empty() ? result : stack.back().out;
    for (auto& s : list) target.push_back(std::move(s));
  }
  return result;
}

template <class Ops, class Style, class U>
bidi_spans<Style, U> resolve_bidi(const Ops& ops, const Style& root, const bidi_spans<Style, U>& content) {
  resolved_units<Style, U> r = resolve_units(ops, root, content);
  if (r.things.empty()) return content;
  return rebuild(ops, root, r);
}

}  // namespace zelvar::bidi_rules
