/*
 * Turns parsed CSS values into the typed values of the text properties, from white space and
 * alignment to hyphenation, line counts, decoration and underline placement. A parser gives
 * nothing when the value does not fit its grammar, so a caller never sees a half-read result.
 * Keyword properties look their name up in a static table; the others try the forms of their
 * grammar in a fixed order. The decoration and text-line parsers first build a result that keeps
 * each part beside the value it came from, written or implied, and thin wrappers then drop those
 * sources. The parsers share no mutable state and can run in any order.
 */
#include "css/props/text.h"

#include <limits>

#include "css/props/tostring.h"
#include "css/syntax/units.h"

namespace zelvar::css::text {
namespace {

using box::keyword_of;
using items = std::span<const value>;

// The items of a space-separated list, or the value as a list of one.
items as_items(const value& v) {
  // For a single value the span points at v itself, so v has to outlive the span and everything
  // cut from it with subspan.
  if (auto l = box::list_items(v)) return *l;
  return items(&v, 1);
}

value implied_ident(const char* name) { return values::ident{name}; }

// Pairs a parsed part with the value it was read from, marked as specified; the counterpart for
// defaults is implied().
template <class T>
box::with_value<T> written(const value& source, T parsed) {
  return {source, value_type::specified, std::move(parsed)};
}
// The name becomes the source ident of a part that was left out. Nothing checks it against parsed,
// so the two must be kept in step by hand: "solid" goes with the solid style, "none" with no
// lines.
template <class T>
box::with_value<T> implied(const char* name, T parsed) {
  return {implied_ident(name), value_type::implied, std::move(parsed)};
}

color::spec_color current_color() { return color::spec_color{color::spec::current{}}; }

// Takes a calc() or a length, and leaves a bare percentage to the caller. Percentages are tested
// before this is called because they become a computed value at once, while these two stay
// specified.
std::optional<spec_text_indent0> indent_measure(const value& v) {
  if (auto c = box::length_percentage_calc(v)) return spec_text_indent0(box::calc_alt{std::move(*c)});
  if (auto l = units::parse_length(v)) return spec_text_indent0(box::spec_length{*l});
  return std::nullopt;
}

// -N without overflow; a count is never the most negative integer anyway.
std::int64_t times_direction(int direction, std::int64_t n) {
  // A direction of zero or more leaves n alone and a negative one flips its sign: (-1, 3) gives
  // -3. Negating the most negative integer would overflow, which is undefined for signed types, so
  // that input gives the largest integer instead.
  if (direction >= 0) return n;
  return n == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max() : -n;
}

}  // namespace

// ---- White space, alignment, indent, case, tabs, replacements ----

std::optional<white_space> parse_white_space(const value& v) {
  static constexpr std::pair<std::string_view, white_space> k[] = {{"normal", white_space::normal},
                                                                   {"pre", white_space::pre},
                                                                   {"nowrap", white_space::nowrap},
                                                                   {"pre-wrap", white_space::pre_wrap},
                                                                   {"pre-line", white_space::pre_line}};
  return keyword_of(v, k);
}

// The pair is the alignment of all lines, then that of the last line, where auto_ means none was
// given. "justify" gives {justify, auto_}, "justify-all" gives {justify, justify}, and "justify
// center" gives {justify, center}.
std::optional<std::pair<spec_text_align_all, text_align>> parse_text_align(const value& v) {
  using all = spec_text_align_all;
  if (auto id = v.get_if<values::ident>()) {
    if (auto k = tostring::text_align_from_keyword(id->name)) {
      // auto_ is a choice for the last line only, so it is refused as the alignment of the whole
      // text.
      if (*k == text_align::auto_) return std::nullopt;
      return std::pair{all(all::computed{*k}), text_align::auto_};
    }
    if (id->name == "justify-all") return std::pair{all(all::computed{text_align::justify}), text_align::justify};
    if (id->name == "match-parent") return std::pair{all(all::match_parent{}), text_align::auto_};
    return std::nullopt;
  }
  auto l = box::list_items(v);
  // Only justify may lead a pair; "center justify" is refused.
  if (!l || l->size() != 2 || !box::is_keyword((*l)[0], "justify")) return std::nullopt;
  auto last = (*l)[1].get_if<values::ident>();
  // Here auto_ is let through, unlike in the single-keyword form, because this item sets the last
  // line.
  auto k = last ? tostring::text_align_from_keyword(last->name) : std::nullopt;
  if (!k) return std::nullopt;
  return std::pair{all(all::computed{text_align::justify}), *k};
}

// Reads one ident and has no last-line part, so a pair such as "justify center" is refused here
// although parse_text_align takes it.
std::optional<spec_text_align_all> parse_text_align_all(const value& v) {
  using all = spec_text_align_all;
  auto id = v.get_if<values::ident>();
  if (!id) return std::nullopt;
  if (id->name == "match-parent") return all(all::match_parent{});
  auto k = tostring::text_align_from_keyword(id->name);
  if (!k || *k == text_align::auto_) return std::nullopt;
  return all(all::computed{*k});
}

std::optional<spec_text_indent> parse_text_indent(const value& v) {
  using S = spec_text_indent;
  // A percentage needs no further resolving at this stage and is stored as computed. A calc() or a
  // length goes into spec_indent or spec_hanging instead.
  if (auto p = box::percent_of(v)) return S(S::computed{indent{indent_percent{*p}}});
  if (auto l = box::list_items(v)) {
    // The measure comes first and the word second: "2em hanging" is read, "hanging 2em" is not.
    // Once the value is a list, a failure is final and the single-value forms below are not tried.
    if (l->size() != 2 || !box::is_keyword((*l)[1], "hanging")) return std::nullopt;
    const value& x = (*l)[0];
    if (auto p = box::percent_of(x)) return S(S::computed{hanging{indent_percent{*p}}});
    if (auto m = indent_measure(x)) return S(spec_hanging{std::move(*m)});
    return std::nullopt;
  }
  if (auto m = indent_measure(v)) return S(spec_indent{std::move(*m)});
  return std::nullopt;
}

std::optional<text_transform> parse_text_transform(const value& v) {
  static constexpr std::pair<std::string_view, text_transform> k[] = {{"none", text_transform::none},
                                                                      {"lowercase", text_transform::lowercase},
                                                                      {"uppercase", text_transform::uppercase},
                                                                      {"capitalize", text_transform::capitalize}};
  return keyword_of(v, k);
}

std::optional<spec_tab_size> parse_tab_size(const value& v) { return box::parse_spec_int(0, 8, v); }

std::optional<text_replace> parse_text_replace(const value& v) {
  // Only a lone none means no replacements. Inside a list it is ordinary text, so the two items
  // none and x replace "none" with "x".
  if (box::is_keyword(v, "none")) return text_replace{};
  auto l = box::list_items(v);
  // The even length keeps the i + 1 index below in range. Four items a b c d give the pairs (a, b)
  // and (c, d), in the order written; repeated search texts are kept.
  if (!l || l->size() < 2 || l->size() % 2 != 0) return std::nullopt;
  // Bare words and quoted strings count alike, so quotes are needed only for text that is not an
  // ident.
  auto text_of = [](const value& item) -> std::optional<std::string> {
    if (auto id = item.get_if<values::ident>()) return id->name;
    if (auto s = item.get_if<values::string>()) return s->text;
    return std::nullopt;
  };
  text_replace out;
  for (std::size_t i = 0; i < l->size(); i += 2) {
    auto find = text_of((*l)[i]);
    auto replacement = text_of((*l)[i + 1]);
    // One item that is neither ident nor string rejects the whole list, including the pairs
    // already gathered.
    if (!find || !replacement) return std::nullopt;
    out.emplace_back(std::move(*find), std::move(*replacement));
  }
  return out;
}

// ---- Hyphenation, line breaking, justification ----

std::optional<hyphens> parse_hyphens(const value& v) {
  static constexpr std::pair<std::string_view, hyphens> k[] = {{"none", hyphens::none},
                                                               {"manual", hyphens::manual},
                                                               {"auto", hyphens::auto_},
                                                               {"zelvar-expand-all", hyphens::zelvar_expand_all}};
  return keyword_of(v, k);
}

std::optional<box::spec_int> parse_hyphenate_before(const value& v) { return box::parse_spec_int(2, 2, v); }
std::optional<box::spec_int> parse_hyphenate_after(const value& v) { return box::parse_spec_int(2, 2, v); }

std::optional<spec_hyphenate_lines> parse_hyphenate_lines(const value& v) {
  // The default-constructed value stands for no limit, which keeps it apart from a limit of zero,
  // a count the next test accepts.
  if (box::is_keyword(v, "no-limit")) return spec_hyphenate_lines{};
  // Unlike the other integers, no attr().
  if (auto n = box::integer_of(v); n && *n >= 0) return spec_hyphenate_lines{box::spec_int::computed{*n}};
  // The expression is stored unevaluated, so the check against negative numbers made on a literal
  // is not made on it here.
  if (auto c = box::number_calc(v)) return spec_hyphenate_lines{box::spec_int::calc_expr{std::move(*c)}};
  return std::nullopt;
}

std::optional<hyphenate_patterns> parse_hyphenate_patterns(const value& v) {
  if (box::is_keyword(v, "none")) return hyphenate_patterns(patterns_none{});
  if (auto u = v.get_if<values::url>()) return hyphenate_patterns(patterns_url{u->loc});
  return std::nullopt;
}

std::optional<hyphenate_character> parse_hyphenate_character(const value& v) {
  if (box::is_keyword(v, "auto")) return hyphenate_character{};
  if (auto s = v.get_if<values::string>()) return hyphenate_character{s->text};
  return std::nullopt;
}

std::optional<line_break_choices> parse_line_break_choices(const value& v) {
  using c = line_break_choices;
  // Several spellings share one value, so the result does not tell which was written. The short
  // names differ in their default: "body" is greedy, while "heading" and "title" use lookahead.
  static constexpr std::pair<std::string_view, c> k[] = {
      {"body", c::body_greedy},
      {"body-greedy", c::body_greedy},
      {"body-lookahead", c::body_lookahead},
      {"heading", c::heading_lookahead},
      {"heading-lookahead", c::heading_lookahead},
      {"heading-greedy", c::heading_greedy},
      {"title", c::title_page_lookahead},
      {"title-lookahead", c::title_page_lookahead},
      {"title-page", c::title_page_lookahead},
      {"title-page-lookahead", c::title_page_lookahead},
      {"title-page-greedy", c::title_page_greedy},
      {"pie-crust", c::pie_crust},
      {"fast", c::fast},
  };
  return keyword_of(v, k);
}

namespace {

// attr() of type integer (the default), its fallback read by the whole
// grammar, computed(auto) without one.
std::optional<spec_n_lines> n_lines_attr(int direction, const value& v) {
  // The direction is stored beside the expression rather than applied, as the number is not known
  // yet: 0 for a bare attr(), 1 for longer, -1 for shorter.
  auto a = v.get_if<values::attr>();
  if (!a) return std::nullopt;
  // The fallback goes back through parse_n_lines, so it may be a keyword or a two-item form as
  // well as a number. The results are boxed because a spec_n_lines can itself hold such an
  // expression.
  expr::fallback_converter<boxed<spec_n_lines>> convert = [](const value& fb) -> std::optional<boxed<spec_n_lines>> {
    auto r = parse_n_lines(fb);
    if (!r) return std::nullopt;
    return boxed<spec_n_lines>(std::move(*r));
  };
  auto e = expr::integer_attr_expr<boxed<spec_n_lines>>(
      *a, boxed<spec_n_lines>(spec_n_lines(spec_n_lines::computed{n_lines_auto{}})), convert);
  if (!e) return std::nullopt;
  return spec_n_lines(n_lines_expr{direction, std::move(*e)});
}

// Keeps the direction beside the unevaluated calc(), as n_lines_attr does. A value that is no
// numeric calc() gives nothing, which lets the list form below use this as its last attempt.
std::optional<spec_n_lines> n_lines_calc_of(int direction, const value& v) {
  auto c = box::number_calc(v);
  if (!c) return std::nullopt;
  return spec_n_lines(n_lines_calc{direction, std::move(*c)});
}

}  // namespace

// Literal input becomes a computed value at once: auto, a change, an absolute count or a signed
// difference. attr() and calc() become expressions that carry their direction. "longer" alone
// means one line more, the same as "1 longer".
std::optional<spec_n_lines> parse_n_lines(const value& v) {
  using S = spec_n_lines;
  if (auto id = v.get_if<values::ident>()) {
    if (id->name == "auto") return S(S::computed{n_lines_auto{}});
    if (id->name == "change") return S(S::computed{n_lines_change{}});
    if (id->name == "longer") return S(S::computed{n_lines_relative{1}});
    if (id->name == "shorter") return S(S::computed{n_lines_relative{-1}});
    return std::nullopt;
  }
  if (v.is<values::number>()) {
    auto n = box::integer_of(v);
    // A bare number is an absolute count of lines and must be at least 1. Zero is accepted only in
    // the list form, where it is a difference.
    if (!n || *n <= 0) return std::nullopt;
    return S(S::computed{n_lines_absolute{*n}});
  }
  if (v.is<values::attr>()) return n_lines_attr(0, v);
  if (v.is<values::calc>()) return n_lines_calc_of(0, v);
  auto l = box::list_items(v);
  if (!l || l->size() != 2) return std::nullopt;
  // Zero doubles as the mark that neither word was found, and such a list is refused.
  int direction = 0;
  if (box::is_keyword((*l)[1], "longer")) direction = 1;
  if (box::is_keyword((*l)[1], "shorter")) direction = -1;
  if (direction == 0) return std::nullopt;
  const value& x = (*l)[0];
  if (auto n = box::integer_of(x)) {
    // A difference of zero asks for no change, so "0 longer" and "0 shorter" both become auto. "3
    // shorter" gives a relative value of -3.
    if (*n == 0) return S(S::computed{n_lines_auto{}});
    return S(S::computed{n_lines_relative{times_direction(direction, *n)}});
  }
  if (x.is<values::attr>()) return n_lines_attr(direction, x);
  return n_lines_calc_of(direction, x);
}

std::optional<zelvar_wrap_inside> parse_zelvar_wrap_inside(const value& v) {
  static constexpr std::pair<std::string_view, zelvar_wrap_inside> k[] = {
      {"auto", zelvar_wrap_inside::auto_}, {"phrase", zelvar_wrap_inside::phrase}, {"avoid", zelvar_wrap_inside::avoid}};
  return keyword_of(v, k);
}

std::optional<zelvar_forced_breaks> parse_zelvar_forced_breaks(const value& v) {
  static constexpr std::pair<std::string_view, zelvar_forced_breaks> k[] = {{"short", zelvar_forced_breaks::short_},
                                                                            {"full", zelvar_forced_breaks::full}};
  return keyword_of(v, k);
}

std::optional<zelvar_linebreak_magic> parse_zelvar_linebreak_magic(const value& v) {
  static constexpr std::pair<std::string_view, zelvar_linebreak_magic> k[] = {
      {"none", zelvar_linebreak_magic::none}, {"auto", zelvar_linebreak_magic::auto_}};
  return keyword_of(v, k);
}

std::optional<word_break> parse_word_break(const value& v) {
  static constexpr std::pair<std::string_view, word_break> k[] = {
      {"normal", word_break::normal}, {"keep-all", word_break::keep_all}, {"break-all", word_break::break_all}};
  return keyword_of(v, k);
}

std::optional<overflow_wrap> parse_overflow_wrap(const value& v) {
  static constexpr std::pair<std::string_view, overflow_wrap> k[] = {{"normal", overflow_wrap::normal},
                                                                     {"break-word", overflow_wrap::break_word}};
  return keyword_of(v, k);
}

std::optional<text_justify> parse_text_justify(const value& v) {
  static constexpr std::pair<std::string_view, text_justify> k[] = {{"auto", text_justify::auto_},
                                                                    {"zelvar-cjk", text_justify::cjk}};
  return keyword_of(v, k);
}

// ---- Decoration ----

std::optional<line_prefix> parse_text_decoration_line_prefix(std::span<const value> in) {
  // Reads the longest run of line names at the front and hands back the items after it, so that
  // the shorthand can go on from there. The caller decides whether leftovers are an error.
  if (in.empty() || !in[0].is<values::ident>()) return std::nullopt;
  // none is taken alone and ends the run. In "none underline" the second item stays in the rest,
  // which makes parse_text_decoration_line refuse the value.
  if (box::is_keyword(in[0], "none")) return line_prefix{written(in[0], text_decoration_line{}), in.subspan(1)};
  // Returns a pointer to the matching flag inside l, so one lookup serves both the test for a
  // repeat and the setting. Null means the item is no line name.
  auto flag = [](text_decoration_line& l, const value& item) -> bool* {
    if (box::is_keyword(item, "underline")) return &l.underline;
    if (box::is_keyword(item, "overline")) return &l.overline;
    if (box::is_keyword(item, "line-through")) return &l.line_through;
    if (box::is_keyword(item, "blink")) return &l.blink;
    return nullptr;
  };
  text_decoration_line line;
  std::size_t n = 0;
  for (; n < in.size(); ++n) {
    bool* f = flag(line, in[n]);
    if (!f) break;
    if (*f) return std::nullopt;  // the same line twice
    *f = true;
  }
  // The first item was an ident but no line name, such as a colour or a style.
  if (n == 0) return std::nullopt;
  // The source covers just the items of this part. For "underline overline red", n is 2, the
  // source is a list of the first two, and the rest holds red. A single item is kept as itself,
  // not wrapped in a list.
  value source = n == 1 ? in[0] : value(values::values{value_list(in.begin(), in.begin() + static_cast<long>(n))});
  return line_prefix{written(source, line), in.subspan(n)};
}

std::optional<text_decoration_line> parse_text_decoration_line(const value& v) {
  auto p = parse_text_decoration_line_prefix(as_items(v));
  // The property on its own must use up the whole value, so "underline red" fails here with red
  // left over.
  if (!p || !p->rest.empty()) return std::nullopt;
  return p->line.parsed;
}

std::optional<text_decoration_style> parse_text_decoration_style(const value& v) {
  using s = text_decoration_style;
  static constexpr std::pair<std::string_view, s> k[] = {
      {"solid", s::solid}, {"double", s::double_}, {"dotted", s::dotted}, {"dashed", s::dashed}, {"wavy", s::wavy}};
  return keyword_of(v, k);
}

namespace {

// A part found at the front of the items, with what follows it. Nothing means the part was not
// there, and the caller's span has not moved.
template <class T>
using part = std::optional<std::pair<box::with_value<T>, items>>;

part<text_decoration_line> line_part(items in) {
  auto p = parse_text_decoration_line_prefix(in);
  if (!p) return std::nullopt;
  return std::pair{std::move(p->line), p->rest};
}
part<text_decoration_style> style_part(items in) {
  if (in.empty()) return std::nullopt;
  auto s = parse_text_decoration_style(in[0]);
  if (!s) return std::nullopt;
  return std::pair{written(in[0], *s), in.subspan(1)};
}
part<color::spec_color> color_part(items in) {
  if (in.empty()) return std::nullopt;
  auto c = color::parse_spec_color(in[0]);
  if (!c) return std::nullopt;
  return std::pair{written(in[0], std::move(*c)), in.subspan(1)};
}

// Two optional parts in either order: A then B, else B then A; a part not
// found keeps its default. Gives what is left.
template <class A, class B, class PA, class PB>
items either_order(items in, PA pa, PB pb, box::with_value<A>& a, box::with_value<B>& b) {
  // a and b are written only on a match, so the implied defaults the caller put there survive
  // otherwise.
  if (auto x = pa(in)) {
    a = std::move(x->first);
    in = x->second;
    if (auto y = pb(in)) b = std::move(y->first), in = y->second;
    return in;
  }
  if (auto y = pb(in)) {
    b = std::move(y->first);
    in = y->second;
    // A was not at the front, but it may follow B. With "red underline", line and colour parsers:
    // the line fails on red, the colour takes it, and this second try finds the underline.
    if (auto x = pa(in)) a = std::move(x->first), in = x->second;
  }
  return in;
}

}  // namespace

std::optional<text_decoration_with_values> parse_text_decoration_with_values(const value& v) {
  const items in = as_items(v);
  // Each part starts as implied, under the keyword of its default, and is replaced only when the
  // value names it.
  text_decoration_with_values d{implied("none", text_decoration_line{}),
                                implied("solid", text_decoration_style::solid),
                                implied("currentcolor", current_color())};
  items rest;
  // Whichever part matches first fixes the branch, and either_order handles the other two, so all
  // six orders are read. A part can be taken once only: in "underline red overline" the last item
  // is left over and the value is refused.
  if (auto l = line_part(in)) {
    d.line = std::move(l->first);
    rest = either_order(l->second, style_part, color_part, d.style, d.color);
  } else if (auto s = style_part(in)) {
    d.style = std::move(s->first);
    rest = either_order(s->second, line_part, color_part, d.line, d.color);
  } else if (auto c = color_part(in)) {
    d.color = std::move(c->first);
    rest = either_order(c->second, line_part, style_part, d.line, d.style);
  } else {
    // At least one part must be present, so a result made up of defaults alone is never returned.
    return std::nullopt;
  }
  if (!rest.empty()) return std::nullopt;
  return d;
}

// Drops the sources and keeps the values. "wavy" alone gives no lines, the wavy style and the
// current colour.
std::optional<text_decoration> parse_text_decoration(const value& v) {
  auto d = parse_text_decoration_with_values(v);
  if (!d) return std::nullopt;
  return text_decoration{d->line.parsed, d->style.parsed, std::move(d->color.parsed)};
}

std::optional<text_line_style> parse_text_line_style(const value& v) {
  using s = text_line_style;
  // The names differ from those of text-decoration-style: the wavy line is "wave" here and "wavy"
  // there, and "none" maps to none_override.
  static constexpr std::pair<std::string_view, s> k[] = {
      {"none", s::none_override}, {"dashed", s::dashed},       {"dotted", s::dotted}, {"dot-dash", s::dot_dash},
      {"dot-dot-dash", s::dot_dot_dash}, {"double", s::double_}, {"solid", s::solid},   {"wave", s::wave}};
  return keyword_of(v, k);
}

std::optional<spec_text_line_with_value> parse_text_line_with_value(const value& v) {
  if (auto l = box::list_items(v)) {
    if (l->size() != 2) return std::nullopt;
    // The first pass reads item 0 as the colour and item 1 as the style, the second pass the
    // reverse. Both must parse in the same pass, so two colours or two styles do not match.
    for (int colour_first = 1; colour_first >= 0; --colour_first) {
      const value& c = (*l)[colour_first ? 0 : 1];
      const value& s = (*l)[colour_first ? 1 : 0];
      auto colour = color::parse_spec_color(c);
      auto style = parse_text_line_style(s);
      if (colour && style) return spec_text_line_with_value{written(c, std::move(*colour)), written(s, *style)};
    }
  }
  // With one value, the missing half is implied: a colour gets the solid style, and a style gets
  // the current colour.
  if (auto colour = color::parse_spec_color(v))
    return spec_text_line_with_value{written(v, std::move(*colour)), implied("solid", text_line_style::solid)};
  if (auto style = parse_text_line_style(v))
    return spec_text_line_with_value{implied("currentcolor", current_color()), written(v, *style)};
  return std::nullopt;
}

std::optional<spec_text_line> parse_text_line(const value& v) {
  auto l = parse_text_line_with_value(v);
  if (!l) return std::nullopt;
  return spec_text_line{std::move(l->value_text_line_color.parsed), l->value_text_line_style.parsed};
}

std::optional<text_underline_position> parse_text_underline_position(const value& v) {
  using h = text_underline_position_horizontal;
  using vert = text_underline_position_vertical;
  const items in = as_items(v);
  // The bounds make the reads of in[0] and in[1] below valid.
  if (in.empty() || in.size() > 2) return std::nullopt;
  auto side = [](const value& item) -> std::optional<vert> {
    if (box::is_keyword(item, "left")) return vert::left;
    if (box::is_keyword(item, "right")) return vert::right;
    return std::nullopt;
  };
  // auto cannot be combined with a side or with under.
  if (box::is_keyword(in[0], "auto")) {
    if (in.size() != 1) return std::nullopt;
    return text_underline_position{};
  }
  // Both orders end in the same result: "under left" and "left under" give {under, left}. A side
  // alone gives {auto_, side}, and a repeated word such as "under under" is refused because the
  // second item must be a side.
  if (box::is_keyword(in[0], "under")) {
    if (in.size() == 1) return text_underline_position{h::under, vert::default_};
    auto s = side(in[1]);
    if (!s) return std::nullopt;
    return text_underline_position{h::under, *s};
  }
  auto s = side(in[0]);
  if (!s) return std::nullopt;
  if (in.size() == 1) return text_underline_position{h::auto_, *s};
  if (!box::is_keyword(in[1], "under")) return std::nullopt;
  return text_underline_position{h::under, *s};
}

// ---- White-space predicates ----

bool white_space_collapses(white_space w) {
  // True for all but pre and pre_wrap. These predicates list the values that qualify, so a value
  // added to the enum answers false in all three until it is listed.
  return w == white_space::normal || w == white_space::nowrap || w == white_space::pre_line;
}
// pre_wrap does not count as pre here, though it keeps white space too.
bool white_space_is_pre(white_space w) { return w == white_space::pre; }
// Wrapping is separate from collapsing: pre_wrap wraps without collapsing, nowrap collapses
// without wrapping, and normal and pre_line do both.
bool white_space_wraps(white_space w) {
  return w == white_space::normal || w == white_space::pre_wrap || w == white_space::pre_line;
}

}  // namespace zelvar::css::text
