/*
 * Holds the cost numbers that line pricing reads, in one block shared by the whole process. A pure
 * derivation turns 66 inputs into 98 words, at compile time for the start-up block and at run time
 * for a patch, whose block is then copied in whole. Readers go through word(), which locks for a
 * single word, or through call_words, which keeps what it has read and marks it with one bit per
 * word. Code that already holds the lock uses replace_block_locked, which takes none.
 */
#include "pack/costs/para_costs.h"

#include <bit>

#include "base/abort.h"
#include "base/foreign_lock.h"

namespace zelvar::para_costs {

namespace {

constexpr patch_inputs k_patch_defaults = {
    72.667067, 99.390494, 87.768512, 90.48,                  // shrink curve values
    17.266161, 31.438493, 55.007081, 10.0,                   // stretch curve values
    24.0,      38.227113, 33.75712,  34.8,                   // shrink_de
    6.640831,  12.091728, 24.0,      4.0,                    // stretch_de
    -1.0,      -2.0,      -3.0,      -4.0,                   // shrink knots, limit
    1.0,       2.0,       3.0,       271.523876,             // stretch knots, unread
    32.0,      25.0,      5.0,                               // line costs
    64.0,      196.0,     50.0,      12.0,     80.0,         // last line
    14.958007, 1024.0,    20.100978, 7.25,                   // hyphenated lines
    100.0,     30.0,      15.0,      1280.0,                 // line starts, ragged
    13.0,      52.0,      2.0,       20.0,     426.6666666667,  // unread
    0.628662,  0.98,      0.867177,  0.95,                   // first-line weights
    20.0,      300.0,     50.0,      50.0,     25.0,     40.0,  // item costs
    256.0,     16.0,      4.0,       16.0,     16.0,     16384.0,
    32.0,      1024.0,    384.0,     128.0,    32.0,
};

constexpr patch_inputs built_in_values() {
  patch_inputs v = k_patch_defaults;
  // With y4 at zero the last stretch piece has no squared term: past the knot at 3 the cost goes
  // on in a straight line, rising 207.42 per unit of ratio.
  v[7] = 0.0;
  v[9] = 38.227112;
  v[10] = 33.757126;
  v[11] = 34.800003;
  v[12] = 6.640839;
  v[13] = 12.091721;
  return v;
}
constexpr patch_inputs k_built_in_inputs = built_in_values();

// One curve's four pieces a + b·x + c·x² from its values y1..y4 and knots
// k1..k3. Pieces 3 and 4 continue piece 2 with equal value and slope as if
// piece 2 started from (y2 − y1)·k1²; piece 2 itself starts from y1·k1², so
// the curve jumps at k1 and at k2 and is smooth at k3.
constexpr void derive_curve(cost_block& b, int first_word, const double* y, const double* k,
                            bool shrink) {
  const double y1 = y[0], y2 = y[1], y3 = y[2], y4 = y[3];
  const double k1 = k[0], k2 = k[1], k3 = k[2];
  // The slope at k2 is 2·e and the value there is d + 2·e·k2; pieces 3 and 4 are both built on
  // these. For the built-in stretch curve e is 48.70 and d is −111.58, so piece 3 starts at 83.24
  // where piece 2 ended at 86.33.
  const double d = y2 * (k1 * k1 - k2 * k2) - y1 * k1 * k1;
  const double e = y2 * (k2 - k1) + y1 * k1;
  const double pieces[4][3] = {
      {0.0, 0.0, y1},
      {y1 * k1 * k1, 2 * k1 * (y1 - y2), y2},
      {y3 * k2 * k2 + d, 2 * (e - y3 * k2), y3},
      {y4 * k3 * k3 + y3 * (k2 * k2 - k3 * k3) + d, 2 * (y3 * (k3 - k2) + e - y4 * k3), y4},
  };
  for (int p = 0; p < 4; ++p) {
    b[first_word + 3 * p] = pieces[p][0];
    // Shrink pieces are priced as p0 − p1·x + p2·x², so the middle coefficient is stored negated
    // and the two signs cancel. Changing one without the other would bend the curve the wrong way.
    b[first_word + 3 * p + 1] = shrink ? -pieces[p][1] : pieces[p][1];
    b[first_word + 3 * p + 2] = pieces[p][2];
  }
}

constexpr cost_block derive_block(const patch_inputs& in) {
  cost_block b{};
  const double shrink_knots[3] = {in[16], in[17], in[18]};
  const double stretch_knots[3] = {in[20], in[21], in[22]};
  derive_curve(b, 0, &in[0], shrink_knots, true);
  derive_curve(b, 12, &in[4], stretch_knots, false);
  derive_curve(b, 24, &in[8], shrink_knots, true);
  derive_curve(b, 36, &in[12], stretch_knots, false);
  // The knots go into the block as well as into the coefficients, because pricing compares a ratio
  // with them to pick the piece. Input 19, the shrink limit, lands in word 51 and shapes no
  // coefficient.
  for (int i = 16; i < patch_values; ++i) b[i + 32] = in[i];
  return b;
}

constexpr cost_block k_built_in_block = derive_block(k_built_in_inputs);

// The live block; written only under the global lock.
constinit cost_block g_block = k_built_in_block;

}  // namespace

const patch_inputs& patch_defaults() { return k_patch_defaults; }
const patch_inputs& built_in_inputs() { return k_built_in_inputs; }
cost_block block_from_inputs(const patch_inputs& in) { return derive_block(in); }
const cost_block& built_in_block() { return k_built_in_block; }

double word(int index) {
  if (index < 0 || index >= block_words) abort::abort("para_costs.word: index out of range");
  std::lock_guard hold(foreign_lock::foreign_calls());
  return g_block[index];
}

double curve_coefficient(curve c, int piece, int k) {
  if (piece < 1 || piece > 4 || k < 0 || k > 2)
    abort::abort("para_costs.curve_coefficient: no such piece or coefficient");
  return word(12 * static_cast<int>(c) + 3 * (piece - 1) + k);
}

double call_words::read(int index) {
  const double v = word(index);  // checks the index
  // The cast waits until word() has refused a negative index. Word 70, for example, is then bit 6
  // of have_[1].
  const auto i = static_cast<unsigned>(index);
  v_[i] = v;
  have_[i >> 6] |= std::uint64_t{1} << (i & 63);
  return v;
}

void call_words::read_missing(std::uint64_t mask) {
  // Words the call already has are left out, so a patch that lands midway does not change a value
  // it has priced with.
  std::uint64_t missing = mask & ~have_[0];
  if (!missing) return;
  std::lock_guard hold(foreign_lock::foreign_calls());
  // Each round clears the lowest set bit: a mask of 20 reads word 2, then word 4.
  for (; missing; missing &= missing - 1) {
    const int i = std::countr_zero(missing);
    v_[static_cast<unsigned>(i)] = g_block[static_cast<std::size_t>(i)];
  }
  have_[0] |= mask;
}

void call_words::no_coefficient() { abort::abort("para_costs.curve_coefficient: no such piece or coefficient"); }

void replace_block_locked(const cost_block& block) { g_block = block; }

cost_block snapshot() {
  std::lock_guard hold(foreign_lock::foreign_calls());
  return g_block;
}

void restore(const cost_block& block) {
  std::lock_guard hold(foreign_lock::foreign_calls());
  g_block = block;
}

#define ZELVAR_COST_GETTER(name, index) \
  double name() { return word(index); }
ZELVAR_PARA_COSTS_WORDS(ZELVAR_COST_GETTER)
#undef ZELVAR_COST_GETTER

}  // namespace zelvar::para_costs
