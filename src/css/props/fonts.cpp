/*
 * Turns the parsed CSS values of the font properties into typed results, and gives nothing as soon
 * as a value doesn't fit. The longhand parsers test the shape of the value first (identifier,
 * number, percentage, calc) and look words up in constant tables. The ligature and numeric lists
 * are folds: a set and a record of the switches already named pass through one step per item, so a
 * repeated switch fails the whole list. The two shorthands reuse these pieces, "font" by walking
 * an index over its items in a fixed order and "font-variant" by trying an item against the
 * keyword groups in turn.
 */
#include "css/props/fonts.h"

#include <array>
#include <string_view>

#include "css/syntax/calc.h"
#include "css/syntax/units.h"

namespace zelvar::css::fonts {

namespace {

using box::integer_of;
using box::is_keyword;
using box::keyword_of;
using box::list_items;

// The one value, or the items of a list.
std::span<const value> items_of(const value& v) {
  // The span borrows the list's storage, and the one below borrows v itself, so v must outlive the
  // result.
  if (const auto* l = list_items(v)) return *l;
  return std::span<const value>(&v, 1);
}

// Absolute widths only. "wider" and "narrower" depend on another element's width and are matched
// apart, in parse_font_stretch.
constexpr std::pair<std::string_view, font_stretch> stretch_keywords[] = {
    {"ultra-condensed", font_stretch::ultra_condensed}, {"extra-condensed", font_stretch::extra_condensed},
    {"condensed", font_stretch::condensed},             {"semi-condensed", font_stretch::semi_condensed},
    {"normal", font_stretch::normal},                   {"semi-expanded", font_stretch::semi_expanded},
    {"expanded", font_stretch::expanded},               {"extra-expanded", font_stretch::extra_expanded},
    {"ultra-expanded", font_stretch::ultra_expanded}};

// The relative words "larger" and "smaller" sit in the same table as the absolute ones, so
// parse_font_size stores them all as its keyword alternative. Weight and stretch give their
// relative words alternatives of their own.
constexpr std::pair<std::string_view, font_size_keyword> size_keywords[] = {
    {"xx-small", font_size_keyword::xx_small}, {"x-small", font_size_keyword::x_small},
    {"small", font_size_keyword::small},       {"medium", font_size_keyword::medium},
    {"large", font_size_keyword::large},       {"x-large", font_size_keyword::x_large},
    {"xx-large", font_size_keyword::xx_large}, {"larger", font_size_keyword::larger},
    {"smaller", font_size_keyword::smaller}};

// The switch is kept apart from its on/off state so that a keyword and its "no-" form count as the
// same switch when repeats are checked.
enum class ligature_switch { common, discretionary, historical, contextual };
struct ligature_keyword {
  ligature_switch which;
  bool on;
};
constexpr std::pair<std::string_view, ligature_keyword> ligature_keywords[] = {
    {"common-ligatures", {ligature_switch::common, true}},
    {"no-common-ligatures", {ligature_switch::common, false}},
    {"discretionary-ligatures", {ligature_switch::discretionary, true}},
    {"no-discretionary-ligatures", {ligature_switch::discretionary, false}},
    {"historical-ligatures", {ligature_switch::historical, true}},
    {"no-historical-ligatures", {ligature_switch::historical, false}},
    {"contextual-ligatures", {ligature_switch::contextual, true}},
    {"no-contextual-ligatures", {ligature_switch::contextual, false}}};

// The first six form three pairs of exclusive choices (figure, spacing, fractions); the last two
// are independent flags. add_numeric_keyword tracks repeats by these five groups, not by keyword.
enum class numeric_keyword {
  lining,
  oldstyle,
  proportional,
  tabular,
  diagonal,
  stacked,
  ordinal,
  slashed_zero
};
constexpr std::pair<std::string_view, numeric_keyword> numeric_keywords[] = {
    {"lining-nums", numeric_keyword::lining},         {"oldstyle-nums", numeric_keyword::oldstyle},
    {"proportional-nums", numeric_keyword::proportional}, {"tabular-nums", numeric_keyword::tabular},
    {"diagonal-fractions", numeric_keyword::diagonal}, {"stacked-fractions", numeric_keyword::stacked},
    {"ordinal", numeric_keyword::ordinal},             {"slashed-zero", numeric_keyword::slashed_zero}};

// Sets the flag; false when it was set already.
bool first_time(bool& seen) {
  if (seen) return false;
  seen = true;
  return true;
}

}  // namespace

// The values come from the member initialisers in the type: common and contextual ligatures on,
// discretionary and historical off. A list of keywords changes just the switches it names.
ligatures_set default_ligatures_set() { return ligatures_set{}; }
numeric_set default_numeric_set() { return numeric_set{}; }

// ---- font-family ----

std::optional<font_family> parse_font_family_list(std::span<const value> items) {
  // No items is a valid, empty family list here, whereas parse_next_family fails on an empty span.
  // Callers that need at least one family must check for that themselves.
  if (items.empty()) return font_family{};
  return parse_next_family(items);
}

// A lone identifier or string is treated as a list of one, so both shapes share the list grammar.
// Any other shape goes to box::attr_value, which is handed a serif family and this function itself
// as the parser.
std::optional<spec_font_family> parse_font_family(const value& v) {
  using S = spec_font_family;
  if (v.is<values::ident>() || v.is<values::string>()) {
    auto l = parse_font_family_list(std::span<const value>(&v, 1));
    if (!l) return std::nullopt;
    return S(S::computed{std::move(*l)});
  }
  if (const auto* l = list_items(v)) {
    auto f = parse_font_family_list(*l);
    if (!f) return std::nullopt;
    return S(S::computed{std::move(*f)});
  }
  return box::attr_value<S>(v, expr::accepted_types::font_family, S(S::computed{{"serif"}}), parse_font_family);
}

// ---- font-size, font-weight, line-height ----

std::optional<spec_font_size> parse_font_size(const value& v) {
  using S = spec_font_size;
  // The test is written as !(x >= 0) so that NaN fails along with the negatives; x < 0 would let
  // NaN through. 0% is accepted.
  if (auto p = box::percent_of(v)) {
    if (!(*p >= 0)) return std::nullopt;
    return S(S::percent{*p});
  }
  // An identifier is settled here: a word missing from the table fails at once and is not tried as
  // a length.
  if (v.is<values::ident>()) {
    auto k = keyword_of(v, size_keywords);
    if (!k) return std::nullopt;
    return S(S::keyword{*k});
  }
  // A calc stays an expression tree, so the sign checks on literal percentages and lengths have no
  // counterpart here.
  if (const auto* c = v.get_if<values::calc>()) {
    auto e = calc::convert_length_percentage_calc(c->expr);
    if (!e) return std::nullopt;
    return S(S::calc_expr{std::move(*e)});
  }
  auto l = units::parse_length(v);
  if (!l || !(units::length_magnitude(*l) >= 0)) return std::nullopt;
  return S(S::length{*l});
}

// Literal numbers and the words "bold" and "normal" become computed weights. "bolder", "lighter"
// and calc expressions keep alternatives of their own, since their weight isn't settled by the
// text alone.
std::optional<spec_font_weight> parse_font_weight(const value& v) {
  using S = spec_font_weight;
  if (const auto* n = v.get_if<values::number>()) {
    if (const auto* i = std::get_if<std::int64_t>(&n->n)) {
      if (*i < 1 || *i > 1000) return std::nullopt;
      return S(S::computed{font_weight{*i}});
    }
    // std::get throws on the wrong alternative, so this relies on a number holding either a 64-bit
    // integer or a double.
    const double x = std::get<double>(n->n);
    // The range is checked before truncation: 0.9 and 1000.5 are both refused, although 1000.5
    // would truncate to 1000. The check also turns NaN away and keeps the cast below within what
    // an integer can hold.
    if (!(x >= 1.0 && x <= 1000.0)) return std::nullopt;
    // Truncated toward zero: 450.7 is 450.
    return S(S::computed{font_weight{static_cast<std::int64_t>(x)}});
  }
  if (is_keyword(v, "bold")) return S(S::computed{font_weight{700}});
  if (is_keyword(v, "bolder")) return S(S::bolder{});
  if (is_keyword(v, "lighter")) return S(S::lighter{});
  if (is_keyword(v, "normal")) return S(S::computed{font_weight{400}});
  if (auto c = box::number_calc(v)) return S(S::calc_expr{std::move(*c)});
  return std::nullopt;
}

std::optional<spec_line_height> parse_line_height(const value& v) {
  using S = spec_line_height;
  if (v.is<values::ident>()) {
    if (is_keyword(v, "normal")) return S(S::computed{line_height(lh::normal{})});
    if (is_keyword(v, "none")) return S(S::computed{line_height(lh::none{})});
    return std::nullopt;
  }
  // A bare number is a factor and is taken before lengths are tried, so 0 becomes the factor 0 and
  // not a zero length.
  if (auto n = box::number_of(v)) {
    if (!(*n >= 0)) return std::nullopt;
    return S(S::computed{line_height(lh::number{*n})});
  }
  // parse_length is reached for dimensions alone; identifiers and bare numbers have been dealt
  // with above.
  if (v.is<values::dimension>()) {
    auto l = units::parse_length(v);
    if (!l || !(units::length_magnitude(*l) >= 0)) return std::nullopt;
    return S(S::length{*l});
  }
  if (auto p = box::percent_of(v)) {
    if (!(*p >= 0)) return std::nullopt;
    return S(S::percent{*p});
  }
  if (const auto* c = v.get_if<values::calc>()) {
    auto t = calc::convert_calc_expr(c->expr);
    if (!t) return std::nullopt;
    // The type worked out for the calc decides: an angle, alone or added to a percentage, can't be
    // a line height. Each holds_alternative guards the std::get after it, so the get can't throw.
    const bool angle =
        (std::holds_alternative<calc::types::dimension>(t->type) &&
         std::get<calc::types::dimension>(t->type).kind == calc::calc_expr_dimension_type::angle) ||
        (std::holds_alternative<calc::types::percent_plus_dimension>(t->type) &&
         std::get<calc::types::percent_plus_dimension>(t->type).kind == calc::calc_expr_dimension_type::angle);
    if (angle) return std::nullopt;
    return S(S::calc_expr{std::move(t->tree)});
  }
  return std::nullopt;
}

// ---- Keyword properties ----

std::optional<font_style> parse_font_style(const value& v) {
  static constexpr std::pair<std::string_view, font_style> table[] = {
      {"normal", font_style::normal}, {"italic", font_style::italic}, {"oblique", font_style::italic}};
  return keyword_of(v, table);
}

std::optional<spec_font_stretch> parse_font_stretch(const value& v) {
  using S = spec_font_stretch;
  // The nine absolute widths become computed values; the two relative words stay symbolic.
  if (auto s = keyword_of(v, stretch_keywords)) return S(S::computed{*s});
  if (is_keyword(v, "wider")) return S(S::wider{});
  if (is_keyword(v, "narrower")) return S(S::narrower{});
  return std::nullopt;
}

std::optional<font_variant_caps> parse_font_variant_caps(const value& v) {
  static constexpr std::pair<std::string_view, font_variant_caps> table[] = {
      {"normal", font_variant_caps::font_variant_caps_normal},
      {"small-caps", font_variant_caps::small_caps},
      {"all-small-caps", font_variant_caps::all_small_caps}};
  return keyword_of(v, table);
}

std::optional<font_kerning> parse_font_kerning(const value& v) {
  static constexpr std::pair<std::string_view, font_kerning> table[] = {
      {"auto", font_kerning::font_kerning_auto},
      {"normal", font_kerning::font_kerning_normal},
      {"none", font_kerning::font_kerning_none}};
  return keyword_of(v, table);
}

// When this returns false, neither the set nor the flags have been changed by this keyword.
// Changes from earlier keywords remain, so a caller must drop the whole set on failure.
bool add_ligature_keyword(const value& v, ligatures_set& set, ligature_flags& flags) {
  auto k = keyword_of(v, ligature_keywords);
  if (!k) return false;
  switch (k->which) {
    case ligature_switch::common:
      // The flag is tested before the set is written. "common-ligatures no-common-ligatures"
      // therefore fails on its second word instead of letting the last one win.
      if (!first_time(flags.seen_common)) return false;
      set.common_ligatures = k->on;
      return true;
    case ligature_switch::discretionary:
      if (!first_time(flags.seen_discretionary)) return false;
      set.discretionary_ligatures = k->on;
      return true;
    case ligature_switch::historical:
      if (!first_time(flags.seen_historical)) return false;
      set.historical_ligatures = k->on;
      return true;
    case ligature_switch::contextual:
      if (!first_time(flags.seen_contextual)) return false;
      set.contextual_ligatures = k->on;
      return true;
  }
  // Every enumerator returns inside the switch; this line covers a value outside the enumeration.
  return false;
}

// Works like add_ligature_keyword, but exclusive keywords share one flag. "lining-nums
// tabular-nums" passes because it touches two groups, while "lining-nums oldstyle-nums" fails
// because both words set seen_figure.
bool add_numeric_keyword(const value& v, numeric_set& set, numeric_flags& flags) {
  auto k = keyword_of(v, numeric_keywords);
  if (!k) return false;
  switch (*k) {
    case numeric_keyword::lining:
    case numeric_keyword::oldstyle:
      if (!first_time(flags.seen_figure)) return false;
      // The case labels leave just two possible keywords, so the comparison with one of them picks
      // the right figure style. Spacing and fractions below work the same way.
      set.figure = *k == numeric_keyword::lining ? numeric_figure::numeric_figure_lining_nums
                                                 : numeric_figure::numeric_figure_oldstyle_nums;
      return true;
    case numeric_keyword::proportional:
    case numeric_keyword::tabular:
      if (!first_time(flags.seen_spacing)) return false;
      set.spacing = *k == numeric_keyword::proportional ? numeric_spacing::numeric_spacing_proportional_nums
                                                        : numeric_spacing::numeric_spacing_tabular_nums;
      return true;
    case numeric_keyword::diagonal:
    case numeric_keyword::stacked:
      if (!first_time(flags.seen_fractions)) return false;
      set.fractions = *k == numeric_keyword::diagonal ? numeric_fractions::numeric_fractions_diagonal
                                                      : numeric_fractions::numeric_fractions_stacked;
      return true;
    case numeric_keyword::ordinal:
      if (!first_time(flags.seen_ordinal)) return false;
      set.ordinal = true;
      return true;
    case numeric_keyword::slashed_zero:
      if (!first_time(flags.seen_zero)) return false;
      set.slashed_zero = true;
      return true;
  }
  return false;
}

std::optional<font_variant_ligatures> parse_font_variant_ligatures(const value& v) {
  if (is_keyword(v, "normal")) return font_variant_ligatures(font_variant_ligatures_normal{});
  if (is_keyword(v, "none")) return font_variant_ligatures(ligatures_none{});
  // Starting from the defaults means unnamed switches keep their normal state:
  // "no-common-ligatures" alone gives common off and contextual still on. "normal" and "none" are
  // accepted as the whole value only; inside a list they match no table entry and fail.
  ligatures_set set = default_ligatures_set();
  ligature_flags flags;
  for (const value& item : items_of(v))
    if (!add_ligature_keyword(item, set, flags)) return std::nullopt;
  return font_variant_ligatures(set);
}

std::optional<font_variant_numeric> parse_font_variant_numeric(const value& v) {
  if (is_keyword(v, "normal")) return font_variant_numeric(font_variant_numeric_normal{});
  numeric_set set = default_numeric_set();
  numeric_flags flags;
  // One bad or repeated item discards the whole set, so no partly filled result gets out.
  for (const value& item : items_of(v))
    if (!add_numeric_keyword(item, set, flags)) return std::nullopt;
  return font_variant_numeric(set);
}

// Accepts "normal", the kerning keyword alone, the feature function alone, or the function
// followed by the keyword. The bool in the result is true when kerning stays on.
std::optional<font_variant_opentype> parse_font_variant_opentype(const value& v) {
  if (is_keyword(v, "normal")) return font_variant_opentype(font_variant_opentype_normal{});
  if (is_keyword(v, "zelvar-no-kerning")) return font_variant_opentype(zelvar_opentype{{}, false});
  // Gives nothing for a value that isn't the right function and also for one whose arguments don't
  // parse. A call with no arguments succeeds with an empty feature list.
  auto features_of = [](const value& f) -> std::optional<feature_list> {
    const auto* fn = f.get_if<values::function>();
    if (!fn || fn->name != "zelvar-opentype") return std::nullopt;
    return parse_opentype_features(fn->args);
  };
  if (auto f = features_of(v)) return font_variant_opentype(zelvar_opentype{std::move(*f), true});
  // Order and count are both fixed: the function first, the keyword second and nothing else.
  if (const auto* l = list_items(v); l && l->size() == 2 && is_keyword((*l)[1], "zelvar-no-kerning"))
    if (auto f = features_of((*l)[0])) return font_variant_opentype(zelvar_opentype{std::move(*f), false});
  return std::nullopt;
}

// ---- font ----

namespace {

// Stands in as the source value of components that the shorthand resets without the author having
// written them.
value normal_ident() { return values::ident{"normal"}; }
template <class T>
triple<T> implied(T t) {
  return triple<T>{normal_ident(), value_type::implied, std::move(t)};
}
// Pairs a parsed component with a copy of the value it was read from and marks it as specified, in
// contrast to implied() above.
template <class T>
triple<T> written(const value& source, T t) {
  return triple<T>{source, value_type::specified, std::move(t)};
}

// The optional components before the size. An empty slot means the component was not written, and
// parse_font_shorthand then fills in its normal value.
struct font0 {
  std::optional<triple<spec_font_stretch>> stretch;
  std::optional<triple<font_style>> style;
  std::optional<triple<font_variant_caps>> caps;
  std::optional<triple<spec_font_weight>> weight;
};

// A filled slot makes the call fail and leaves the earlier value alone, so "bold 700" is refused,
// not overwritten.
template <class T>
bool set_once(std::optional<triple<T>>& slot, const value& source, T t) {
  if (slot) return false;
  slot = written(source, std::move(t));
  return true;
}

}  // namespace

// Reads up to four leading components in any order, then the size, an optional slash with a line
// height, and the families. For the items italic, 700, 12px, slash, 1.5, serif: indexes 0 and 1
// fill style and weight, index 2 is the size, the slash at 3 takes the line height at 4, and the
// families start at 5.
std::optional<font_shorthand> parse_font_shorthand(std::span<const value> items) {
  font0 lead;
  std::size_t i = 0;
  // At most four leading components; the next item is the size whatever it is.
  for (int remaining = 4; remaining > 0; --remaining, ++i) {
    if (i == items.size()) return std::nullopt;
    const value& item = items[i];
    // "normal" fits any of the four components, so it uses up one of the four turns but fills no
    // slot. It must be caught before parse_font_weight, which would read it as weight 400 and make
    // "normal bold" fail as a repeat.
    if (is_keyword(item, "normal")) continue;
    if (is_keyword(item, "italic") || is_keyword(item, "oblique")) {
      if (!set_once(lead.style, item, font_style::italic)) return std::nullopt;
      continue;
    }
    // Tried before the identifier test because a weight may be a plain number: 700 in this
    // position is a weight, not a size.
    if (auto w = parse_font_weight(item)) {
      if (!set_once(lead.weight, item, std::move(*w))) return std::nullopt;
      continue;
    }
    // Anything else that isn't a word ends the leading part. Leaving by break keeps i on this
    // item, which is then read as the size.
    if (!item.is<values::ident>()) break;
    if (auto s = parse_font_stretch(item)) {
      if (!set_once(lead.stretch, item, std::move(*s))) return std::nullopt;
      continue;
    }
    if (is_keyword(item, "small-caps") || is_keyword(item, "all-small-caps")) {
      // The dereference relies on both words being in the table of parse_font_variant_caps.
      if (!set_once(lead.caps, item, *parse_font_variant_caps(item))) return std::nullopt;
      continue;
    }
    // An unknown word may still be a size keyword such as "medium", so it is left for
    // parse_font_size to judge.
    break;
  }
  // Needed when all four turns were used and no item is left; the check inside the loop doesn't
  // run again after the last step.
  if (i == items.size()) return std::nullopt;
  auto size = parse_font_size(items[i]);
  if (!size) return std::nullopt;
  const value& size_source = items[i++];
  // Something must follow the size. Without this check and the one after the line height, an empty
  // family list could get through, since parse_font_family_list accepts it.
  if (i == items.size()) return std::nullopt;

  auto line = implied(spec_line_height(spec_line_height::computed{line_height(lh::normal{})}));
  // A slash that is the last item isn't consumed here. It falls through to the family grammar,
  // which takes no slash as a name and fails.
  if (items[i].is<values::slash>() && i + 1 < items.size()) {
    auto l = parse_line_height(items[i + 1]);
    if (!l || i + 2 == items.size()) return std::nullopt;
    line = written(items[i + 1], std::move(*l));
    i += 2;
  }
  // The remaining items are wrapped in a list again, which serves both as the input of the family
  // parser and as the recorded source of the family.
  const value family_source = values::values{value_list(items.begin() + static_cast<std::ptrdiff_t>(i), items.end())};
  auto family = parse_font_family(family_source);
  if (!family) return std::nullopt;

  font_shorthand out{
      spec_font_props_with_value{
          written(family_source, std::move(*family)),
          lead.stretch ? *lead.stretch : implied(spec_font_stretch(spec_font_stretch::computed{font_stretch::normal})),
          lead.style ? *lead.style : implied(font_style::normal),
          lead.caps ? *lead.caps : implied(font_variant_caps::font_variant_caps_normal),
          implied(font_variant_ligatures(font_variant_ligatures_normal{})),
          implied(font_variant_numeric(font_variant_numeric_normal{})),
          implied(font_variant_opentype(font_variant_opentype_normal{})),
          lead.weight ? *lead.weight : implied(spec_font_weight(spec_font_weight::computed{font_weight{400}}))},
      written(size_source, std::move(*size)), std::move(line)};
  return out;
}

// A value that isn't a list is passed as one item and gives nothing, because a size and a family
// are both required.
std::optional<font_shorthand> parse_canvas_font(const value& v) { return parse_font_shorthand(items_of(v)); }

std::optional<font_shorthand_props> parse_font_shorthand_props(const value& v) {
  auto f = parse_canvas_font(v);
  if (!f) return std::nullopt;
  // Just the parsed halves are kept; the source values and the specified/implied marks are
  // dropped. Ligatures, numeric and opentype settings go back to normal, as "font" has no syntax
  // for them.
  const auto& p = f->props;
  return font_shorthand_props{spec_font_props{p.family.parsed, p.stretch.parsed, p.style.parsed,
                                              font_kerning::font_kerning_auto, p.variant_caps.parsed,
                                              font_variant_ligatures(font_variant_ligatures_normal{}),
                                              font_variant_numeric(font_variant_numeric_normal{}),
                                              font_variant_opentype(font_variant_opentype_normal{}), p.weight.parsed},
                              f->size.parsed, f->line_height.parsed};
}

// ---- font-variant ----

bool parse_font_variant_item(const value& v, font_variant_state& s) {
  if (is_keyword(v, "small-caps") || is_keyword(v, "all-small-caps")) {
    // Both caps keywords share one flag, so naming either of them twice, or one after the other,
    // fails.
    if (!first_time(s.caps_seen)) return false;
    s.caps = is_keyword(v, "small-caps") ? font_variant_caps::small_caps : font_variant_caps::all_small_caps;
    return true;
  }
  // A ligature keyword that repeats a switch is refused as such, not tried
  // as a numeric keyword (it is none).
  if (keyword_of(v, ligature_keywords)) return add_ligature_keyword(v, s.ligatures, s.ligature_seen);
  // The last group to be tried, so a failure here covers words that no group knows as well as
  // repeated numeric choices.
  return add_numeric_keyword(v, s.numeric, s.numeric_seen);
}

std::optional<spec_font_variant> parse_font_variant_shorthand(const value& v) {
  if (is_keyword(v, "normal")) return spec_font_variant{};
  if (is_keyword(v, "none")) {
    spec_font_variant out;
    out.ligatures = ligatures_none{};
    return out;
  }
  // Tried on the whole value before the keyword fold, because the feature function and the kerning
  // keyword can't be mixed with caps, ligature or numeric keywords. "normal" has already returned,
  // so the result here holds an opentype setting.
  if (auto o = parse_font_variant_opentype(v)) {
    // Naming features through the shorthand turns the default ligatures off.
    spec_font_variant out;
    out.ligatures = ligatures_none{};
    out.opentype = std::move(*o);
    return out;
  }
  font_variant_state s;
  for (const value& item : items_of(v))
    if (!parse_font_variant_item(item, s)) return std::nullopt;
  // Ligatures and numerics are stored as sets even when no keyword touched them: "small-caps"
  // alone carries the default sets, not the "normal" alternatives that the plain "normal" value
  // gives.
  return spec_font_variant{s.caps, s.ligatures, s.numeric, font_variant_opentype_normal{}};
}

}  // namespace zelvar::css::fonts
