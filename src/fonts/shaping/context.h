#pragma once
// Glyph skipping and sequence matching, shared by substitution and
// positioning. A lookup's flag word says which glyphs its matching passes
// over (by GDEF class); contextual rules match backtrack, input and lookahead
// sequences around a position. Matching reads nothing of a glyph record but
// its glyph id, through a glyph_view, so one implementation serves every
// record kind. Nothing here changes the glyphs or allocates.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "fonts/shaping/layout.h"

namespace zelvar::glyphery::context {

enum class mark_handling : uint8_t { keep_marks, ignore_marks, ignore_other_mark_classes };

struct match_flags {
  bool ignore_bases = false;
  bool ignore_ligatures = false;
  mark_handling marks = mark_handling::keep_marks;
  uint8_t mark_class = 0;
  // Bits 0x0001 and 0x0010 (right to left, mark filtering set) play no part
  // in skipping.
  static match_flags from_lookup_flag(uint16_t flag);
  bool keeps_everything() const {
    return !ignore_bases && !ignore_ligatures && marks == mark_handling::keep_marks;
  }
};

// A read-only view of glyph ids over any record list.
struct glyph_view {
  const void* data = nullptr;
  size_t count = 0;
  uint16_t (*id_at)(const void* data, size_t i) = nullptr;
  size_t size() const { return count; }
  uint16_t id(size_t i) const { return id_at(data, i); }
};

// False when the glyph is passed over under the flags; without GDEF no glyph is.
bool is_unignored(const match_flags& f, const layout::glyph_definitions* gdef, uint16_t glyph);
std::optional<size_t> previous_unignored(const match_flags& f, const layout::glyph_definitions* gdef,
                                         const glyph_view& g, size_t pos);
std::optional<size_t> next_unignored(const match_flags& f, const layout::glyph_definitions* gdef,
                                     const glyph_view& g, size_t pos);
// next_unignored `count` times; count 0 gives pos itself.
std::optional<size_t> skip_unignored(const match_flags& f, const layout::glyph_definitions* gdef,
                                     const glyph_view& g, size_t pos, size_t count);
std::optional<size_t> first_unignored(const match_flags& f, const layout::glyph_definitions* gdef,
                                      const glyph_view& g);

struct match_sequence {
  enum class kind : uint8_t { empty, glyphs, classes, coverages };
  kind k = kind::empty;
  const uint16_t* values = nullptr;              // glyphs or classes
  const layout::coverage_ref* coverages = nullptr;
  const layout::class_def* classes = nullptr;
  size_t length = 0;

  static match_sequence of_glyphs(const std::vector<uint16_t>& v) {
    return {kind::glyphs, v.data(), nullptr, nullptr, v.size()};
  }
  static match_sequence of_classes(const layout::class_def& cd, const std::vector<uint16_t>& v) {
    return {kind::classes, v.data(), nullptr, &cd, v.size()};
  }
  static match_sequence of_coverages(const layout::coverage_ref* c, size_t n) {
    return {kind::coverages, nullptr, c, nullptr, n};
  }
};

bool match_element(const match_sequence& s, size_t k, uint16_t glyph);

struct match_result {
  bool matched = false;
  size_t last = 0;
};
match_result match_forward(const match_flags& f, const layout::glyph_definitions* gdef,
                           const match_sequence& s, const glyph_view& g, size_t pos);
bool match_chain(const match_sequence& backtrack, const match_sequence& input,
                 const match_sequence& lookahead, const match_flags& f,
                 const layout::glyph_definitions* gdef, const glyph_view& g, size_t pos);

// A rule that matched: its sequences (borrowing the subtable, which the
// caller keeps alive through its lookup) and its nested lookup records.
struct matched_rule {
  match_sequence backtrack, input, lookahead;
  const std::vector<layout::sequence_lookup_record>* lookup_records = nullptr;
};

struct match_context {
  const layout::glyph_definitions* gdef = nullptr;
  match_flags flags;
  glyph_view glyphs;
  size_t pos = 0;
};

layout::read_result<std::optional<matched_rule>> find_context_rule(const layout::sequence_context& s,
                                                                   const match_context& m);
layout::read_result<std::optional<matched_rule>> find_chain_context_rule(
    const layout::chained_sequence_context& s, const match_context& m);
layout::read_result<std::optional<uint16_t>> find_reverse_chain_substitute(
    const layout::reverse_chain_single_subst& s, const match_context& m);

}  // namespace zelvar::glyphery::context
