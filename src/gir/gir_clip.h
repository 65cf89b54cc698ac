#pragma once
// The clip-extents analysis. It walks a drawing in drawing order, tracking
// the part of the graphics state that decides where paint lands, and gives
// at once: the device box of what is visibly painted; a pruned copy of the
// drawing without the paintings that lie wholly outside the clip, with
// transparency groups whose members never overlap dissolved into their
// parent and dead state removed; and, for the patterns asked about and for
// every gradient soft mask, the user-space box of what they paint.
// Device space is the space of the drawing's root. Pure: callers on several
// threads may run it at once.
#include <compare>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "gir/gir.h"
#include "gir/gir_text_bbox.h"

namespace zelvar::gir_clip {

using geom::real;
using gir::graphics_object;
using gir_bbox::bbox;
using gir_bbox::maybe_bbox;

// A page area (top, bottom, left, right) used as the starting clip.
struct clip_area {
  real top, bottom, left, right;
  friend bool operator==(const clip_area&, const clip_area&) = default;
  friend auto operator<=>(const clip_area&, const clip_area&) = default;
};

// The soft mask in force: none, a gradient's soft mask (its extent is
// tracked), or a group's (not tracked).
struct soft_mask_from_group {
  friend bool operator==(const soft_mask_from_group&, const soft_mask_from_group&) = default;
  friend auto operator<=>(const soft_mask_from_group&, const soft_mask_from_group&) = default;
};
using clip_gs_soft_mask = std::variant<gir::none, pdf::content::soft_mask_for_gradient_pattern, soft_mask_from_group>;

// The pattern names whose extents are wanted; shared by every state of a run.
struct pattern_names {
  std::shared_ptr<const std::set<std::string>> names;
  bool contains(const std::string& n) const { return names && names->count(n) != 0; }
  friend bool operator==(const pattern_names& a, const pattern_names& b) {
    return a.names == b.names || (a.names && b.names && *a.names == *b.names);
  }
  friend auto operator<=>(const pattern_names& a, const pattern_names& b) {
    static const std::set<std::string> none;
    return (a.names ? *a.names : none) <=> (b.names ? *b.names : none);
  }
};

struct clip_gs {
  pattern_names patterns_requiring_extents;
  maybe_bbox clip_bbox;  // device space; absent: unclipped
  matrix::matrix ctm;
  real line_width = 1.0;
  pdf::content::stroke_linecap line_cap = pdf::content::stroke_linecap::butt;
  pdf::content::stroke_linejoin line_join = pdf::content::stroke_linejoin::miter;
  real miter_limit = 10.0;
  std::optional<std::string> pattern_stroke, pattern_fill;
  pdf::content::blend_mode blend_mode = pdf::content::blend_mode::bm_normal;
  real alpha_fill = 1.0;
  clip_gs_soft_mask soft_mask;
  real text_character_spacing = 0.0, text_font_size = 0.0;
  pdf::content::text_render_mode text_render_mode = pdf::content::text_render_mode::fill;
  friend bool operator==(const clip_gs&, const clip_gs&) = default;
  friend auto operator<=>(const clip_gs&, const clip_gs&) = default;
};

// Transparency tracking: outside any group that might dissolve; in a group
// that must stay; in a group that might dissolve, with the device boxes its
// members painted so far (held oldest first).
struct not_in_transparency_group {
  friend bool operator==(const not_in_transparency_group&, const not_in_transparency_group&) = default;
  friend auto operator<=>(const not_in_transparency_group&, const not_in_transparency_group&) = default;
};
struct current_transparency_group_is_required {
  friend bool operator==(const current_transparency_group_is_required&,
                         const current_transparency_group_is_required&) = default;
  friend auto operator<=>(const current_transparency_group_is_required&,
                          const current_transparency_group_is_required&) = default;
};
struct current_transparency_group {
  std::vector<bbox> painted;
  friend bool operator==(const current_transparency_group&, const current_transparency_group&) = default;
  friend auto operator<=>(const current_transparency_group&, const current_transparency_group&) = default;
};
using tg = std::variant<not_in_transparency_group, current_transparency_group_is_required, current_transparency_group>;

using pattern_extents = std::map<std::string, gir_bbox::corners>;
using soft_mask_extents = std::map<pdf::content::soft_mask_for_gradient_pattern, gir_bbox::corners>;
struct pattern_and_soft_mask_extents {
  gir_clip::pattern_extents pattern_extents;
  gir_clip::soft_mask_extents soft_mask_extents;
  friend bool operator==(const pattern_and_soft_mask_extents&, const pattern_and_soft_mask_extents&) = default;
  friend auto operator<=>(const pattern_and_soft_mask_extents&, const pattern_and_soft_mask_extents&) = default;
};

struct clip_result {
  graphics_object pruned;
  std::optional<gir_bbox::corners> extent;  // absent: nothing visibly painted
  pattern_and_soft_mask_extents extents;
};

// Every box and extent returned is finite: a painting with a coordinate that
// is not finite has no box and is pruned.
clip_result clip_extents(const std::set<std::string>& patterns, const std::optional<clip_area>& clip,
                         const graphics_object& tree, const gir_text_bbox::font_provider& fonts);

// Whether b overlaps some box of the list in an area.
bool overlaps_any(const bbox& b, const std::vector<bbox>& l);
// Alpha constants multiplied by k, throughout the drawing; a form XObject is a
// broken invariant here ("multiply_alpha_constants: form xobject").
graphics_object multiply_alpha_constants(const graphics_object& g, double k);
// How far a CSS filter function spreads a box, in filter pixel space.
bbox filter_func_extents(const css::filter_props::filter_func& f, const bbox& b);

}  // namespace zelvar::gir_clip
