/*
 * Parses CSS colours and opacities into specified values, and answers a few questions about
 * computed colours. parse_spec_color_value is the outer layer: it takes currentcolor and attr()
 * itself and hands everything else to parse_color, which resolves keywords and hex colours to
 * computed values at once and sends functions to parse_color_function. Function components stay
 * specified, because a calc() inside them may still hold an attr(). Failure is an empty optional
 * throughout, and a single bad component refuses the whole colour. The functions at the end work
 * on computed colours, with channels as fractions where 1 is full.
 */
#include "css/syntax/color.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>

#include "base/keyword.h"
#include "css/syntax/units.h"

namespace zelvar::css::color {

namespace computed {
bool operator==(const zelvar_overprint& a, const zelvar_overprint& b) {
  return a.mode == b.mode && a.inner.get() == b.inner.get();
}
// The inner colour outranks the mode, so two overprints of the same colour end up next to each
// other in sorted order.
std::weak_ordering operator<=>(const zelvar_overprint& a, const zelvar_overprint& b) {
  if (auto c = a.inner.get() <=> b.inner.get(); c != 0) return c;
  return a.mode <=> b.mode;
}
}  // namespace computed

namespace {
// Orders two attr() references by name, then declared type, then fallback. It is shared by the
// colour and the opacity expressions, which differ only in what the fallback box holds.
template <class T>
std::weak_ordering compare_ref(const css::expr::expr<boxed<T>>& a, const css::expr::expr<boxed<T>>& b) {
  if (auto c = a.attr_name <=> b.attr_name; c != 0) return c;
  if (auto c = compare_attr_type(a.attr_type, b.attr_type); c != 0) return c;
  return a.attr_fallback.get() <=> b.attr_fallback.get();
}
}  // namespace

namespace spec {
bool operator==(const zelvar_overprint& a, const zelvar_overprint& b) {
  return a.mode == b.mode && a.inner.get() == b.inner.get();
}
std::weak_ordering operator<=>(const zelvar_overprint& a, const zelvar_overprint& b) {
  if (auto c = a.inner.get() <=> b.inner.get(); c != 0) return c;
  return a.mode <=> b.mode;
}
bool operator==(const expr& a, const expr& b) { return a.ref == b.ref; }
std::weak_ordering operator<=>(const expr& a, const expr& b) { return compare_ref(a.ref, b.ref); }
}  // namespace spec

namespace opacity_spec {
bool operator==(const expr& a, const expr& b) { return a.ref == b.ref; }
std::weak_ordering operator<=>(const expr& a, const expr& b) { return compare_ref(a.ref, b.ref); }
}  // namespace opacity_spec

namespace {

// Channels are bytes from 0 to 255; named_color_value turns them into fractions.
struct keyword_color {
  std::string_view name;
  std::uint8_t red, green, blue;
};

// The named colours of CSS and the system colours, sorted by name.
constexpr std::array<keyword_color, 176> keyword_colors = {{
    {"activeborder", 212, 208, 216},
    {"activecaption", 0, 84, 227},
    {"aliceblue", 240, 248, 255},
    {"antiquewhite", 250, 235, 215},
    {"appworkspace", 128, 128, 128},
    {"aqua", 0, 255, 255},
    {"aquamarine", 127, 255, 212},
    {"azure", 240, 255, 255},
    {"background", 0, 78, 152},
    {"beige", 245, 245, 220},
    {"bisque", 255, 228, 196},
    {"black", 0, 0, 0},
    {"blanchedalmond", 255, 235, 205},
    {"blue", 0, 0, 255},
    {"blueviolet", 138, 43, 226},
    {"brown", 165, 42, 42},
    {"burlywood", 222, 184, 135},
    {"buttonface", 236, 233, 216},
    {"buttonhighlight", 255, 255, 255},
    {"buttonshadow", 172, 168, 153},
    {"buttontext", 0, 0, 0},
    {"cadetblue", 95, 158, 160},
    {"captiontext", 255, 255, 255},
    {"chartreuse", 127, 255, 0},
    {"chocolate", 210, 105, 30},
    {"coral", 255, 127, 80},
    {"cornflowerblue", 100, 149, 237},
    {"cornsilk", 255, 248, 220},
    {"crimson", 220, 20, 60},
    {"cyan", 0, 255, 255},
    {"darkblue", 0, 0, 139},
    {"darkcyan", 0, 139, 139},
    {"darkgoldenrod", 184, 134, 11},
    {"darkgray", 169, 169, 169},
    {"darkgreen", 0, 100, 0},
    {"darkgrey", 169, 169, 169},
    {"darkkhaki", 189, 183, 107},
    {"darkmagenta", 139, 0, 139},
    {"darkolivegreen", 85, 107, 47},
    {"darkorange", 255, 140, 0},
    {"darkorchid", 153, 50, 204},
    {"darkred", 139, 0, 0},
    {"darksalmon", 233, 150, 122},
    {"darkseagreen", 143, 188, 143},
    {"darkslateblue", 72, 61, 139},
    {"darkslategray", 47, 79, 79},
    {"darkslategrey", 47, 79, 79},
    {"darkturquoise", 0, 206, 209},
    {"darkviolet", 148, 0, 211},
    {"deeppink", 255, 20, 147},
    {"deepskyblue", 0, 191, 255},
    {"dimgray", 105, 105, 105},
    {"dimgrey", 105, 105, 105},
    {"dodgerblue", 30, 144, 255},
    {"firebrick", 178, 34, 34},
    {"floralwhite", 255, 250, 240},
    {"forestgreen", 34, 139, 34},
    {"fuchsia", 255, 0, 255},
    {"gainsboro", 220, 220, 220},
    {"ghostwhite", 248, 248, 255},
    {"gold", 255, 215, 0},
    {"goldenrod", 218, 165, 32},
    {"gray", 128, 128, 128},
    {"graytext", 172, 168, 153},
    {"green", 0, 128, 0},
    {"greenyellow", 173, 255, 47},
    {"grey", 128, 128, 128},
    {"highlight", 49, 106, 197},
    {"highlighttext", 255, 255, 255},
    {"honeydew", 240, 255, 240},
    {"hotpink", 255, 105, 180},
    {"inactiveborder", 212, 208, 200},
    {"inactivecaption", 122, 150, 223},
    {"inactivecaptiontext", 216, 228, 248},
    {"indianred", 205, 92, 92},
    {"indigo", 75, 0, 130},
    {"infobackground", 255, 255, 225},
    {"infotext", 0, 0, 0},
    {"ivory", 255, 255, 240},
    {"khaki", 240, 230, 140},
    {"lavender", 230, 230, 250},
    {"lavenderblush", 255, 240, 245},
    {"lawngreen", 124, 252, 0},
    {"lemonchiffon", 255, 250, 205},
    {"lightblue", 173, 216, 230},
    {"lightcoral", 240, 128, 128},
    {"lightcyan", 224, 255, 255},
    {"lightgoldenrodyellow", 250, 250, 210},
    {"lightgray", 211, 211, 211},
    {"lightgreen", 144, 238, 144},
    {"lightgrey", 211, 211, 211},
    {"lightpink", 255, 182, 193},
    {"lightsalmon", 255, 160, 122},
    {"lightseagreen", 32, 178, 170},
    {"lightskyblue", 135, 206, 250},
    {"lightslategray", 119, 136, 153},
    {"lightslategrey", 119, 136, 153},
    {"lightsteelblue", 176, 196, 222},
    {"lightyellow", 255, 255, 224},
    {"lime", 0, 255, 0},
    {"limegreen", 50, 205, 50},
    {"linen", 250, 240, 230},
    {"magenta", 255, 0, 255},
    {"maroon", 128, 0, 0},
    {"mediumaquamarine", 102, 205, 170},
    {"mediumblue", 0, 0, 205},
    {"mediumorchid", 186, 85, 211},
    {"mediumpurple", 147, 112, 219},
    {"mediumseagreen", 60, 179, 113},
    {"mediumslateblue", 123, 104, 238},
    {"mediumspringgreen", 0, 250, 154},
    {"mediumturquoise", 72, 209, 204},
    {"mediumvioletred", 199, 21, 133},
    {"menu", 255, 255, 255},
    {"menutext", 0, 0, 0},
    {"midnightblue", 25, 25, 112},
    {"mintcream", 245, 255, 250},
    {"mistyrose", 255, 228, 225},
    {"moccasin", 255, 228, 181},
    {"navajowhite", 255, 222, 173},
    {"navy", 0, 0, 128},
    {"oldlace", 253, 245, 230},
    {"olive", 128, 128, 0},
    {"olivedrab", 107, 142, 35},
    {"orange", 255, 165, 0},
    {"orangered", 255, 69, 0},
    {"orchid", 218, 112, 214},
    {"palegoldenrod", 238, 232, 170},
    {"palegreen", 152, 251, 152},
    {"paleturquoise", 175, 238, 238},
    {"palevioletred", 219, 112, 147},
    {"papayawhip", 255, 239, 213},
    {"peachpuff", 255, 218, 185},
    {"peru", 205, 133, 63},
    {"pink", 255, 192, 203},
    {"plum", 221, 160, 221},
    {"powderblue", 176, 224, 230},
    {"purple", 128, 0, 128},
    {"rebeccapurple", 102, 51, 153},
    {"red", 255, 0, 0},
    {"rosybrown", 188, 143, 143},
    {"royalblue", 65, 105, 225},
    {"saddlebrown", 139, 69, 19},
    {"salmon", 250, 128, 114},
    {"sandybrown", 244, 164, 96},
    {"scrollbar", 212, 208, 200},
    {"seagreen", 46, 139, 87},
    {"seashell", 255, 245, 238},
    {"sienna", 160, 82, 45},
    {"silver", 192, 192, 192},
    {"skyblue", 135, 206, 235},
    {"slateblue", 106, 90, 205},
    {"slategray", 112, 128, 144},
    {"slategrey", 112, 128, 144},
    {"snow", 255, 250, 250},
    {"springgreen", 0, 255, 127},
    {"steelblue", 70, 130, 180},
    {"tan", 210, 180, 140},
    {"teal", 0, 128, 128},
    {"thistle", 216, 191, 216},
    {"threeddarkshadow", 113, 111, 100},
    {"threedface", 236, 233, 232},
    {"threedhighlight", 255, 255, 255},
    {"threedlightshadow", 241, 239, 226},
    {"threedshadow", 172, 168, 153},
    {"tomato", 255, 99, 71},
    {"turquoise", 64, 224, 208},
    {"violet", 238, 130, 238},
    {"wheat", 245, 222, 179},
    {"white", 255, 255, 255},
    {"whitesmoke", 245, 245, 245},
    {"window", 255, 255, 255},
    {"windowframe", 0, 0, 0},
    {"windowtext", 0, 0, 0},
    {"yellow", 255, 255, 0},
    {"yellowgreen", 154, 205, 50},
}};

// Wraps an already final colour as a specified one, for input that needs nothing from the
// element's style.
spec_color computed_color(color c) { return spec_color{spec::computed{std::move(c)}}; }

// Maps 0 to 0.0 and 255 to exactly 1.0; 128 becomes about 0.502.
double byte_fraction(std::uint32_t b) { return static_cast<double>(b) / 255.0; }

// Empty both when the value is no calc() and when its types do not combine. Callers treat the two
// cases alike.
std::optional<calc::typed_calc> typed_calc_of(const value& v) {
  if (auto c = v.get_if<values::calc>()) return calc::convert_calc_expr(c->expr);
  return std::nullopt;
}

// Only the type of alt matters; its value is never read.
bool is_type(const calc::calc_expr_type& t, auto alt) { return std::holds_alternative<decltype(alt)>(t); }

// Accepts a plain number or a calc() whose type is number. The number is kept as written: nothing
// is scaled or clamped here, so 255 in rgb() stays 255.
std::optional<spec_color_value> number_component(const value& v) {
  if (auto n = v.get_if<values::number>()) return component::number{zelvar::number::to_float(n->n)};
  if (auto t = typed_calc_of(v); t && is_type(t->type, calc::types::number{}))
    return component::calc_expr{std::move(t->tree)};
  return std::nullopt;
}

// Three or four components that must all be numbers or all percentages.
std::optional<std::vector<spec_color_value>> uniform_components(const value_list& args, std::size_t count) {
  std::vector<spec_color_value> out;
  bool numbers = false;
  for (std::size_t i = 0; i < count; ++i) {
    auto n = number_component(args[i]);
    // A value can match only one of the two forms, so whether n is set also tells which form this
    // component has.
    auto c = n ? n : parse_percent_component(args[i]);
    if (!c) return std::nullopt;
    // The first component sets the form and the others must follow it: rgb(255, 0, 0) and
    // rgb(100%, 0%, 0%) pass, rgb(255, 0, 50%) does not.
    if (i == 0) numbers = n.has_value();
    else if (numbers != n.has_value()) return std::nullopt;
    out.push_back(std::move(*c));
  }
  return out;
}

// Compares the identifier exactly, without folding case, unlike the colour keywords in
// parse_color.
bool is_ident(const value& v, std::string_view word) {
  auto id = v.get_if<values::ident>();
  return id && id->name == word;
}

// Takes a name, then an optional tint, then an optional overprint keyword, in that order. The name
// may be an identifier or a string and is not looked up here, so an unknown one still parses.
std::optional<spec_color> parse_zelvar_color(const value_list& args) {
  if (args.empty() || args.size() > 3) return std::nullopt;
  color_name::color_name name;
  if (auto id = args[0].get_if<values::ident>()) name.name = id->name;
  else if (auto s = args[0].get_if<values::string>()) name.name = s->text;
  else return std::nullopt;
  // Full tint, used when the argument is left out.
  spec_color_value tint = component::number{1};
  bool overprint = false;
  if (args.size() == 2) {
    // With two arguments the second may be either the tint or the keyword. They cannot be
    // confused, since a component is never an identifier.
    if (auto t = parse_number_or_percent_component(args[1])) tint = std::move(*t);
    else if (is_ident(args[1], "overprint")) overprint = true;
    else return std::nullopt;
  } else if (args.size() == 3) {
    auto t = parse_number_or_percent_component(args[1]);
    if (!t || !is_ident(args[2], "overprint")) return std::nullopt;
    tint = std::move(*t);
    overprint = true;
  }
  spec_color named{spec::named_color{std::move(name), std::move(tint)}};
  // No can_overprint check is needed before the wrapping below, as a named colour is one of the
  // accepted kinds.
  if (!overprint) return named;
  return spec_color{spec::zelvar_overprint{std::move(named), overprint_mode::overprint_mode_nonzero}};
}

// Only opaque colours of a painted kind can be overprinted.
bool can_overprint(const spec_color& c) {
  if (auto comp = std::get_if<spec::computed>(&c.v)) {
    const auto& v = comp->value.v;
    return std::holds_alternative<computed::rgb>(v) || std::holds_alternative<computed::cmyk>(v) ||
           std::holds_alternative<computed::named_color>(v);
  }
  return std::holds_alternative<spec::rgb>(c.v) || std::holds_alternative<spec::cmyk>(c.v) ||
         std::holds_alternative<spec::named_color>(c.v);
}

std::optional<spec_color> parse_zelvar_overprint(const value_list& args) {
  if (args.empty() || args.size() > 2) return std::nullopt;
  // Goes through parse_color and not parse_spec_color_value, so currentcolor and attr() are
  // refused as the inner colour.
  auto inner = parse_color(args[0]);
  if (!inner || !can_overprint(*inner)) return std::nullopt;
  // The nonzero mode applies when the second argument is missing. Any word other than the two mode
  // names refuses the function.
  auto mode = overprint_mode::overprint_mode_nonzero;
  if (args.size() == 2) {
    if (is_ident(args[1], "overprint-mode-zero")) mode = overprint_mode::overprint_mode_zero;
    else if (!is_ident(args[1], "overprint-mode-nonzero")) return std::nullopt;
  }
  return spec_color{spec::zelvar_overprint{std::move(*inner), mode}};
}

// Dispatches on the function name and checks the argument count before touching any argument.
// Unknown names give nothing.
std::optional<spec_color> parse_color_function(const values::function& f) {
  const auto& a = f.args;
  const auto& name = f.name;
  // Each function handled below needs at least one argument, so an empty list can be refused up
  // front.
  if (a.empty()) return std::nullopt;
  if (name == "rgb" || name == "rgba") {
    // The count depends on the name: rgb() takes exactly three arguments and rgba() exactly four,
    // so neither works as an alias of the other.
    if (a.size() != (name == "rgb" ? 3u : 4u)) return std::nullopt;
    auto c = uniform_components(a, 3);
    if (!c) return std::nullopt;
    auto& v = *c;
    if (name == "rgb") return spec_color{spec::rgb{v[0], v[1], v[2]}};
    auto alpha = parse_number_or_percent_component(a[3]);
    if (!alpha) return std::nullopt;
    return spec_color{spec::rgba{v[0], v[1], v[2], std::move(*alpha)}};
  }
  // Both names produce an hsla value; hsl() gets an alpha of 1. Saturation and lightness must be
  // percentages, while the hue has its own parser.
  if (name == "hsl" || name == "hsla") {
    if (a.size() != (name == "hsl" ? 3u : 4u)) return std::nullopt;
    auto h = parse_hue_component(a[0]);
    auto s = parse_percent_component(a[1]);
    auto l = parse_percent_component(a[2]);
    if (!h || !s || !l) return std::nullopt;
    spec_color_value alpha = component::number{1};
    if (a.size() == 4) {
      auto al = parse_number_or_percent_component(a[3]);
      if (!al) return std::nullopt;
      alpha = std::move(*al);
    }
    return spec_color{spec::hsla{std::move(*h), std::move(*s), std::move(*l), std::move(alpha)}};
  }
  if (name == "cmyk" || name == "device-cmyk") {
    if (a.size() != 4 && a.size() != 5) return std::nullopt;
    auto c = parse_cmyk_components(a[0], a[1], a[2], a[3]);
    // One return covers two cases: a failed parse, which is empty, and the finished colour without
    // alpha.
    if (!c || a.size() == 4) return c;
    auto alpha = parse_number_or_percent_component(a[4]);
    if (!alpha) return std::nullopt;
    // Cannot throw, because parse_cmyk_components builds a spec::cmyk whenever it succeeds.
    auto& k = std::get<spec::cmyk>(c->v);
    return spec_color{spec::cmyka{k.cyan, k.magenta, k.yellow, k.black, std::move(*alpha)}};
  }
  if (name == "zelvar-color") return parse_zelvar_color(a);
  if (name == "zelvar-overprint") return parse_zelvar_overprint(a);
  return std::nullopt;
}

// Applies f to the red, green and blue channels and leaves alpha alone. An overprint is rebuilt
// around its shaded inner colour with the same mode. The remaining kinds, cmyk and named colours
// among them, come back unchanged.
color shade(const color& c, const std::function<double(double)>& f) {
  return std::visit(
      [&](const auto& x) -> color {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, computed::rgb>) {
          return color{computed::rgb{f(x.red), f(x.green), f(x.blue)}};
        } else if constexpr (std::is_same_v<T, computed::rgba>) {
          return color{computed::rgba{f(x.red), f(x.green), f(x.blue), x.alpha}};
        } else if constexpr (std::is_same_v<T, computed::zelvar_overprint>) {
          return color{computed::zelvar_overprint{shade(x.inner.get(), f), x.mode}};
        } else {
          return c;
        }
      },
      c.v);
}

}  // namespace

// Binary search, so the table must stay in ascending byte order and the keyword must already be
// lower case. When adding a colour, raise the array size by exactly one: a larger size would
// append entries with empty names, which breaks the ordering.
std::optional<computed::rgb> named_color_value(std::string_view keyword) {
  auto it = std::lower_bound(keyword_colors.begin(), keyword_colors.end(), keyword,
                             [](const keyword_color& k, std::string_view n) { return k.name < n; });
  // lower_bound gives the first entry not below the keyword, which need not be a match: "blu"
  // lands on "blue" and is refused here.
  if (it == keyword_colors.end() || it->name != keyword) return std::nullopt;
  return computed::rgb{byte_fraction(it->red), byte_fraction(it->green), byte_fraction(it->blue)};
}

// A calc() counts only if its type is a pure percentage; 10% + 5px has a mixed type and is
// refused. The value 50% is held as 50, not 0.5.
std::optional<spec_color_value> parse_percent_component(const value& v) {
  if (auto p = v.get_if<values::percent>()) return component::percent{zelvar::number::to_float(p->n)};
  if (auto t = typed_calc_of(v); t && is_type(t->type, calc::types::percent{}))
    return component::calc_expr{std::move(t->tree)};
  return std::nullopt;
}

// The order of the two attempts does not affect the result, since no value satisfies both.
std::optional<spec_color_value> parse_number_or_percent_component(const value& v) {
  if (auto n = number_component(v)) return n;
  return parse_percent_component(v);
}

// A bare number stays a number component and an angle is converted to degrees, so the two remain
// distinguishable afterwards. A calc() may have either type; percentages are refused.
std::optional<spec_color_value> parse_hue_component(const value& v) {
  if (auto n = v.get_if<values::number>()) return component::number{zelvar::number::to_float(n->n)};
  if (v.is<values::dimension>()) {
    if (auto deg = units::parse_angle_degrees(v)) return component::degrees{*deg};
    // A dimension that is no angle, such as 10px, ends here.
    return std::nullopt;
  }
  if (auto t = typed_calc_of(v)) {
    auto d = std::get_if<calc::types::dimension>(&t->type);
    if (is_type(t->type, calc::types::number{}) || (d && d->kind == calc::calc_expr_dimension_type::angle))
      return component::calc_expr{std::move(t->tree)};
  }
  return std::nullopt;
}

std::optional<spec_color> parse_cmyk_components(const value& c, const value& m, const value& y, const value& k) {
  // The four values are gathered into one list so that the rule against mixing numbers and
  // percentages covers black as well.
  const value_list args = {c, m, y, k};
  auto v = uniform_components(args, 4);
  if (!v) return std::nullopt;
  return spec_color{spec::cmyk{(*v)[0], (*v)[1], (*v)[2], (*v)[3]}};
}

// Handles colours that stand on their own. currentcolor and attr() are not recognised here, so
// callers that want them must go through parse_spec_color_value.
std::optional<spec_color> parse_color(const value& v) {
  if (auto id = v.get_if<values::ident>()) {
    const std::string name = keyword::ascii_lower(id->name);
    // Tested separately because transparent has its own computed kind and is not in the keyword
    // table.
    if (name == "transparent") return computed_color(color{computed::transparent{}});
    if (auto rgb = named_color_value(name)) return computed_color(color{*rgb});
    return std::nullopt;
  }
  if (auto h = v.get_if<values::hexcolor>()) {
    // The packed value holds red in the top byte, then green, blue and alpha. For 0xFF800080 that
    // gives red 1, green about 0.502, blue 0 and alpha about 0.502.
    const double r = byte_fraction(h->rgba >> 24), g = byte_fraction((h->rgba >> 16) & 0xFF),
                 b = byte_fraction((h->rgba >> 8) & 0xFF);
    const std::uint32_t alpha = h->rgba & 0xFF;
    // A fully opaque hex colour becomes rgb and not rgba. The difference matters to can_overprint,
    // which accepts the former and refuses the latter.
    if (alpha == 0xFF) return computed_color(color{computed::rgb{r, g, b}});
    return computed_color(color{computed::rgba{r, g, b, byte_fraction(alpha)}});
  }
  if (auto f = v.get_if<values::function>()) return parse_color_function(*f);
  return std::nullopt;
}

// default_fallback matters only in the attr() branch; for other input it has no effect on the
// result.
std::optional<spec_color> parse_spec_color_value(const spec_color& default_fallback, const value& v) {
  if (auto id = v.get_if<values::ident>(); id && keyword::ascii_lower(id->name) == "currentcolor")
    return spec_color{spec::current{}};
  if (auto a = v.get_if<values::attr>()) {
    auto ref = css::expr::attr_to_expr<boxed<spec_color>>(
        *a, attr_types::color{}, boxed<spec_color>(default_fallback),
        [&](const value& fb) -> std::optional<boxed<spec_color>> {
          // Recursing into this function, not parse_color, lets a fallback be currentcolor or a
          // further attr(). The same default is carried down to the inner levels.
          auto c = parse_spec_color_value(default_fallback, fb);
          if (!c) return std::nullopt;
          return boxed<spec_color>(std::move(*c));
        });
    if (!ref) return std::nullopt;
    return spec_color{spec::expr{std::move(*ref)}};
  }
  return parse_color(v);
}

// Differs from parse_spec_color_or_transparent only in the default handed to attr(): opaque black
// here, transparent there.
std::optional<spec_color> parse_spec_color(const value& v) {
  return parse_spec_color_value(computed_color(color{computed::rgb{0, 0, 0}}), v);
}

std::optional<spec_color> parse_spec_color_or_transparent(const value& v) {
  return parse_spec_color_value(computed_color(color{computed::transparent{}}), v);
}

// Accepts a number, a calc() of number type or an attr(); percentages are refused. No clamping
// happens here, so 1.5 is stored as 1.5.
std::optional<spec_opacity> parse_spec_opacity(const value& v) {
  if (auto c = v.get_if<values::calc>()) {
    auto t = calc::convert_calc_expr(c->expr);
    if (!t || !is_type(t->type, calc::types::number{})) return std::nullopt;
    // Stays a calc expression even when the tree has folded to one literal, so calc(0.5) and 0.5
    // give different alternatives.
    return spec_opacity{opacity_spec::calc_expr{std::move(t->tree)}};
  }
  if (auto a = v.get_if<values::attr>()) {
    auto ref = css::expr::number_attr_expr<boxed<spec_opacity>>(
        *a, boxed<spec_opacity>(spec_opacity{opacity_spec::computed{1}}),
        [](const value& fb) -> std::optional<boxed<spec_opacity>> {
          auto o = parse_spec_opacity(fb);
          if (!o) return std::nullopt;
          return boxed<spec_opacity>(std::move(*o));
        });
    if (!ref) return std::nullopt;
    return spec_opacity{opacity_spec::expr{std::move(*ref)}};
  }
  if (auto n = v.get_if<values::number>()) return spec_opacity{opacity_spec::computed{zelvar::number::to_float(n->n)}};
  return std::nullopt;
}

// Kinds without an alpha of their own count as opaque and give 1. An overprint reports the alpha
// of its inner colour.
double color_alpha(const color& c) {
  return std::visit(
      [](const auto& x) -> double {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, computed::transparent>) return 0;
        else if constexpr (std::is_same_v<T, computed::rgba> || std::is_same_v<T, computed::cmyka>) return x.alpha;
        else if constexpr (std::is_same_v<T, computed::zelvar_overprint>) return color_alpha(x.inner.get());
        else return 1;
      },
      c.v);
}

// Both the transparent keyword and a colour with alpha exactly 0 count, so #ff000000 is
// transparent even though it parses to rgba. An overprint gives false without a look at its inner
// colour.
bool is_transparent(const color& c) {
  if (std::holds_alternative<computed::transparent>(c.v)) return true;
  if (auto a = std::get_if<computed::rgba>(&c.v)) return a->alpha == 0;
  if (auto a = std::get_if<computed::cmyka>(&c.v)) return a->alpha == 0;
  return false;
}

// Moves each channel halfway to 0, so 0.8 becomes 0.4 and black stays black.
color darken_color(const color& c) {
  return shade(c, [](double x) { return x * 0.5; });
}
// Moves each channel halfway to 1, so 0.2 becomes 0.6 and white stays white. It does not undo
// darken_color: 0.8 darkened and then lightened gives 0.7.
color lighten_color(const color& c) {
  return shade(c, [](double x) { return (x + 1) * 0.5; });
}

}  // namespace zelvar::css::color
