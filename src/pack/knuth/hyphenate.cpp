#include "pack/knuth/hyphenate.h"

#include <cmath>

#include "hyph/apply_case.h"
#include "hyph/hyph.h"
#include "pack/costs/break_tuning.h"
#include "pack/costs/style_access.h"

namespace zelvar::pack::knuth {

std::vector<double> hyphen_position_costs(const std::vector<std::int64_t>& clusters, bool before, bool after,
                                          bool german) {
  std::int64_t total = 0;
  for (auto g : clusters) total += g;
  std::int64_t p = before ? 1 : after ? -(total + 1) : 0;
  std::optional<std::int64_t> limit;
  if (before && after) limit = total;
  double p_before = german ? break_tuning::hyphen_before_break_cost_de() : break_tuning::hyphen_before_break_cost();
  double p_after = german ? break_tuning::hyphen_after_break_cost_de() : break_tuning::hyphen_after_break_cost();
  std::vector<double> out;
  for (std::size_t i = 0; i + 1 < clusters.size(); ++i) {
    if (p == 0) {
      out.push_back(0);
      continue;
    }
    p += clusters[i];
    double t, cost_p;
    if (p < 0) {
      t = static_cast<double>(p + 5);
      cost_p = p_before;
    } else {
      std::int64_t d = p - 1;
      if (limit) d = std::min(d, *limit - d);
      t = static_cast<double>(6 - d);
      cost_p = p_after;
    }
    out.push_back(t < 1 ? cost_p * (0.5 + 0.5 * std::exp(t / 8)) : 2 * cost_p * (t + 1));
  }
  return out;
}

namespace {

// hyphenate_word with the nearest previous item and the item after the word
// (either may be none), the only ones of their lists it reads: the walk to
// the next word makes no list for them.
std::optional<std::vector<knuth>> hyphenate_after(const general& g, std::int64_t n, const knuth* previous,
                                                  const knuth& item, const knuth* next) {
  auto* w = box_as<box_alt::word>(item);
  if (!w || !w->t.style.ptr()) return std::nullopt;
  const css::style::style& s = *w->t.style;
  if (n == 1 && w->t.first_line) return std::nullopt;
  if (css::style::hyphens(s) != css::text::hyphens::auto_) return std::nullopt;
  if (!css::text::white_space_wraps(css::style::white_space(s))) return std::nullopt;
  auto* url = std::get_if<css::text::patterns_url>(&css::style::hyphenate_patterns(s).v);
  if (!url) return std::nullopt;
  if (previous && std::holds_alternative<knuth_alt::penalty>(*previous) && !is_hard_penalty(*previous))
    return std::nullopt;
  auto* store = static_cast<hyph::hyph*>(g.hyph.ptr().get());
  if (!store || !g.log.ptr() || !g.loader.ptr()) return std::nullopt;
  std::string lang = style_access::lang_string(s);

  bool break_before = previous && is_hard_penalty(*previous), break_after = next && is_hard_penalty(*next);
  long min_before = static_cast<long>(css::style::hyphenate_before(s));
  long min_after = static_cast<long>(css::style::hyphenate_after(s));
  if (break_after) min_after = std::max(min_after, 4L);
  if (break_before) min_before = std::max(min_before, 5L);
  auto cut = hyph::split_word(*g.log.ptr(), *g.loader.ptr(), url->loc, lang, *store, min_before, min_after,
                              w->text.str());
  if (!cut || cut->pieces.size() < 2) return std::nullopt;
  const auto& pieces = cut->pieces;
  // Away from an explicit break every point's extra cost is 0.
  std::vector<double> extra;
  if (break_before || break_after) {
    bool german = lang == "de" || lang.rfind("de-", 0) == 0;
    extra = hyphen_position_costs(cut->clusters, break_before, break_after, german);
  }

  std::vector<knuth> out;
  out.reserve(2 * pieces.size() - 1);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    text_common t;
    t.font_req = w->t.font_req;
    t.style = w->t.style;
    t.first_line = w->t.first_line;
    t.direction = w->t.direction;
    t.writing_mode = g.writing_mode;
    // The memo's own texts: a word cut again shares them.
    out.push_back(make_box(box_alt::non_word{std::move(t), shared_text(cut->texts[i])}));
    if (i + 1 < pieces.size())
      out.push_back(knuth_alt::penalty{penalty_alt::soft{0, {}, w->t.font_req, w->t.style, w->t.first_line},
                                       pieces[i].cost + w->hyphenation_cost + (extra.empty() ? 0.0 : extra[i])});
  }
  return out;
}

}  // namespace

std::optional<std::vector<knuth>> hyphenate_word(const general& g, std::int64_t n, const items& before,
                                                 const knuth& item, const items& after) {
  return hyphenate_after(g, n, before.empty() ? nullptr : &before.head(), item,
                         after.empty() ? nullptr : &after.head());
}

hyphenated hyphenate_next_word(std::int64_t n, const general& g, const items& previous_reversed, const items& rest) {
  // Most walks find no word to cut, and most stop at the first item: the
  // walk reads the cells in place, and lists are made only when a word is
  // cut.
  const knuth* before = previous_reversed.empty() ? nullptr : &previous_reversed.head();
  std::size_t passed = 0;
  for (auto it = rest.begin(), end = rest.end(); it != end; ++passed) {
    const knuth& h = *it;
    if (std::holds_alternative<knuth_alt::penalty>(h) || std::holds_alternative<knuth_alt::forced_break>(h)) break;
    if (std::holds_alternative<knuth_alt::glue>(h) && before && glue_may_break_after(*before)) break;
    ++it;
    if (auto pieces = hyphenate_after(g, n, before, h, it == end ? nullptr : &*it)) {
      std::vector<knuth> front;
      front.reserve(passed);
      items after = rest;
      for (; front.size() < passed; after = after.tail()) front.push_back(after.head());
      return {from_vector(std::move(front), from_vector(std::move(*pieces), after.tail())), true};
    }
    before = &h;
  }
  return {rest, false};
}

}  // namespace zelvar::pack::knuth
