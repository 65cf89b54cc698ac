#pragma once
// The drawing tree: the device-independent description of everything the
// system draws (page content, SVG, form and annotation appearances,
// patterns, filter input). Its nodes mirror the operators of a PDF content
// stream, plus form XObjects, transparency groups with soft masks and filter
// effects. A tree is an immutable value: nodes are shared by any number of
// trees, and a changed tree is a new tree that shares the unchanged parts.
// Nothing here owns an outside resource; images, fonts and XObjects are
// referred to by identifiers.
//
// Every type has a structural equality and a total order: alternatives in
// declaration order, then fields in order; floats by value with NaN last
// and equal to NaN (geom::real); content items, glyph fonts, generated pixels
// by identity. Writers key maps by subtrees with them. Walks, comparisons and
// the release of a tree run through stack_guard, so trees nested a hundred
// thousand deep are safe.
#include <algorithm>
#include <compare>
#include <concepts>
#include <type_traits>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/rlist.h"
#include "css/props/filter_props.h"
#include "css/props/writing_mode.h"
#include "fonts/fonts.h"
#include "geom/gir_bbox.h"
#include "geom/matrix.h"
#include "geom/path.h"
#include "gir/filter.h"
#include "gir/pooled.h"
#include "image/color_conversion.h"
#include "image/image.h"
#include "image/images.h"
#include "pdf/color.h"
#include "pdf/content.h"
#include "pdf/content_item.h"
#include "pdf/pdf.h"

namespace zelvar::gir {

using geom::real;
using matrix::point;
using conversion = color_conversion::color_conversion_bool;

#define ZELVAR_GIR_ORDER(T)                                 \
  friend bool operator==(const T&, const T&) = default; \
  friend auto operator<=>(const T&, const T&) = default;

// The PDF values a drawing carries hold plain doubles, which order only
// partially. Drawings key maps and sets, so their colours, dashes and text
// matrices compare in the total order of geom::real instead: by value, NaN
// after every number and equal to every other NaN.
std::weak_ordering total_order(const pdf::number& a, const pdf::number& b);
std::weak_ordering total_order(const pdf::color::color& a, const pdf::color::color& b);
std::weak_ordering total_order(const pdf::content::stroke_dash& a, const pdf::content::stroke_dash& b);
std::weak_ordering total_order(const pdf::content::tm& a, const pdf::content::tm& b);

struct node;
struct compound;
struct annotated;
struct graphics_state;
struct special_graphics_state;
struct text_state;
struct path_object;
struct text_object;
struct image_xobject_do;
struct form_xobject_do;
struct transparency_group;
struct filter;

template <class T>
concept node_alternative =
    std::is_same_v<T, compound> || std::is_same_v<T, annotated> || std::is_same_v<T, graphics_state> ||
    std::is_same_v<T, special_graphics_state> || std::is_same_v<T, text_state> || std::is_same_v<T, path_object> ||
    std::is_same_v<T, text_object> || std::is_same_v<T, image_xobject_do> || std::is_same_v<T, form_xobject_do> ||
    std::is_same_v<T, transparency_group> || std::is_same_v<T, filter>;

// A handle on one immutable node; copies share it. The default is the empty
// drawing (gir::empty()).
class graphics_object {
 public:
  graphics_object();
  // One of the node alternatives.
  template <class T>
    requires node_alternative<std::remove_cvref_t<T>>
  graphics_object(T&& alternative);

  const node& get() const { return *p_; }
  template <class T>
  const T* get_if() const;
  template <class T>
  bool is() const { return get_if<T>() != nullptr; }
  bool same_node(const graphics_object& o) const { return p_ == o.p_; }
  // Whether another handle shares the node. A node no other handle holds
  // is reached once by any walk over a tree holding it.
  bool shared() const { return p_.use_count() > 1; }

  friend bool operator==(const graphics_object& a, const graphics_object& b);
  friend std::weak_ordering operator<=>(const graphics_object& a, const graphics_object& b);

 private:
  explicit graphics_object(std::shared_ptr<const node> p) : p_(std::move(p)) {}
  static std::shared_ptr<const node> make(node&& n);
  // Text objects, compounds and annotations (every span painted is
  // annotated), made by the thousand a page, are moved straight into their
  // nodes rather than through a node made first.
  static std::shared_ptr<const node> make(text_object&& t);
  static std::shared_ptr<const node> make(compound&& c);
  static std::shared_ptr<const node> make(annotated&& a);
  template <class T>
  static std::shared_ptr<const node> make_of(T&& alternative);
  static void count_filter();
  std::shared_ptr<const node> p_;
};

// How many filter nodes the process has made so far, on any thread. A
// drawing can hold a filter only once one has been made, so a walk looking
// for filters is not needed while this is 0.
std::uint64_t filters_made();

struct none {
  ZELVAR_GIR_ORDER(none)
};

// A large, rarely drawn payload kept out of line, so that the nodes every
// page holds thousands of stay small; copies share it. It reads as the
// value it holds and compares by that value.
template <class T>
class boxed {
 public:
  boxed() : p_(std::make_shared<const T>()) {}
  template <class U>
    requires std::constructible_from<T, U&&> && (!std::is_same_v<std::remove_cvref_t<U>, boxed>)
  boxed(U&& v) : p_(std::make_shared<const T>(std::forward<U>(v))) {}
  const T& get() const { return *p_; }
  operator const T&() const { return *p_; }
  const T& operator*() const { return *p_; }
  const T* operator->() const { return p_.get(); }
  friend bool operator==(const boxed& a, const boxed& b) { return a.p_ == b.p_ || *a.p_ == *b.p_; }
  friend auto operator<=>(const boxed& a, const boxed& b) { return *a.p_ <=> *b.p_; }

 private:
  std::shared_ptr<const T> p_;
};

// ---- Annotations ----

// A marked-content sequence tied to the structure tree by its content item;
// the replacement text becomes "ActualText".
struct marked_content {
  pdf::marked_content_tag tag;
  pdf::content_item::content_item item;
  std::optional<std::string> actual_text;
  ZELVAR_GIR_ORDER(marked_content)
};
struct marked_artifact {
  std::optional<std::string> type, subtype;
  ZELVAR_GIR_ORDER(marked_artifact)
};
struct truncated_clippath {
  ZELVAR_GIR_ORDER(truncated_clippath)
};
struct do_not_apply_text_shadow {
  ZELVAR_GIR_ORDER(do_not_apply_text_shadow)
};
using annotation = std::variant<marked_content, marked_artifact, truncated_clippath, do_not_apply_text_shadow>;

// ---- Graphics-state operators ----

struct set_line_width {
  real width;
  ZELVAR_GIR_ORDER(set_line_width)
};
struct set_line_cap {
  pdf::content::stroke_linecap cap;
  ZELVAR_GIR_ORDER(set_line_cap)
};
struct set_line_join {
  pdf::content::stroke_linejoin join;
  ZELVAR_GIR_ORDER(set_line_join)
};
struct set_miter_limit {
  real limit;
  ZELVAR_GIR_ORDER(set_miter_limit)
};
struct set_line_dash {
  pdf::content::stroke_dash dash;
  friend bool operator==(const set_line_dash& a, const set_line_dash& b) { return total_order(a.dash, b.dash) == 0; }
  friend std::weak_ordering operator<=>(const set_line_dash& a, const set_line_dash& b) {
    return total_order(a.dash, b.dash);
  }
};
struct set_overprint_stroke {
  bool on = false;
  ZELVAR_GIR_ORDER(set_overprint_stroke)
};
struct set_overprint_fill {
  bool on = false;
  ZELVAR_GIR_ORDER(set_overprint_fill)
};
struct set_overprint_mode {
  std::int64_t mode = 0;
  ZELVAR_GIR_ORDER(set_overprint_mode)
};
struct set_blend_mode {
  pdf::content::blend_mode mode;
  ZELVAR_GIR_ORDER(set_blend_mode)
};
struct set_alpha_stroke {
  real alpha;
  ZELVAR_GIR_ORDER(set_alpha_stroke)
};
struct set_alpha_fill {
  real alpha;
  ZELVAR_GIR_ORDER(set_alpha_fill)
};
using soft_mask = std::variant<none, pdf::content::soft_mask_for_gradient_pattern>;
struct set_soft_mask {
  gir::soft_mask mask;
  ZELVAR_GIR_ORDER(set_soft_mask)
};
struct set_color_stroke {
  pdf::color::color color;
  gir::conversion conversion;
  friend bool operator==(const set_color_stroke& a, const set_color_stroke& b) {
    return total_order(a.color, b.color) == 0 && a.conversion == b.conversion;
  }
  friend std::weak_ordering operator<=>(const set_color_stroke& a, const set_color_stroke& b) {
    if (auto c = total_order(a.color, b.color); c != 0) return c;
    return a.conversion <=> b.conversion;
  }
};
struct set_color_fill {
  pdf::color::color color;
  gir::conversion conversion;
  friend bool operator==(const set_color_fill& a, const set_color_fill& b) {
    return total_order(a.color, b.color) == 0 && a.conversion == b.conversion;
  }
  friend std::weak_ordering operator<=>(const set_color_fill& a, const set_color_fill& b) {
    if (auto c = total_order(a.color, b.color); c != 0) return c;
    return a.conversion <=> b.conversion;
  }
};
using graphics_state_op =
    std::variant<set_line_width, set_line_cap, set_line_join, set_miter_limit, set_line_dash, set_overprint_stroke,
                 set_overprint_fill, set_overprint_mode, set_blend_mode, set_alpha_stroke, set_alpha_fill,
                 set_soft_mask, set_color_stroke, set_color_fill>;

// ---- Save/restore and transforms ----

struct matrix_int {
  std::int64_t a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  ZELVAR_GIR_ORDER(matrix_int)
};
// "q", the object, "Q".
struct save_graphics_state {
  graphics_object object;
  ZELVAR_GIR_ORDER(save_graphics_state)
};
// "cm": the matrix applied to user coordinates first.
struct modify_transform_matrix {
  matrix::matrix m;
  pdf::content::precision precision = pdf::content::precision::default_precision;
  ZELVAR_GIR_ORDER(modify_transform_matrix)
};
struct modify_transform_matrix_int {
  matrix_int m;
  ZELVAR_GIR_ORDER(modify_transform_matrix_int)
};
using special_graphics_state_op = std::variant<save_graphics_state, modify_transform_matrix, modify_transform_matrix_int>;

// ---- Text state ----

struct set_character_spacing {
  real spacing;
  ZELVAR_GIR_ORDER(set_character_spacing)
};
struct set_text_font_and_size {
  fonts::font_id font = 0;
  real size;
  ZELVAR_GIR_ORDER(set_text_font_and_size)
};
struct set_text_render_mode {
  pdf::content::text_render_mode mode;
  ZELVAR_GIR_ORDER(set_text_render_mode)
};
using text_state_op = std::variant<set_character_spacing, set_text_font_and_size, set_text_render_mode>;

// ---- Paths ----

enum class clip_path_op : std::uint8_t { modify_clip_path_nonzero, modify_clip_path_evenodd };
enum class path_paint_op : std::uint8_t {
  stroke,
  fill_nonzero,
  fill_evenodd,
  fill_nonzero_then_stroke,
  fill_evenodd_then_stroke,
  nop
};
// Construction operators, an optional clip ("W", "W*") and one painting.
struct path_object {
  std::vector<subpath> subpaths;
  std::optional<clip_path_op> maybe_clip;
  path_paint_op paint = path_paint_op::nop;
  ZELVAR_GIR_ORDER(path_object)
};

// ---- Text objects ----

struct move_text_position {
  point offset;
  ZELVAR_GIR_ORDER(move_text_position)
};
struct set_text_matrix_and_tlm {
  pdf::content::tm tm;
  friend bool operator==(const set_text_matrix_and_tlm& a, const set_text_matrix_and_tlm& b) {
    return total_order(a.tm, b.tm) == 0;
  }
  friend std::weak_ordering operator<=>(const set_text_matrix_and_tlm& a, const set_text_matrix_and_tlm& b) {
    return total_order(a.tm, b.tm);
  }
};
using text_position_op = std::variant<move_text_position, set_text_matrix_and_tlm>;

// A piece of a show after its first, placed pos_x along the text x axis
// from the show's start; pdf_dx is the number written before it in the TJ
// array. Its glyphs are the show's from `from` up to the next piece's.
struct position_then_show_string {
  real pos_x, pdf_dx;
  std::size_t from = 0;
};
// Every glyph of a show is of `font`, which the show keeps. The glyphs of
// all its pieces are held in order in one list, which the pieces after the
// first cut at their `from` (nondecreasing): a justified line's show has a
// piece after every stretched space, and a list of its own for each cost
// an allocation and a copy of its glyphs a piece. The show compares as the
// sequence of its pieces, each with its own glyphs: the first piece's,
// then each further piece's place, move and glyphs.
struct show_strings {
  fonts::font_pdf_encoding encoding;
  css::box::writing_mode writing_mode = css::box::writing_mode::horizontal;
  fonts::font_ref font;
  glyph_list glyphs;
  pooled_vector<position_then_show_string> runs;
  // The glyphs of the first piece, and of runs[j]. A piece cut past the
  // list, or ending before it starts, holds only what lies inside both its
  // ends: no glyph past the list is read. The walker's text() in
  // paint/writegir.cpp cuts the pieces the same way in its own loop, for
  // every justified line: the two change together.
  std::span<const shown_glyph> first_piece() const {
    return piece_between(0, runs.empty() ? glyphs.size() : runs[0].from);
  }
  std::span<const shown_glyph> piece(std::size_t j) const {
    return piece_between(runs[j].from, j + 1 < runs.size() ? runs[j + 1].from : glyphs.size());
  }
  friend bool operator==(const show_strings& a, const show_strings& b) { return (a <=> b) == 0; }
  friend std::weak_ordering operator<=>(const show_strings& a, const show_strings& b);

 private:
  std::span<const shown_glyph> piece_between(std::size_t from, std::size_t to) const {
    from = std::min(from, glyphs.size());
    to = std::max(from, std::min(to, glyphs.size()));
    return {glyphs.data() + from, to - from};
  }
};
using text_show_op = show_strings;

struct graphics_state {
  graphics_state_op op;
  ZELVAR_GIR_ORDER(graphics_state)
};
struct text_state {
  text_state_op op;
  ZELVAR_GIR_ORDER(text_state)
};
struct text_position {
  text_position_op op;
  ZELVAR_GIR_ORDER(text_position)
};
struct text_show {
  text_show_op op;
  ZELVAR_GIR_ORDER(text_show)
};
using text_object_op = std::variant<graphics_state, text_state, text_position, text_show>;
using text_object_ops = pooled_vector<text_object_op>;

// The operations of a text object in the order they are drawn: its opening,
// then its own. Reads the lists it was made from.
class text_op_range {
 public:
  class iterator {
   public:
    using value_type = text_object_op;
    using difference_type = std::ptrdiff_t;
    using reference = const text_object_op&;
    using pointer = const text_object_op*;
    using iterator_category = std::forward_iterator_tag;
    iterator() = default;
    reference operator*() const { return *p_; }
    pointer operator->() const { return p_; }
    iterator& operator++() {
      if (++p_ == jump_at_) {
        p_ = jump_to_;
        jump_at_ = nullptr;
      }
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    // The jump tells the opening's positions from the own list's, which
    // could follow the opening in memory.
    friend bool operator==(const iterator& a, const iterator& b) {
      return a.p_ == b.p_ && a.jump_at_ == b.jump_at_;
    }

   private:
    friend class text_op_range;
    iterator(pointer p, pointer jump_at, pointer jump_to) : p_(p), jump_at_(jump_at), jump_to_(jump_to) {}
    pointer p_ = nullptr, jump_at_ = nullptr, jump_to_ = nullptr;
  };
  text_op_range(const text_object_ops* opening, const text_object_ops& own) : own_(own) {
    if (opening && !opening->empty()) opening_ = opening;
  }
  iterator begin() const {
    if (!opening_) return {own_.data(), nullptr, nullptr};
    return {opening_->data(), opening_->data() + opening_->size(), own_.data()};
  }
  iterator end() const { return {own_.data() + own_.size(), nullptr, nullptr}; }
  std::size_t size() const { return (opening_ ? opening_->size() : 0) + own_.size(); }
  bool empty() const { return size() == 0; }

 private:
  const text_object_ops* opening_ = nullptr;
  const text_object_ops& own_;
};

// "BT", the operators, "ET". The opening operations most of a page's words
// have in common (their colour, render mode and spacing) are shared by
// every text object that opens with them rather than copied into each:
// `opening`, drawn before the object's own `ops`. The object is the one
// sequence of the two: equality and order look at it, never at where it is
// split, and whatever edits the operations edits a flattened() copy.
struct text_object {
  text_object() = default;
  text_object(text_object_ops own, std::shared_ptr<const text_object_ops> shared_opening = nullptr)
      : ops(std::move(own)), opening(std::move(shared_opening)) {}
  text_object_ops ops;
  std::shared_ptr<const text_object_ops> opening;
  text_op_range all() const { return {opening.get(), ops}; }
  friend bool operator==(const text_object& a, const text_object& b);
  friend std::weak_ordering operator<=>(const text_object& a, const text_object& b);
};
// t's operations, all its own.
text_object flattened(const text_object& t);

// ---- XObjects ----

struct image_xobject_id {
  std::string name;
  ZELVAR_GIR_ORDER(image_xobject_id)
};
struct form_xobject_id {
  std::string name;
  ZELVAR_GIR_ORDER(form_xobject_id)
};
struct from_image_id {
  images::image_id image;
  std::optional<zelvar::filter::direct_image_filter> direct_filter;
  gir::conversion conversion;
  ZELVAR_GIR_ORDER(from_image_id)
};
// Pixels the system generated itself: shared, never copied, and compared by
// identity, since comparing their bytes would cost as much as the pixels.
struct generated_pixels {
  std::shared_ptr<const images::image_internal> pixels;
  friend bool operator==(const generated_pixels& a, const generated_pixels& b) { return a.pixels == b.pixels; }
  friend std::strong_ordering operator<=>(const generated_pixels& a, const generated_pixels& b) {
    return std::compare_three_way{}(a.pixels.get(), b.pixels.get());
  }
};
struct from_generated_image {
  image::image_info info;
  generated_pixels pixels;
  gir::conversion conversion;
  std::optional<image::image_smask> smask;
  ZELVAR_GIR_ORDER(from_generated_image)
};
// Paints the unit square of the current user space.
using image_xobject = std::variant<from_image_id, from_generated_image>;

struct form_xobject {
  graphics_object form_body;
  matrix::matrix form_matrix;
  gir_bbox::corners form_bbox;
  ZELVAR_GIR_ORDER(form_xobject)
};

// ---- Transparency ----

enum class transparency_group_colorspace : std::uint8_t {
  transparency_group_colorspace_inherit,
  transparency_group_colorspace_sRGB,
  transparency_group_colorspace_linearRGB,
  transparency_group_colorspace_for_clippath_mask,
  transparency_group_colorspace_match_colorconv_target
};
struct transparency_group_xobject {
  graphics_object transp_group_body;
  std::optional<gir_bbox::corners> transp_group_bbox;
  transparency_group_colorspace transp_group_colorspace =
      transparency_group_colorspace::transparency_group_colorspace_inherit;
  ZELVAR_GIR_ORDER(transparency_group_xobject)
};
enum class svg_mask_color_interpolation : std::uint8_t {
  svg_mask_color_interpolation_sRGB,
  svg_mask_color_interpolation_linearRGB
};
enum class soft_mask_luminosity_calc : std::uint8_t { pdf_luminosity_matches_svg, pdf_luminosity_may_differ_from_svg };
struct luminosity {
  svg_mask_color_interpolation interpolation;
  soft_mask_luminosity_calc calc;
  ZELVAR_GIR_ORDER(luminosity)
};
struct alpha {
  ZELVAR_GIR_ORDER(alpha)
};
using soft_mask_from_group_subtype_info = std::variant<luminosity, alpha>;
struct soft_mask_from_group {
  transparency_group_xobject group;
  soft_mask_from_group_subtype_info subtype;
  ZELVAR_GIR_ORDER(soft_mask_from_group)
};
using soft_mask_for_transparency_group = std::variant<none, soft_mask_from_group>;

enum class maybe_add_invisible_text : std::uint8_t { do_add_invisible_text, do_not_add_invisible_text };

// ---- The node alternatives ----

// The children in order, with no save/restore between them.
struct compound {
  std::vector<graphics_object> children;
  ZELVAR_GIR_ORDER(compound)
};
struct annotated {
  graphics_object object;
  gir::annotation annotation;
  ZELVAR_GIR_ORDER(annotated)
};
struct special_graphics_state {
  special_graphics_state_op op;
  ZELVAR_GIR_ORDER(special_graphics_state)
};
struct image_xobject_do {
  image_xobject_id id;
  boxed<image_xobject> image;
  ZELVAR_GIR_ORDER(image_xobject_do)
};
struct form_xobject_do {
  form_xobject_id id;
  form_xobject form;
  ZELVAR_GIR_ORDER(form_xobject_do)
};
struct transparency_group {
  transparency_group_xobject group;
  soft_mask_for_transparency_group mask;
  ZELVAR_GIR_ORDER(transparency_group)
};
// The content drawn through a filter effect.
struct filter {
  boxed<zelvar::filter::resolved_filter> resolved;
  zelvar::filter::filter_params params;
  css::filter_props::zelvar_filter_resolution resolution;
  gir::conversion conversion;
  maybe_add_invisible_text invisible_text = maybe_add_invisible_text::do_not_add_invisible_text;
  graphics_object content;
  ZELVAR_GIR_ORDER(filter)
};

#undef ZELVAR_GIR_ORDER

using node_variant = std::variant<compound, annotated, graphics_state, special_graphics_state, text_state,
                                  path_object, text_object, image_xobject_do, form_xobject_do,
                                  transparency_group, filter>;

struct node {
  node_variant v;
};

template <class T>
  requires node_alternative<std::remove_cvref_t<T>>
graphics_object::graphics_object(T&& alternative) : p_(make_of(std::forward<T>(alternative))) {}

template <class T>
std::shared_ptr<const node> graphics_object::make_of(T&& alternative) {
  // Every filter node, made or copied, is made from its alternative here,
  // whichever route to its node is taken below.
  if constexpr (std::is_same_v<std::remove_cvref_t<T>, filter>) count_filter();
  if constexpr (std::is_same_v<T, text_object> || std::is_same_v<T, compound> || std::is_same_v<T, annotated>)
    return make(std::move(alternative));
  else
    return make(node{node_variant(std::forward<T>(alternative))});
}

template <class T>
const T* graphics_object::get_if() const {
  return std::get_if<T>(&p_->v);
}

// ---- Builders (all pure; none fails) ----

// The empty drawing: compound of no children, one shared node.
const graphics_object& empty();

graphics_object to_graphics_object(const graphics_object& g);
graphics_object to_graphics_object(const graphics_state_op& op);
graphics_object to_graphics_object(const text_object& t);
graphics_object to_graphics_object(const path_object& p);
// [] gives empty(), [x] gives x itself, more a compound in order.
graphics_object to_graphics_object(const std::vector<graphics_object>& l);
graphics_object to_graphics_object(std::vector<graphics_object>&& l);
template <class T>
graphics_object to_graphics_object(const std::vector<T>& l) {
  std::vector<graphics_object> out;
  out.reserve(l.size());
  for (const T& x : l) out.push_back(to_graphics_object(x));
  return to_graphics_object(std::move(out));
}
template <class T>
graphics_object to_graphics_object(const rlist::rlist<T>& l) {
  return to_graphics_object(rlist::to_list(l));
}
template <class T>
graphics_object to_graphics_object(const std::optional<T>& x) {
  return x ? to_graphics_object(*x) : empty();
}

// first, then second. An empty compound operand disappears. A compound
// second operand lends its children, and a compound first then lends its
// own too; before any other second, a non-empty compound first stays one
// child. For lists the caller gives up, the overload below moves their
// handles rather than copying them.
graphics_object append(const graphics_object& first, const graphics_object& second);
// The drawing append(to_graphics_object(first), to_graphics_object(second))
// makes, from lists the caller gives up: their handles are moved into the
// result rather than copied into a compound made of each list first and
// then copied again. Painters end every box with such a pair of lists.
graphics_object append(std::vector<graphics_object>&& first, std::vector<graphics_object>&& second);
template <class X, class Y>
graphics_object append_converted(const X& x, const Y& y) {
  return append(to_graphics_object(x), to_graphics_object(y));
}

graphics_object save(const graphics_object& x);
template <class X>
graphics_object save_restore(const X& x) {
  return save(to_graphics_object(x));
}
graphics_object special_op(const special_graphics_state_op& op);
graphics_object concat_matrix(const matrix::matrix& m);
graphics_object concat_matrix_precision(const matrix::matrix& m, pdf::content::precision p);
template <class X>
graphics_object with_transform(const matrix::matrix& m, const X& x) {
  return save(append(concat_matrix(m), to_graphics_object(x)));
}
template <class X>
graphics_object with_transform_precision(const matrix::matrix& m, pdf::content::precision p, const X& x) {
  return save(append(concat_matrix_precision(m, p), to_graphics_object(x)));
}
template <class X>
graphics_object with_maybe_transform(const std::optional<matrix::matrix>& m, const X& x) {
  return m ? with_transform(*m, x) : to_graphics_object(x);
}

graphics_object clip_to_path(const std::vector<subpath>& l);
graphics_object clip_to_subpath(const subpath& s);
template <class X>
graphics_object with_clip_subpath(const subpath& s, const X& x) {
  return save(append(clip_to_subpath(s), to_graphics_object(x)));
}
template <class X>
graphics_object with_maybe_clip_subpath(const std::optional<subpath>& s, const X& x) {
  return s ? with_clip_subpath(*s, x) : to_graphics_object(x);
}
// A list handed over (a temporary) becomes the path's as it is; one lent
// is copied.
graphics_object fill_nonzero_path(const std::vector<subpath>& l);
graphics_object fill_nonzero_path(std::vector<subpath>&& l);
graphics_object fill_nonzero_subpath(const subpath& s);
graphics_object fill_evenodd_path(const std::vector<subpath>& l);
graphics_object fill_evenodd_path(std::vector<subpath>&& l);
graphics_object fill_evenodd_subpath(const subpath& s);
graphics_object stroke_path(const std::vector<subpath>& l);
graphics_object stroke_path(std::vector<subpath>&& l);
graphics_object stroke_subpath(const subpath& s);
// rect(p, q.x - p.x, q.y - p.y): negative sizes when q lies left of or below p.
subpath rect_from_corners(point p, point q);
point copy_point(point p);

matrix::matrix matrix_int_to_matrix(const matrix_int& m);
text_object_ops graphics_state_ops_in_text(const std::vector<graphics_state_op>& ops);

// ---- Queries ----

// Through annotations: a compound all of whose children are empty.
bool is_empty(const graphics_object& g);
// Whether drawing g leaves the graphics state changed.
bool modifies_graphics_state(const graphics_object& g);
// Whether g holds only state, no painting.
bool paints_nothing(const graphics_object& g);
// Strips compounds with a single non-empty child and save/restores.
graphics_object unwrap_single(const graphics_object& g);

}  // namespace zelvar::gir
