/*
 * Turns parsed length and percentage values into computed ones, with the element's font size
 * passed into each computation. Most properties are a constant row of settings plus a thin entry
 * that hands the row to compute_row, so a property's behaviour is changed in its row. Composite
 * values such as positions, radii and clips take their parts through the same rows one by one.
 * Line-height, vertical-align and the SVG lengths have their own code because they resolve
 * percentages, keep plain numbers or change unit. Vertical-align needs the computed line-height,
 * so that must be ready first.
 */
#include "css/style/compute_lengths.h"

#include <type_traits>

#include "css/style/value_rows.h"

namespace zelvar::css::style::compute_vals {
namespace {

using namespace rows;

// ---- The rows of the family: what each property's computation differs in ----

using width_row_t = length_row<box::width, box::width_length, box::width_percent, box::width_percent_plus_length>;
// Serves both width and height: compute_height passes this same row, so a change here affects
// both.
const width_row_t width_row{.failure = box::width_auto{},
                            .attr_length = attr_len::nonneg,
                            .attr_percent = true,
                            .clamp_lengths = true,
                            .clamp_calc = true};

const length_row<box::min_width, box::min_width_length, box::min_width_percent, box::min_width_percent_plus_length>
    min_size_row{.failure = box::min_width_auto{},
                 .attr_length = attr_len::nonneg,
                 .attr_percent = true,
                 .clamp_lengths = true,
                 .clamp_calc = true};

// The failure value is none, so a maximum that can't be computed leaves the box unlimited; a
// length of 0 here would collapse it instead.
const length_row<box::max_width, box::max_width_length, box::max_width_percent, box::max_width_percent_plus_length>
    max_size_row{.failure = box::max_width_none{},
                 .attr_length = attr_len::nonneg,
                 .attr_percent = true,
                 .clamp_lengths = true,
                 .clamp_calc = true};

// Margins may be negative, so neither clamp flag is set and an attribute may supply any length.
// This is the only row that sets zero_percent_is_length.
const length_row<box::margin, box::margin_length, box::margin_percent, box::margin_percent_plus_length> margin_row{
    .failure = box::margin_length{0},
    .attr_length = attr_len::any,
    .attr_percent = true,
    .zero_percent_is_length = true};

// Unlike margins, paddings can't be negative, so attributes must be nonneg and both clamp flags
// are set. Failure is a real zero length, as padding has no auto to fall back on.
const length_row<box::padding, box::padding_length, box::padding_percent, box::padding_percent_plus_length>
    padding_row{.failure = box::padding_length{0},
                .attr_length = attr_len::nonneg,
                .attr_percent = true,
                .clamp_lengths = true,
                .clamp_calc = true};

const length_row<box::position_offset, box::position_offset_length, box::position_offset_percent,
                 box::position_offset_percent_plus_length>
    position_offset_row{.failure = box::position_offset_auto{}, .attr_length = attr_len::any, .attr_percent = true};

const length_row<box::word_spacing, box::word_spacing_length, box::word_spacing_percent,
                 box::word_spacing_percent_plus_length>
    word_spacing_row{.failure = box::word_spacing_normal{}, .attr_length = attr_len::any, .attr_percent = true};

// Only a length type is given, with no percent or mixed type, so attr_percent stays unset. The
// same holds for the column width, column gap, clip offset and border clip rows.
const length_row<box::letter_spacing, box::letter_spacing_length> letter_spacing_row{
    .failure = box::letter_spacing_normal{}, .attr_length = attr_len::any};

// An attribute may give any length and plain lengths are not clamped here; only the calc() result
// is. Compare width_row, which sets both flags.
const length_row<box::flex_basis, box::flex_basis_length, box::flex_basis_percent,
                 box::flex_basis_percent_plus_length>
    flex_basis_row{
        .failure = box::flex_basis_auto{}, .attr_length = attr_len::any, .attr_percent = true, .clamp_calc = true};

// The one row that asks for a positive attribute length: a zero column width from an attribute is
// not accepted, while the nonneg rows take zero.
const length_row<box::column_width, box::column_width_length> column_width_row{
    .failure = box::column_width_auto{}, .attr_length = attr_len::positive, .clamp_lengths = true, .clamp_calc = true};

const length_row<box::column_gap, box::column_gap_length> column_gap_row{
    .failure = box::column_gap_normal{}, .attr_length = attr_len::nonneg, .clamp_calc = true};

// The medium width, also what a failed calc() gives.
constexpr double border_medium = 1.6875;
// Works on bare doubles, so the result is a number of points with no wrapper. The keywords thin,
// medium and thick never reach this row, as compute_border_width answers them first.
const length_row<double, double> border_width_row{
    .failure = border_medium, .attr_length = attr_len::nonneg, .clamp_lengths = true, .clamp_calc = true};

const length_row<double, double> border_spacing_row{
    .failure = 0, .attr_length = attr_len::nonneg, .clamp_calc = true};

// Each of a corner's two radii is computed with this row on its own, so a failure in one gives 0
// for that one and leaves the other as it was.
const length_row<box::radius0, box::radius_length, box::radius_percent, box::radius_percent_plus_length> radius_row{
    .failure = box::radius_length{0}, .attr_length = attr_len::any, .attr_percent = true, .clamp_calc = true};

const length_row<box::offset, box::offset_length> clip_offset_row{.failure = box::offset_auto{},
                                                                  .attr_length = attr_len::any};

// No attr_length is set, so the row's default applies. The text indent, background length and
// annotation offset rows do the same.
const length_row<box::border_clip, box::border_clip_length> border_clip_row{.failure = box::border_clip_normal{}};

const length_row<double, double> margin_alt_row{.failure = 0, .attr_length = attr_len::any};

const length_row<text::text_indent0, text::indent_length, text::indent_percent, text::indent_percent_plus_length>
    text_indent_row{.failure = text::indent_length{0}};

const length_row<box::translation_value, box::translation_length, box::translation_percent,
                 box::translation_percent_plus_length>
    translation_row{.failure = box::translation_length{0}, .attr_length = attr_len::any, .attr_percent = true};

// The only row whose failure value is a percentage: 50 percent centres the object on that axis,
// where a zero length would push it against an edge.
const length_row<box::object_position_length_percent, box::object_position_length, box::object_position_percent,
                 box::object_position_percent_plus_length>
    object_position_row{
        .failure = box::object_position_percent{50}, .attr_length = attr_len::any, .attr_percent = true};

const length_row<box::bg_length, box::bg_length_length, box::bg_length_percent, box::bg_length_percent_plus_length>
    bg_length_row{.failure = box::bg_length_length{0}};

const length_row<annot_props::annotation_position_offset, annot_props::ao::length, annot_props::ao::percent,
                 annot_props::ao::percent_plus_length>
    annotation_offset_row{.failure = annot_props::ao::length{0}};

// ---- Helpers of the composite values ----

template <class L>
box::bg_position_component bg_component(const context& ctx, const box::spec_bg_position_component& c, double fs) {
  // The edge forms keep their edge and carry an optional offset; a missing offset stays missing
  // and does not become 0. The middle keyword holds no length and is copied through. What remains
  // is a plain length or percentage measured without a named edge.
  return std::visit(
      [&](const auto& x) -> box::bg_position_component {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, box::bg_position_min<box::spec_bg_length>>)
          return box::bg_position_min<box::bg_length>{compute_maybe_bg_length(ctx, x.offset, fs)};
        else if constexpr (std::is_same_v<X, box::bg_position_max<box::spec_bg_length>>)
          return box::bg_position_max<box::bg_length>{compute_maybe_bg_length(ctx, x.offset, fs)};
        else if constexpr (std::is_same_v<X, box::bg_position_mid>) return x;
        else return box::bg_position_length_percent<box::bg_length>{compute_bg_length(ctx, x.offset, fs)};
      },
      c);
}

// Just the length-or-percentage alternative depends on the font size. Every other alternative is
// returned unchanged, so an alternative added later that holds a length needs a branch of its own
// here.
box::object_position_component object_component(const context& ctx, const box::spec_object_position_component& c,
                                                 double fs) {
  return std::visit(
      [&](const auto& x) -> box::object_position_component {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, box::spec_object_position_length_percent>)
          return compute_row(ctx, object_position_row, x, fs);
        else return x;
      },
      c);
}

// Shared by stroke width, dash entries and baseline shift, so a change here reaches all three. An
// already computed value is returned as it stands, which is how a percentage can come out of this
// function; the other branches give svg_units or recurse.
svgstyle::svg_length svg_length_of(const context& ctx, const svgstyle::spec_svg_length& s, double fs) {
  return std::visit(
      [&](const auto& x) -> svgstyle::svg_length {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, box::computed_alt<svgstyle::svg_length>>) return x.value;
        else if constexpr (std::is_same_v<X, box::spec_length>) {
          // A length too large for a float stroke draws nothing rather than
          // poisoning the style with an infinity.
          return svgstyle::svg_units{finite_or(to_points(ctx, x.value, fs), 0, points_to_px)};
        } else {
          const auto& ref = x.value;
          // The attribute is used only if it is declared as a length, can be read, and is not
          // negative; otherwise control drops to the fallback below. Once accepted, a length that
          // turns out not to be finite gives 0 and no longer reaches the fallback.
          if (auto t = std::get_if<attr_types::length>(&ref.attr_type))
            if (auto l = attr_length(ctx, ref.attr_name, t->unit); l && units::is_nonneg_length(*l))
              return svgstyle::svg_units{finite_or(to_points(ctx, *l, fs), 0, points_to_px)};
          // The fallback is dereferenced without a test, so an attribute reference must carry one.
          // It may itself be an attribute reference, and the recursion ends at the first fallback
          // that is not.
          return svg_length_of(ctx, *ref.attr_fallback, fs);
        }
      },
      s.v);
}

// Takes the list by value so that it can be moved into the result. Both the computed and the
// freshly computed path of compute_stroke_dasharray end here, so they agree on what counts as no
// dashing.
svgstyle::dasharray dashes_or_none(std::vector<double> items) {
  double sum = 0;
  for (double d : items) sum += d;
  // Written as a negated comparison so that a NaN sum also counts as no dashing, which sum <= 0
  // would let through. Entries 4 and 2 add up to 6 and are kept; 0 and 0 add up to 0 and give an
  // empty list.
  if (items.empty() || !(sum > 0)) return {};
  return svgstyle::dasharray{std::move(items)};
}

bool is_table_part(box::display_kind k, std::initializer_list<box::display_kind> kinds) {
  for (auto x : kinds)
    if (k == x) return true;
  return false;
}

}  // namespace

// ---- Entries of the table ----

box::width compute_width(const context& ctx, const box::spec_width& s, double font_size, const box::display& d) {
  using enum box::display_kind;
  // Rows and row groups lose their width whatever was specified, but compute_height still honours
  // a height on them. The test comes before compute_row, so neither an attribute nor a calc() can
  // bring the width back.
  if (is_table_part(d.kind, {table_header_group, table_footer_group, table_row_group, table_row}))
    return box::width_auto{};
  return compute_row(ctx, width_row, s, font_size);
}

box::width compute_height(const context& ctx, const box::spec_width& s, double font_size, const box::display& d) {
  using enum box::display_kind;
  // The mirror of compute_width: columns and column groups lose their height and keep their width.
  // Swapping the two lists would discard row heights and column widths.
  if (is_table_part(d.kind, {table_column, table_column_group})) return box::width_auto{};
  return compute_row(ctx, width_row, s, font_size);
}

box::min_width compute_min_size(const context& ctx, const box::spec_min_width& s, double font_size) {
  return compute_row(ctx, min_size_row, s, font_size);
}
box::max_width compute_max_size(const context& ctx, const box::spec_max_width& s, double font_size) {
  return compute_row(ctx, max_size_row, s, font_size);
}
box::margin compute_margin(const context& ctx, const box::spec_margin& s, double font_size) {
  return compute_row(ctx, margin_row, s, font_size);
}
box::padding compute_padding(const context& ctx, const box::spec_padding& s, double font_size) {
  return compute_row(ctx, padding_row, s, font_size);
}
box::position_offset compute_position_offset(const context& ctx, const box::spec_position_offset& s,
                                             double font_size) {
  return compute_row(ctx, position_offset_row, s, font_size);
}
box::word_spacing compute_word_spacing(const context& ctx, const box::spec_word_spacing& s, double font_size) {
  return compute_row(ctx, word_spacing_row, s, font_size);
}
box::letter_spacing compute_letter_spacing(const context& ctx, const box::spec_letter_spacing& s, double font_size) {
  return compute_row(ctx, letter_spacing_row, s, font_size);
}
box::flex_basis compute_flex_basis(const context& ctx, const box::spec_flex_basis& s, double font_size) {
  return compute_row(ctx, flex_basis_row, s, font_size);
}
box::column_width compute_column_width(const context& ctx, const box::spec_column_width& s, double font_size) {
  return compute_row(ctx, column_width_row, s, font_size);
}
box::column_gap compute_column_gap(const context& ctx, const box::spec_column_gap& s, double font_size) {
  return compute_row(ctx, column_gap_row, s, font_size);
}

box::border_width compute_border_width(const context& ctx, const box::spec_border_width& s, double font_size,
                                       box::line_style style) {
  // The style is tested before the width, so even an explicit width gives 0 when no line is drawn.
  // The caller must therefore pass the computed line style of the same side.
  if (!box::line_style_is_visible(style)) return 0;
  // The keywords are fixed in points and don't scale with the font size. They stand in the ratio 1
  // to 3 to 5: 0.5625, 1.6875 and 2.8125.
  if (std::holds_alternative<box::border_width_thin>(s.v)) return 0.5625;
  if (std::holds_alternative<box::border_width_medium>(s.v)) return border_medium;
  if (std::holds_alternative<box::border_width_thick>(s.v)) return 2.8125;
  return compute_row(ctx, border_width_row, s, font_size);
}

box::cellspacing compute_border_spacing(const context& ctx, const box::spec_cellspacing& s, double font_size) {
  // A value already computed is returned untouched, so it is not resolved against this element's
  // font size again. The composite entries below start with the same test; the std::get after it
  // relies on the pair being the only other alternative and throws if it is not.
  if (auto c = std::get_if<box::computed_alt<box::cellspacing>>(&s)) return c->value;
  const auto& pair = std::get<box::spec_cellspacing_pair>(s);
  return {compute_row(ctx, border_spacing_row, pair.spec_horizontal, font_size),
          compute_row(ctx, border_spacing_row, pair.spec_vertical, font_size)};
}

box::radius compute_border_radius(const context& ctx, const box::spec_radius& s, double font_size) {
  if (auto c = std::get_if<box::spec_radius::computed>(&s.v)) return c->value;
  const auto& pair = std::get<box::spec_radius_pair>(s.v);
  return {compute_row(ctx, radius_row, pair.spec_horizontal_r, font_size),
          compute_row(ctx, radius_row, pair.spec_vertical_r, font_size)};
}

// The four sides are computed separately, and a side that fails becomes auto while the others keep
// their lengths. The order top, right, bottom, left must match the fields of clip_rect, since the
// values are passed by position.
box::clip compute_clip(const context& ctx, const box::spec_clip& s, double font_size) {
  if (auto c = std::get_if<box::computed_alt<box::clip>>(&s)) return c->value;
  const auto& r = std::get<box::spec_clip_rect>(s);
  return box::clip_rect{compute_row(ctx, clip_offset_row, r.spec_rect_top, font_size),
                        compute_row(ctx, clip_offset_row, r.spec_rect_right, font_size),
                        compute_row(ctx, clip_offset_row, r.spec_rect_bottom, font_size),
                        compute_row(ctx, clip_offset_row, r.spec_rect_left, font_size)};
}

box::border_clip compute_border_clip(const context& ctx, const box::spec_border_clip& s, double font_size) {
  return compute_row(ctx, border_clip_row, s, font_size);
}

box::margin_alt compute_margin_alt(const context& ctx, const box::spec_margin_alt& s, double font_size) {
  return std::visit(
      [&](const auto& x) -> box::margin_alt {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, box::spec_margin_alt::computed>) return x.value;
        else if constexpr (std::is_same_v<X, box::spec_margin_alt_margins>)
          return box::margin_alt_margins{compute_row(ctx, margin_alt_row, x.first, font_size),
                                         compute_row(ctx, margin_alt_row, x.second, font_size)};
        else {
          // One attribute length stands for both margins.
          const auto& ref = x.value;
          // Each step that fails, a different type, an unreadable attribute or a length with no
          // finite value in points, falls through to the fallback. This differs from
          // svg_length_of, where a length that is not finite gives 0 at once.
          if (auto t = std::get_if<attr_types::length>(&ref.attr_type))
            if (auto l = attr_length(ctx, ref.attr_name, t->unit))
              if (auto p = to_points(ctx, *l, font_size)) return box::margin_alt_margins{*p, *p};
          return compute_margin_alt(ctx, *ref.attr_fallback, font_size);
        }
      },
      s.v);
}

// Indent and hanging share one row and differ only in the wrapper around the result, so the choice
// between them survives computing.
text::text_indent compute_text_indent(const context& ctx, const text::spec_text_indent& s, double font_size) {
  return std::visit(
      [&](const auto& x) -> text::text_indent {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, text::spec_text_indent::computed>) return x.value;
        else if constexpr (std::is_same_v<X, text::spec_indent>)
          return text::indent{compute_row(ctx, text_indent_row, x.measure, font_size)};
        else return text::hanging{compute_row(ctx, text_indent_row, x.measure, font_size)};
      },
      s.v);
}

box::translation_value compute_translation_value(const context& ctx, const box::spec_translation_value& s,
                                                 double font_size) {
  return compute_row(ctx, translation_row, s, font_size);
}

box::transform_origin compute_transform_origin(const context& ctx, const box::spec_transform_origin& s,
                                               double font_size) {
  if (auto c = std::get_if<box::computed_alt<box::transform_origin>>(&s)) return c->value;
  const auto& o = std::get<box::spec_origin>(s);
  // Both axes go through compute_translation_value, so the origin shares the failure value of
  // translations, a zero length.
  return {compute_translation_value(ctx, o.horizontal, font_size),
          compute_translation_value(ctx, o.vertical, font_size)};
}

box::object_position compute_object_position(const context& ctx, const box::spec_object_position& s,
                                             double font_size) {
  // Three forms: an already computed value, a pair of components, and offsets from named edges. In
  // the last the edges are copied and only the two offsets are computed, each falling back to 50
  // percent on failure.
  return std::visit(
      [&](const auto& x) -> box::object_position {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, box::computed_alt<box::object_position>>) return x.value;
        else if constexpr (std::is_same_v<X, box::spec_object_position_pair>)
          return box::object_position_pair{object_component(ctx, x.horizontal, font_size),
                                           object_component(ctx, x.vertical, font_size)};
        else
          return box::rel_to_edge<box::object_position_length_percent>{
              x.horizontal_edge, compute_row(ctx, object_position_row, x.horizontal_offset, font_size),
              x.vertical_edge, compute_row(ctx, object_position_row, x.vertical_offset, font_size)};
      },
      s);
}

box::bg_length compute_bg_length(const context& ctx, const box::spec_bg_length& s, double font_size) {
  return compute_row(ctx, bg_length_row, s, font_size);
}

std::optional<box::bg_length> compute_maybe_bg_length(const context& ctx, const std::optional<box::spec_bg_length>& s,
                                                       double font_size) {
  // No value stays no value, so that background sizes and edge offsets can tell an omitted length
  // from an explicit 0.
  if (!s) return std::nullopt;
  return compute_bg_length(ctx, *s, font_size);
}

box::background_position0 compute_background_position(const context& ctx, const box::spec_background_position0& s,
                                                       double font_size) {
  if (auto c = std::get_if<box::computed_alt<box::background_position0>>(&s)) return c->value;
  const auto& p = std::get<box::bg_position<box::spec_bg_position_component>>(s);
  return {bg_component<box::bg_length>(ctx, p.horizontal, font_size),
          bg_component<box::bg_length>(ctx, p.vertical, font_size)};
}

box::background_size0 compute_background_size(const context& ctx, const box::spec_background_size0& s,
                                              double font_size) {
  if (auto c = std::get_if<box::computed_alt<box::background_size0>>(&s)) return c->value;
  const auto& p = std::get<box::background_size_pair<box::spec_bg_length>>(s);
  return box::background_size_pair<box::bg_length>{compute_maybe_bg_length(ctx, p.width, font_size),
                                                    compute_maybe_bg_length(ctx, p.height, font_size)};
}

annot_props::zelvar_pdf_annotation_position compute_annotation_position(
    const context& ctx, const annot_props::spec_zelvar_pdf_annotation_position& s, double font_size) {
  if (auto c = std::get_if<annot_props::spec_zelvar_pdf_annotation_position::computed>(&s.v)) return c->value;
  const auto& p = std::get<annot_props::spec_zelvar_pdf_annotation_position::annotation_position>(s.v);
  return {p.edge_x, compute_row(ctx, annotation_offset_row, p.offset_x, font_size), p.edge_y,
          compute_row(ctx, annotation_offset_row, p.offset_y, font_size)};
}

// ---- line-height and vertical-align ----

fonts::line_height compute_line_height(const context& ctx, const fonts::spec_line_height& s, double font_size) {
  namespace lh = fonts::lh;
  // Takes a height already in points. A missing, infinite or NaN value becomes normal, which also
  // covers a percentage whose product with the font size overflows. With clamp set a negative
  // height is raised to 0; the calc() paths ask for this, the plain ones don't.
  const auto length_or_normal = [](std::optional<double> p, bool clamp) -> fonts::line_height {
    if (!p || !std::isfinite(*p)) return lh::normal{};
    return lh::length{clamp && *p < 0 ? 0 : *p};
  };
  return std::visit(
      [&](const auto& x) -> fonts::line_height {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, fonts::spec_line_height::computed>) return x.value;
        else if constexpr (std::is_same_v<X, fonts::spec_line_height::percent>)
          return length_or_normal(font_size * x.value / 100, false);
        else if constexpr (std::is_same_v<X, box::spec_length>)
          return length_or_normal(to_points(ctx, x.value, font_size), false);
        else {
          // The result kinds are tried in turn: number, percentage, points, then percentage plus
          // points. A result that fits none of them gives normal. For 50 percent minus 20 points
          // at a font size of 12, the sum is 6 - 20 = -14, which is clamped to 0.
          auto r = eval_calc(ctx, x.value, font_size);
          if (!r) return lh::normal{};
          // A number is kept as a factor and not multiplied out, unlike a percentage;
          // line_height_points applies it to whichever font size it is given.
          if (auto n = std::get_if<results::number>(&r->v)) return lh::number{n->value < 0 ? 0 : n->value};
          if (auto p = std::get_if<results::percent>(&r->v)) return length_or_normal(font_size * p->value / 100, true);
          if (auto points = calc_points(*r)) return length_or_normal(*points, true);
          if (auto pd = calc_percent_plus_points(*r))
            return length_or_normal(font_size * pd->first / 100 + pd->second, true);
          return lh::normal{};
        }
      },
      s.v);
}

// Gives the base for vertical-align percentages. At a font size of 10, a number of 1.5 gives 15
// and normal gives 12, while a length ignores the font size.
double line_height_points(const fonts::line_height& lh, double font_size) {
  return std::visit(
      [&](const auto& x) -> double {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, fonts::lh::length>) return x.value;
        else if constexpr (std::is_same_v<X, fonts::lh::number>) return x.value * font_size;
        else if constexpr (std::is_same_v<X, fonts::lh::none>) return 0;
        else return 1.2 * font_size;
      },
      lh.v);
}

box::vertical_align compute_vertical_align(const context& ctx, const box::spec_vertical_align& s, double font_size,
                                           const fonts::line_height& line_height) {
  // Percentages below are taken of this line height, while em and ex lengths still resolve against
  // the font size. With normal at a font size of 12 the line is 14.4, so 50 percent shifts by 7.2.
  const double line = line_height_points(line_height, font_size);
  // Any shift that is missing or not finite becomes baseline. Negative shifts pass through
  // unchanged, as they lower the box.
  const auto shift = [](std::optional<double> p) -> box::vertical_align {
    if (!p || !std::isfinite(*p)) return box::vertical_align_keyword::baseline;
    return box::vertical_align_length{*p};
  };
  return std::visit(
      [&](const auto& x) -> box::vertical_align {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, box::spec_vertical_align::computed>) return x.value;
        else if constexpr (std::is_same_v<X, box::spec_vertical_align::percent>) return shift(x.value * line / 100);
        else if constexpr (std::is_same_v<X, box::spec_length>) return shift(to_points(ctx, x.value, font_size));
        else if constexpr (std::is_same_v<X, box::calc_alt>) {
          // A plain number has no meaning as a shift, so unlike in compute_line_height it ends at
          // baseline. For a mixed result, 25 percent plus 2 points on a line of 20 gives 5 + 2 =
          // 7.
          auto r = eval_calc(ctx, x.value, font_size);
          if (!r) return box::vertical_align_keyword::baseline;
          if (auto p = std::get_if<results::percent>(&r->v)) return shift(p->value * line / 100);
          if (auto points = calc_points(*r)) return shift(*points);
          if (auto pd = calc_percent_plus_points(*r)) return shift(pd->second + pd->first * line / 100);
          return box::vertical_align_keyword::baseline;
        } else {
          const auto& ref = x.value;
          // An attribute that can be read as a length settles the result: if its value in points
          // is not finite, the answer is baseline and the fallback is not tried. The fallback is
          // for an attribute that can't be read as the declared type.
          if (auto t = std::get_if<attr_types::length>(&ref.attr_type))
            if (auto l = attr_length(ctx, ref.attr_name, t->unit)) return shift(to_points(ctx, *l, font_size));
          if (std::holds_alternative<attr_types::percent>(ref.attr_type))
            if (auto p = attr_percent(ctx, ref.attr_name)) return shift(*p * line / 100);
          // The same line height is handed on, so percentages in the fallback have the same base.
          // The fallback must be present, as it is dereferenced without a test.
          return compute_vertical_align(ctx, *ref.attr_fallback, font_size, line_height);
        }
      },
      s.v);
}

// ---- SVG lengths ----

svgstyle::svg_length compute_stroke_width(const context& ctx, const svgstyle::spec_svg_length& s, double font_size) {
  return svg_length_of(ctx, s, font_size);
}

double compute_stroke_dashoffset(const context& ctx, const svgstyle::spec_dashoffset& s, double font_size) {
  if (auto c = std::get_if<svgstyle::spec_dashoffset::computed>(&s.v)) return c->value;
  // The result is in CSS pixels like the other SVG lengths, and 0, meaning no offset, stands in
  // for a length that is not finite.
  return finite_or(to_points(ctx, std::get<box::spec_length>(s.v).value, font_size), 0, points_to_px);
}

svgstyle::dasharray compute_stroke_dasharray(const context& ctx, const svgstyle::spec_dasharray& s,
                                             double font_size) {
  // Computed lists are checked again, so a list that adds up to 0 turns into no dashing even if it
  // arrives already computed.
  if (auto c = std::get_if<svgstyle::spec_dasharray::computed>(&s.v)) return dashes_or_none(c->value.items);
  std::vector<double> items;
  // Entries are flattened to plain pixel numbers in their given order. A percentage entry counts
  // as 0 through svg_length_px but keeps its place, so the alternation of dashes and gaps doesn't
  // shift.
  for (const auto& l : std::get<svgstyle::spec_dash_list>(s.v).lengths)
    items.push_back(svg_length_px(svg_length_of(ctx, l, font_size)));
  return dashes_or_none(std::move(items));
}

// Only the length form needs the font size; the others are returned as they are and must convert
// to baseline_shift.
svgstyle::baseline_shift compute_baseline_shift(const context& ctx, const svgstyle::spec_baseline_shift& s,
                                                double font_size) {
  return std::visit(
      [&](const auto& x) -> svgstyle::baseline_shift {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, svgstyle::spec_baseline_shift::length>)
          return svgstyle::baseline_shift::length{svg_length_of(ctx, x.length, font_size)};
        else return x;
      },
      s.v);
}

double svg_length_px(const svgstyle::svg_length& l) {
  if (auto u = std::get_if<svgstyle::svg_units>(&l.v)) return u->value;
  return 0;
}

double nonneg_length_to_points(const context& ctx, const units::length& len, double font_size) {
  // The single test p && *p > 0 covers a missing value, a negative one and NaN, all of which give
  // 0.
  auto p = to_points(ctx, len, font_size);
  return p && *p > 0 ? *p : 0;
}

}  // namespace zelvar::css::style::compute_vals
