#pragma once
// Removes graphics- and text-state settings that change nothing painted, and
// drawing parts that became empty. Inside each save/restore block a backward
// liveness pass keeps a setting only when a later painting in the block needs
// that parameter and no later setting of it comes first; inside text objects
// text-state settings are deferred forward until a show needs them.
#include <compare>
#include <optional>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "gir/gir.h"

namespace zelvar::gir_simplify {

using gir::graphics_object;

// What the content concerned needs from the content before it.
struct required_graphics_state {
  bool ctm_or_clip_path = false, line_width = false, line_cap = false, line_join = false, miter_limit = false,
       line_dash = false, overprint_stroke = false, overprint_fill = false, overprint_mode = false,
       blend_mode = false, alpha_stroke = false, alpha_fill = false, soft_mask = false, color_stroke = false,
       color_fill = false, character_spacing = false, text_font_and_size = false, text_render_mode = false;
  friend bool operator==(const required_graphics_state&, const required_graphics_state&) = default;
  friend auto operator<=>(const required_graphics_state&, const required_graphics_state&) = default;
};

// One text-state parameter inside a text object: not set so far, set and
// written, or set and not yet written.
template <class T>
struct unchanged {
  friend bool operator==(const unchanged&, const unchanged&) = default;
  friend auto operator<=>(const unchanged&, const unchanged&) = default;
};
template <class T>
struct changed {
  T value;
  friend bool operator==(const changed&, const changed&) = default;
  friend auto operator<=>(const changed&, const changed&) = default;
};
template <class T>
struct deferred {
  T value;
  friend bool operator==(const deferred&, const deferred&) = default;
  friend auto operator<=>(const deferred&, const deferred&) = default;
};
template <class T>
using setting = std::variant<unchanged<T>, changed<T>, deferred<T>>;

struct font_and_size {
  fonts::font_id font = 0;
  geom::real size;
  friend bool operator==(const font_and_size&, const font_and_size&) = default;
  friend auto operator<=>(const font_and_size&, const font_and_size&) = default;
};

struct text_state_delta {
  setting<geom::real> d_character_spacing;
  setting<font_and_size> d_text_font_and_size;
  setting<pdf::content::text_render_mode> d_text_render_mode;
  setting<pdf::content::tm> d_text_matrix_and_tlm;
  std::optional<matrix::point> d_text_position;
  friend bool operator==(const text_state_delta&, const text_state_delta&) = default;
  friend auto operator<=>(const text_state_delta&, const text_state_delta&) = default;
};

// Blocks simplified during one analysis run, by their save node. A walk that
// meets such a node again takes the remembered block instead of walking it
// anew, so that simplifying at every level of a deep nest stays linear.
// Simplification is idempotent, which makes the remembered result the one a
// new walk would give.
class block_memo {
 public:
  struct entry {
    graphics_object save_node;  // keeps the key alive
    graphics_object block;
    required_graphics_state required;
  };
  const entry* find(const graphics_object& save_node) const;
  void remember(const graphics_object& save_node, graphics_object block, const required_graphics_state& required);

 private:
  std::unordered_map<const gir::node*, entry> entries_;
};

graphics_object simplify_object(const graphics_object& g, block_memo* memo = nullptr);
// save(simplify_object(x)), remembered in the memo.
graphics_object save_simplified(const graphics_object& x, block_memo& memo);
std::pair<graphics_object, required_graphics_state> simplify_block(const graphics_object& x);
graphics_object simplify_to_object(const graphics_object& g);
gir::text_object_ops simplify_text_ops(const gir::text_object_ops& ops);
std::pair<gir::text_object_ops, required_graphics_state> simplify_text_ops_required(
    const gir::text_object_ops& ops, const required_graphics_state& after);
// Absent when an operator is a show; otherwise the state settings as nodes
// (line moves mean nothing outside a text object and go).
std::optional<std::vector<graphics_object>> text_ops_without_show(const gir::text_object_ops& ops);
gir::soft_mask_for_transparency_group simplify_soft_mask(const gir::soft_mask_for_transparency_group& mask);
std::pair<std::vector<graphics_object>, required_graphics_state> simplify_sequence(
    const std::vector<graphics_object>& nodes, const required_graphics_state& after);

}  // namespace zelvar::gir_simplify
