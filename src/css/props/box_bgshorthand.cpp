/*
 * Parses the background shorthand into one list per component, plus a single colour.
 * parse_background_parts walks the items from left to right and lets read_component store each one
 * in a scratch layer. At every comma, and once more at the end, add_layer moves that layer into
 * the output lists and empties it. parse_background_shorthand runs the same pass and then keeps
 * only the parsed values. Nothing is partly accepted: the first item that cannot be placed refuses
 * the whole value.
 */
#include "css/props/box_bgshorthand.h"

#include <utility>

namespace zelvar::css::box {
namespace {

using L = spec_bg_length;

// The source value of a component read from items[at, at + n).
value source_of(const value_list& items, std::size_t at, std::size_t n) {
  // A lone item is its own source. Only a longer run, such as the two items of "10px 20px", is
  // wrapped in a new list.
  if (n == 1) return items[at];
  return value(values::values{value_list(items.begin() + static_cast<std::ptrdiff_t>(at),
                                         items.begin() + static_cast<std::ptrdiff_t>(at + n))});
}

// Pairs a parsed component with the items it was read from and marks it specified, so it can be
// told from one filled in by implied().
template <class T>
with_value<T> written(const value_list& items, std::size_t at, std::size_t n, T parsed) {
  return with_value<T>{source_of(items, at, n), value_type::specified, std::move(parsed)};
}

// The source here is made up by the caller: the keyword or value that would have given the same
// result if written.
template <class T>
with_value<T> implied(value source, T parsed) {
  return with_value<T>{std::move(source), value_type::implied, std::move(parsed)};
}

std::optional<box_sizing> box_keyword(const value& v) {
  if (is_keyword(v, "content-box")) return box_sizing::content_box;
  if (is_keyword(v, "padding-box")) return box_sizing::padding_box;
  if (is_keyword(v, "border-box")) return box_sizing::border_box;
  return std::nullopt;
}

// A layer component of two items when the two form one ("space round",
// "fixed bleed"), else of one; with the number of items it took.
template <class Layer>
auto two_or_one(Layer layer, const value_list& items, std::size_t at)
    -> std::optional<std::pair<typename decltype(layer(value_list{}))::value_type, std::size_t>> {
  if (at + 1 < items.size())
    if (auto two = layer(value_list{items[at], items[at + 1]})) return std::make_pair(std::move(*two), std::size_t{2});
  if (auto one = layer(value_list{items[at]})) return std::make_pair(std::move(*one), std::size_t{1});
  return std::nullopt;
}

// Reads the component that starts at items[at] into the layer and returns
// how many items it used, or 0 when the item fits nothing or fills a
// component twice. The order of trial decides what an item is.
std::size_t read_component(background0& layer, const value_list& items, std::size_t at) {
  const std::size_t left = items.size() - at;
  const value& item = items[at];
  // A position may span several items, so its parser gets the whole list and reports the count in
  // p->second. A size is accepted only here, after a position and a slash.
  if (auto p = parse_bg_position(items, at)) {
    if (layer.position0) return 0;
    const std::size_t n = p->second;
    layer.position0 = written(items, at, n, std::move(p->first));
    // Testing n against left first keeps items[at + n] inside the list when the position ends it.
    if (n < left && items[at + n].is<values::slash>()) {
      const std::size_t s = at + n + 1;
      std::optional<spec_background_size0> size;
      std::size_t used = 2;
      // Two items are tried before one, or the second length of a size would be left over and read
      // as a new component. In "0 0 / 10px 20px", n is 2 and s is 3, both lengths form the size,
      // and 2 + 1 + 2 = 5 items are used.
      if (s + 1 < items.size()) size = parse_size_layer(value_list{items[s], items[s + 1]});
      if (!size && s < items.size()) {
        used = 1;
        size = parse_size_layer(value_list{items[s]});
      }
      // A slash must be followed by a size.
      if (!size) return 0;
      // This needs no test for a duplicate: size0 is set only along with position0, and a second
      // position was refused above.
      layer.size0 = written(items, s, used, std::move(*size));
      return n + 1 + used;
    }
    return n;
  }
  if (auto c = color::parse_spec_color(item)) {
    if (layer.bcolor0) return 0;
    layer.bcolor0 = written(items, at, 1, std::move(*c));
    return 1;
  }
  if (auto i = parse_bg_image_item(item)) {
    if (layer.url0) return 0;
    layer.url0 = written(items, at, 1, std::move(*i));
    return 1;
  }
  if (auto r = two_or_one(parse_repeat_layer, items, at)) {
    if (layer.repeat0) return 0;
    layer.repeat0 = written(items, at, r->second, r->first);
    return r->second;
  }
  if (auto a = two_or_one(parse_attachment_layer, items, at)) {
    if (layer.attach0) return 0;
    layer.attach0 = written(items, at, a->second, a->first);
    return a->second;
  }
  // One box keyword sets both origin and clip, while two in a row set origin first and then clip.
  // "padding-box content-box" gives origin padding-box and clip content-box. As clip0 is set only
  // here, testing origin0 covers both.
  if (auto origin = box_keyword(item)) {
    if (layer.origin0) return 0;
    layer.origin0 = written(items, at, 1, *origin);
    if (left >= 2)
      if (auto clip = box_keyword(items[at + 1])) {
        layer.clip0 = written(items, at + 1, 1, *clip);
        return 2;
      }
    layer.clip0 = written(items, at, 1, *origin);
    return 1;
  }
  return 0;
}

// Files one finished layer, its absent components implied.
void add_layer(spec_background_with_value& out, background0& layer) {
  const L zero = L(L::percent{0});
  const spec_background_position0 origin_corner =
      bg_position<spec_bg_position_component>{bg_position_length_percent<L>{zero}, bg_position_length_percent<L>{zero}};
  // Moves the component out of its slot, so the layer must not be read again before the reset
  // below.
  auto take = [](auto& slot, auto fallback) { return slot ? std::move(*slot) : std::move(fallback); };
  // Each list gets exactly one entry per call. That keeps all lists the same length, with index i
  // meaning the same layer in each.
  out.value_spec_background_attachment.push_back(
      take(layer.attach0, implied(ident("scroll"), background_attachment0::scroll)));
  out.value_spec_background_image.push_back(
      take(layer.url0, implied(ident("none"), spec_background_image0(spec_background_image0::computed{image_none{}}))));
  out.value_spec_background_position.push_back(take(
      layer.position0,
      implied(value(values::values{{value(values::percent{0}), value(values::percent{0})}}), origin_corner)));
  out.value_spec_background_repeat.push_back(
      take(layer.repeat0, implied(ident("repeat"), background_repeat0{})));
  out.value_spec_background_size.push_back(
      take(layer.size0, implied(ident("auto"), spec_background_size0(background_size_pair<L>{}))));
  out.value_spec_background_origin.push_back(
      take(layer.origin0, implied(ident("padding-box"), box_sizing::padding_box)));
  out.value_spec_background_clip.push_back(take(layer.clip0, implied(ident("border-box"), box_sizing::border_box)));
  // Without this reset the next layer's components would be refused as duplicates. It drops the
  // colour too, so the caller must take the colour out first.
  layer = background0{};
}

}  // namespace

std::optional<spec_background_with_value> parse_background_parts(const value& v) {
  // Lets a value that is not a list go through the same loop. It is a named local because items
  // may refer to it until the end.
  const value_list one{v};
  const value_list& items = list_items(v) ? *list_items(v) : one;
  if (items.empty()) return std::nullopt;
  spec_background_with_value out;
  background0 layer;
  std::size_t at = 0;
  while (at < items.size()) {
    if (items[at].is<values::comma>()) {
      // Only the last layer may have a colour.
      if (layer.bcolor0) return std::nullopt;
      add_layer(out, layer);
      ++at;
      continue;
    }
    // A result of 0 ends the parse, so at always moves forward and the loop ends.
    const std::size_t used = read_component(layer, items, at);
    if (used == 0) return std::nullopt;
    at += used;
  }
  // The colour has to be taken before the last add_layer, which clears it with the rest of the
  // layer.
  out.value_spec_background_color =
      layer.bcolor0 ? std::move(*layer.bcolor0)
                    : implied(ident("transparent"), color::spec_color{color::spec::computed{color::color{}}});
  // A comma at the very end adds no layer.
  if (!items.back().is<values::comma>()) add_layer(out, layer);
  return out;
}

std::optional<spec_background> parse_background_shorthand(const value& v) {
  auto p = parse_background_parts(v);
  if (!p) return std::nullopt;
  // Strips source and origin type from a layer list, keeping the order. list.front() stands only
  // inside decltype and is never evaluated.
  auto parsed = [](auto& list) {
    std::vector<std::decay_t<decltype(list.front().parsed)>> out;
    out.reserve(list.size());
    for (auto& item : list) out.push_back(std::move(item.parsed));
    return out;
  };
  // The initialisers are positional and must follow the field order of spec_background.
  return spec_background{parsed(p->value_spec_background_attachment), std::move(p->value_spec_background_color.parsed),
                         parsed(p->value_spec_background_image),      parsed(p->value_spec_background_position),
                         parsed(p->value_spec_background_repeat),     parsed(p->value_spec_background_size),
                         parsed(p->value_spec_background_origin),     parsed(p->value_spec_background_clip)};
}

}  // namespace zelvar::css::box
