/*
 * Computes an element's style from its declarations and its parent's style. The declarations
 * arrive as an array with one slot per longhand, and a table of rows, expanded from
 * resolution.def, says for a slot which record holds the value, whether it inherits, what its
 * initial value is and how a specified value is computed. compute_filled runs in stages: values
 * that others read go first into an rctx, display and position are fixed up there, and then the
 * records are filled group by group and made canonical. Groups with nothing set mostly reuse the
 * parent's or the initial record. The order of the stages matters, because the row computations
 * read the rctx and not the unfinished style.
 */
#include "css/style/compute_style.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/abort.h"
#include "base/canon.h"
#include "css/props/longhands.h"
#include "css/style/compute_colors.h"
#include "css/style/compute_content.h"
#include "css/style/compute_counts.h"
#include "css/style/compute_effects.h"
#include "css/style/compute_fonts.h"
#include "css/style/compute_lengths.h"
#include "css/style/derived.h"
#include "css/style/scanprops.h"

namespace zelvar::css::style::compute_style {

namespace {

using scanprops::group_id;
using context = compute_style_context;

// ---- Where each group lives in a style ----

template <group_id G>
struct owner_of;
// A specialisation pairs a group with its record type and the path to that record from a style.
// The rows reach their fields through it, so the same code can read a parent, the initial style or
// either side of a comparison. The annotation record hangs below misc_uninh_props, not directly on
// the style.
template <>
struct owner_of<group_id::annot> {
  using type = annot_uninh_props;
  static const type& of(const style& s) { return *s.misc_uninh_props->mu_annot_uninh_props; }
};
template <>
struct owner_of<group_id::background> {
  using type = box::background;
  static const type& of(const style& s) { return *s.background; }
};
template <>
struct owner_of<group_id::borders> {
  using type = box::borders;
  static const type& of(const style& s) { return *s.borders; }
};
template <>
struct owner_of<group_id::font> {
  using type = fonts::font_props;
  static const type& of(const style& s) { return *s.font_props; }
};
template <>
struct owner_of<group_id::misc_inh> {
  using type = misc_inh_props;
  static const type& of(const style& s) { return *s.misc_inh_props; }
};
template <>
struct owner_of<group_id::misc_uninh> {
  using type = misc_uninh_props;
  static const type& of(const style& s) { return *s.misc_uninh_props; }
};
// Like the annotation record, this one is nested in misc_uninh_props, so a new multicol record can
// reach a style only through a new misc_uninh_props record.
template <>
struct owner_of<group_id::multicol> {
  using type = multicol_uninh_props;
  static const type& of(const style& s) { return *s.misc_uninh_props->mu_multicol_uninh_props; }
};
template <>
struct owner_of<group_id::svg> {
  using type = svgstyle::svgstyle;
  static const type& of(const style& s) { return *s.svgstyle; }
};
template <>
struct owner_of<group_id::text> {
  using type = text::text_props;
  static const type& of(const style& s) { return *s.text; }
};
// These rows are fields of the style itself, so the owner is the whole style and there is no
// separate record to share.
template <>
struct owner_of<group_id::record> {
  using type = style;
  static const type& of(const style& s) { return s; }
};

// ---- What resolvers read besides their own slot ----

struct rctx {
  // Parent, custom properties and array are held by reference, so they must outlive the rctx; in
  // compute_filled they belong to its parameter f.
  rctx(const context* c, const style& p, const custom_props::custom_props& cp, const scanprops::prop_array& a)
      : ctx(c), parent(p), custom(cp), array(a) {}
  // A pointer, because compute_filled points it at an adjusted copy of the context once a root's
  // font size is known.
  const context* ctx;
  const style& parent;
  const custom_props::custom_props& custom;
  const scanprops::prop_array& array;
  // Stage 1: the em base of every later length.
  boxed_float font_size{12};
  // Stage 2, then fixed up.
  box::display display;
  box::position position = box::position_static{};
  box::float_placement float_placement = box::float_placement_none{};
  box::flowy flow = box::flow_normal{};
  // Stage 3.
  color::color current_color = black();
  // Border widths depend on these, so they must be resolved before the borders group is filled.
  // Until then they say none.
  box::line_style border_bottom_style = box::line_style::none, border_left_style = box::line_style::none,
                  border_right_style = box::line_style::none, border_top_style = box::line_style::none;
  // Together with the display, the column count, span and width, the overflow and the baseline
  // grid decide whether the element is forced to start a formatting context. The column rule style
  // is here for the width of the rule.
  box::column_count column_count = box::column_count_auto{};
  box::line_style column_rule_style = box::line_style::none;
  box::column_span column_span = box::span_cols{1};
  box::column_width column_width = box::column_width_auto{};
  fonts::line_height line_height = fonts::lh::normal{};
  box::overflow overflow = box::overflow::visible;
  box::baseline_grid baseline_grid = box::baseline_grid::auto_;
  lang_props::zelvar_lang zelvar_lang = lang_props::zelvar_lang_auto{};
  // Read by the computations of both the link and the bookmark target, whichever of their groups
  // is filled first.
  link_props::zelvar_pdf_link_type pdf_link_type;
  box::writing_mode writing_mode = box::writing_mode::horizontal;

  // The em base for the length computations below. Before stage 1 it would give the default 12, so
  // no row that calls it may be resolved ahead of the font size.
  double fs() const { return font_size.value; }
};

// ---- The computations of the table, in the table's terms ----

template <class T>
const T& as_specified(const rctx&, const T& v) {
  // The result still refers to the specified value; the row's compute copies it into a value_type
  // before returning.
  return v;
}
double miterlimit_as_specified(const rctx&, const svgstyle::spec_miterlimit& v) { return v.value; }

// Depends on r.current_color, which is black until stage 3 has resolved the color row. A colour
// resolved before that would take black for currentcolor.
color::color compute_color(const rctx& r, const color::spec_color& s) {
  return compute_vals::compute_color(*r.ctx, r.current_color, s);
}
// "color" itself: currentcolor is the parent's colour.
color::color compute_own_color(const rctx& r, const color::spec_color& s) {
  // r.current_color cannot serve here, since it is the very value being computed and still holds
  // its default.
  return compute_vals::compute_color(*r.ctx, r.parent.misc_inh_props->mi_color, s);
}
svgstyle::paint compute_paint(const rctx& r, const svgstyle::spec_paint& s) {
  return compute_vals::compute_paint(*r.ctx, r.current_color, s);
}
annot_props::zelvar_pdf_annotation_color compute_annotation_color(
    const rctx& r, const annot_props::spec_zelvar_pdf_annotation_color& s) {
  return compute_vals::compute_annotation_color(*r.ctx, r.current_color, s);
}
annot_props::zelvar_pdf_annotation_position compute_annotation_position(
    const rctx& r, const annot_props::spec_zelvar_pdf_annotation_position& s) {
  return compute_vals::compute_annotation_position(*r.ctx, s, r.fs());
}

// Lengths with the element's font size as em base.
#define ZELVAR_WITH_FONT_SIZE(name, spec_type, result_type) \
  result_type name(const rctx& r, const spec_type& s) { return compute_vals::name(*r.ctx, s, r.fs()); }
// Each line defines a forwarder that adds the context and the element's font size. The forwarder
// has the same name as the function it calls, so the qualification with compute_vals is what keeps
// it from calling itself. The uniform (r, s) signature is what lets a table row name any of them
// as its computation.
ZELVAR_WITH_FONT_SIZE(compute_border_radius, box::spec_radius, box::radius)
ZELVAR_WITH_FONT_SIZE(compute_border_spacing, box::spec_cellspacing, box::cellspacing)
ZELVAR_WITH_FONT_SIZE(compute_letter_spacing, box::spec_letter_spacing, box::letter_spacing)
ZELVAR_WITH_FONT_SIZE(compute_word_spacing, box::spec_word_spacing, box::word_spacing)
ZELVAR_WITH_FONT_SIZE(compute_line_height, fonts::spec_line_height, fonts::line_height)
ZELVAR_WITH_FONT_SIZE(compute_border_clip, box::spec_border_clip, box::border_clip)
ZELVAR_WITH_FONT_SIZE(compute_position_offset, box::spec_position_offset, box::position_offset)
ZELVAR_WITH_FONT_SIZE(compute_clip, box::spec_clip, box::clip)
ZELVAR_WITH_FONT_SIZE(compute_flex_basis, box::spec_flex_basis, box::flex_basis)
ZELVAR_WITH_FONT_SIZE(compute_margin_alt, box::spec_margin_alt, box::margin_alt)
ZELVAR_WITH_FONT_SIZE(compute_margin, box::spec_margin, box::margin)
ZELVAR_WITH_FONT_SIZE(compute_padding, box::spec_padding, box::padding)
ZELVAR_WITH_FONT_SIZE(compute_max_size, box::spec_max_width, box::max_width)
ZELVAR_WITH_FONT_SIZE(compute_min_size, box::spec_min_width, box::min_width)
ZELVAR_WITH_FONT_SIZE(compute_object_position, box::spec_object_position, box::object_position)
ZELVAR_WITH_FONT_SIZE(compute_transform_origin, box::spec_transform_origin, box::transform_origin)
ZELVAR_WITH_FONT_SIZE(compute_column_gap, box::spec_column_gap, box::column_gap)
ZELVAR_WITH_FONT_SIZE(compute_column_width, box::spec_column_width, box::column_width)
ZELVAR_WITH_FONT_SIZE(compute_baseline_shift, svgstyle::spec_baseline_shift, svgstyle::baseline_shift)
ZELVAR_WITH_FONT_SIZE(compute_stroke_dasharray, svgstyle::spec_dasharray, svgstyle::dasharray)
ZELVAR_WITH_FONT_SIZE(compute_stroke_dashoffset, svgstyle::spec_dashoffset, double)
ZELVAR_WITH_FONT_SIZE(compute_stroke_width, svgstyle::spec_svg_length, svgstyle::svg_length)
ZELVAR_WITH_FONT_SIZE(compute_text_indent, text::spec_text_indent, text::text_indent)
ZELVAR_WITH_FONT_SIZE(compute_transform, box::spec_transform, box::transform)
ZELVAR_WITH_FONT_SIZE(compute_content, content::spec_content, content::content)
ZELVAR_WITH_FONT_SIZE(compute_background_positions, box::spec_background_position, box::background_position)
ZELVAR_WITH_FONT_SIZE(compute_background_sizes, box::spec_background_size, box::background_size)
#undef ZELVAR_WITH_FONT_SIZE

// Widths are 0 unless the side's line style draws.
boxed_float border_width(const rctx& r, const box::spec_border_width& s, box::line_style side) {
  return boxed_float{compute_vals::compute_border_width(*r.ctx, s, r.fs(), side)};
}
// An unset width goes through the same computation as a declared medium. The result therefore
// depends on the element: with line style none it is 0, with a style that draws it is the medium
// width. Such a value cannot simply be taken from the initial style.
boxed_float initial_border_width(const rctx& r, box::line_style side) {
  return border_width(r, box::spec_border_width{box::border_width_medium{}}, side);
}
// The four sides and the column rule differ only in the line style they pass. These styles are
// early rows, so a width finds its style in the context whatever the order of their slots.
boxed_float compute_border_bottom_width(const rctx& r, const box::spec_border_width& s) {
  return border_width(r, s, r.border_bottom_style);
}
boxed_float compute_border_left_width(const rctx& r, const box::spec_border_width& s) {
  return border_width(r, s, r.border_left_style);
}
boxed_float compute_border_right_width(const rctx& r, const box::spec_border_width& s) {
  return border_width(r, s, r.border_right_style);
}
boxed_float compute_border_top_width(const rctx& r, const box::spec_border_width& s) {
  return border_width(r, s, r.border_top_style);
}
boxed_float compute_column_rule_width(const rctx& r, const box::spec_border_width& s) {
  return border_width(r, s, r.column_rule_style);
}

// The box sizes read the fixed-up display; vertical-align the line height.
box::width compute_width(const rctx& r, const box::spec_width& s) {
  // An absolutely positioned inline element arrives here as inline_block, because the fix-ups run
  // before any group is filled. Passing the specified display instead would size it as inline.
  return compute_vals::compute_width(*r.ctx, s, r.fs(), r.display);
}
box::width compute_height(const rctx& r, const box::spec_width& s) {
  return compute_vals::compute_height(*r.ctx, s, r.fs(), r.display);
}
box::vertical_align compute_vertical_align(const rctx& r, const box::spec_vertical_align& s) {
  return compute_vals::compute_vertical_align(*r.ctx, s, r.fs(), r.line_height);
}

// align-self has no auto of its own once computed: it is the parent's
// align-items.
box::align_items parent_align_items(const rctx& r) { return r.parent.misc_uninh_props->mu_align_items; }
// Any alternative other than an explicit alignment falls through to the parent's computed
// align-items, so the stored result is always a real alignment and later readers need not look at
// the parent.
box::align_items compute_align_self(const rctx& r, const box::spec_align_self& s) {
  if (auto* k = std::get_if<box::computed_alt<box::align_items>>(&s)) return k->value;
  return parent_align_items(r);
}

// The em base is the parent's font size, as the element's own is what is being computed: 2em under
// a parent of 10 gives 20. Using r.fs() would multiply the default 12 instead.
boxed_float compute_font_size(const rctx& r, const fonts::spec_font_size& s) {
  return boxed_float{compute_vals::compute_font_size(*r.ctx, r.parent.font_size.value, s)};
}
// Weight is relative to the parent because bolder and lighter step from the inherited weight.
fonts::font_weight compute_font_weight(const rctx& r, const fonts::spec_font_weight& s) {
  return compute_vals::compute_font_weight(*r.ctx, r.parent.font_props->weight, s);
}
fonts::font_stretch compute_font_stretch(const rctx& r, const fonts::spec_font_stretch& s) {
  return compute_vals::compute_font_stretch(*r.ctx, r.parent.font_props->stretch, s);
}
// Both the alignment and the direction passed are the parent's, not the element's own. An element
// that changes its direction still has a match-parent alignment worked out against the direction
// it was inherited from.
text::text_align compute_text_align_all(const rctx& r, const text::spec_text_align_all& s) {
  return compute_vals::compute_text_align_all(*r.ctx, s, r.parent.text->text_align_all,
                                              r.parent.misc_inh_props->mi_direction);
}
std::int64_t compute_hyphenate_count(const rctx& r, const box::spec_int& s) {
  return compute_vals::compute_integer(*r.ctx, s, 2, 2);
}
std::int64_t compute_tab_size(const rctx& r, const box::spec_int& s) {
  return compute_vals::compute_integer(*r.ctx, s, 0, 0);
}
std::int64_t compute_table_row_span(const rctx& r, const box::spec_cellspan& s) {
  return compute_vals::compute_table_span(*r.ctx, s, 0);
}
std::int64_t compute_table_column_span(const rctx& r, const box::spec_cellspan& s) {
  return compute_vals::compute_table_span(*r.ctx, s, 1);
}
// The parent's link is passed as well as the specified one. The link type comes from the context,
// so its early row has to be resolved before this group is filled.
link_props::link_type compute_link(const rctx& r, const link_props::spec_link_type& s) {
  return compute_vals::compute_link(*r.ctx, s, r.parent.misc_inh_props->mi_link, r.pdf_link_type);
}
bookmark_props::bookmark_target compute_bookmark_target(const rctx& r, const bookmark_props::spec_bookmark_target& s) {
  return compute_vals::compute_bookmark_target(*r.ctx, s, r.pdf_link_type);
}

// The value alone.
#define ZELVAR_PLAIN(name, spec_type, result_type) \
  result_type name(const rctx& r, const spec_type& s) { return compute_vals::name(*r.ctx, s); }
// These forwarders read nothing from r but the context, so they do not depend on which early rows
// are done. They do depend on the switch to the root's own context, which happens before any of
// them runs.
ZELVAR_PLAIN(compute_font_family, fonts::spec_font_family, fonts::font_family)
ZELVAR_PLAIN(compute_hyphenate_lines, text::spec_hyphenate_lines, std::optional<std::int64_t>)
ZELVAR_PLAIN(compute_orphans, box::spec_orphans, std::int64_t)
ZELVAR_PLAIN(compute_widows, box::spec_widows, box::widows)
ZELVAR_PLAIN(compute_order, box::spec_int, std::int64_t)
ZELVAR_PLAIN(compute_z_index, box::spec_z_index, box::z_index)
ZELVAR_PLAIN(compute_table_baseline, box::spec_table_baseline, std::int64_t)
ZELVAR_PLAIN(compute_column_count, box::spec_column_count, box::column_count)
ZELVAR_PLAIN(compute_column_span, box::spec_column_span, box::column_span)
ZELVAR_PLAIN(compute_bookmark_level, bookmark_props::spec_bookmark_level, bookmark_props::bookmark_level)
ZELVAR_PLAIN(compute_float_defer_column, box::spec_float_defer_column, box::float_defer_column)
ZELVAR_PLAIN(compute_float_defer_page, box::spec_float_defer_page, box::float_defer_page)
ZELVAR_PLAIN(compute_flex_grow, box::spec_flex_factor, double)
ZELVAR_PLAIN(compute_flex_shrink, box::spec_flex_factor, double)
ZELVAR_PLAIN(compute_opacity, color::spec_opacity, double)
ZELVAR_PLAIN(compute_n_lines, text::spec_n_lines, text::n_lines)
ZELVAR_PLAIN(compute_bookmark_label, bookmark_props::spec_bookmark_label, bookmark_props::bookmark_label)
ZELVAR_PLAIN(compute_counters, counter_props::spec_counter_reset_or_increment, counter_props::counter_reset_or_increment)
ZELVAR_PLAIN(compute_string_set, content::spec_string_set, content::string_set)
ZELVAR_PLAIN(compute_alt_text, structure_tree_props::spec_zelvar_alt_text, structure_tree_props::zelvar_alt_text)
ZELVAR_PLAIN(compute_expansion_text, structure_tree_props::spec_zelvar_expansion_text,
             structure_tree_props::zelvar_expansion_text)
ZELVAR_PLAIN(compute_pdf_destination, dest_props::spec_zelvar_pdf_destination, dest_props::zelvar_pdf_destination)
ZELVAR_PLAIN(compute_tooltip, tooltip_props::spec_zelvar_tooltip, tooltip_props::zelvar_tooltip)
ZELVAR_PLAIN(compute_annotation_author, annot_props::spec_zelvar_pdf_annotation_string,
             annot_props::zelvar_pdf_annotation_string)
ZELVAR_PLAIN(compute_annotation_title, annot_props::spec_zelvar_pdf_annotation_string,
             annot_props::zelvar_pdf_annotation_string)
ZELVAR_PLAIN(compute_annotation_createdate, annot_props::spec_zelvar_pdf_annotation_string,
             annot_props::zelvar_pdf_annotation_string)
ZELVAR_PLAIN(compute_annotation_modifydate, annot_props::spec_zelvar_pdf_annotation_string,
             annot_props::zelvar_pdf_annotation_string)
ZELVAR_PLAIN(compute_annotation_contents, annot_props::spec_zelvar_pdf_annotation_contents,
             annot_props::zelvar_pdf_annotation_contents)
#undef ZELVAR_PLAIN

// With the current colour and the font size.
#define ZELVAR_COLOURED(name, spec_type, result_type) \
  result_type name(const rctx& r, const spec_type& s) { return compute_vals::name(*r.ctx, r.current_color, s, r.fs()); }
ZELVAR_COLOURED(compute_text_shadow, box::spec_text_shadow, box::text_shadow)
ZELVAR_COLOURED(compute_box_shadow, box::spec_box_shadow, box::box_shadow)
ZELVAR_COLOURED(compute_filter, filter_props::spec_filter, filter_props::filter)
#undef ZELVAR_COLOURED
box::background_image compute_background_images(const rctx& r, const box::spec_background_image& s) {
  // Written out because the font size and the colour come in the opposite order to the one the
  // macro above passes.
  return compute_vals::compute_background_images(*r.ctx, s, r.fs(), r.current_color);
}

// ---- The rows ----

template <int K>
struct row;

// Words used in the columns of the table. INITIAL becomes a call that reads the field from the
// initial style; a row whose initial value depends on the element gives an expression over r
// instead.
#define INH true
#define UNINH false
#define INITIAL from_initial()
// The members of a row. value_type is the declared type of the field, so get returns a copy and
// not a reference into a shared record. plain_initial compares the spelling of the init_ column
// with from_initial(), which tells assign whether a copy of the initial record already holds the
// right value; any other spelling counts as dependent on the element and is resolved.
#define ZELVAR_ROW_BODY(slot_, alt_, grp_, field_, inh_, init_, compute_)                                 \
  using longhand = property::alt_;                                                                        \
  using spec_type = typename longhand::value_type;                                                        \
  static constexpr group_id grp = group_id::grp_;                                                         \
  using owner = owner_of<group_id::grp_>;                                                                 \
  using value_type = decltype(std::declval<typename owner::type&>().field_);                              \
  static constexpr bool inherited = inh_;                                                                 \
  static constexpr bool plain_initial = std::string_view(#init_) == "from_initial()";                     \
  static value_type get(const typename owner::type& g) { return g.field_; }                               \
  static void set(typename owner::type& g, value_type v) { g.field_ = std::move(v); }                     \
  static value_type from_initial() { return get(owner::of(*initial_style())); }                          \
  static value_type initial([[maybe_unused]] const rctx& r) { return init_; }                             \
  static value_type compute(const rctx& r, const spec_type& v) { return value_type(compute_(r, v)); }
// The detour through this macro is needed for plain_initial. An argument is expanded when it is
// passed on, so ZELVAR_ROW_BODY receives from_initial(); if the table used the body directly, #
// would turn the unexpanded word into "INITIAL" and no row would count as plain.
#define ZELVAR_ROW(slot_, alt_, grp_, field_, inh_, init_, compute_)   \
  template <>                                                            \
  struct row<slot_> {                                                    \
    ZELVAR_ROW_BODY(slot_, alt_, grp_, field_, inh_, init_, compute_)    \
  };
// An early row also names the rctx member that holds its value. The mere presence of the member
// early is what assign tests for, so an ordinary row must not define one.
#define ZELVAR_EARLY(slot_, alt_, grp_, field_, inh_, init_, compute_, early_) \
  template <>                                                                  \
  struct row<slot_> {                                                          \
    ZELVAR_ROW_BODY(slot_, alt_, grp_, field_, inh_, init_, compute_)          \
    static constexpr auto early = &rctx::early_;                               \
  };
#include "css/style/resolution.def"
#undef ZELVAR_ROW
#undef ZELVAR_EARLY
#undef ZELVAR_ROW_BODY
#undef INH
#undef UNINH
#undef INITIAL

// ---- The resolver frame ----

// No declaration, pending_subst, or a var() that did not substitute: the
// parent's value of an inherited property, else the initial value.
template <int K>
typename row<K>::value_type unset_value(const rctx& r) {
  using R = row<K>;
  // The inherited value is taken as the parent computed it and is not computed again. The initial
  // value gets r, since it may depend on the element's colour or line styles.
  if constexpr (R::inherited)
    return R::get(R::owner::of(r.parent));
  else
    return R::initial(r);
}

// Handles a declaration whose var() references could not be parsed in advance: substitute, parse
// the resulting text as this property, then compute as usual. Given color: var(--c) with --c: red,
// the text is parsed as a color declaration and its typed value goes to the row's compute. A
// failure on the way gives the unset value and does not bring back an earlier declaration.
template <int K>
typename row<K>::value_type substituted_value(const rctx& r, const value& raw) {
  using R = row<K>;
  auto text = custom_props::subst_value_vars(r.custom, raw);
  if (!text) return unset_value<K>(r);
  // The name is derived from the row's longhand, so the text is parsed under the grammar of the
  // slot being filled.
  auto parsed = property::parse_property(propnames::prop_name(property::longhand_name(R::longhand::position)), *text);
  // Reached when the substitution worked but the text does not fit the property, such as width:
  // var(--w) with --w: red.
  if (!parsed) return unset_value<K>(r);
  // A longhand that carries others along (the decoration colour sets the
  // per-line colours too) parses back as a compound; only its own member
  // belongs in this slot.
  const auto* spec = parsed->template get_if<typename R::longhand>();
  if (const auto* c = parsed->template get_if<property::compound>())
    for (const auto& member : c->list)
      if ((spec = member.template get_if<typename R::longhand>())) break;
  // Null here means that neither the parsed property nor a member of the compound was this
  // longhand; the loop leaves spec null after a member that does not match.
  if (!spec) return unset_value<K>(r);
  if (auto* v = std::get_if<property::spec_value<typename R::spec_type>>(&spec->v)) return R::compute(r, v->typed);
  return unset_value<K>(r);
}

// Gives the computed value of one slot. It writes nothing, so a row may be resolved in any order
// as long as the rctx members its computation reads are in place.
template <int K>
typename row<K>::value_type resolve(const rctx& r) {
  using R = row<K>;
  using S = typename R::spec_type;
  const property::property* p = r.array.get(K);
  if (!p) return unset_value<K>(r);
  const auto* spec = p->template get_if<typename R::longhand>();
  // The slot number and the property stored there must agree. A mismatch is an error in filling
  // the array, and stopping is better than treating the declaration as absent.
  if (!spec) throw abort::program_error("resolve: a slot holds another property");
  // The explicit keywords override what the property does by default: inherit reads the parent
  // even for an uninherited property, and initial ignores the parent even for an inherited one.
  // Alternatives not named here end in the last branch as unset.
  return std::visit(
      [&](const auto& alt) -> typename R::value_type {
        using A = std::decay_t<decltype(alt)>;
        if constexpr (std::is_same_v<A, property::spec_inherit>)
          return R::get(R::owner::of(r.parent));
        else if constexpr (std::is_same_v<A, property::spec_initial>)
          return R::initial(r);
        else if constexpr (std::is_same_v<A, property::spec_value<S>>)
          return R::compute(r, alt.typed);
        else if constexpr (std::is_same_v<A, property::spec_value_with_vars>)
          return substituted_value<K>(r, alt.raw);
        else
          return unset_value<K>(r);
      },
      spec->v);
}

// Compiles only for rows declared early, since the others have no member to store into.
template <int K>
void resolve_early(rctx& r) {
  r.*row<K>::early = resolve<K>(r);
}

// Where a group's record was copied from before its rows are filled: an
// unset row already holds its value when the copy came from the parent and
// the row inherits, or from the initial style and the row's initial value
// is that style's own. Most rows of most elements are unset, and writing
// such a row back is a copy of the value onto itself.
enum class copied { from_parent, from_initial, fresh };

// Every row of a group into its record: early rows from the context, the
// others resolved now, unless unset and already in place.
template <int K, copied Source, class Owner>
void assign(const rctx& r, Owner& g) {
  using R = row<K>;
  // An early row is copied from the context and not resolved a second time. For the display and
  // its companions this is essential, because resolving again would bring back the value from
  // before the fix-ups.
  if constexpr (requires { R::early; }) {
    R::set(g, r.*R::early);
  } else {
    // Both halves of the test matter. In a record copied from the parent, an unset font family is
    // already right and is skipped, but an unset baseline shift does not inherit and has to be
    // reset. With fresh neither condition can hold, so each row that is not early is resolved. A
    // null slot is the only thing that counts as unset; an explicit keyword still goes through
    // resolve.
    if constexpr ((Source == copied::from_parent && R::inherited) ||
                  (Source == copied::from_initial && !R::inherited && R::plain_initial))
      if (r.array.get(K) == nullptr) return;
    R::set(g, resolve<K>(r));
  }
}

// The slots of a group are contiguous and the range includes its last slot, hence the + 1: a range
// of 10 to 12 gives a sequence of three and fills slots 10, 11 and 12. Source must tell truthfully
// where g was copied from, otherwise assign skips rows that hold the wrong value.
template <group_id G, copied Source, class Owner>
void fill_group(const rctx& r, Owner& g) {
  constexpr scanprops::slot_range range = scanprops::range_of(G);
  [&]<int... I>(std::integer_sequence<int, I...>) {
    (assign<range.first + I, Source>(r, g), ...);
  }(std::make_integer_sequence<int, range.last - range.first + 1>{});
}

// The caller gives up its record here, so fields that no row sets, such as flags, have to be
// written before the call. What comes back may be shared with other styles and must be treated as
// read-only.
template <class T>
group<T> canon_new(std::shared_ptr<T> g, const group<T>& initial) {
  return compute_vals::canonical_group<T>(std::move(g), initial);
}

// Slot numbers of the early rows, by property.
constexpr int slot(property::alternative a) {
  // Reads the table once more with other macro definitions, to turn property numbers into slot
  // numbers at compile time. A property without a row would give 0, which is also a real slot, so
  // ask only for properties the table lists.
  constexpr auto table = [] {
    std::array<int, property::alternative_count> t{};
#define ZELVAR_ROW(slot, alt, ...) t[property::alt_##alt] = slot;
#define ZELVAR_EARLY(slot, alt, ...) t[property::alt_##alt] = slot;
#include "css/style/resolution.def"
#undef ZELVAR_ROW
#undef ZELVAR_EARLY
    return t;
  }();
  return table[a];
}

// The table's initial expressions arrive here expanded; a row whose initial
// value depends on the element must never count as plain.
static_assert(row<slot(property::alt_align_content)>::plain_initial);
// If this row counted as plain, an element with an unset border colour would keep the colour found
// in the initial style instead of its own.
static_assert(!row<slot(property::alt_border_bottom_color)>::plain_initial);
static_assert(!row<slot(property::alt_border_bottom_width)>::plain_initial);

}  // namespace

// ---- Fix-ups of display, position, float and flow ----

namespace {

// Relies on the order of the enumerators: the internal table kinds must stay together, with
// table_caption first and table_column_group last. A kind inserted between them would be turned
// into a block as well.
bool table_internal(box::display_kind k) {
  return k >= box::display_kind::table_caption && k <= box::display_kind::table_column_group;
}

// The mild form, for static flow, absolute or fixed position and floats: inline becomes
// inline_block, while inline_block and inline_table stay as they are.
box::display blockify_narrow(box::display d) {
  if (table_internal(d.kind) || d.kind == box::display_kind::run_in) return box::display(box::display_kind::block);
  if (d.kind == box::display_kind::inline_) return box::display(box::display_kind::inline_block);
  return d;
}

// The full form, for flex items and for a root that stays in flow. Unlike the narrow form it
// leaves no inline-level box among the kinds it names: inline and inline_block both become block,
// and inline_table becomes table.
box::display blockify_wide(box::display d) {
  switch (d.kind) {
    case box::display_kind::inline_:
    case box::display_kind::inline_block:
    case box::display_kind::run_in:
      return box::display(box::display_kind::block);
    case box::display_kind::inline_table:
      return box::display(box::display_kind::table);
    default:
      return table_internal(d.kind) ? box::display(box::display_kind::block) : d;
  }
}

// True only for the four sideways placements. Footnote floats and the remaining placements are not
// side floats, which decides whether a float survives under static flow.
bool side_float(const box::float_placement& f) {
  return std::holds_alternative<box::float_placement_left>(f) || std::holds_alternative<box::float_placement_right>(f) ||
         std::holds_alternative<box::float_placement_inside>(f) ||
         std::holds_alternative<box::float_placement_outside>(f);
}

bool out_of_flow_position(const box::position& p) {
  return std::holds_alternative<box::position_absolute>(p) || std::holds_alternative<box::position_fixed>(p);
}

}  // namespace

// Settles conflicts between the four values; the first case that applies wins, so the order of the
// tests is the precedence. A null parent_display means the root. For an inline box with absolute
// position, a left float and normal flow inside a block, the result is an inline_block with no
// float and its position kept.
placement fix_placement(placement p, const box::display* parent_display) {
  // Nothing is generated for display none, so the other three values stay exactly as they were
  // computed.
  if (p.display.kind == box::display_kind::none) return p;
  // A footnote display overrides the other three, and its own kind is not turned into a block.
  if (p.display.kind == box::display_kind::footnote) {
    p.flow = box::flow_normal{};
    p.position = box::position_static{};
    p.float_placement = box::float_placement_none{};
    return p;
  }
  // The mirror case, where the float makes the footnote: flow and position are reset, but the
  // float and the display are kept.
  if (std::holds_alternative<box::float_placement_footnote>(p.float_placement)) {
    p.flow = box::flow_normal{};
    p.position = box::position_static{};
    return p;
  }
  // Static flow keeps a float only when it goes to a side and the position is neither absolute nor
  // fixed. A left float with static position stays; the same float with absolute position is
  // cleared. The position itself is not touched.
  if (std::holds_alternative<box::flow_static>(p.flow)) {
    if (!(side_float(p.float_placement) && !out_of_flow_position(p.position)))
      p.float_placement = box::float_placement_none{};
    p.display = blockify_narrow(p.display);
    return p;
  }
  // Comes before the test for absolute and fixed position, so an absolutely positioned inline
  // child of a flex container becomes a block and not an inline_block. Its position is kept; only
  // the float is dropped.
  if (parent_display &&
      (parent_display->kind == box::display_kind::flex || parent_display->kind == box::display_kind::inline_flex)) {
    p.float_placement = box::float_placement_none{};
    p.display = blockify_wide(p.display);
    return p;
  }
  // Absolute and fixed position win over a float, so the float has to go before the float case
  // below could see it.
  if (out_of_flow_position(p.position)) {
    p.float_placement = box::float_placement_none{};
    p.display = blockify_narrow(p.display);
    return p;
  }
  if (!std::holds_alternative<box::float_placement_none>(p.float_placement)) {
    p.display = blockify_narrow(p.display);
    return p;
  }
  // Only an in-flow root without a float gets this far. Its inline display becomes block, whereas
  // an ordinary inline element in the same state stays inline.
  if (!parent_display) p.display = blockify_wide(p.display);
  return p;
}

// ---- The table as data ----

namespace {

// Compares computed values through the rows' own accessors, so two styles can agree on a slot
// although they hold different records.
template <int K>
bool same_value(const style& a, const style& b) {
  using R = row<K>;
  return R::get(R::owner::of(a)) == R::get(R::owner::of(b));
}

// Turns the row types, which exist only at compile time, into arrays that a run-time slot number
// can index. Both arrays are built from the same sequence, so entry k belongs to row<k> in each,
// and a slot number without a row fails to compile.
template <int... K>
constexpr auto make_slot_tables(std::integer_sequence<int, K...>) {
  struct tables {
    std::array<slot_info, scanprops::slot_count> info;
    std::array<bool (*)(const style&, const style&), scanprops::slot_count> same;
  };
  return tables{{slot_info{row<K>::longhand::position, row<K>::inherited}...}, {&same_value<K>...}};
}
const auto slot_tables = make_slot_tables(std::make_integer_sequence<int, scanprops::slot_count>{});

// The arrays are indexed without a bounds check, so both public lookups call this first. Valid
// numbers run from 0 to slot_count - 1.
void check_slot(int k) {
  if (k < 0 || k >= scanprops::slot_count) throw abort::program_error("slot_info_of: no slot " + std::to_string(k));
}

}  // namespace

slot_info slot_info_of(int k) {
  check_slot(k);
  return slot_tables.info[k];
}

bool same_slot_value(int k, const style& a, const style& b) {
  check_slot(k);
  return slot_tables.same[k](a, b);
}

// ---- The element's style ----

namespace {

// The border records of elements that set no border property: widths, styles
// and radii initial, every side in the element's colour. Documents use a
// handful of colours, so a short list searched in order serves; it empties
// with the canonical tables its records come from.
struct unset_borders_memo final : canon::table_base {
  // Bounds the linear search. Nothing is evicted: once 64 colours are stored, a further colour has
  // its record built again for each element that needs it.
  static constexpr std::size_t max_colors = 64;
  // Holds only records of elements with no border slot set. The colour is a sufficient key just
  // for them, since a declared width or style would make two elements of one colour differ.
  std::vector<std::pair<color::color, group<box::borders>>> by_color;
  std::unique_ptr<canon::table_base> clone() const override { return std::make_unique<unset_borders_memo>(*this); }
};

// The common path behind both entry points. The argument root changes two things: the element's
// font size becomes the base of rem, and the fix-ups see no parent display. Inherited values come
// from f.s1.parent in either case. f is taken by value and stays alive to the end, because r
// refers into it.
style_ptr compute_filled(const compute_style_context& ctx_in, bool root, scanprops::filled f) {
  const style& parent = *f.s1.parent;
  const style_ptr& init = initial_style();
  const scanprops::prop_array& a = *f.array;

  rctx r(&ctx_in, parent, f.s1.custom, a);

  // Stage 1: the font size, which a root makes the base of rem.
  resolve_early<slot(property::alt_font_size)>(r);
  // Declared outside the if because r.ctx points to it for the rest of the function.
  compute_style_context root_ctx;
  if (root) {
    root_ctx = ctx_in;
    // Set only after the font size is resolved, so a rem in the root's own font-size still uses
    // the incoming base. Later lengths use the new one: with a computed size of 20, a margin of
    // 2rem is 40. The caller's context is not changed.
    root_ctx.context_root_font_size = r.fs();
    r.ctx = &root_ctx;
  }

  // Stage 2 and the fix-ups.
  resolve_early<slot(property::alt_flow)>(r);
  resolve_early<slot(property::alt_position)>(r);
  resolve_early<slot(property::alt_float_placement)>(r);
  resolve_early<slot(property::alt_display)>(r);
  // All four values have to be resolved first, since a change in one can be caused by any of the
  // others.
  placement fixed = fix_placement({r.display, r.position, r.float_placement, r.flow}, root ? nullptr : &parent.display);
  // Written back to r and not to the style, because the size computations, the formatting context
  // test and the early rows read them from there.
  r.display = fixed.display;
  r.position = fixed.position;
  r.float_placement = fixed.float_placement;
  r.flow = fixed.flow;

  // Stage 3: the values other properties read.
  resolve_early<slot(property::alt_baseline_grid)>(r);
  // Must all be done before the first group is filled, because assign copies an early member
  // without resolving it. An early row that is added to the table but not resolved here would put
  // its rctx default into the style.
  resolve_early<slot(property::alt_border_bottom_style)>(r);
  resolve_early<slot(property::alt_border_left_style)>(r);
  resolve_early<slot(property::alt_border_right_style)>(r);
  resolve_early<slot(property::alt_border_top_style)>(r);
  resolve_early<slot(property::alt_color)>(r);
  resolve_early<slot(property::alt_column_count)>(r);
  resolve_early<slot(property::alt_column_rule_style)>(r);
  resolve_early<slot(property::alt_column_span)>(r);
  resolve_early<slot(property::alt_column_width)>(r);
  resolve_early<slot(property::alt_line_height)>(r);
  resolve_early<slot(property::alt_overflow)>(r);
  resolve_early<slot(property::alt_zelvar_lang)>(r);
  resolve_early<slot(property::alt_zelvar_pdf_link_type)>(r);
  resolve_early<slot(property::alt_writing_mode)>(r);

  // Open for writing until the last line of the function makes it canonical.
  auto out = std::make_shared<style>();

  // Stage 4: SVG. Unset, the parent's record with its five uninherited
  // fields initial, and the parent's record itself when they already are.
  if (scanprops::svg_props_set(a)) {
    // The copy brings the inherited fields along; filling then replaces the set ones and resets
    // the uninherited ones.
    auto g = std::make_shared<svgstyle::svgstyle>(*parent.svgstyle);
    fill_group<group_id::svg, copied::from_parent>(r, *g);
    out->svgstyle = canon_new(std::move(g), init->svgstyle);
  } else {
    const auto& ps = *parent.svgstyle;
    const auto& is = *init->svgstyle;
    // No row is consulted on this path, so the test and the assignments below have to name the
    // same fields. A further uninherited SVG field must be added to both, or it would leak from
    // parent to child.
    if (ps.dominant_baseline == is.dominant_baseline && ps.baseline_shift == is.baseline_shift &&
        ps.flood_color == is.flood_color && float_util::equal(ps.flood_opacity, is.flood_opacity) &&
        ps.lighting_color == is.lighting_color) {
      out->svgstyle = parent.svgstyle;
    } else {
      auto g = std::make_shared<svgstyle::svgstyle>(ps);
      g->dominant_baseline = is.dominant_baseline;
      g->baseline_shift = is.baseline_shift;
      g->flood_color = is.flood_color;
      g->flood_opacity = is.flood_opacity;
      g->lighting_color = is.lighting_color;
      out->svgstyle = canon_new(std::move(g), init->svgstyle);
    }
  }

  // Stage 5: background.
  if (scanprops::background_props_set(a)) {
    auto g = std::make_shared<box::background>(*init->background);
    fill_group<group_id::background, copied::from_initial>(r, *g);
    // No declaration controls this flag. It is cleared as soon as a background property is set,
    // even if the values turn out equal to the initial ones, and before the record becomes
    // canonical.
    g->used_background_is_initial = false;
    out->background = canon_new(std::move(g), init->background);
  } else {
    out->background = init->background;
  }

  // Stage 6: borders, always (their colours follow the element's colour).
  // An element that sets no border property has the record of its colour,
  // computed once per colour.
  {
    // Serves both cases. With no border slot set, the rows that are not plain still run, and that
    // is how the colours come to follow r.current_color.
    const auto fill = [&] {
      auto g = std::make_shared<box::borders>(*init->borders);
      fill_group<group_id::borders, copied::from_initial>(r, *g);
      return canon_new(std::move(g), init->borders);
    };
    if (scanprops::border_props_set(a)) {
      out->borders = fill();
    } else {
      auto& memo = canon::side_table<unset_borders_memo>();
      const auto known = std::find_if(memo.by_color.begin(), memo.by_color.end(),
                                      [&](const auto& entry) { return entry.first == r.current_color; });
      if (known != memo.by_color.end()) {
        out->borders = known->second;
      } else {
        out->borders = fill();
        // When the list is full the record is still used for this element; it is just not
        // remembered.
        if (memo.by_color.size() < unset_borders_memo::max_colors)
          memo.by_color.emplace_back(r.current_color, out->borders);
      }
    }
  }

  // Stages 7 and 8: font and text.
  if (scanprops::font_props_set(a)) {
    auto g = std::make_shared<fonts::font_props>(*parent.font_props);
    fill_group<group_id::font, copied::from_parent>(r, *g);
    out->font_props = canon_new(std::move(g), init->font_props);
  } else {
    // Shares the parent's record without copying, which is correct only because no row of this
    // group is reset when unset.
    out->font_props = parent.font_props;
  }
  if (scanprops::text_props_set(a)) {
    auto g = std::make_shared<text::text_props>(*parent.text);
    fill_group<group_id::text, copied::from_parent>(r, *g);
    out->text = canon_new(std::move(g), init->text);
  } else {
    out->text = parent.text;
  }

  // Stage 9: the other inherited properties; the quirks come down unchanged.
  if (scanprops::misc_inh_props_set(a)) {
    auto g = std::make_shared<misc_inh_props>(*parent.misc_inh_props);
    fill_group<group_id::misc_inh, copied::from_parent>(r, *g);
    g->mi_quirks = parent.misc_inh_props->mi_quirks;
    out->misc_inh_props = canon_new(std::move(g), init->misc_inh_props);
  } else {
    out->misc_inh_props = parent.misc_inh_props;
  }

  // Stage 10: the other uninherited properties.
  const bool force_fc = compute_vals::compute_force_fc(r.column_span, r.overflow, r.column_width, r.column_count,
                                                       r.display, r.baseline_grid);
  // The nested groups are looked at only inside this branch, so its test has to be true when just
  // a multicol or annotation property is set; otherwise those declarations would be lost.
  if (scanprops::misc_uninh_props_set(a)) {
    auto g = std::make_shared<misc_uninh_props>(*init->misc_uninh_props);
    // Nested records are finished before the outer one is made canonical, since the outer record
    // holds them. Where nothing is set, the copy keeps the initial nested record.
    if (scanprops::multicol_props_set(a)) {
      auto m = std::make_shared<multicol_uninh_props>(*init->misc_uninh_props->mu_multicol_uninh_props);
      fill_group<group_id::multicol, copied::from_initial>(r, *m);
      g->mu_multicol_uninh_props = canon_new(std::move(m), init->misc_uninh_props->mu_multicol_uninh_props);
    }
    if (scanprops::annot_props_set(a)) {
      auto n = std::make_shared<annot_uninh_props>(*init->misc_uninh_props->mu_annot_uninh_props);
      fill_group<group_id::annot, copied::from_initial>(r, *n);
      g->mu_annot_uninh_props = canon_new(std::move(n), init->misc_uninh_props->mu_annot_uninh_props);
    }
    // Derived from several properties and owned by none of them; the copy of the initial record
    // would otherwise decide it.
    g->mu_force_fc = force_fc;
    fill_group<group_id::misc_uninh, copied::from_initial>(r, *g);
    out->misc_uninh_props = canon_new(std::move(g), init->misc_uninh_props);
  } else if (force_fc) {
    // A flex container, table caption or root-level context that sets no
    // uninherited property still starts a formatting context: the initial
    // record with the flag, one shared record per thread.
    auto g = std::make_shared<misc_uninh_props>(*init->misc_uninh_props);
    g->mu_force_fc = true;
    out->misc_uninh_props = canon_new(std::move(g), init->misc_uninh_props);
  } else {
    out->misc_uninh_props = init->misc_uninh_props;
  }

  // Stage 11: the record's own fields.
  fill_group<group_id::record, copied::fresh>(r, *out);
  // Taken from r, never resolved again: a floated inline element is stored as inline_block here,
  // not as the inline it was declared.
  out->display = r.display;
  out->position = r.position;
  out->float_placement = r.float_placement;
  out->flow = r.flow;
  out->font_size = r.font_size;

  // The fields no property owns, from the parent.
  out->baseline_grid_spacing = boxed_float{compute_vals::baseline_grid_spacing(
      parent.misc_uninh_props->mu_baseline_grid, parent.misc_inh_props->mi_line_height,
      parent.baseline_grid_spacing.value, parent.font_size.value)};
  // The arguments are all the parent's, because this element is the child for which the parent's
  // policy is worked out. Its own footnote policy takes effect one level further down.
  out->para_footnote_policy = compute_vals::footnote_policy_for_children(
      parent.misc_inh_props->mi_zelvar_footnote_policy, parent.display, parent.para_footnote_policy);
  // Three sources in order of strength: an explicit override on the element, then the language of
  // the context, then the parent's value. The override comes from the early row, so an inherited
  // override counts as well.
  if (auto* o = std::get_if<lang_props::zelvar_lang_override>(&r.zelvar_lang.v))
    out->zelvar_lang_value = o->tag;
  else if (ctx_in.context_lang)
    out->zelvar_lang_value = ctx_in.context_lang;
  else
    out->zelvar_lang_value = parent.zelvar_lang_value;
  out->custom_props = f.s1.custom;

  // Nothing may be written to the style after this point, as the caller may get a record that
  // others hold too.
  return compute_vals::canonical_record(std::move(out));
}

}  // namespace

// An element counts as root when the spec holds the parent_no alternative; that single test
// selects the rem and fix-up behaviour described at compute_filled.
style_ptr compute_style(const compute_style_context& ctx, const spec_style& s) {
  return compute_filled(ctx, std::holds_alternative<parent_no>(s.spec_style_parent), scanprops::fill_prop_array(s));
}

// For elements with a parent already computed, so it never takes the root path: rem keeps the base
// given in ctx, and the parent's display takes part in the fix-ups.
style_ptr compute_style_declared(const compute_style_context& ctx, style_ptr parent,
                                 const pdecls::pdeclarations<>& ascending) {
  return compute_filled(ctx, false, scanprops::fill_prop_array(std::move(parent), ascending));
}

}  // namespace zelvar::css::style::compute_style

namespace zelvar::css::style::compute_vals {

// Sets only the page size and the rem base; other fields keep what default construction gives
// them.
compute_style::compute_style_context bare_context(const page_size_info& page, double root_font_size) {
  compute_style::compute_style_context c;
  c.context_page_size_info = page;
  c.context_root_font_size = root_font_size;
  return c;
}

// For a root element, root_font_size matters only while its own font size is computed. After that
// the result replaces it as the rem base.
style_ptr compute_style_bare(const page_size_info& page, const spec_style& s, double root_font_size) {
  return compute_style::compute_style(bare_context(page, root_font_size), s);
}

}  // namespace zelvar::css::style::compute_vals
