/*
 * Turns explicit levels into final ones, in place. The sequence is cut into runs of equal explicit
 * level, and each run passes through the weak, neutral and implicit rules of UAX #9 in that order,
 * seeing its neighbours only as a direction at either edge. Later rules read the classes that
 * earlier ones rewrote, so the passes cannot be swapped.
 */
#include "unicode/bidi_rules.h"

namespace zelvar::bidi_rules {

namespace {

using C = bidi_class;

bool is_neutral(C c) { return c == C::b || c == C::s || c == C::ws || c == C::on; }
C direction_of(int level) { return level % 2 == 0 ? C::l : C::r; }

// Weak types, neutrals and implicit levels of one level run [s, t).
void resolve_run(std::span<C> cls, std::span<int> levels, size_t s, size_t t, C sos, C eos) {
  // W1: marks and boundary neutrals take the class before them.
  C prev = sos;
  for (size_t i = s; i < t; ++i) {
    if (cls[i] == C::nsm || cls[i] == C::bn) cls[i] = prev;
    // Read after the rewrite, so a series of marks all takes the class before the first.
    prev = cls[i];
  }
  // W2, W3.
  C last_strong = sos;
  for (size_t i = s; i < t; ++i) {
    if (cls[i] == C::l || cls[i] == C::r || cls[i] == C::al) last_strong = cls[i];
    // Needs Arabic letters still distinct from other right-to-left ones; the next pass merges
    // them.
    if (cls[i] == C::en && last_strong == C::al) cls[i] = C::an;
  }
  for (size_t i = s; i < t; ++i)
    if (cls[i] == C::al) cls[i] = C::r;
  // W4: a single separator between two numbers of one kind.
  for (size_t i = s + 1; i < t; ++i) {
    C before = cls[i - 1];
    // EN CS EN becomes three EN, but in EN CS CS EN neither separator has equal numbers on both
    // sides, and both stay.
    C after = i + 1 < t ? cls[i + 1] : eos;
    if (before != after) continue;
    if (before == C::en && (cls[i] == C::es || cls[i] == C::cs)) cls[i] = C::en;
    else if (before == C::an && cls[i] == C::cs) cls[i] = C::an;
  }
  // W5: terminators next to a European number.
  for (size_t i = s; i < t;) {
    if (cls[i] != C::et) {
      ++i;
      continue;
    }
    size_t k = i;
    while (k < t && cls[k] == C::et) ++k;
    C before = i == s ? sos : cls[i - 1];
    C after = k == t ? eos : cls[k];
    if (before == C::en || after == C::en)
      for (size_t j = i; j < k; ++j) cls[j] = C::en;
    i = k;
  }
  // W6, W7.
  last_strong = sos;
  for (size_t i = s; i < t; ++i) {
    if (cls[i] == C::es || cls[i] == C::et || cls[i] == C::cs) cls[i] = C::on;
    if (cls[i] == C::l || cls[i] == C::r) last_strong = cls[i];
    // In a level 0 run, a number after L thus stays at level 0, while one after R ends at level 2.
    if (cls[i] == C::en && last_strong == C::l) cls[i] = C::l;
  }
  // N1: neutrals between two units of one direction take it; numbers count
  // as right-to-left.
  last_strong = sos;
  for (size_t i = s; i < t;) {
    if (!is_neutral(cls[i])) {
      if (cls[i] == C::l) last_strong = C::l;
      else if (cls[i] == C::r || cls[i] == C::en || cls[i] == C::an) last_strong = C::r;
      ++i;
      continue;
    }
    size_t k = i;
    while (k < t && is_neutral(cls[k])) ++k;
    C after = k == t ? eos : cls[k];
    C to = C::on;
    if (last_strong == C::l && after == C::l) to = C::l;
    else if (last_strong == C::r && (after == C::r || after == C::en || after == C::an)) to = C::r;
    // ON means the two sides do not agree; the neutrals then take the direction of their level
    // below.
    if (to != C::on)
      for (size_t j = i; j < k; ++j) cls[j] = to;
    i = k;
  }
  // N2, I1, I2.
  for (size_t i = s; i < t; ++i) {
    int level = levels[i];
    if (is_neutral(cls[i])) cls[i] = direction_of(level);
    if (level % 2 == 0) {
      if (cls[i] == C::r) levels[i] = level + 1;
      else if (cls[i] == C::an || cls[i] == C::en) levels[i] = level + 2;
    } else if (cls[i] == C::l || cls[i] == C::en || cls[i] == C::an) {
      levels[i] = level + 1;
    }
  }
}

}  // namespace

void resolve_levels(std::span<bidi_class> classes, std::span<int> levels, int base_level) {
  size_t n = classes.size();
  int previous_level = base_level;
  for (size_t s = 0; s < n;) {
    int level = levels[s];
    size_t t = s;
    while (t < n && levels[t] == level) ++t;
    // Still an explicit level, as resolving has not reached t. For levels 0 0 1 0 with base 0, the
    // first run ends with R, the direction of max(0, 1).
    int next_level = t < n ? levels[t] : base_level;
    C sos = direction_of(std::max(level, previous_level));
    C eos = direction_of(std::max(level, next_level));
    resolve_run(classes, levels, s, t, sos, eos);
    // The explicit level, not levels[s], which the run may have raised.
    previous_level = level;
    s = t;
  }
}

}  // namespace zelvar::bidi_rules
