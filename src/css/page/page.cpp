/*
 * Turns weighted page declarations into a finished page style in three stages: declarations
 * overwrite the fields of a specified style, the page box is computed from it, and the remaining
 * lengths and the areas are computed from that box. The order matters because em lengths need the
 * page box's font size and the areas inherit from the page box. Shared initial values and area
 * defaults are built once in function-local statics and only read afterwards. The rest decides the
 * side a page number falls on by parity and measures the room margins, borders and paddings take
 * from the paper.
 */
#include "css/page/page.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>

#include "css/props/box.h"
#include "css/props/custom_props.h"
#include "css/props/longhands.h"
#include "css/props/propnames.h"
#include "css/style/compute_content.h"
#include "css/style/compute_style.h"

namespace zelvar::css::page {

namespace {

namespace cv = style::compute_vals;
namespace pp = property;
using propnames::prop_id;

// Wraps a typed value in the plain-value alternative of a property spec, the same alternative that
// `apply` and `substituted` look for when they read one back.
template <class T>
pp::spec<T> spec_of(T v) {
  return pp::spec<T>(typename pp::spec<T>::value{std::move(v)});
}

// The default branch takes every side other than top, right and bottom, so callers must pass one
// of the four margin ids; anything else silently becomes a left margin.
pp::property margin_property(prop_id side, double points) {
  const box::spec_margin m{box::computed_alt<box::margin>{box::margin_length{points}}};
  switch (side) {
    case propnames::prop_margin_top: return pp::margin_top{spec_of(m)};
    case propnames::prop_margin_right: return pp::margin_right{spec_of(m)};
    case propnames::prop_margin_bottom: return pp::margin_bottom{spec_of(m)};
    default: return pp::margin_left{spec_of(m)};
  }
}

// ---- Resolving the specified page properties ----

// Which property each page-property alternative types, so that a value
// holding var() can be typed again once substituted.
template <class Alt>
constexpr prop_id property_of() {
  using namespace propnames;
  // The chain ends in an unconditional else, so an alternative added to the page properties needs
  // its own branch here; otherwise its var() values would be typed as trim.
  if constexpr (std::is_same_v<Alt, alt::bleed>) return prop_bleed;
  else if constexpr (std::is_same_v<Alt, alt::marks>) return prop_marks;
  else if constexpr (std::is_same_v<Alt, alt::mark_length>) return prop_mark_length;
  else if constexpr (std::is_same_v<Alt, alt::mark_width>) return prop_mark_width;
  else if constexpr (std::is_same_v<Alt, alt::mark_offset>) return prop_mark_offset;
  else if constexpr (std::is_same_v<Alt, alt::page_fill>) return prop_page_fill;
  else if constexpr (std::is_same_v<Alt, alt::zelvar_pdf_page_colorspace>) return prop_zelvar_pdf_page_colorspace;
  else if constexpr (std::is_same_v<Alt, alt::zelvar_pdf_page_label>) return prop_zelvar_pdf_page_label;
  else if constexpr (std::is_same_v<Alt, alt::zelvar_rotate_body>) return prop_zelvar_rotate_body;
  else if constexpr (std::is_same_v<Alt, alt::size>) return prop_size;
  else if constexpr (std::is_same_v<Alt, alt::zelvar_shrink_margin_boxes>) return prop_zelvar_shrink_margin_boxes;
  else if constexpr (std::is_same_v<Alt, alt::zelvar_shrink_to_fit>) return prop_zelvar_shrink_to_fit;
  else return prop_zelvar_trim;
}

// The value a declaration holding var() gives once its references are
// replaced from the parent's custom properties; nothing when the
// substitution or the typing fails (the field keeps its initial value).
template <class Alt, class T>
std::optional<T> substituted(const style::style& parent, const value& raw) {
  // Substitution has to come first: the raw value still contains var(), and the typed parser below
  // can judge it only once the references are replaced.
  auto v = custom_props::subst_value_vars(parent.custom_props, raw);
  if (!v) return std::nullopt;
  // These two settings never fail once substituted: anything but their
  // one keyword means the other setting.
  if constexpr (std::is_same_v<Alt, alt::zelvar_shrink_margin_boxes>) {
    return box::is_keyword(*v, "yes");
  } else if constexpr (std::is_same_v<Alt, alt::zelvar_shrink_to_fit>) {
    return box::is_keyword(*v, "auto") ? shrink_to_fit::auto_ : shrink_to_fit::none;
  } else {
    // Typing goes back through the page declaration parser by property name, so a substituted
    // value is judged by that parser's rules instead of a second set kept here.
    auto typed = parse_page_declaration(propnames::prop_name(property_of<Alt>()), *v);
    if (!typed) return std::nullopt;
    // The parser returns a variant over the page properties, so the result must be checked to be
    // the alternative asked for before its spec can be read.
    const Alt* a = std::get_if<Alt>(&*typed);
    if (!a) return std::nullopt;
    // A result that is valid but carries no typed value, such as a keyword form, also gives
    // nothing, and the caller then uses the initial value.
    const auto* val = std::get_if<typename pp::spec<T>::value>(&a->spec.v);
    if (!val) return std::nullopt;
    return val->typed;
  }
}

// The field takes the declaration's value; a keyword, a pending
// substitution or a failed one gives the field's initial value, since page
// properties do not inherit.
template <class Alt, class T>
void apply(T& field, const T& initial, const Alt& decl, const style::style& parent) {
  // Each call overwrites the field completely, so a heavier declaration that fails does not fall
  // back to a lighter one. For example, a bleed of 10pt followed by a bleed whose var() cannot be
  // substituted ends as the initial automatic bleed, not 10pt.
  const auto& v = decl.spec.v;
  if (const auto* val = std::get_if<typename pp::spec<T>::value>(&v)) {
    field = val->typed;
  } else if (const auto* raw = std::get_if<pp::spec_value_with_vars>(&v)) {
    field = substituted<Alt, T>(parent, raw->raw).value_or(initial);
  } else {
    field = initial;
  }
}

// Dispatches on the alternative of the declaration: ordinary style properties accumulate in the
// body style and are resolved when the page box is computed, while page properties settle their
// own field at once. It must be called in ascending weight, since the last call for a field wins.
void apply_declaration(spec_page_style& s, const page_property& p, const style::style& parent) {
  // Built on the first call and then shared, so resetting a field does not rebuild the whole
  // initial style for each declaration.
  static const spec_page_style init = initial_spec_page_style();
  std::visit(
      [&](const auto& d) {
        using D = std::decay_t<decltype(d)>;
        // Ordinary properties get no var() handling here; they are handed to the style code as
        // they are, on top of the default margins already in the list.
        if constexpr (std::is_same_v<D, alt::style_prop>) {
          s.spec_body_style = style::add_spec_property(d.prop, std::move(s.spec_body_style));
        } else if constexpr (std::is_same_v<D, alt::bleed>) {
          apply(s.spec_bleed, init.spec_bleed, d, parent);
        } else if constexpr (std::is_same_v<D, alt::marks>) {
          apply(s.spec_marks, init.spec_marks, d, parent);
        } else if constexpr (std::is_same_v<D, alt::mark_length>) {
          apply(s.spec_mark_length, init.spec_mark_length, d, parent);
        } else if constexpr (std::is_same_v<D, alt::mark_width>) {
          apply(s.spec_mark_width, init.spec_mark_width, d, parent);
        } else if constexpr (std::is_same_v<D, alt::mark_offset>) {
          apply(s.spec_mark_offset, init.spec_mark_offset, d, parent);
        } else if constexpr (std::is_same_v<D, alt::page_fill>) {
          apply(s.spec_page_fill, init.spec_page_fill, d, parent);
        } else if constexpr (std::is_same_v<D, alt::zelvar_pdf_page_colorspace>) {
          apply(s.spec_zelvar_pdf_page_colorspace, init.spec_zelvar_pdf_page_colorspace, d, parent);
        } else if constexpr (std::is_same_v<D, alt::zelvar_pdf_page_label>) {
          apply(s.spec_zelvar_pdf_page_label, init.spec_zelvar_pdf_page_label, d, parent);
        } else if constexpr (std::is_same_v<D, alt::zelvar_rotate_body>) {
          apply(s.spec_zelvar_rotate_body, init.spec_zelvar_rotate_body, d, parent);
        } else if constexpr (std::is_same_v<D, alt::size>) {
          apply(s.spec_page_size, init.spec_page_size, d, parent);
        } else if constexpr (std::is_same_v<D, alt::zelvar_shrink_margin_boxes>) {
          apply(s.spec_zelvar_shrink_margin_boxes, init.spec_zelvar_shrink_margin_boxes, d, parent);
        } else if constexpr (std::is_same_v<D, alt::zelvar_shrink_to_fit>) {
          apply(s.spec_zelvar_shrink_to_fit, init.spec_zelvar_shrink_to_fit, d, parent);
        } else {
          // Stops compilation when a new page property alternative has no branch above, instead of
          // letting it fall through to trim.
          static_assert(std::is_same_v<D, alt::trim>);
          apply(s.spec_trim, init.spec_trim, d, parent);
        }
      },
      p);
}

// ---- Lengths of page properties ----

// Page and viewport units against the page, rem against the parent's font
// size (held by the context), em against the page box's.
struct length_resolver {
  // The context must come from the same page size and root font size as the page box, or units
  // would resolve differently in page properties and in the box's own style.
  cv::context ctx;
  double font_size;

  // 0 for a calc() that is not a plain length and for anything not finite.
  double operator()(const spec_page_length& l) const {
    // Plain lengths skip the calc() evaluator; a length that cannot be turned into points counts
    // as 0.
    if (const auto* len = std::get_if<spec_page_length::length>(&l.v))
      return cv::to_points(ctx, len->value, font_size).value_or(0);
    const auto& e = std::get<spec_page_length::calc_expr>(l.v);
    auto r = cv::eval_calc(ctx, e.value, font_size);
    if (!r) return 0;
    // A calc() may come out as something other than a dimension, or as a dimension other than
    // points; both checks are needed before the value is read, and both failures give 0.
    const auto* dim = std::get_if<cv::results::dimension>(&r->v);
    if (!dim) return 0;
    const auto* pts = std::get_if<cv::dims::points>(&dim->dim);
    return pts ? pts->value : 0;
  }
  // Negative lengths become 0; so does NaN.
  double clamped(const spec_page_length& l) const {
    const double v = (*this)(l);
    return v > 0 ? v : 0;
  }
  // The braces fill `page_edges` in its field order of top, right, bottom, left, so the calls must
  // keep that order. Without `clamp` negative edges survive, which mark offsets rely on.
  page_edges edges(const spec_page_edges& e, bool clamp) const {
    auto one = [&](const spec_page_length& l) { return clamp ? clamped(l) : (*this)(l); };
    return {one(e.top), one(e.right), one(e.bottom), one(e.left)};
  }
};

bool has_marks(marks m) { return m != marks::none; }

// Serves both mark length and mark width. The computed alternative is already in points, as with
// the initial 24 and 0.1, and is returned without passing through the resolver or its clamping.
double mark_size(const spec_mark_length& s, const length_resolver& r) {
  if (const auto* c = std::get_if<spec_mark_length_computed>(&s)) return c->value;
  return r.clamped(std::get<spec_mark_length_length>(s).value);
}

// An explicit angle ignores the shape of the paper. The other two settings turn the body only when
// the paper has the opposite orientation: landscape on 612 by 792 gives 90 degrees, on 792 by 612
// gives 0. Square paper is never turned, because both comparisons are strict.
zelvar_rotate_body rotation(const spec_zelvar_rotate_body& r, const paper& p) {
  using enum zelvar_rotate_body;
  if (const auto* a = std::get_if<rotate_body_angle>(&r)) return a->angle;
  if (std::holds_alternative<rotate_body_landscape>(r)) return p.paper_height > p.paper_width ? rotate_body_90 : rotate_body_0;
  return p.paper_width > p.paper_height ? rotate_body_90 : rotate_body_0;
}

// Anything but a list of items is the automatic label. Listed items are computed one by one and
// kept in their written order.
zelvar_pdf_page_label page_label_of(const spec_zelvar_pdf_page_label& l, const cv::context& ctx) {
  const auto* items = std::get_if<spec_page_label>(&l);
  if (!items) return auto_page_label{};
  page_label out;
  out.items.reserve(items->items.size());
  for (const auto& item : items->items) out.items.push_back(cv::compute_text_content(ctx, item));
  return out;
}

// ---- The areas of a page ----

struct area_alignment {
  text::text_align align;
  box::vertical_align_keyword vertical;
};

// The alignment an area has when no rule sets it: the margin boxes and the
// overlay only.
std::optional<area_alignment> default_alignment(region r) {
  using enum region;
  using ta = text::text_align;
  using va = box::vertical_align_keyword;
  // Corner boxes align towards the page area they adjoin, so the top left corner aligns right and
  // the top right corner aligns left. Regions not listed get no alignment of their own.
  switch (r) {
    case left_top:
    case right_top: return area_alignment{ta::center, va::top};
    case left_middle:
    case right_middle:
    case top_center:
    case bottom_center:
    case zelvar_overlay: return area_alignment{ta::center, va::middle};
    case left_bottom:
    case right_bottom: return area_alignment{ta::center, va::bottom};
    case top_left_corner:
    case top_right:
    case bottom_left_corner:
    case bottom_right: return area_alignment{ta::right, va::middle};
    case top_left:
    case top_right_corner:
    case bottom_left:
    case bottom_right_corner: return area_alignment{ta::left, va::middle};
    default: return std::nullopt;
  }
}

// An area without a default alignment gets an empty list and so takes nothing but what it inherits
// or what rules declare for it.
style::property_list area_defaults(region r) {
  style::property_list out;
  const auto a = default_alignment(r);
  if (!a) return out;
  out.push_back(pp::text_align_all{spec_of(text::spec_text_align_all{box::computed_alt<text::text_align>{a->align}})});
  // The alignment of last lines is an inherited property, so it is reset here; otherwise a setting
  // on the page box would override the area's default alignment on its last line.
  out.push_back(pp::text_align_last{spec_of(text::text_align::auto_)});
  out.push_back(pp::vertical_align{
      spec_of(box::spec_vertical_align{box::computed_alt<box::vertical_align>{box::vertical_align{a->vertical}}})});
  return out;
}

// The default properties of every area, made once.
const std::array<style::property_list, region_count>& all_area_defaults() {
  // The table is indexed by the numeric value of `region`, so the enumerators must run from 0 to
  // `region_count` - 1 without gaps, in step with the `regions` array of the page style.
  static const auto table = [] {
    std::array<style::property_list, region_count> t;
    for (int i = 0; i < region_count; ++i) t[static_cast<std::size_t>(i)] = area_defaults(static_cast<region>(i));
    return t;
  }();
  return table;
}

std::weak_ordering compare_styles(const style::style_ptr& a, const style::style_ptr& b) {
  return style::compare_style(a, b);
}

}  // namespace

// Equality is defined through this ordering, so two sets of edges are equal exactly when the float
// comparison finds all four sides equivalent, compared top, right, bottom, left.
std::weak_ordering operator<=>(const page_edges& a, const page_edges& b) {
  const double x[] = {a.top, a.right, a.bottom, a.left};
  const double y[] = {b.top, b.right, b.bottom, b.left};
  return float_util::compare(x, y);
}

// The first differing field decides. Equality is derived from this function, so a field added to
// `page_style` must be compared here too, or styles differing only in that field would count as
// equal.
std::weak_ordering operator<=>(const page_style& a, const page_style& b) {
  if (auto c = compare_styles(a.region_body, b.region_body); c != 0) return c;
  if (auto c = a.bleed <=> b.bleed; c != 0) return c;
  if (auto c = a.page_marks <=> b.page_marks; c != 0) return c;
  if (auto c = float_util::compare(a.page_mark_length, b.page_mark_length); c != 0) return c;
  if (auto c = float_util::compare(a.page_mark_width, b.page_mark_width); c != 0) return c;
  if (auto c = a.page_mark_offset <=> b.page_mark_offset; c != 0) return c;
  if (auto c = a.page_fill <=> b.page_fill; c != 0) return c;
  if (auto c = a.page_size <=> b.page_size; c != 0) return c;
  if (auto c = a.zelvar_pdf_page_colorspace <=> b.zelvar_pdf_page_colorspace; c != 0) return c;
  // The fallback comparison also accepts a type that offers only == and <, building the ordering
  // from those two.
  if (auto c = std::compare_weak_order_fallback(a.zelvar_pdf_page_label, b.zelvar_pdf_page_label); c != 0) return c;
  if (auto c = a.zelvar_rotate_body <=> b.zelvar_rotate_body; c != 0) return c;
  if (auto c = a.zelvar_shrink_margin_boxes <=> b.zelvar_shrink_margin_boxes; c != 0) return c;
  if (auto c = a.zelvar_shrink_to_fit <=> b.zelvar_shrink_to_fit; c != 0) return c;
  for (std::size_t i = 0; i < a.regions.size(); ++i)
    if (auto c = compare_styles(a.regions[i], b.regions[i]); c != 0) return c;
  return a.trim <=> b.trim;
}

// The default margins enter as ordinary style properties, so a page's own margin declarations
// replace them by the same route as any other property. The parent is still empty at this point,
// and the style must not be computed until one is set.
spec_page_style initial_spec_page_style() {
  spec_page_style s;
  s.spec_body_style = style::spec_style_without_props(style::parent_yes{});
  for (prop_id side : {propnames::prop_margin_top, propnames::prop_margin_right, propnames::prop_margin_bottom,
                       propnames::prop_margin_left})
    s.spec_body_style = style::add_spec_property(margin_property(side, default_page_margin), std::move(s.spec_body_style));
  return s;
}

page_style compute_page_style(const style::style_ptr& parent, const page_size_info& page, const page_pdecls& decls,
                              const pregions& regions) {
  // The parent must not be null: it is dereferenced here and again for each declaration. Its font
  // size is the base for rem in the page box, the page properties and the areas alike.
  const double root_font_size = parent->font_size.value;

  // Ascending weight: each declaration overrides the lighter ones before it.
  spec_page_style s = initial_spec_page_style();
  for (const auto& d : decls) apply_declaration(s, d.decl, *parent);

  // The parent is attached only after the declarations are applied and just before computing, so
  // the page box inherits from the caller's style rather than from the empty one in the initial
  // style.
  s.spec_body_style.spec_style_parent = style::parent_yes{parent};
  const style::style_ptr body = cv::compute_style_bare(page, s.spec_body_style, root_font_size);
  // Em lengths use the computed page box's font size, so this must follow the computation of
  // `body`. A page box of 20 points makes a bleed of 0.5em come out as 10 points.
  const length_resolver len{cv::bare_context(page, root_font_size), body->font_size.value};

  page_style out;
  out.region_body = body;
  const bool marked = has_marks(s.spec_marks);
  // An explicit bleed applies with or without printer marks; an automatic one is 6 points on each
  // side when there are marks and 0 when there are none.
  if (const auto* e = std::get_if<spec_page_edges>(&s.spec_bleed)) {
    out.bleed = len.edges(*e, true);
  } else {
    const double b = marked ? 6 : 0;
    out.bleed = {b, b, b, b};
  }
  out.page_marks = s.spec_marks;
  out.page_mark_length = mark_size(s.spec_mark_length, len);
  out.page_mark_width = mark_size(s.spec_mark_width, len);
  // An automatic mark offset copies the resolved bleed, so the bleed must be settled first.
  // Explicit offsets are not clamped and may be negative.
  if (const auto* e = std::get_if<spec_page_edges>(&s.spec_mark_offset)) out.page_mark_offset = len.edges(*e, false);
  else out.page_mark_offset = out.bleed;
  // Automatic trim is 57 points at top and bottom and 48 at the sides when there are marks.
  // Without marks the field keeps its default of zero.
  if (const auto* e = std::get_if<spec_page_edges>(&s.spec_trim)) out.trim = len.edges(*e, true);
  else if (marked) out.trim = {57, 48, 57, 48};
  out.page_fill = s.spec_page_fill;
  out.page_size = s.spec_page_size;
  out.zelvar_pdf_page_colorspace = s.spec_zelvar_pdf_page_colorspace;
  out.zelvar_pdf_page_label = page_label_of(s.spec_zelvar_pdf_page_label, len.ctx);
  // Orientation is judged from the paper size the declarations gave, not from the `page` argument,
  // which only supplies units.
  out.zelvar_rotate_body = rotation(s.spec_zelvar_rotate_body, s.spec_page_size);
  out.zelvar_shrink_margin_boxes = s.spec_zelvar_shrink_margin_boxes;
  out.zelvar_shrink_to_fit = s.spec_zelvar_shrink_to_fit;

  const auto& defaults = all_area_defaults();
  for (int i = 0; i < region_count; ++i) {
    const auto r = static_cast<region>(i);
    // Each area starts from its defaults with the page box as parent, and the declarations are
    // added after, so a rule's alignment beats the default one.
    style::spec_style area{style::parent_yes{body}, defaults[static_cast<std::size_t>(i)]};
    // Only the first entry for a region is used, so all declarations of one region must already be
    // gathered in a single entry. A linear search is enough for so short a list.
    auto it = std::find_if(regions.begin(), regions.end(), [&](const auto& x) { return x.first == r; });
    if (it != regions.end()) area = pdecls::add_to_spec_style(it->second, std::move(area));
    out.regions[static_cast<std::size_t>(i)] = cv::compute_style_bare(page, area, root_font_size);
  }
  return out;
}

page_style default_page_style() {
  // Computed on the first call; each caller receives its own copy and can change it without
  // affecting the others.
  static const page_style s = compute_page_style(style::initial_style(), default_page_size_info(), {}, {});
  return s;
}

// ---- The side of a page ----

page_progression_flags default_progression_flags() { return {}; }

// Left to right pairs left with verso and right with recto; `rtl` swaps the pairing. Whichever
// half the forced break names is taken as given and the other half follows: a forced left page is
// verso normally but recto with `rtl`. Any value other than left, right or verso starts on a recto
// page.
page_progression_flags progression_flags(bool rtl, box::page_break first_page_side) {
  using lr = first_page_left_or_right;
  using rv = first_page_recto_or_verso;
  switch (first_page_side) {
    case box::page_break::left:
      return {lr::first_page_on_left, rtl ? rv::first_page_on_recto : rv::first_page_on_verso};
    case box::page_break::right:
      return {lr::first_page_on_right, rtl ? rv::first_page_on_verso : rv::first_page_on_recto};
    case box::page_break::verso:
      return {rtl ? lr::first_page_on_right : lr::first_page_on_left, rv::first_page_on_verso};
    default:
      return {rtl ? lr::first_page_on_left : lr::first_page_on_right, rv::first_page_on_recto};
  }
}

namespace {
// The lowest bit of the page number; negative numbers count by their
// two's-complement bit like any other.
unsigned parity(std::int64_t n) { return static_cast<unsigned>(static_cast<std::uint64_t>(n) & 1U); }
// The enumerators' values 0 and 1 take part in the arithmetic below, so renumbering them would
// change the side of pages.
unsigned flag_bit(first_page_left_or_right f) { return static_cast<unsigned>(f); }
unsigned flag_bit(first_page_recto_or_verso f) { return static_cast<unsigned>(f); }
}  // namespace

// Page 1 has parity 1, so the XOR is 1 exactly when the flag says the first page is on the left,
// and it flips with each page. With the first page on the right, page 1 gives 1 ^ 1 = 0, a right
// page, and page 2 gives 1 ^ 0 = 1, a left page.
bool is_left_page(const page_progression_flags& flags, std::int64_t page_number) {
  return (flag_bit(flags.first_page_left_or_right) ^ parity(page_number)) == 1;
}

// Here an XOR of 1 means recto, the enumerator with value 0, so the test is for 0. With a recto
// first page, page 1 gives 0 ^ 1 = 1 and returns 0, and page 2 gives 0 ^ 0 = 0 and returns 1.
int page_side(const page_progression_flags& flags, std::int64_t page_number) {
  return (flag_bit(flags.first_page_recto_or_verso) ^ parity(page_number)) == 0 ? 1 : 0;
}

}  // namespace zelvar::css::page

namespace zelvar::css {

namespace {

// The margin against base length `b`; auto counts 0.
double margin_points(const box::margin& m, double b) {
  // The last branch is a percentage plus a length: 10% and 5 points against 612 give 61.2 + 5 =
  // 66.2. Negative results are kept.
  return std::visit(
      [&](const auto& v) -> double {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, box::margin_auto>) return 0;
        else if constexpr (std::is_same_v<V, box::margin_length>) return v.value;
        else if constexpr (std::is_same_v<V, box::margin_percent>) return v.value * b / 100;
        else return v.percent * b / 100 + v.length;
      },
      m);
}

double padding_points(const box::padding& p, double b) {
  return std::visit(
      [&](const auto& v) -> double {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, box::padding_length>) return v.value;
        else if constexpr (std::is_same_v<V, box::padding_percent>) return v.value * b / 100;
        else {
          // A mixed padding can come out below zero even though paddings cannot be negative: 10%
          // less 80 points against 612 is -18.8, which counts as 0.
          const double r = v.percent * b / 100 + v.length;
          return r > 0 ? r : 0;
        }
      },
      p);
}

// Keeps auto apart from a real 0, so that an unset inside or outside margin falls back to the left
// or right one while an explicit 0 replaces it.
std::optional<double> given_margin(const box::margin& m, double b) {
  if (std::holds_alternative<box::margin_auto>(m)) return std::nullopt;
  return margin_points(m, b);
}

}  // namespace

double page_edges_height(const style::style& s, double h) {
  const double margins = margin_points(s.margin_top, h) + margin_points(s.margin_bottom, h);
  return padding_points(s.padding_top, h) + ((margins + style::border_top_width(s)) + style::border_bottom_width(s)) +
         padding_points(s.padding_bottom, h);
}

double page_edges_width(const style::style& s, double w) {
  const auto inside = given_margin(style::margin_inside(s), w);
  const auto outside = given_margin(style::margin_outside(s), w);
  const double left = margin_points(s.margin_left, w), right = margin_points(s.margin_right, w);
  // The inside margin on the left of the page, or on its right.
  const double inside_left = inside.value_or(left) + outside.value_or(right);
  const double inside_right = outside.value_or(left) + inside.value_or(right);
  // With an inside margin of 70, outside auto, left 50 and right 30, the two sums are 70 + 30 =
  // 100 and 50 + 70 = 120, and 120 is taken so that the room suffices on both sides of a spread.
  // With neither given, both sums are left plus right.
  const double margins = std::max(inside_left, inside_right);
  return padding_points(s.padding_left, w) + ((margins + style::border_left_width(s)) + style::border_right_width(s)) +
         padding_points(s.padding_right, w);
}

// Percentages in the page box resolve against the paper: width for horizontal edges, height for
// vertical ones. For 612 by 792 paper with 54 point margins and no borders or paddings, the body
// is 504 by 684.
page_size_info page_size_info_of(const page::page_style& ps) {
  const double w = ps.page_size.paper_width, h = ps.page_size.paper_height;
  return {w, h, w - page_edges_width(*ps.region_body, w), h - page_edges_height(*ps.region_body, h)};
}

}  // namespace zelvar::css
