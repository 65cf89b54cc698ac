/*
 * Reads the comma-separated background lists into one entry per layer. The list parsers at the end
 * pass layer_list a function that reads one comma group, and a group that does not read fails the
 * whole value. parse_bg_position instead starts at a given index and reports how many items it
 * used, so its caller decides whether leftovers are an error. No state is kept between calls.
 */
#include "css/props/box_backgrounds.h"

namespace zelvar::css::box {
namespace {

std::optional<box_sizing> box_keyword(const value_list& g) {
  if (g.size() != 1) return std::nullopt;
  return parse_box_sizing(g[0]);
}

}  // namespace

std::optional<spec_bg_length> parse_bg_offset(const value& v) {
  if (auto p = percent_of(v)) return spec_bg_length(spec_bg_length::percent{*p});
  if (auto l = units::parse_length(v)) return spec_bg_length(spec_length{*l});
  if (auto c = length_percentage_calc(v)) return spec_bg_length(spec_bg_length::calc_expr{std::move(*c)});
  return std::nullopt;
}

namespace {

// Like parse_bg_offset, but for a width or height, so a plain percentage or length below zero
// fails. A calc() is kept as an expression and its sign is not tested.
std::optional<spec_bg_length> size_length(const value& v) {
  if (auto c = length_percentage_calc(v)) return spec_bg_length(spec_bg_length::calc_expr{std::move(*c)});
  if (auto p = percent_of(v)) {
    // Written as a negated >= so that NaN, for which >= is false, is refused along with negative
    // numbers.
    if (!(*p >= 0)) return std::nullopt;
    return spec_bg_length(spec_bg_length::percent{*p});
  }
  auto l = units::parse_length(v);
  if (!l || !(units::length_magnitude(*l) >= 0)) return std::nullopt;
  return spec_bg_length(spec_length{*l});
}

using component = spec_bg_position_component;
using L = spec_bg_length;
using spec_position = bg_position<component>;

// One part of the edge forms: the centre, or an edge keyword with an
// optional offset after it. Moves `at` past what it used.
std::optional<component> edge_part(const value_list& items, std::size_t& at, std::string_view near,
                                   std::string_view far) {
  if (at >= items.size()) return std::nullopt;
  const value& k = items[at];
  if (is_keyword(k, "center")) {
    ++at;
    return component(bg_position_mid{});
  }
  const bool is_near = is_keyword(k, near);
  if (!is_near && !is_keyword(k, far)) return std::nullopt;
  ++at;
  std::optional<L> offset;
  // An item that is no offset stays unread for the next axis: in "left top" the offset is empty
  // and `at` stops on "top", while in "left 10px top" it holds 10px.
  if (at < items.size() && (offset = parse_bg_offset(items[at]))) ++at;
  if (is_near) return component(bg_position_min<L>{std::move(offset)});
  return component(bg_position_max<L>{std::move(offset)});
}

// Reads exactly one item for one axis. A bare offset becomes its own alternative rather than a
// near edge with an offset, so "10px" and "left 10px" give unequal values.
std::optional<component> keyword_or_offset(const value& v, std::string_view near, std::string_view far) {
  if (is_keyword(v, near)) return component(bg_position_min<L>{});
  if (is_keyword(v, far)) return component(bg_position_max<L>{});
  if (is_keyword(v, "center")) return component(bg_position_mid{});
  if (auto o = parse_bg_offset(v)) return component(bg_position_length_percent<L>{std::move(*o)});
  return std::nullopt;
}

}  // namespace

std::optional<std::pair<spec_background_position0, std::size_t>> parse_bg_position(const value_list& items,
                                                                                     std::size_t start) {
  // `end` is an index into items, but callers get a count: with start 2 and end 4 the result says
  // 2.
  auto done = [&](component h, component v, std::size_t end) {
    return std::make_pair(spec_background_position0(spec_position{std::move(h), std::move(v)}), end - start);
  };
  // Edge forms, horizontal first and then vertical first.
  {
    // Each block starts its own `at`, so a failed try uses nothing up. "left 10px" fails here, as
    // the offset goes to the left edge and no vertical part remains; the two-item form below then
    // reads it as the left edge and 10px down.
    std::size_t at = start;
    auto h = edge_part(items, at, "left", "right");
    auto v = h ? edge_part(items, at, "top", "bottom") : std::nullopt;
    if (h && v) return done(std::move(*h), std::move(*v), at);
  }
  {
    // Handles "top left" and "center left". The parts are read vertical first but handed to `done`
    // horizontal first, the order bg_position stores.
    std::size_t at = start;
    auto v = edge_part(items, at, "top", "bottom");
    auto h = v ? edge_part(items, at, "left", "right") : std::nullopt;
    if (h && v) return done(std::move(*h), std::move(*v), at);
  }
  if (start + 2 <= items.size()) {
    auto h = keyword_or_offset(items[start], "left", "right");
    auto v = h ? keyword_or_offset(items[start + 1], "top", "bottom") : std::nullopt;
    if (h && v) return done(std::move(*h), std::move(*v), start + 2);
  }
  if (start < items.size()) {
    const value& one = items[start];
    // With a single item the other axis is centred, so "top" sets the vertical part and "10px" the
    // horizontal one. Items may still follow; the count of 1 leaves them to the caller.
    const component mid = bg_position_mid{};
    if (auto o = parse_bg_offset(one)) return done(bg_position_length_percent<L>{std::move(*o)}, mid, start + 1);
    if (is_keyword(one, "left")) return done(bg_position_min<L>{}, mid, start + 1);
    if (is_keyword(one, "right")) return done(bg_position_max<L>{}, mid, start + 1);
    if (is_keyword(one, "top")) return done(mid, bg_position_min<L>{}, start + 1);
    if (is_keyword(one, "bottom")) return done(mid, bg_position_max<L>{}, start + 1);
    if (is_keyword(one, "center")) return done(mid, mid, start + 1);
  }
  return std::nullopt;
}

std::optional<background_attachment0> parse_attachment_layer(const value_list& g) {
  // The only two-item form, and its order matters: "bleed fixed" fails the size test below.
  if (g.size() == 2 && is_keyword(g[0], "fixed") && is_keyword(g[1], "bleed")) return background_attachment0::fixed_bleed;
  if (g.size() != 1) return std::nullopt;
  if (is_keyword(g[0], "scroll")) return background_attachment0::scroll;
  if (is_keyword(g[0], "fixed")) return background_attachment0::fixed;
  return std::nullopt;
}

std::optional<spec_background_size0> parse_size_layer(const value_list& g) {
  if (g.size() == 1 && is_keyword(g[0], "cover"))
    return spec_background_size0(computed_alt<background_size0>{background_size_cover{}});
  if (g.size() == 1 && is_keyword(g[0], "contain"))
    return spec_background_size0(computed_alt<background_size0>{background_size_contain{}});
  if (g.empty() || g.size() > 2) return std::nullopt;
  background_size_pair<L> p;
  for (std::size_t i = 0; i < g.size(); ++i) {
    // The member stays empty, which is how auto is stored. A lone "10px" likewise leaves the
    // height empty.
    if (is_keyword(g[i], "auto")) continue;
    auto l = size_length(g[i]);
    if (!l) return std::nullopt;
    (i == 0 ? p.width : p.height) = std::move(*l);
  }
  return spec_background_size0(std::move(p));
}

std::optional<background_repeat0> parse_repeat_layer(const value_list& g) {
  using r = repeat_style_component;
  static constexpr std::pair<std::string_view, r> styles[] = {
      {"repeat", r::repeat}, {"space", r::space}, {"round", r::round}, {"no-repeat", r::no_repeat}};
  if (g.size() == 1) {
    // These two stand for a pair and are valid only alone; they are not in the table, so "repeat-x
    // round" fails below.
    if (is_keyword(g[0], "repeat-x")) return background_repeat0{r::repeat, r::no_repeat};
    if (is_keyword(g[0], "repeat-y")) return background_repeat0{r::no_repeat, r::repeat};
    auto s = keyword_of(g[0], styles);
    if (!s) return std::nullopt;
    return background_repeat0{*s, *s};
  }
  if (g.size() != 2) return std::nullopt;
  auto h = keyword_of(g[0], styles);
  auto w = keyword_of(g[1], styles);
  if (!h || !w) return std::nullopt;
  return background_repeat0{*h, *w};
}

std::optional<background_attachment> parse_background_attachment(const value& v) {
  return layer_list<background_attachment0>(v, parse_attachment_layer);
}

std::optional<background_origin> parse_background_origin(const value& v) {
  return layer_list<box_sizing>(v, box_keyword);
}

std::optional<background_clip> parse_background_clip(const value& v) { return layer_list<box_sizing>(v, box_keyword); }

std::optional<spec_background_size> parse_background_size(const value& v) {
  return layer_list<spec_background_size0>(v, parse_size_layer);
}

std::optional<background_repeat> parse_background_repeat(const value& v) {
  return layer_list<background_repeat0>(v, parse_repeat_layer);
}

std::optional<spec_background_position> parse_background_position(const value& v) {
  return layer_list<spec_background_position0>(v, [](const value_list& g) -> std::optional<spec_background_position0> {
    auto p = parse_bg_position(g, 0);
    // The longhand must use the whole group. "left 10px 20px" reads as left and 10px with a count
    // of 2, and the third item makes the layer fail.
    if (!p || p->second != g.size()) return std::nullopt;
    return std::move(p->first);
  });
}

}  // namespace zelvar::css::box
