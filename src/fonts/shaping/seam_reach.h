#pragma once
// Where a run of glyphs may be cut without changing how it shapes: between
// two glyphs that no lookup of the font can read together. A line of text
// without spaces grows by a few characters at each break; what lies before
// such a seam shapes the same whatever follows it, and what follows shapes
// the same without what lies before, so the run need not be shaped whole
// again each time it grows.
//
// The answer is drawn from the font's tables alone, for every lookup they
// hold (whatever the features asked for), so it holds for any run: a lookup
// reads glyphs together only where they match its coverage, classes or
// sequences, and substitution can turn a glyph into another that does, so a
// glyph counts with every glyph it can become.
#include <cstdint>
#include <utility>
#include <vector>

#include "fonts/shaping/layout.h"

namespace zelvar::glyphery::seam_reach {

// The glyphs one lookup may read together with a glyph after them (its
// left side) or before them (its right side), counted with what they can
// become; `all` for a side every glyph stands on (a class-based rule that matches any glyph, a
// pair whose second glyph may be any, a lookup that skips bases).
struct side {
  layout::glyph_set glyphs;
  bool all = false;
  bool holds(uint16_t g) const { return all || glyphs.holds(g); }
};

class reach {
 public:
  // From every lookup of GSUB and GPOS (a null cache is a table the font
  // lacks). An error when a lookup cannot be read: no seam is then known
  // to be free.
  static layout::read_result<reach> of(layout::table_cache* gsub, layout::table_cache* gpos,
                                       const layout::glyph_definitions* gdef);
  // Whether a run holding `before` then `after`, next to each other, shapes
  // as the run up to `before` and the run from `after` shaped apart, end to
  // end: no lookup can read both, and neither is a glyph a lookup may skip
  // (a ligature, component or mark by GDEF), which would let a lookup read
  // past it.
  bool free(uint16_t before, uint16_t after) const;

  // Of each lookup that reads two glyphs together, left then right.
  const std::vector<std::pair<side, side>>& sides() const { return sides_; }

 private:
  std::vector<std::pair<side, side>> sides_;
  const layout::glyph_definitions* gdef_ = nullptr;
};

// Whether a character maps and shapes the same beside any other, the
// font's lookups aside: a letter, number or punctuation mark of a script
// whose shaper reorders or composes nothing, which takes no joining form
// and is no mark, joiner, selector or modifier that stays with the
// character before it. A seam between two such characters is a seam
// between their glyphs; `reach` says whether the font may read across it.
bool stands_alone(char32_t c);

}  // namespace zelvar::glyphery::seam_reach
