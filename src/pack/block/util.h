#pragma once
// Small operations that block, table and flex layout, line breaking, page
// painting and the paginator share: image sizes in points, column counts,
// spacing and line height, the edges of packed boxes, moving a packed box
// with everything inside it, fragment height tests and the page flag of an
// untouched area. Every operation is a pure function returning new records.
//
// Moving by (dx, dy) adds dx to x and subtracts dy from y (y grows upwards,
// so a positive dy moves content down). A move by (0, 0) returns the very
// record it was given, and the list movers keep each element that way:
// aligning content that is already in place allocates nothing.
#include "pack/block/records.h"  // first: see there
#include <optional>
#include <utility>

#include "base/util.h"
#include "css/props/box.h"
#include "css/style/style.h"
#include "image/images.h"
#include "pack/block/areas.h"
#include "pack/paginator/box.h"
#include "pack/paginator/page_state.h"
#include "prepack/prepack.h"
#include "prepack/used_style.h"

namespace zelvar::pack::util {

// ---- Images and columns ----

// The image's size in points at the resolution `image-resolution` asks
// for; an image that records no resolution (or a zero one) takes the
// fallback. `from_image` with a transposing orientation swaps the axes.
zelvar::util::size calc_image_size_in_points(const css::box::image_resolution& resolution,
                                             css::box::image_orientation orientation, const images::image_id& image);
// `column-gap`, or the font size for `normal`.
double used_column_gap(const css::style::style& s);
// The number of columns of a multi-column style in an available width: at
// least 1 and at most max_columns. A zero column width with a zero gap
// counts the width as one CSS pixel rather than dividing by zero.
std::int64_t column_count(const css::style::style& s, double available_width);
inline constexpr std::int64_t max_columns = 1000;

// ---- Text measures ----

// Both are read for every text item a line measures, several hundred
// thousand times in a long book: inline, they are a load and a test.
// 0 for `normal`.
inline double letter_spacing(const css::style::style& s) {
  if (const auto* l = std::get_if<css::box::letter_spacing_length>(&css::style::letter_spacing(s))) return l->value;
  return 0;
}
// A percentage is of the width of a space; 0 for `normal`.
inline double word_spacing(const css::style::style& s, double space_width) {
  const css::box::word_spacing& w = css::style::word_spacing(s);
  if (const auto* l = std::get_if<css::box::word_spacing_length>(&w)) return l->value;
  if (const auto* p = std::get_if<css::box::word_spacing_percent>(&w)) return p->value * space_width / 100;
  if (const auto* pl = std::get_if<css::box::word_spacing_percent_plus_length>(&w))
    return pl->percent * space_width / 100 + pl->length;
  return 0;
}
// (font size, used line height): `normal` and `none` are 1.2 times the
// font size, a number multiplies it.
std::pair<double, double> line_height(const css::style::style& s);

// ---- Box geometry ----

double content_top(const box& b);
double content_bottom(const box& b);
// (top, bottom).
std::pair<double, double> vertical_extent(const box& b);
double content_height(const box& b);
// (height with the vertical margins, the margins).
std::pair<double, double> box_margin_height(const box& b);
// Where a list marker lines up: the start edge of the first line or box
// that is not floated (the left edge in ltr, the right one in rtl); none
// when there is none.
std::optional<double> marker_start_edge(css::box::direction direction, const boxes& list);

// ---- Moving ----

box move_box(const box& b, double dx, double dy);
// The same, changed where it lies.
void move_box_in_place(box& b, double dx, double dy);
boxes move_boxes(const boxes& list, double dx, double dy);
box_content move_content(const box_content& c, double dx, double dy);
proto_spanboxes move_proto_spanboxes(const proto_spanboxes& list, double dx, double dy);
// The same for one box of a line being assembled, changed where it lies.
// An atomic inline's content only records the move (see proto_inline_box):
// settle it before its content is read or the box leaves the line.
void move_proto_spanbox_in_place(proto_spanbox& p, double dx, double dy);
// Makes the moves an atomic inline's content has recorded, in order, in one
// copy of its tree.
void settle_inline_box(proto_spanbox_alt::proto_inline_box& ib);
// The box and the positioned blocks found inside it, whose static
// positions move with it.
std::pair<box, abs_blocks> move_box_with_abs(const box& b, const abs_blocks& blocks, double dx, double dy);
// The page state with `list` as the positioned blocks waiting for their
// containing block: packers clear it to collect what one block meets.
page_info with_abs_blocks(const page_info& pi, const grow_list<abs_block>& list);
// The same change made to `pi` itself, for a packer that holds its own state:
// nearly always both lists are empty and nothing is copied.
void set_abs_blocks(page_info& pi, const grow_list<abs_block>& list);

// ---- Fragments and heights ----

// The earlier fragments' height of a continuation that records it, else 0.
double prev_frags_height(const prepack::element_type& t);
// A first fragment, or a continuation that does not know the earlier sizes.
bool is_unsized_fragment(const prepack::element_type& t);
bool is_original(const prepack::element_type& t);
bool is_starting(const prepack::element_type& t);
// True when this fragment of `height` reaches the element's definite
// height, or its maximum when it has one (within 1e-4).
bool height_limit_reached(const prepack::element_type& t, const used_style::used_style& u, double height);
// What is left of the element's height after `accumulated`; never negative.
double remaining_height(const used_style::used_style& u, double content_height, double accumulated);
// The definite height, else the height within the limits.
double clamp_used_height(const used_style::used_style& u, double height);
double resolve_height(std::optional<double> definite, std::optional<double> maximum, double minimum,
                      double content_height);

// While one is alive on the thread, blocks are being packed only to
// measure their height, into an area deeper than any page.
class measuring_scope {
 public:
  measuring_scope();
  ~measuring_scope();
  measuring_scope(const measuring_scope&) = delete;
  measuring_scope& operator=(const measuring_scope&) = delete;
};
bool measuring();

// Whether the height of the block that holds what is being packed has
// nothing to keep it but its content: no height, maximum or minimum height
// of its own, and, for a flex item, a container of the same kind. A flex
// container inside such a block lets an item whose content breaks later
// than measured (a forced break cuts the measure short) grow, rather than
// hold the rest as overflow and let what follows in ahead of that rest.
// A block packing its content sets it for that content; a row sets it for
// each item it packs (true for one it gives no height, which has none to
// be held to). A scope sets the value for what is packed within it and
// restores the one before.
class content_height_scope {
 public:
  explicit content_height_scope(bool from_content);
  ~content_height_scope();
  content_height_scope(const content_height_scope&) = delete;
  content_height_scope& operator=(const content_height_scope&) = delete;

 private:
  bool before_;
};
bool height_from_content();

// Logs that a block was left out, with nowhere it could be packed, and
// notes the dropped-content failure for the job.
void report_dropped_block(const page_info& pi);

// ---- Formatting contexts ----

// The kinds of a block's content, in the declaration order of box
// preparation's content alternatives, so that a content's kind is its
// alternative's index.
enum class content_kind : std::uint8_t {
  blocks,
  flex,
  flex_row,
  resolved_flex_row,
  flex_col,
  computed_flex_col,
  flex_rows,
  computed_flex_rows,
  para,
  table_anony_box,
  computed_table_anony_box,
  computed_table,
  list_item,
  svg,
  image,
  form_control,
};
// Flex containers of every model and tables.
bool is_flex_or_table(content_kind k);
// Flex and table containers, a forced formatting context, multi-column
// block lists.
bool establishes_fc(content_kind k, const css::style::style& s);
// The same, and replaced and form content and HTML `hr` and `legend`
// elements: what keeps floats out of its box.
bool establishes_fc_any(content_kind k, const css::style::style& s, bool hr_or_legend);
// An `auto`-width box of those that narrows beside floats instead of
// moving below them.
bool shrinks_beside_floats(content_kind k, const css::style::style& s, bool hr_or_legend);
inline areas::float_intrusion float_intrusion_of(content_kind k, const css::style::style& s, bool hr_or_legend) {
  return {establishes_fc_any(k, s, hr_or_legend), shrinks_beside_floats(k, s, hr_or_legend)};
}

// ---- The same tests on blocks ----

inline content_kind kind_of(const prepack::bcontent& c) { return static_cast<content_kind>(c.index()); }
// A block made for an HTML `hr` or `legend` element (not a pseudo-element).
bool is_hr_or_legend(const prepack::element_origin& o);
bool establishes_fc(const prepack::block& b);
bool establishes_fc_any(const prepack::block& b);
bool shrinks_beside_floats(const prepack::block& b);
// Whether a block takes part in the flow a break is judged by: never an
// overflowing remainder; every block when `every_block_counts`; else the
// blocks in normal flow.
bool counts_as_inflow(const prepack::block& b, bool every_block_counts);

// ---- Nesting ----

// Layout walks recurse once per level of block nesting. Box preparation
// flattens anything deeper than 512 levels, and layout adds only a few
// levels of its own per level (table wrappers and cells), so a walk deeper
// than this is a broken invariant, reported by name instead of being left
// to exhaust the stack.
inline constexpr int max_layout_depth = 4096;
// Deep walks may continue on a fresh thread with a larger stack
// (base/stack_guard.h): the depth reached so far travels with the walk, so
// a guard made there starts from the caller's depth.
class depth_guard {
 public:
  explicit depth_guard(const char* procedure) : depth_guard(procedure, current_depth()) {}
  depth_guard(const char* procedure, int caller_depth);
  ~depth_guard();
  static int current_depth();
  depth_guard(const depth_guard&) = delete;
  depth_guard& operator=(const depth_guard&) = delete;

 private:
  int previous_;
};

// ---- Page info ----

// The page info with the footnote counter set by a first fragment whose
// `counter-reset` names "footnote" (the last such entry wins, as in the
// cascade's own counters).
page_info reset_footnote_counter(const prepack::block& b, const page_info& pi);
// The value a block's `counter-reset` gives "footnote" (the last such
// entry), if it names it.
std::optional<std::int64_t> footnote_reset_of(const prepack::block& b);
// The changed page info only where the block changes the counter: nearly
// every block leaves it as it is, and its packer then reads `pi` uncopied.
std::optional<page_info> reset_footnote_counter_if(const prepack::block& b, const page_info& pi);

// The page info after packing with the flags from before, `max_page_area`
// cleared when packing took height or width from the areas and
// `float_drawn_to_foot` set when packing set it. `pi_after` is
// taken by value: a packer done with its result moves the state in.
page_info note_reduced_area(const areas::areas& before, const areas::areas& after, const page_info& pi_before,
                            page_info pi_after);

}  // namespace zelvar::pack::util
