/*
 * Turns parsed "transform" and "transform-origin" values into their specified forms, giving
 * nothing when a value does not fit. Three leaf parsers read a translation, a number or an angle,
 * each trying the literal form, then calc(), then attr(). add_function chooses a leaf parser by
 * function name and checks the argument count, while add_functions walks lists and appends to one
 * vector in written order. Origins try the keyword table first and then the translation parser, so
 * both axes end up as translation values.
 */
#include "css/props/box_transforms.h"

#include <string_view>
#include <utility>

namespace zelvar::css::box {

// Hands itself to attr_value as the reader for this type. The literal and calc() forms must come
// first, because whatever attr_value answers is returned as final.
std::optional<spec_translation_value> parse_translation_value(const value& v) {
  using S = spec_translation_value;
  if (auto l = units::parse_length(v)) return S(spec_length{*l});
  if (auto p = percent_of(v)) return S(S::computed{translation_percent{*p}});
  if (auto c = length_percentage_calc(v)) return S(S::calc_expr{std::move(*c)});
  return attr_value<S>(v, expr::accepted_types::length_percent, S(spec_length{units::points{0}}),
                       parse_translation_value);
}

std::optional<spec_transform_number> parse_transform_number(const value& v) {
  using S = spec_transform_number;
  if (auto n = number_of(v)) return S(S::number{*n});
  if (auto c = number_calc(v)) return S(S::calc_expr{std::move(*c)});
  return attr_value<S>(v, expr::accepted_types::number, S(S::number{0}), parse_transform_number);
}

std::optional<spec_transform_angle> parse_transform_angle(const value& v) {
  using S = spec_transform_angle;
  // The written unit is lost here: 180deg is held as about 3.14159.
  if (auto r = units::parse_angle_radians(v)) return S(S::radians{*r});
  if (auto c = angle_calc(v)) return S(S::calc_expr{std::move(*c)});
  return attr_value<S>(v, expr::accepted_types::angle, S(S::radians{0}), parse_transform_angle);
}

namespace {

spec_translation_value zero_translation() { return spec_translation_value(spec_length{units::points{0}}); }
spec_transform_number one() { return spec_transform_number(spec_transform_number::number{1}); }

// Every argument read by one parser; nothing if any fails.
template <class T>
bool read_all(const value_list& args, std::optional<T> (*parse)(const value&), std::vector<T>& out) {
  // On failure the arguments already read stay in `out`; add_function then returns false and drops
  // its local vector.
  for (const auto& a : args) {
    auto r = parse(a);
    if (!r) return false;
    out.push_back(std::move(*r));
  }
  return true;
}

// One function appended to `out` (skew() with two arguments gives two).
bool add_function(const values::function& f, std::vector<spec_transform_function>& out) {
  const std::string_view name = f.name;
  const std::size_t n = f.args.size();
  // With zero arguments refused here, the upper-bound checks below are enough to make index 0
  // readable.
  if (n == 0) return false;
  if (name == "matrix") {
    std::vector<spec_transform_number> m;
    if (n != 6 || !read_all(f.args, parse_transform_number, m)) return false;
    out.push_back(spec_matrix{m[0], m[1], m[2], m[3], m[4], m[5]});
    return true;
  }
  if (name == "translate" || name == "translatex" || name == "translatey" || name == "translate3d") {
    std::vector<spec_translation_value> t;
    if (name == "translate3d") {
      // translate3d(10px, 20px, 0px) becomes {10px, 20px}: the third argument is checked and
      // dropped, and read_all gets a copy of the first two.
      if (n != 3) return false;
      // Only a zero depth: the formatter draws in two dimensions.
      auto z = units::parse_length(f.args[2]);
      if (!z || units::length_magnitude(*z) != 0) return false;
      if (!read_all(value_list(f.args.begin(), f.args.begin() + 2), parse_translation_value, t)) return false;
      out.push_back(spec_translate{t[0], t[1]});
      return true;
    }
    if ((name == "translate" ? n > 2 : n != 1) || !read_all(f.args, parse_translation_value, t)) return false;
    // The axis left unnamed gets a zero length, so translatey(5px) is {0, 5px} and translate(5px)
    // is {5px, 0}.
    if (name == "translatey")
      out.push_back(spec_translate{zero_translation(), t[0]});
    else
      out.push_back(spec_translate{t[0], n == 2 ? t[1] : zero_translation()});
    return true;
  }
  if (name == "scale" || name == "scalex" || name == "scaley") {
    std::vector<spec_transform_number> s;
    if ((name == "scale" ? n > 2 : n != 1) || !read_all(f.args, parse_transform_number, s)) return false;
    // scalex and scaley leave the other axis at 1, but scale(2) repeats its one argument and gives
    // {2, 2}.
    if (name == "scalex")
      out.push_back(spec_scale{s[0], one()});
    else if (name == "scaley")
      out.push_back(spec_scale{one(), s[0]});
    else
      out.push_back(spec_scale{s[0], n == 2 ? s[1] : s[0]});
    return true;
  }
  if (name == "rotate" || name == "skew" || name == "skewx" || name == "skewy") {
    std::vector<spec_transform_angle> a;
    if ((name == "skew" ? n > 2 : n != 1) || !read_all(f.args, parse_transform_angle, a)) return false;
    if (name == "rotate")
      out.push_back(spec_rotate{a[0]});
    else if (name == "skewy")
      out.push_back(spec_skewy{a[0]});
    else
      out.push_back(spec_skewx{a[0]});
    // The horizontal entry is already in `out`, so skew(10deg, 20deg) yields skewx 10deg followed
    // by skewy 20deg.
    if (name == "skew" && n == 2) out.push_back(spec_skewy{a[1]});
    return true;
  }
  return false;
}

// Recurses into nested lists and flattens them. After a failure `out` may hold earlier functions,
// so the caller must discard it.
bool add_functions(const value& v, std::vector<spec_transform_function>& out) {
  if (auto f = v.get_if<values::function>()) return add_function(*f, out);
  auto items = list_items(v);
  // A value that is neither a function nor a list fails here, as does an empty list.
  if (!items || items->empty()) return false;
  for (const auto& item : *items)
    if (!add_functions(item, out)) return false;
  return true;
}

// `percent` is an offset along the axis the keyword lands on; center has no axis until it is
// paired or used alone.
struct origin_keyword {
  origin_position kind;
  double percent;
};

std::optional<origin_keyword> origin_keyword_of(const value& v) {
  static constexpr std::pair<std::string_view, origin_keyword> keywords[] = {
      {"left", {origin_position::horizontal, 0}},  {"right", {origin_position::horizontal, 100}},
      {"top", {origin_position::vertical, 0}},     {"bottom", {origin_position::vertical, 100}},
      {"center", {origin_position::center, 50}}};
  return keyword_of(v, keywords);
}

spec_translation_value at(double percent) {
  return spec_translation_value(spec_translation_value::computed{translation_percent{percent}});
}

spec_transform_origin origin(spec_translation_value h, spec_translation_value v) {
  return spec_origin{std::move(h), std::move(v)};
}

// Two keywords may come in either order if their axes differ. Once a length or percentage is
// involved, the order is fixed as horizontal, then vertical.
std::optional<spec_transform_origin> origin_pair(const value& a, const value& b) {
  auto ka = origin_keyword_of(a);
  auto kb = origin_keyword_of(b);
  using op = origin_position;
  if (ka && kb) {
    // "left top" gives (0, 0) here; "top right" takes the next line, which swaps the pair to (100,
    // 0).
    if (ka->kind == op::horizontal && kb->kind != op::horizontal) return origin(at(ka->percent), at(kb->percent));
    if (ka->kind == op::vertical && kb->kind != op::vertical) return origin(at(kb->percent), at(ka->percent));
    // center takes the axis the other keyword leaves free: "center bottom" is (50, 100), and
    // "center left" is swapped below to (0, 50).
    if (ka->kind == op::center && kb->kind != op::horizontal) return origin(at(ka->percent), at(kb->percent));
    if (ka->kind == op::center) return origin(at(kb->percent), at(ka->percent));
    // Both keywords name the same axis, as in "left right".
    return std::nullopt;
  }
  auto ta = parse_translation_value(a);
  auto tb = parse_translation_value(b);
  if (ta && tb) return origin(std::move(*ta), std::move(*tb));
  // "10px top" passes but "10px left" fails, since the second place is vertical; the next line
  // applies the mirrored rule to the first place.
  if (ta && kb && kb->kind != op::horizontal) return origin(std::move(*ta), at(kb->percent));
  if (ka && ka->kind != op::vertical && tb) return origin(at(ka->percent), std::move(*tb));
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<spec_transform_function>> parse_transform_functions(const value& v) {
  std::vector<spec_transform_function> out;
  // Just an estimate: a two-argument skew() or a nested list can add more entries than there are
  // items.
  if (auto items = list_items(v)) out.reserve(items->size());
  if (!add_functions(v, out)) return std::nullopt;
  return out;
}

std::optional<spec_transform> parse_transform(const value& v) {
  if (is_keyword(v, "none")) return spec_transform(computed_alt<transform>{transform_none{}});
  auto fs = parse_transform_functions(v);
  if (!fs) return std::nullopt;
  return spec_transform(function_list<spec_transform_function>{std::move(*fs)});
}

std::optional<spec_transform_origin> parse_transform_origin(const value& v) {
  // A lone keyword leaves the other axis at 50 percent, so "top" is (50, 0).
  if (auto k = origin_keyword_of(v)) {
    switch (k->kind) {
      case origin_position::horizontal: return origin(at(k->percent), at(50));
      case origin_position::vertical: return origin(at(50), at(k->percent));
      case origin_position::center: return origin(at(50), at(50));
    }
  }
  if (auto items = list_items(v)) {
    // A third value is a depth, which must be a zero length and is then dropped.
    if (items->size() == 3) {
      auto z = units::parse_length((*items)[2]);
      if (!z || units::length_magnitude(*z) != 0) return std::nullopt;
    } else if (items->size() != 2) {
      return std::nullopt;
    }
    return origin_pair((*items)[0], (*items)[1]);
  }
  // Lists have returned above, so this is one length or percentage, taken as horizontal: "10px" is
  // (10px, 50%).
  auto t = parse_translation_value(v);
  if (!t) return std::nullopt;
  return origin(std::move(*t), at(50));
}

}  // namespace zelvar::css::box
