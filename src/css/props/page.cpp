/*
 * Parses page declarations into typed page_property alternatives. parse_page_declaration picks a
 * value parser by property id and passes it to typed, which stores the result or makes an error
 * naming the property; ids it does not list go to the general property parser. The value parsers
 * report failure as an empty optional without a reason, so their message is made in one place.
 * Paper sizes are in points, and parse_size combines lengths, names from a fixed table and an
 * orientation word. Nothing is kept between calls but constant tables.
 */
#include "css/props/page.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "base/keyword.h"
#include "css/props/propnames.h"

namespace zelvar::css::page {
namespace {

// Sides are in points and in the order usual for that name: a4 is higher than wide, ledger wider
// than high. That order reaches the result unless an orientation word is given.
struct named_size {
  std::string_view name;
  double width, height;
};

// An inch is 72 points or 25.4 mm, so mm(210) is about 595.28. Being constexpr, it lets the table
// be computed at compile time.
constexpr double mm(double v) { return v * 72 / 25.4; }

// ISO 216 A and B, ISO 269 C (portrait), ISO/IEC 7810 cards (landscape), in
// millimetres; the American and traditional sizes in points.
constexpr named_size named_sizes[] = {
    {"a0", mm(841), mm(1189)},
    {"a1", mm(594), mm(841)},
    {"a2", mm(420), mm(594)},
    {"a3", mm(297), mm(420)},
    {"a4", mm(210), mm(297)},
    {"a5", mm(148), mm(210)},
    {"a6", mm(105), mm(148)},
    {"a7", mm(74), mm(105)},
    {"a8", mm(52), mm(74)},
    {"a9", mm(37), mm(52)},
    {"a10", mm(26), mm(37)},
    {"b0", mm(1000), mm(1414)},
    {"b1", mm(707), mm(1000)},
    {"b2", mm(500), mm(707)},
    {"b3", mm(353), mm(500)},
    {"b4", mm(250), mm(353)},
    {"b5", mm(176), mm(250)},
    {"b6", mm(125), mm(176)},
    {"b7", mm(88), mm(125)},
    {"b8", mm(62), mm(88)},
    {"b9", mm(44), mm(62)},
    {"b10", mm(31), mm(44)},
    {"c0", mm(917), mm(1297)},
    {"c1", mm(648), mm(917)},
    {"c2", mm(458), mm(648)},
    {"c3", mm(324), mm(458)},
    {"c4", mm(229), mm(324)},
    {"c5", mm(162), mm(229)},
    {"c6", mm(114), mm(162)},
    {"c7", mm(81), mm(114)},
    {"c8", mm(57), mm(81)},
    {"c9", mm(40), mm(57)},
    {"c10", mm(28), mm(40)},
    {"id-1", mm(85.6), mm(53.98)},
    {"id-2", mm(105), mm(74)},
    {"id-3", mm(125), mm(88)},
    {"letter", 612, 792},
    {"us-letter", 612, 792},
    {"ansi-a", 612, 792},
    {"legal", 612, 1008},
    {"us-legal", 612, 1008},
    {"ledger", 1224, 792},
    {"us-ledger", 1224, 792},
    {"us-tabloid", 792, 1224},
    {"ansi-b", 792, 1224},
    {"ansi-c", 1224, 1584},
    {"ansi-d", 1584, 2448},
    {"ansi-e", 2448, 3168},
    {"arch-a", 648, 864},
    {"arch-b", 864, 1296},
    {"arch-c", 1296, 1728},
    {"arch-d", 1728, 2592},
    {"arch-e", 2592, 3456},
    {"arch-e1", 2160, 3024},
    {"us-executive", 522, 756},
    {"us-folio", 612, 936},
    {"us-government", 576, 792},
    {"us-statement", 396, 612},
    {"crown-folio", 720, 1080},
    {"crown-octavo", 360, 540},
    {"crown-quarto", 540, 720},
    {"demy-octavo", 405, 630},
    {"demy-quarto", 630, 810},
    {"foolscap-folio", 612, 972},
    {"foolscap-octavo", 306, 486},
    {"foolscap-quarto", 486, 612},
    {"imperial-folio", 1080, 1584},
    {"imperial-octavo", 540, 792},
    {"imperial-quarto", 792, 1080},
    {"medium-quarto", 648, 828},
    {"royal-folio", 900, 1440},
    {"royal-octavo", 450, 720},
    {"royal-quarto", 720, 900},
};
// Adding or losing a row stops the build until this count is changed with it.
static_assert(std::size(named_sizes) == 73);

// The pointer leads into v, so it must not outlive the value; it is null when v is no identifier.
const std::string* ident_text(const value& v) {
  auto id = v.get_if<values::ident>();
  return id ? &id->name : nullptr;
}

using box::list_items;
using keyword::ascii_lower;
bool is_ident(const value& v, std::string_view name) { return box::is_keyword(v, name); }

// ---- Page size ----

enum class orientation { portrait, landscape };

// Empty for any other word as well as for a non-identifier, which lets parse_size use it to test
// where the orientation stands.
std::optional<orientation> orientation_of(const value& v) {
  auto t = ident_text(v);
  if (!t) return std::nullopt;
  auto l = ascii_lower(*t);
  if (l == "portrait") return orientation::portrait;
  if (l == "landscape") return orientation::landscape;
  return std::nullopt;
}

std::optional<paper> named_of(const value& v) {
  auto t = ident_text(v);
  if (!t) return std::nullopt;
  // Lower-cased first because named_page_size compares exactly and its names are lower-case.
  return named_page_size(ascii_lower(*t));
}

paper oriented(double a, double b, orientation o) {
  // Sorting first makes the order of the given sides irrelevant: ledger, stored as 1224 by 792,
  // becomes 792 by 1224 in portrait and stays as it is in landscape.
  double lo = std::min(a, b), hi = std::max(a, b);
  return o == orientation::portrait ? paper{lo, hi} : paper{hi, lo};
}

// An absolute side of a sheet. A negative or infinite side would make no
// page, so it is refused like a relative unit.
std::optional<double> paper_side(const value& v) {
  auto p = units::parse_length_points(v);
  // isfinite also refuses NaN, which the comparison with 0 would let through. A side of exactly 0
  // passes.
  if (!p || !std::isfinite(*p) || *p < 0) return std::nullopt;
  return *p;
}

// ---- Page property values ----

// A length that is not negative, or a calc() of pure length type (which may
// still come out negative; it is clamped when the page is computed).
std::optional<spec_page_length> page_length(const value& v, bool allow_negative) {
  if (auto l = units::parse_length(v)) {
    // Written as a negated >= so that a NaN magnitude is refused along with negative ones; 0 is
    // accepted.
    if (!allow_negative && !(units::length_magnitude(*l) >= 0)) return std::nullopt;
    return spec_page_length{spec_page_length::length{*l}};
  }
  if (auto c = box::length_calc(v)) return spec_page_length{spec_page_length::calc_expr{std::move(*c)}};
  return std::nullopt;
}

// 1 to 4 page lengths spread over top, right, bottom, left.
std::optional<spec_page_edges> page_edges(const value& v, bool allow_negative) {
  std::vector<spec_page_length> parts;
  auto items = list_items(v);
  // A value that is no list is treated as a list of one, so both forms share the loop. The
  // reference binds to the list inside v or to this local copy, and both last until the function
  // returns.
  value_list single{v};
  const value_list& list = items ? *items : single;
  if (list.empty() || list.size() > 4) return std::nullopt;
  for (const auto& item : list) {
    auto l = page_length(item, allow_negative);
    // One bad part refuses the whole value; no edges are filled from the parts before it.
    if (!l) return std::nullopt;
    parts.push_back(std::move(*l));
  }
  // Missing edges copy the opposite one, and with a single part all four are equal. Lengths 1, 2
  // and 3 give top 1, right 2, bottom 3 and left 2. The size was checked above, so the default
  // case means exactly four parts.
  switch (parts.size()) {
    case 1: return spec_page_edges{parts[0], parts[0], parts[0], parts[0]};
    case 2: return spec_page_edges{parts[0], parts[1], parts[0], parts[1]};
    case 3: return spec_page_edges{parts[0], parts[1], parts[2], parts[1]};
    default: return spec_page_edges{parts[0], parts[1], parts[2], parts[3]};
  }
}

// Auto is the property's own tag type, which keeps the automatic state distinct from any set of
// edges. Of the three callers, just the mark offset lets plain lengths be negative.
template <class Auto>
std::optional<std::variant<Auto, spec_page_edges>> auto_or_edges(const value& v, bool allow_negative) {
  if (is_ident(v, "auto")) return Auto{};
  auto e = page_edges(v, allow_negative);
  if (!e) return std::nullopt;
  return std::move(*e);
}

std::optional<spec_bleed> parse_bleed(const value& v) { return auto_or_edges<spec_bleed_auto>(v, false); }
std::optional<spec_trim> parse_trim(const value& v) { return auto_or_edges<spec_trim_auto>(v, false); }
std::optional<spec_mark_offset> parse_mark_offset(const value& v) {
  return auto_or_edges<spec_mark_offset_auto>(v, true);
}

// Serves both mark length and mark width, which take one length that is not negative and have no
// automatic state here.
std::optional<spec_mark_length> parse_mark_length(const value& v) {
  auto l = page_length(v, false);
  if (!l) return std::nullopt;
  return spec_mark_length_length{std::move(*l)};
}

std::optional<marks> parse_marks(const value& v) {
  if (is_ident(v, "crop")) return marks::crop;
  if (is_ident(v, "cross")) return marks::cross;
  if (is_ident(v, "none")) return marks::none;
  auto items = list_items(v);
  if (!items || items->size() != 2) return std::nullopt;
  const auto& a = (*items)[0];
  const auto& b = (*items)[1];
  // The two words may come in either order, but each must occur once: crop crop is refused, and so
  // is none beside another word.
  if ((is_ident(a, "crop") && is_ident(b, "cross")) || (is_ident(a, "cross") && is_ident(b, "crop")))
    return marks::both;
  return std::nullopt;
}

// Searches a small table of words whose length is deduced from the array. A non-identifier and an
// unknown word both give an empty result, so the caller reports them alike.
template <class E, std::size_t N>
std::optional<E> keyword(const value& v, const std::pair<std::string_view, E> (&table)[N]) {
  auto t = ident_text(v);
  if (!t) return std::nullopt;
  for (const auto& [name, e] : table)
    if (*t == name) return e;
  return std::nullopt;
}

// Four words share two values: auto means prefer-fill, and balance-all is another spelling of
// prefer-balance.
std::optional<page_fill> parse_page_fill(const value& v) {
  static constexpr std::pair<std::string_view, page_fill> table[] = {
      {"auto", page_fill::prefer_fill},
      {"prefer-fill", page_fill::prefer_fill},
      {"balance-all", page_fill::prefer_balance},
      {"prefer-balance", page_fill::prefer_balance},
  };
  return keyword(v, table);
}

// "auto", one content item, or a list of them.
std::optional<spec_zelvar_pdf_page_label> parse_page_label(const value& v) {
  if (box::is_keyword(v, "auto")) return spec_auto_page_label{};
  if (const auto* l = box::list_items(v)) {
    // A list that fails to parse refuses the label as a whole; it is not tried again as a single
    // item.
    auto items = content::parse_text_content_list(*l);
    if (!items) return std::nullopt;
    return spec_page_label{std::move(*items)};
  }
  auto one = content::parse_text_content(v);
  if (!one) return std::nullopt;
  // A single item is stored as a list of one, so code reading the label has one shape to handle.
  return spec_page_label{{std::move(*one)}};
}

std::optional<zelvar_pdf_page_colorspace> parse_colorspace(const value& v) {
  using enum zelvar_pdf_page_colorspace;
  static constexpr std::pair<std::string_view, zelvar_pdf_page_colorspace> table[] = {
      {"auto", page_colorspace_auto}, {"none", page_colorspace_none}, {"rgb", page_colorspace_rgb},
      {"cmyk", page_colorspace_cmyk}, {"gray", page_colorspace_gray},
  };
  return keyword(v, table);
}

std::optional<spec_zelvar_rotate_body> parse_rotate_body(const value& v) {
  if (is_ident(v, "portrait")) return rotate_body_portrait{};
  if (is_ident(v, "landscape")) return rotate_body_landscape{};
  // Tried after the two words, which keep alternatives of their own and are not turned into
  // angles.
  auto deg = units::parse_angle_degrees(v);
  if (!deg) return std::nullopt;
  using enum zelvar_rotate_body;
  // Negative angles map to the same turn counted the other way: -90 is 270 and -270 is 90, each
  // being the angle plus 360.
  static constexpr std::pair<double, zelvar_rotate_body> table[] = {
      {-270, rotate_body_90}, {-180, rotate_body_180}, {-90, rotate_body_270}, {0, rotate_body_0},
      {90, rotate_body_90},   {180, rotate_body_180},  {270, rotate_body_270},
  };
  // Exact comparison with no tolerance and no reduction by full turns, so 45 and 360 are both
  // refused.
  for (const auto& [angle, r] : table)
    if (*deg == angle) return rotate_body_angle{r};
  return std::nullopt;
}

std::optional<bool> parse_shrink_margin_boxes(const value& v) {
  if (is_ident(v, "yes")) return true;
  if (is_ident(v, "no")) return false;
  return std::nullopt;
}

std::optional<shrink_to_fit> parse_shrink_to_fit(const value& v) {
  if (is_ident(v, "auto")) return shrink_to_fit::auto_;
  if (is_ident(v, "none")) return shrink_to_fit::none;
  return std::nullopt;
}

// T is deduced from the parser's return type, so a caller names just the alternative. Alt must be
// constructible from the specified state that longhand_spec yields for T. The error text carries
// the property name but not the value.
template <class Alt, class T>
result<page_property> typed(const value& v, std::optional<T> (*parse)(const value&), const std::string& name) {
  auto s = property::longhand_spec<T>(v, parse);
  if (!s) return make_error("invalid value for '" + name + "'");
  return page_property(Alt{std::move(*s)});
}

}  // namespace

// Expects a lower-case name, as the comparison is exact; both uses here lower-case first. The
// sides come back as stored, with no orientation applied.
std::optional<paper> named_page_size(std::string_view name) {
  for (const auto& s : named_sizes)
    if (s.name == name) return paper{s.width, s.height};
  return std::nullopt;
}

std::optional<paper> parse_size(const value& v) {
  auto items = list_items(v);
  if (!items) {
    if (auto t = ident_text(v)) {
      auto l = ascii_lower(*t);
      // Without a paper name, auto and portrait stand for the default sheet, and landscape passes
      // its height as the width to lay it on its side.
      if (l == "auto" || l == "portrait") return paper{};
      if (l == "landscape") return paper{default_paper_height, default_paper_width};
      // Any other single word can just be a paper name; an unknown one ends here as a failure and
      // is not tried as a length.
      return named_page_size(l);
    }
    auto side = paper_side(v);
    if (!side) return std::nullopt;
    // One length makes a square sheet: 100mm gives about 283.46 points both ways.
    return paper{*side, *side};
  }
  const auto& it = *items;
  if (it.size() == 2) {
    // The orientation may stand before or after the name, so landscape a4 and a4 landscape both
    // give about 841.89 by 595.28. Once one word is an orientation the other must be a paper name:
    // portrait landscape is refused, and so is landscape 10cm.
    if (auto o = orientation_of(it[0])) {
      auto n = named_of(it[1]);
      if (!n) return std::nullopt;
      return oriented(n->paper_width, n->paper_height, *o);
    }
    if (auto o = orientation_of(it[1])) {
      auto n = named_of(it[0]);
      if (!n) return std::nullopt;
      return oriented(n->paper_width, n->paper_height, *o);
    }
    // Two lengths are width and height as written, with no sorting, so 10in 5in stays wider than
    // high.
    auto w = paper_side(it[0]), h = paper_side(it[1]);
    if (!w || !h) return std::nullopt;
    return paper{*w, *h};
  }
  if (it.size() == 3) {
    // With two lengths the orientation must come last, and it reorders them: 10in 5in portrait
    // gives 360 by 720 points.
    auto o = orientation_of(it[2]);
    auto w = paper_side(it[0]), h = paper_side(it[1]);
    if (!o || !w || !h) return std::nullopt;
    return oriented(*w, *h, *o);
  }
  // Lists of any other length, including empty ones and lists of one, are no size.
  return std::nullopt;
}

result<page_property> parse_page_declaration(const propnames::prop_name& name, const value& v) {
  using namespace propnames;
  // Spelled out before the dispatch because the error messages made by typed need it.
  const std::string n(prop_name_to_string(name));
  switch (name.id()) {
    case prop_bleed:
      return typed<alt::bleed>(v, parse_bleed, n);
    case prop_marks:
      return typed<alt::marks>(v, parse_marks, n);
    case prop_mark_length:
      return typed<alt::mark_length>(v, parse_mark_length, n);
    case prop_mark_width:
      return typed<alt::mark_width>(v, parse_mark_length, n);
    case prop_mark_offset:
      return typed<alt::mark_offset>(v, parse_mark_offset, n);
    case prop_page_fill:
      return typed<alt::page_fill>(v, parse_page_fill, n);
    case prop_zelvar_pdf_page_colorspace:
      return typed<alt::zelvar_pdf_page_colorspace>(v, parse_colorspace, n);
    case prop_zelvar_pdf_page_label:
      return typed<alt::zelvar_pdf_page_label>(v, parse_page_label, n);
    case prop_zelvar_rotate_body:
      return typed<alt::zelvar_rotate_body>(v, parse_rotate_body, n);
    case prop_size:
      return typed<alt::size>(v, parse_size, n);
    case prop_zelvar_shrink_margin_boxes:
      return typed<alt::zelvar_shrink_margin_boxes>(v, parse_shrink_margin_boxes, n);
    case prop_zelvar_shrink_to_fit:
      return typed<alt::zelvar_shrink_to_fit>(v, parse_shrink_to_fit, n);
    // The alternative is named plain trim, without the prefix that the property id carries.
    case prop_zelvar_trim:
      return typed<alt::trim>(v, parse_trim, n);
    default:
      break;
  }
  // Properties that are not specific to pages are parsed as in any other rule and wrapped in
  // style_prop; a parse error is passed on unchanged, not reworded as typed would do.
  auto p = property::parse_property(name, v);
  if (!p) return p.err();
  return page_property(alt::style_prop{std::move(*p)});
}

}  // namespace zelvar::css::page
