/*
 * Cuts text into lines greedily. Break opportunities are gathered once for the whole text as byte
 * offsets; each round then picks the farthest one that fits, up to the next forced break, by
 * repeated measuring. If not even the first one fits, the same search runs over the ends of
 * grapheme clusters. Each line starts where the last one broke, so white space dropped from a
 * line's string still counts in the offsets.
 */
#include "textbreak/simple_linebreak.h"

#include <algorithm>
#include <optional>

#include "base/utf8.h"
#include "textbreak/thai_break.h"
#include "unicode/grapheme_clusters.h"
#include "unicode/uax14/uax14.h"

namespace zelvar::simple_linebreak {

namespace {

using uax14::break_opportunity;
using uax14::linebreak;

bool is_space_byte(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The opportunities of UAX #14 with the Thai word boundaries merged in.
std::vector<linebreak> opportunities(const log::log& g, const resource::loader::loader& l, const std::string& text) {
  std::vector<linebreak> breaks = uax14::linebreaks(text);
  codepoint::unicodes cps = utf8::string_to_list(text);
  if (!thai_break::has_thai(cps)) return breaks;
  std::vector<int> positions = thai_break::thai_word_boundaries(cps, thai_break::break_positions(g, l, cps));
  if (positions.empty()) return breaks;
  // Byte offset of each code point start; the text is well formed, so the
  // decode and the walk agree.
  std::vector<size_t> starts;
  starts.reserve(cps.size() + 1);
  for (size_t at = 0; at < text.size();) {
    starts.push_back(at);
    auto one = utf8::decode_one(std::string_view(text).substr(at));
    if (!one) break;
    at += one->length;
  }
  std::vector<linebreak> thai;
  for (int p : positions) {
    // Position 0 would give an empty line, and the text's end has no entry in starts, so both are
    // dropped. With Thai letters of 3 bytes each, position 2 becomes byte offset 6.
    if (p <= 0 || static_cast<size_t>(p) >= starts.size()) continue;
    thai.push_back({starts[static_cast<size_t>(p)], break_opportunity::allowed_break});
  }
  // std::merge needs sorted input, and std::unique below removes only neighbours, which the merge
  // makes of equal entries.
  std::sort(thai.begin(), thai.end());
  std::vector<linebreak> merged;
  std::merge(breaks.begin(), breaks.end(), thai.begin(), thai.end(), std::back_inserter(merged));
  merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
  return merged;
}

struct line_measure {
  const std::string& text;
  const measure_fn& measure;
  double max_width;

  // The end of the line from start to end without trailing white space.
  size_t trimmed_end(size_t start, size_t end) const {
    while (end > start && is_space_byte(text[end - 1])) --end;
    return end;
  }
  bool fits(size_t start, size_t end) const {
    // Trailing white space is not measured, so a line may break after a space that would itself
    // pass the maximum.
    size_t e = trimmed_end(start, end);
    codepoint::unicodes cps = utf8::string_to_list(std::string_view(text).substr(start, e - start));
    return max_width >= measure(cps);
  }
};

// The last of the ends ends[lo..hi] whose line from start fits, if any.
// Probes gallop out from lo (lo, lo+1, lo+3, ...) until one does not fit
// or hi is reached, then bisect between the last fit and the first misfit.
template <class End>
std::optional<size_t> farthest_fitting(const line_measure& m, size_t start, size_t lo, size_t hi, End end_of) {
  // With lo 0, hi 10 and ends fitting up to 4, the probes 0, 1 and 3 fit and 7 does not; bisecting
  // 4 to 6 then tries 5 and 4 and returns 4. This holds only if no end fits beyond one that does
  // not.
  std::optional<size_t> best;
  size_t step = 1;
  size_t probe = lo;
  size_t bad = hi + 1;
  while (true) {
    if (m.fits(start, end_of(probe))) {
      best = probe;
      if (probe == hi) return best;
      probe = std::min(hi, lo + 2 * step - 1);
      step *= 2;
    } else {
      bad = probe;
      break;
    }
  }
  size_t a = best ? *best + 1 : lo;
  size_t b = bad;  // exclusive
  while (a < b) {
    size_t mid = a + (b - a) / 2;
    if (m.fits(start, end_of(mid))) {
      best = mid;
      a = mid + 1;
    } else {
      b = mid;
    }
  }
  return best;
}

}  // namespace

std::vector<break_result> break_lines(const log::log& g, const resource::loader::loader& l, const measure_fn& measure,
                                      double max_width, int max_lines, std::string_view raw) {
  std::optional<std::string> repaired = utf8::sanitize(raw);
  const std::string text = repaired ? std::move(*repaired) : std::string(raw);
  std::vector<linebreak> opps = opportunities(g, l, text);
  line_measure m{text, measure, max_width};
  std::vector<break_result> lines;
  size_t line_start = 0;
  size_t current = 0;
  int remaining = max_lines;
  while (remaining > 0 && current < opps.size()) {
    size_t d = current;
    while (d < opps.size() && opps[d].opportunity != break_opportunity::mandatory_break) ++d;
    // With no forced break ahead, the search runs to the last opportunity.
    if (d == opps.size()) d = opps.size() - 1;
    size_t chosen;
    auto found = farthest_fitting(m, line_start, current, d, [&](size_t i) { return opps[i].index; });
    if (found) {
      chosen = opps[*found].index;
    } else {
      std::vector<size_t> ends =
          grapheme_clusters::cluster_ends(text, line_start, m.trimmed_end(line_start, opps[d].index));
      if (ends.empty()) break;
      auto cluster = farthest_fitting(m, line_start, 0, ends.size() - 1, [&](size_t i) { return ends[i]; });
      // Falls back to the first cluster even when it is too wide, so that the loop still advances.
      chosen = ends[cluster.value_or(0)];
    }
    lines.push_back({chosen, text.substr(line_start, m.trimmed_end(line_start, chosen) - line_start)});
    // A cut inside a word leaves current alone, so the rest of that word is tried against the same
    // opportunity on the next line. Otherwise the opportunities used up are skipped.
    if (chosen >= opps[current].index) {
      while (current < opps.size() && opps[current].index <= chosen) ++current;
    }
    line_start = chosen;
    --remaining;
  }
  return lines;
}

result<std::vector<break_result>> break_lines(const break_lines_info&, int, std::string_view) {
  return make_error("font selection is not built yet");
}

}  // namespace zelvar::simple_linebreak
