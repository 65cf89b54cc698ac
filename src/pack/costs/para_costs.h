#pragma once
// The process-wide cost block of line and page breaking: 98 float words.
// Words 0 to 47 are the coefficients (p0, p1, p2) of four piecewise quadratic
// curves of the adjustment ratio, four pieces each, stored curve after curve
// and piece after piece; words 48 to 97 are named parameters. The block starts
// with the built-in values and may be rewritten whole, once per job, by the
// typesetting style patch; nothing else writes it.
//
// Every read and the rewrite take the global lock (foreign_lock). No reader
// relies on two words being read together: a lone word is read under a hold
// of its own, and the words of a curve, which a price needs all at once, under
// one hold between them. A patch applied by one job is seen by the others
// from their next read on.
//
// The curve words are not free numbers: they derive from 16 curve values and
// the knots (the 66 patch values), so that a patch tunes shapes, not
// coefficients. The derivation keeps the two jumps at the first and second
// knots that the tuned curves were fitted with.
#include <array>
#include <cstdint>
#include <mutex>

#include "pack/costs/break_tuning_words.h"

namespace zelvar::para_costs {

inline constexpr int block_words = 98;
inline constexpr int patch_values = 66;
using cost_block = std::array<double, block_words>;
using patch_inputs = std::array<double, patch_values>;

// The four curves, in block order; each is 12 words from 12·curve.
enum class curve { shrink = 0, stretch = 1, shrink_de = 2, stretch_de = 3 };

// The 66 values a patch file supplies when it is present but short, and the
// values built into the program (they differ in a few curve values: the
// built-in stretch curve has no last-piece term, and the _de curves carry the
// rounding of the table they were fitted to).
const patch_inputs& patch_defaults();
const patch_inputs& built_in_inputs();

// The block the inputs give: words 0 to 47 by the curve derivation (the y
// values from inputs 0 to 15, the shrink knots from 16 to 18, the stretch
// knots from 20 to 22), words 48 to 97 the inputs 16 to 65 as they are.
cost_block block_from_inputs(const patch_inputs& in);

// The block in effect at start-up.
const cost_block& built_in_block();

// One word, read under the global lock.
double word(int index);

// Coefficient k (0, 1, 2 for p0, p1, p2) of piece (1 to 4) of a curve.
double curve_coefficient(curve c, int piece, int k);

// Rewrites every word. The caller holds the global lock (the patch loader
// does, around its parse), so no reader sees half a block.
void replace_block_locked(const cost_block& block);

// A copy of the whole block under one hold of the lock, for tests and for
// restoring a block a test changed.
cost_block snapshot();
void restore(const cost_block& block);

// The named words 16 to 80: one getter each, named as its parameter.
#define ZELVAR_COST_GETTER(name, index) double name();
ZELVAR_PARA_COSTS_WORDS(ZELVAR_COST_GETTER)
#undef ZELVAR_COST_GETTER

// The index of each of those words in the block.
namespace word_index {
#define ZELVAR_COST_INDEX(name, index) inline constexpr int name = index;
ZELVAR_PARA_COSTS_WORDS(ZELVAR_COST_INDEX)
#undef ZELVAR_COST_INDEX
}  // namespace word_index

// The words one call of a line breaker prices with. Each word is read from
// the block under the lock the first time the call asks for it, by its
// getter (a ratio's curve: every word that curve may read, together under
// one hold, at the call's first price on it), and kept for the rest of the
// call: a breaker weighs hundreds of lines a paragraph, and one lock per
// word per line was a good part of its time.
// A patch that lands during a call is seen from the call's next read on
// (the next call, for the words it has read already); nothing relies on two
// words being read together. One per call, never shared between threads.
class call_words {
 public:
  // Inlined: a price asks for a few words, each with a constant index.
  [[gnu::always_inline]] double get(int index) {
    const auto i = static_cast<unsigned>(index);
    if (i < static_cast<unsigned>(block_words) && (have_[i >> 6] >> (i & 63) & 1)) return v_[i];
    return read(index);
  }
  double curve_coefficient(curve c, int piece, int k) {
    if (piece < 1 || piece > 4 || k < 0 || k > 2) no_coefficient();
    return get(12 * static_cast<int>(c) + 3 * (piece - 1) + k);
  }
  // Whether the call has read every word of `mask` (bit i for word i, of
  // words 0 to 63), and such a word: a price that may read any of a set of
  // words reads them straight once the call has them all.
  bool have_all(std::uint64_t mask) const { return (have_[0] & mask) == mask; }
  // Reads the words of `mask` the call lacks under one hold of the lock: a
  // curve's first price wants some fifteen at once, and a hold apiece was
  // most of what that price cost (a call of a walk prices on two curves).
  void read_missing(std::uint64_t mask);
  double known(int index) const { return v_[static_cast<unsigned>(index)]; }
#define ZELVAR_COST_GETTER(name, index) \
  double name() { return get(index); }
  ZELVAR_PARA_COSTS_WORDS(ZELVAR_COST_GETTER)
  ZELVAR_BREAK_TUNING_WORDS(ZELVAR_COST_GETTER)
#undef ZELVAR_COST_GETTER

 private:
  double read(int index);
  [[noreturn]] static void no_coefficient();
  std::array<double, block_words> v_{};
  std::uint64_t have_[2] = {0, 0};
  static_assert(block_words <= 128, "have_ holds one bit per word");
};

}  // namespace zelvar::para_costs
