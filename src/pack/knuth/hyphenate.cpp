#include "pack/knuth/hyphenate.h"

#include <cmath>

#include "hyph/apply_case.h"
#include "hyph/hyph.h"
#include "pack/costs/break_tuning.h"
#include "unicode/language_tag.h"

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

// A word that hyphenates: the memo's cut and what its pieces and penalties
// take from the word.
// The cut is lent by the dictionary's memo (hyph::lend_split_word) and read
// before the memo is asked again; `made` holds a cut the memo does not keep.
struct word_cut {
  const box_alt::word* word = nullptr;
  const hyph::word_pieces* cut = nullptr;
  const std::shared_ptr<const hyph::word_pieces>* kept = nullptr;  // the memo's handle, if it keeps the cut
  std::shared_ptr<const hyph::word_pieces> made;
  std::vector<double> extra;  // empty away from an explicit break, where every extra cost is 0
  css::box::writing_mode writing_mode = css::box::writing_mode::horizontal;

  std::size_t count() const { return cut->pieces.size(); }
  // Built from their fields, each kind straight in its variant: an item
  // made empty and filled after is zero-filled whole first (it is
  // value-initialised, and the box again for its kind), and a kind moved in
  // as a variant is visited to be moved and again to be destroyed.
  knuth piece(std::size_t i) const {
    const text_common& t = every_field_listed(word->t);
    // Unmeasured, width and graphemes left for measuring to fill. The
    // memo's own texts: a word cut again shares them. The handle is taken
    // on the cut, whose count lies beside the pieces just read, rather
    // than on a count of each text's own, cold by now.
    return knuth(std::in_place_type<knuth_alt::box>,
                 box_alt::non_word{text_common{.graphemes = {},
                                               .styles = t.styles,
                                               .direction = t.direction,
                                               .writing_mode = writing_mode},
                                   shared_text(hyph::piece_text(made ? made : *kept, i))});
  }
  // The penalty after piece i (not the last). A word in the first line's
  // styles is cut only for a later line.
  knuth penalty(std::size_t i) const {
    const text_common& t = word->t;
    return knuth(std::in_place_type<knuth_alt::penalty>,
                 penalty_alt::soft{.penalty_content = {},
                                   .penalty_styles = t.styles,
                                   .later_lines_only = t.first_line().has_value()},
                 real(cut->pieces[i].cost + word->hyphenation_cost + (extra.empty() ? 0.0 : extra[i])));
  }
};

// A word that its style and the pass let be cut, whatever lies around it:
// what its cut is asked with.
struct askable {
  const box_alt::word* word = nullptr;
  const css::style::style* style = nullptr;
  const css::text::patterns_url* url = nullptr;
  hyph::hyph* store = nullptr;
};
std::optional<askable> askable_word(const general& g, const knuth& item) {
  auto* w = box_as<box_alt::word>(item);
  if (!w || !w->t.style().ptr()) return std::nullopt;
  const css::style::style& s = *w->t.style();
  if (css::style::hyphens(s) != css::text::hyphens::auto_) return std::nullopt;
  if (!css::text::white_space_wraps(css::style::white_space(s))) return std::nullopt;
  auto* url = std::get_if<css::text::patterns_url>(&css::style::hyphenate_patterns(s).v);
  if (!url) return std::nullopt;
  auto* store = static_cast<hyph::hyph*>(g.hyph.ptr().get());
  if (!store || !g.log.ptr() || !g.loader.ptr()) return std::nullopt;
  return askable{w, &s, url, store};
}

// The dictionary's cut of the word under the limits, lent (see
// hyph::lend_split_word).
const std::shared_ptr<const hyph::word_pieces>* lent_cut(hyph::hyphen_dictionary& dict, long before, long after,
                                                         const box_alt::word& w,
                                                         std::shared_ptr<const hyph::word_pieces>& made) {
  const auto* cut = hyph::kept_by_text(dict, before, after, w.text.handle());
  return cut ? cut : hyph::lend_split_word(dict, before, after, w.text.handle(), made);
}

// hyphenate_word with the nearest previous item and the item after the word
// (either may be none), the only ones of their lists it reads: the walk to
// the next word makes no list for them. Total fit's walk lets a word go by
// the style tests (askable_word) and the first-line test below without
// asking (declines_by_style): keep the two alike.
std::optional<word_cut> cut_word(const general& g, std::int64_t n, const knuth* previous, const knuth& item,
                                 const knuth* next) {
  const auto a = askable_word(g, item);
  if (!a) return std::nullopt;
  const box_alt::word* w = a->word;
  const css::style::style& s = *a->style;
  if (n == 1 && w->t.first_line()) return std::nullopt;
  if (previous && std::holds_alternative<knuth_alt::penalty>(*previous) && !is_hard_penalty(*previous))
    return std::nullopt;
  const css::text::patterns_url* url = a->url;
  hyph::hyph* store = a->store;
  // The style's own text, not a copy per word: most words asked for are
  // answered by the dictionary's memo at a fraction of copying it.
  const auto& tag = s.zelvar_lang_value;
  const std::string_view lang = tag ? std::string_view(language_tag::to_string(*tag)) : std::string_view();

  bool break_before = previous && is_hard_penalty(*previous), break_after = next && is_hard_penalty(*next);
  long min_before = static_cast<long>(css::style::hyphenate_before(s));
  long min_after = static_cast<long>(css::style::hyphenate_after(s));
  if (break_after) min_after = std::max(min_after, 4L);
  if (break_before) min_before = std::max(min_before, 5L);
  // A third of the words asked for are too short for any break. Under the
  // style whose entry the store holds, that entry has been loaded and
  // checked already (dictionary_of), and split_word would answer null
  // before reading it: the word is let go here without either call. Under
  // another style the general way below runs, which may load and check a
  // dictionary first.
  if (store->owner.get() == static_cast<const void*>(w->t.style().ptr().get()) &&
      hyph::too_short_to_cut(min_before, min_after, w->text.str()))
    return std::nullopt;
  // The dictionary by the word's style: the words of a paragraph share
  // one, and its address finds the entry without comparing pattern URLs.
  hyph::hyphen_dictionary& dict = hyph::dictionary_of(w->t.style().ptr(), *g.log.ptr(), *g.loader.ptr(), url->loc, lang, *store);
  std::shared_ptr<const hyph::word_pieces> made;
  const auto* cut = lent_cut(dict, min_before, min_after, *w, made);
  if (!cut || (*cut)->pieces.size() < 2) return std::nullopt;
  const hyph::word_pieces* pieces = cut->get();  // read before `made` moves: it may be the one
  word_cut out{w, pieces, cut == &made ? nullptr : cut, std::move(made), {}, g.writing_mode};
  if (break_before || break_after) {
    bool german = lang == "de" || lang.starts_with("de-");
    out.extra = hyphen_position_costs(out.cut->clusters, break_before, break_after, german);
  }
  return out;
}

}  // namespace

bool left_whole(const general& g, const knuth& item) {
  const auto a = askable_word(g, item);
  if (!a) return true;
  // The trace sees every ask the layout makes: one made here would be
  // traced too, and a walk that stops short asks fewer.
  if (hyphen_dict::trace_switch()) return false;
  // A hard break before or after the word only raises these (cut_word),
  // and a break kept under the larger limits is one under these; a soft
  // one before it, or the first line's styles, only keep the word whole.
  const long before = static_cast<long>(css::style::hyphenate_before(*a->style));
  const long after = static_cast<long>(css::style::hyphenate_after(*a->style));
  if (hyph::too_short_to_cut(before, after, a->word->text.str())) return true;
  hyph::hyphen_dictionary* dict = hyph::loaded_dictionary(a->word->t.style().ptr(), a->url->loc, *a->store);
  if (!dict) return false;
  std::shared_ptr<const hyph::word_pieces> made;
  const auto* cut = lent_cut(*dict, before, after, *a->word, made);
  return !cut || (*cut)->pieces.size() < 2;
}

std::optional<std::vector<knuth>> hyphenate_word(const general& g, std::int64_t n, const items& before,
                                                 const knuth& item, const items& after) {
  auto c = cut_word(g, n, before.empty() ? nullptr : &before.head(), item, after.empty() ? nullptr : &after.head());
  if (!c) return std::nullopt;
  std::vector<knuth> out;
  out.reserve(2 * c->count() - 1);
  for (std::size_t i = 0; i < c->count(); ++i) {
    out.push_back(c->piece(i));
    if (i + 1 < c->count()) out.push_back(c->penalty(i));
  }
  return out;
}

// Flattened: the walk asks at nearly every break it reaches, and the word
// test (cut_word) was a call of its own for every word passed.
[[gnu::flatten]] std::optional<items> hyphenate_next_word(std::int64_t n, const general& g,
                                                          const items& previous_reversed, const items& rest,
                                                          std::size_t within, std::size_t* word_at) {
  // Most walks find no word to cut, and most stop at the first item: the
  // walk reads the cells in place, and lists are made only when a word is
  // cut, straight from the cut (back to front) in front of the items after
  // the word.
  const knuth* before = previous_reversed.empty() ? nullptr : &previous_reversed.head();
  std::size_t passed = 0;
  for (auto it = rest.begin(), end = rest.end(); it != end && passed < within; ++passed) {
    const knuth& h = *it;
    if (std::holds_alternative<knuth_alt::penalty>(h) || std::holds_alternative<knuth_alt::forced_break>(h)) break;
    if (std::holds_alternative<knuth_alt::glue>(h) && before && glue_may_break_after(*before)) break;
    ++it;
    // Only a word can be cut: the items between words (opens, closes, other
    // boxes, glue that cannot break) are passed without the call.
    const auto c = box_as<box_alt::word>(h) ? cut_word(g, n, before, h, it == end ? nullptr : &*it) : std::nullopt;
    if (c) {
      if (word_at) *word_at = passed;
      std::vector<const knuth*> front;
      front.reserve(passed);
      for (auto p = rest.begin(); front.size() < passed; ++p) front.push_back(&*p);
      // Each new cell takes the list built so far: its handle passes on
      // rather than being counted up for the cell and down as it is replaced.
      // Pieces and penalties are made in their cells, in front of the items
      // after the word (`it` is past it).
      items out = items::from(it);
      for (std::size_t i = c->count(); i-- > 0;) {
        if (i + 1 < c->count()) out = cons_made([&] { return c->penalty(i); }, std::move(out));
        out = cons_made([&] { return c->piece(i); }, std::move(out));
      }
      for (auto p = front.rbegin(); p != front.rend(); ++p) out = cons_taking(**p, std::move(out));
      return out;
    }
    before = &h;
  }
  return std::nullopt;
}

}  // namespace zelvar::pack::knuth
