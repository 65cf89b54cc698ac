#include "pack/knuth/line_ends.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <span>
#include <vector>

#include "base/abort.h"
#include "unicode/unicode_props.h"
#include "base/textbuf.h"
#include "prepack/text.h"
#include "prepack/text_chars.h"

namespace zelvar::pack::knuth {

namespace {

// The item queries the measuring loops ask of every item, in forms the
// compiler sees through.
template <class T>
bool box_is(const knuth& k) {
  const auto* b = std::get_if<knuth_alt::box>(&k);
  return b && std::holds_alternative<T>(b->b);
}
bool is_close(const knuth& k) { return box_is<box_alt::close>(k); }
bool is_open(const knuth& k) { return box_is<box_alt::open_ref>(k); }
bool is_newline(const knuth& k) { return box_is<box_alt::newline>(k); }
bool word_like(const knuth& k) { return box_is<box_alt::word>(k) || box_is<box_alt::non_word>(k); }
const text_common* text_fields(const knuth& k) {
  const auto* b = std::get_if<knuth_alt::box>(&k);
  if (!b) return nullptr;
  if (const auto* w = std::get_if<box_alt::word>(&b->b)) return &w->t;
  if (const auto* w = std::get_if<box_alt::non_word>(&b->b)) return &w->t;
  if (const auto* w = std::get_if<box_alt::grapheme_seq>(&b->b)) return &w->t;
  if (const auto* w = std::get_if<box_alt::glyph_index>(&b->b)) return &w->t;
  if (const auto* w = std::get_if<box_alt::counter>(&b->b)) return &w->t;
  return nullptr;
}
bool is_glue(const knuth& k) { return std::holds_alternative<knuth_alt::glue>(k); }
bool is_penalty(const knuth& k) { return std::holds_alternative<knuth_alt::penalty>(k); }

bool is_real_glue(const knuth& k) {
  auto* g = std::get_if<knuth_alt::glue>(&k);
  return g && std::holds_alternative<glue_alt::glue>(g->g);
}

bool is_marker(const knuth& k) {
  return std::holds_alternative<knuth_alt::script_func_tail>(k) ||
         std::holds_alternative<knuth_alt::script_func_head>(k) || std::holds_alternative<knuth_alt::footnote>(k);
}

// Items made of a reversed prefix (latest first) in front of a tail.
items prepend_reversed(const std::vector<knuth>& latest_first, items tail) {
  for (auto it = latest_first.rbegin(); it != latest_first.rend(); ++it) tail = cons_taking(*it, std::move(tail));
  return tail;
}

}  // namespace

line_styles styles_for_line(std::int64_t n, const req_ref& own_req, const style_ref& own_style,
                            const maybe_first_line& fl) {
  if (n == 1 && fl) return {fl->font_req, fl->style, true};
  return {own_req, own_style, false};
}

bool first_line_keeps_text(const css::style::style& s) {
  return css::style::text_transform(s) == css::text::text_transform::none;
}

std::u32string first_line_transform(const css::style::style& s, const std::u32string& text) {
  if (first_line_keeps_text(s)) return text;
  textbuf::textbuf t = prepack::text::apply_text_transform(s, textbuf::textbuf{codepoint::unicodes(text.begin(), text.end())});
  return std::u32string(t.tb.begin(), t.tb.end());
}

run_texts first_line_run_texts(const css::style::style& s, const run_in_parts& from,
                               std::span<const std::u32string* const> own) {
  const css::text::text_transform tt = css::style::text_transform(s);
  if (tt == css::text::text_transform::none) return run_texts(own);
  // A word's pieces of punctuation alone leave its capital to the first
  // piece that holds more.
  std::size_t capital = own.size();
  if (tt == css::text::text_transform::capitalize && !from.capital_given)
    for (std::size_t j = 0; j < own.size() && capital == own.size(); ++j)
      if (prepack::text::takes_capital(*own[j])) capital = j;
  return run_texts(own, tt, capital);
}

// ---- Line ends ----

items trim_line_end(const items& line_reversed) {
  trimmed_end t = trim_line_end_parts(line_reversed);
  return prepend_reversed(t.kept, t.rest);
}

namespace {

// The items the trailing scan keeps as they are. take_finished_line and
// finished_measure_fast (src/pack/breakers/line_scan.cpp) repeat this and
// trim_scan for lines ending in spaces and forced breaks, and
// kept_end_start and extend_from's scan back to the last word repeat
// trim_scan, through this, for lines whose last word is followed only by
// glue and items kept whole: change them all.
bool kept_whole(const knuth& k) {
  return is_marker(k) || std::holds_alternative<knuth_alt::forced_break>(k) || is_newline(k) || is_close(k) ||
         box_as<box_alt::outflow_block>(k) || is_outflow_inline_block(k);
}

// The trailing scan over a line given latest first, through iterators
// whose items are knuth: the items kept (latest first), and how many
// items the scan passed. take_finished_line and finished_measure_fast
// (src/pack/breakers/line_scan.cpp) repeat this for lines ending in spaces
// and forced breaks, and kept_end_start and extend_from's scan back to the
// last word for lines whose last word is followed only by glue and items
// kept whole: change them all.
template <class It>
std::size_t trim_scan(It it, It end, std::vector<knuth>& kept) {
  std::size_t scanned = 0;
  while (it != end) {
    const knuth& k = *it;
    // Most scans stop at the line's last word, which none of the tests
    // below keeps or passes. trimmed_line_width (src/pack/para/para_minmax.cpp)
    // hands the scan only the items after that word, relying on this stop,
    // and trim_stops_at answers for this test alone.
    if (word_like(k)) break;
    It n1 = it;
    ++n1;
    // An inline element that holds only a line feed stays whole.
    if (is_close(k) && n1 != end && is_newline(*n1)) {
      It n2 = n1;
      ++n2;
      if (n2 != end && is_open(*n2)) {
        kept.push_back(k);
        kept.push_back(*n1);
        kept.push_back(*n2);
        it = ++n2;
        scanned += 3;
        continue;
      }
    }
    if (is_glue(k)) {
      it = n1;
      ++scanned;
      continue;
    }
    if (kept_whole(k)) {
      kept.push_back(k);
      it = n1;
      ++scanned;
      continue;
    }
    if (auto* cs = box_as<box_alt::charlike_space>(k)) {
      auto ws = cs->style.ptr() ? css::style::white_space(*cs->style) : css::text::white_space::normal;
      if (cs->code_point != 0xA0 && css::text::white_space_collapses(ws)) {
        box_alt::charlike_space z = *cs;
        z.width = 0;
        z.rule = space_width_alt::zero{};
        kept.push_back(make_box(z));
        it = n1;
        ++scanned;
        continue;
      }
    }
    break;
  }
  return scanned;
}

// Iterates records backwards, latest first, as their items.
struct back_first_items {
  const item_record* p;  // one past the record read next
  const knuth& operator*() const { return *p[-1].item; }
  back_first_items& operator++() {
    --p;
    return *this;
  }
  friend bool operator==(const back_first_items& a, const back_first_items& b) { return a.p == b.p; }
};

// Iterates pointers to items as the items themselves.
template <class It = const knuth* const*>
struct deref_it {
  It p;
  const knuth& operator*() const { return **p; }
  deref_it& operator++() {
    ++p;
    return *this;
  }
  friend bool operator==(const deref_it& a, const deref_it& b) { return a.p == b.p; }
};

}  // namespace

trimmed_end trim_line_end_parts(const items& line_reversed) {
  trimmed_end t;
  t.scanned = trim_scan(line_reversed.begin(), line_reversed.end(), t.kept);
  t.rest = line_reversed;
  for (std::size_t i = 0; i < t.scanned; ++i) t.rest = t.rest.tail();
  return t;
}

bool trim_stops_at(const knuth& k) { return word_like(k); }

std::size_t trim_line_end_scan(std::span<const knuth> line, std::vector<knuth>& kept) {
  return trim_scan(line.rbegin(), line.rend(), kept);
}

namespace {

template <class Line>
bool holds_word_pieces(const Line& line) {
  // Three in a row: word, seam, word.
  const knuth* a = nullptr;
  const knuth* b = nullptr;
  for (const knuth& c : line) {
    if (a && b && is_word_or_non_word(*a) && is_joinable_seam(*b) && is_word_or_non_word(c)) return true;
    a = b;
    b = &c;
  }
  return false;
}

}  // namespace

bool has_word_pieces(const items& line) { return holds_word_pieces(line); }
bool has_word_pieces(std::span<const knuth> line) { return holds_word_pieces(line); }

namespace {

// A word or non_word box's shared fields, for building the joined box.
const text_common& word_common(const knuth& k) {
  if (auto* w = box_as<box_alt::word>(k)) return w->t;
  return box_as<box_alt::non_word>(k)->t;
}

// A text with a box's fields, mapped for line n: styles_for_line's
// choice, borrowed, so that no handle is counted up and down for the call.
mapped_text map_for_line(const text_measurer& m, std::int64_t n, const text_common& t, const std::u32string& text) {
  const auto ls = borrowed_styles(n, t.font_req(), t.style(), t.first_line());
  if (ls.first_line && ls.style.ptr())
    return m.map(ls.font_req, *ls.style, t.direction, t.writing_mode, first_line_transform(*ls.style, text));
  return m.map(ls.font_req, *ls.style, t.direction, t.writing_mode, text);
}

// The fields of a box with t's request, styles and direction whose text
// is `text`, mapped for line n. Made field by field: a copy of t had its
// graphemes counted up only to be replaced by the mapping's, which are
// taken over here. Every field of text_common is named (as word_cut::piece
// names them in hyphenate.cpp).
text_common remapped_fields(const text_measurer& m, std::int64_t n, const text_common& source,
                            const std::u32string& text) {
  const text_common& t = every_field_listed(source);
  mapped_text mt = map_for_line(m, n, t, text);
  return text_common{.width = mt.advance,
                     .graphemes = std::move(mt.graphemes),
                     .styles = t.styles,
                     .direction = t.direction,
                     .writing_mode = t.writing_mode};
}

// A non_word box of `text` with t's request, styles and direction, mapped
// for line n: a joined word. Made straight in its variant, not moved in
// through the box's.
knuth remapped_non_word(const text_measurer& m, std::int64_t n, const text_common& t, std::u32string text) {
  text_common nt = remapped_fields(m, n, t, text);
  return knuth(std::in_place_type<knuth_alt::box>, box_alt::non_word{std::move(nt), shared_text(std::move(text))});
}

// A word box with its text replaced, mapped again for line n.
knuth remapped_word(const text_measurer& m, std::int64_t n, const knuth& k, std::u32string text) {
  if (auto* w = box_as<box_alt::word>(k)) {
    text_common nt = remapped_fields(m, n, w->t, text);
    return knuth(std::in_place_type<knuth_alt::box>,
                 box_alt::word{std::move(nt), shared_text(std::move(text)), w->hyphenation_cost});
  }
  return remapped_non_word(m, n, box_as<box_alt::non_word>(k)->t, std::move(text));
}

// The text of the pieces of a joined run: every other item from its first.
// `at(i)`: the line's item i.
template <class At>
void joined_text_into(At at, const finished_view::part& p, std::u32string& text) {
  text.clear();
  for (std::size_t i = p.from; i < p.to; i += 2) text += word_text(at(i))->str();
}
template <class At>
std::u32string joined_text_by(At at, const finished_view::part& p) {
  // Sized once: the text becomes a joined box's own, not grown piece by piece.
  std::size_t size = 0;
  for (std::size_t i = p.from; i < p.to; i += 2) size += word_text(at(i))->str().size();
  std::u32string text;
  text.reserve(size);
  joined_text_into(at, p, text);
  return text;
}
std::u32string joined_text(const finished_view& v, const finished_view::part& p) {
  return joined_text_by([&](std::size_t i) -> const knuth& { return *v.order[i]; }, p);
}

thread_local std::size_t t_long_run_records_read = 0;

// The most pieces of a run its width is looked up for by their texts;
// longer runs are mapped in parts.
constexpr std::size_t short_run_pieces = 8;

// The advance of a joined run on line n, `scratch` the buffer for its
// text: off a first line's own styles (which may transform the text) the
// measurer is given the pieces' texts themselves, which it may remember
// the advance by.
// A long run's advance mapped in parts (map_run_in_parts) from the run
// measured last on this thread, as far as that run's pieces and request
// are this one's: a walk weighs a line without spaces at each of its
// breaks, one piece longer each time, and mapping its joined text whole at
// each cost the line's length squared. The pieces' texts are held, so an
// address matched is the text it was. A run read from the walk's records
// is known by them instead (run_kept::by_records), from every start the
// walk weighs. `recs`: the records `at` reads the items of. False where the
// parts do not serve.
template <class At>
bool run_advance_in_parts(const text_measurer& m, const text_common& t, std::int64_t n, At at,
                          const item_record* recs, const finished_view::part& p, joined_width_memo::run_kept& kept,
                          real& advance) {
  const std::size_t pieces = (p.to - p.from + 1) / 2;
  const std::uint64_t first_made = recs[p.from].made;
  // A first line maps its pieces in its first-line styles: a run is known
  // again by the request and style its line maps it in.
  const auto ls = borrowed_styles(n, t.font_req(), t.style(), t.first_line());
  if (!ls.style.ptr()) return false;
  auto same_fields = [&](const styles_ref& styles, css::box::writing_mode wm) {
    if (!styles.held()) return false;
    const auto kept_ls = borrowed_styles(n, *styles);
    return kept_ls.font_req.ptr() == ls.font_req.ptr() && kept_ls.style.ptr() == ls.style.ptr() &&
           wm == t.writing_mode;
  };
  std::size_t known = 0;
  joined_width_memo::run_kept::by_records* by = nullptr;
  if (first_made) {
    auto& table = kept.by_first[n == 1 ? 1 : 0];
    // Each start the walk weighs a line from keeps one; the walk's records
    // go back to where it went back, so few starts are ever dropped.
    constexpr std::size_t most_kept = 4096;
    if (table.size() >= most_kept && !table.contains(first_made)) table.clear();
    by = &table[first_made];
    if (same_fields(by->styles, by->writing_mode) && by->known && by->known < pieces &&
        recs[p.from + 2 * (by->known - 1)].made == by->last_made)
      known = by->known;
  } else if (same_fields(kept.styles, kept.writing_mode) && kept.first_line == ls.first_line &&
             kept.texts.size() < pieces) {
    known = kept.texts.size();
    t_long_run_records_read += known;
    for (std::size_t k = 0; k < known; ++k)
      if (&word_text(at(p.from + 2 * k))->str() != &kept.texts[k].str()) {
        known = 0;
        break;
      }
  }
  thread_local std::vector<const std::u32string*> texts;
  texts.clear();
  for (std::size_t k = known; k < pieces; ++k) texts.push_back(&word_text(at(p.from + 2 * k))->str());
  // A run is known again by its pieces' own texts: what a first line's
  // transform makes of them follows from those and the style.
  run_in_parts s = known ? (by ? by->at_cut : kept.at_cut) : run_in_parts{};
  const run_texts shown = ls.first_line ? first_line_run_texts(*ls.style, s, texts) : run_texts(texts);
  std::size_t cut = 0;
  run_in_parts at_cut;
  if (!map_run_in_parts(m, ls.font_req, *ls.style, t.direction, t.writing_mode, shown, s, cut, at_cut))
    return false;
  advance = s.pen + util::letter_spacing(*ls.style) * static_cast<double>(s.count);
  // A run kept further than this line reaches, from a longer line from the
  // same start, stays for the longer lines that follow.
  if (cut > 0 && !(by && by->known >= pieces)) {
    if (by) {
      by->known = known + cut;
      by->last_made = recs[p.from + 2 * (by->known - 1)].made;
      if (!by->last_made) by->known = 0;
      by->styles = t.styles;
      by->writing_mode = t.writing_mode;
      by->at_cut = std::move(at_cut);
    } else {
      if (!known) kept.texts.clear();
      for (std::size_t k = known; k < known + cut; ++k) kept.texts.push_back(*word_text(at(p.from + 2 * k)));
      kept.styles = t.styles;
      kept.writing_mode = t.writing_mode;
      kept.first_line = ls.first_line;
      kept.at_cut = std::move(at_cut);
    }
  }
  return true;
}

// joined_run_advance for a run of many pieces or on a first line, out of
// the walk's loops, which meet it seldom. A first line's run of a few
// pieces is mapped whole; a longer one maps in parts in its first-line
// styles, as any other, its pieces transformed as the word is where that
// style changes case (run_advance_in_parts): its line is weighed at every
// break in it, and mapped whole at each the run cost its length squared.
template <class At>
[[gnu::noinline]] real long_run_advance(const text_measurer& m, std::int64_t n, At at, const item_record* recs,
                                        const finished_view::part& p, joined_width_memo& memo) {
  const text_common& t = word_common(at(p.from));
  const bool whole = n == 1 && t.first_line() &&
                     ((p.to - p.from + 1) / 2 <= short_run_pieces || !t.first_line()->style.ptr());
  if (!whole && m.maps_runs_in_parts()) {
    real advance = 0;
    if (!memo.run) memo.run = std::make_unique<joined_width_memo::run_kept>();
    if (run_advance_in_parts(m, t, n, at, recs, p, *memo.run, advance)) return advance;
  }
  count_run_pieces((p.to - p.from + 1) / 2);
  joined_text_into(at, p, memo.text);
  return map_for_line(m, n, t, memo.text).advance;
}

template <class At>
real joined_run_advance(const text_measurer& m, std::int64_t n, At at, const item_record* recs,
                        const finished_view::part& p, joined_width_memo& memo) {
  std::u32string& scratch = memo.text;
  const text_common& t = word_common(at(p.from));
  constexpr std::size_t most = short_run_pieces;
  const std::size_t pieces = (p.to - p.from + 1) / 2;
  if ((n == 1 && t.first_line()) || pieces > most) return long_run_advance(m, n, at, recs, p, memo);
  std::array<const shared_text*, most> texts;
  for (std::size_t i = 0; i < pieces; ++i) texts[i] = word_text(at(p.from + 2 * i));
  return m.joined_advance(t.font_req(), *t.style(), t.direction, t.writing_mode,
                          std::span<const shared_text* const>(texts.data(), pieces), scratch);
}

// The joined box of a run: the first piece's fields, as a non-word, not
// yet in its item (finish_line makes that in its cell).
box_alt::non_word joined_word(const text_measurer& m, std::int64_t n, const finished_view& v,
                              const finished_view::part& p) {
  std::u32string text = joined_text(v, p);
  text_common t = remapped_fields(m, n, word_common(*v.order[p.from]), text);
  return box_alt::non_word{std::move(t), shared_text(std::move(text))};
}

}  // namespace

items rejoin_word_pieces(std::int64_t n, const text_measurer& m, const items& line) {
  std::vector<knuth> out;
  items l = line;
  while (!l.empty()) {
    const knuth& b = l.head();
    if (is_word_or_non_word(b) && !l.tail().empty() && is_joinable_seam(l.tail().head()) &&
        !l.tail().tail().empty() && is_word_or_non_word(l.tail().tail().head())) {
      std::u32string text = word_text(b)->str();
      items r = l.tail();
      while (!r.empty() && is_joinable_seam(r.head()) && !r.tail().empty() && is_word_or_non_word(r.tail().head())) {
        text += word_text(r.tail().head())->str();
        r = r.tail().tail();
      }
      out.push_back(remapped_non_word(m, n, word_common(b), std::move(text)));
      l = r;
      continue;
    }
    out.push_back(b);
    l = l.tail();
  }
  return from_vector(out);
}

// take_finished_line (src/pack/breakers/line_scan.cpp) repeats how the
// line's start is dropped by this, for lines ending in spaces and forced
// breaks: change both.
leading leading_kind(const knuth& k) {
  if (std::holds_alternative<knuth_alt::prohibited_break>(k) || is_penalty(k) || is_glue(k)) return leading::drop;
  if (is_marker(k) || is_open(k) || box_as<box_alt::outflow_block>(k) || box_as<box_alt::indent>(k) ||
      is_outflow_inline_block(k))
    return leading::keep_going;
  return leading::stop;
}

namespace {
thread_local std::size_t t_leading_read = 0;
}  // namespace

std::size_t leading_items_read() { return t_leading_read; }

namespace {
thread_local std::size_t t_declined_read = 0;
}  // namespace

std::size_t declined_records_read() { return t_declined_read; }

namespace {
thread_local std::size_t t_joined_read = 0;
}  // namespace

std::size_t joined_records_read() { return t_joined_read; }

items drop_leading_discardables_rest(const items& line) {
  // Only the items kept ahead of the last one dropped are copied; from
  // there on the line's own cells are shared. A line that opens with a run
  // of out-of-flow blocks comes here again after each one is placed, and
  // copying the whole run every time made the run cost its length squared.
  std::vector<const knuth*> kept;
  std::size_t copied = 0;  // how many of `kept` lie ahead of the last item dropped
  items::iterator shared = line.begin();
  std::size_t read = 0;
  for (auto it = line.begin(); it != line.end(); ++it) {
    ++read;
    const leading kind = leading_kind(*it);
    if (kind == leading::stop) break;
    if (kind == leading::keep_going) {
      kept.push_back(&*it);
    } else {
      copied = kept.size();
      shared = std::next(it);
    }
  }
  t_leading_read += read;
  if (copied == 0) return items::from(shared);
  std::vector<knuth> front;
  front.reserve(copied);
  for (std::size_t i = 0; i < copied; ++i) front.push_back(*kept[i]);
  return from_vector(front, items::from(shared));
}

items drop_leading_discardables_after(const items& opened, const items& rest) {
  if (!opened.empty() && leading_kind(opened.head()) == leading::keep_going && rest.same(opened.tail())) return rest;
  return drop_leading_discardables(rest);
}

bool drops_real_glue(const items& line) {
  for (const knuth& k : line) {
    leading kind = leading_kind(k);
    if (kind == leading::stop) return false;
    if (kind == leading::drop && is_real_glue(k)) return true;
  }
  return false;
}

namespace {

// The parts of a view's `order`: word pieces are joined before the line's
// leading discardables are dropped; a joined run starts at a word, after
// every dropped item, so doing both in one pass gives the same line.
// `at_start`: the order begins the line. Cuts the part that starts at or
// after `i` into `p` and moves `i` past it; false at the end. Measuring cuts
// its parts as it goes, so a candidate line is not walked once to cut and
// again to measure.
// `known(i, j)`: where the run from i, followed as far as j, may go on
// from (j, or further where the run is known to reach further), asked
// once the run is long_run_items long.
constexpr std::size_t long_run_items = 17;
template <class Lead, class Word, class Seam, class Known>
inline bool next_part_by(std::size_t size, std::size_t& i, bool& at_start, finished_view::part& p, Lead lead_of,
                         Word word_at, Seam seam_at, Known known) {
  while (i < size) {
    if (at_start) {
      const leading kind = lead_of(i);
      if (kind == leading::drop) {
        ++i;
        continue;
      }
      if (kind == leading::keep_going) {
        p = {i, i + 1};
        ++i;
        return true;
      }
      at_start = false;
    }
    std::size_t j = i + 1;
    if (word_at(i))
      while (j + 1 < size && seam_at(j) && word_at(j + 1)) {
        j += 2;
        if (j - i == long_run_items) [[unlikely]]
          j = known(i, j);
      }
    p = {i, j};
    i = j;
    return true;
  }
  return false;
}

// Where a scan of the run of pieces from recs[i] (a word), followed as far
// as `j`, may go on from: a run measured before from the same record
// reached i + run_span, and still does while the record of its last piece
// is the one it was (no record is made again without all after it). The
// scans read a long run from its first piece at each break otherwise.
inline std::size_t known_run_end(const item_record* recs, std::size_t size, std::size_t i, std::size_t j) {
  const item_record& r = recs[i];
  const std::size_t e = i + r.run_span;
  return r.run_made && e > j && e <= size && recs[e - 1].made == r.run_made ? e : j;
}

// The end of the run of pieces from recs[i], followed as far as j: on from
// where it is known to reach, out of the scans' loops.
[[gnu::noinline]] std::size_t long_run_end(const item_record* recs, std::size_t size, std::size_t i, std::size_t j) {
  j = known_run_end(recs, size, i, j);
  const std::size_t from = j;
  while (j + 1 < size && recs[j].seam && recs[j + 1].word) j += 2;
  t_long_run_records_read += j - from;
  return j;
}

// Where a search back from the end of a line for the last place to settle
// may go on from, having come down to j inside a long run without finding
// one: no piece of a run but its first comes after no seam, and a seam is
// no place, so the search skips to just above the run's first piece where
// that is one of the first few from `i` whose run is known to reach past j
// (known_run_end). j where none is.
inline std::size_t known_run_start(const item_record* recs, std::size_t size, std::size_t i, std::size_t j) {
  for (std::size_t k = i; k < i + 4 && k < j; ++k)
    if (recs[k].word && known_run_end(recs, size, k, j) > j) return k + 1;
  return j;
}

// The last word that follows no seam below `low` (the search from the
// end has come down to it without one), or 0 for none. Down a long run of
// pieces no piece but its first follows no seam: the search skips to that
// one where the run is known to reach this far, as measure_parts' settle
// search does, and does not read the run from its end at every break.
[[gnu::noinline]] std::size_t settle_in_long_run(const item_record* recs, std::size_t size, std::size_t low) {
  std::size_t j = known_run_start(recs, size, 0, low);
  const std::size_t skipped = low - j;
  std::size_t at = 0;
  while (j-- > 1)
    if (recs[j].word && !recs[j - 1].seam) {
      at = j;
      break;
    }
  t_long_run_records_read += low - j - skipped;
  return at;
}

// The same over the records of the items.
inline bool next_part(const item_record* recs, std::size_t size, std::size_t& i, bool& at_start,
                      finished_view::part& p) {
  return next_part_by(
      size, i, at_start, p, [&](std::size_t x) { return recs[x].lead; },
      [&](std::size_t x) { return recs[x].word; }, [&](std::size_t x) { return recs[x].seam; },
      [&](std::size_t x, std::size_t j) { return long_run_end(recs, size, x, j); });
}

// The parts of the `size` items `at(x)` gives in reading order, handed to
// `emit` in order until it returns false: the line's leading items and its
// first part that stays, then the rest, cut as next_part_by cuts it once
// the start is behind (and as measure_parts' rest loop does): the test of
// the start at every part was a third of the cut.
template <class At, class Emit>
inline void cut_parts(std::size_t size, bool at_start, At at, Emit emit) {
  std::size_t i = 0;
  finished_view::part p;
  while (at_start && next_part_by(
                         size, i, at_start, p, [&](std::size_t x) { return leading_kind(at(x)); },
                         [&](std::size_t x) { return word_like(at(x)); },
                         [&](std::size_t x) { return is_joinable_seam(at(x)); },
                         [](std::size_t, std::size_t j) { return j; }))
    if (!emit(p)) return;
  while (i < size) {
    std::size_t j = i + 1;
    if (word_like(at(i)))
      while (j + 1 < size && is_joinable_seam(at(j)) && word_like(at(j + 1))) j += 2;
    if (!emit(finished_view::part{i, j})) return;
    i = j;
  }
}

void make_parts(finished_view& v, bool at_start) {
  // The order read once, into locals, and the parts written in place (a
  // line has at most a part an item; resizing clears only the slots a line
  // with more parts than the last adds): pushing each part could grow the
  // parts, a call out after which the order's pointers were read again,
  // which cost more than the cut itself.
  const knuth* const* const o = v.order.data();
  const std::size_t size = v.order.size();
  v.parts.resize(size);
  finished_view::part* const out = v.parts.data();
  std::size_t count = 0;
  cut_parts(
      size, at_start, [o](std::size_t x) -> const knuth& { return *o[x]; },
      [out, &count](const finished_view::part& p) {
        out[count++] = p;
        return true;
      });
  v.parts.resize(count);
}

// Lines of up to this many items are viewed by their count (every line a
// walk makes or measures); a line given without one is read to its end.
constexpr std::size_t k_counted_room = std::size_t{1} << 16;

// The view's order alone, without its parts: the first `count` items in
// reading order, the trimmed end's kept items last.
thread_local std::size_t t_finished_read = 0;

void view_order(const items& line_reversed, std::size_t count, finished_view& v) {
  std::vector<const knuth*>& order = v.order;
  std::size_t got = 0;
  if (count <= k_counted_room) {
    // The line's length is known: its items go straight into reading
    // order from the back, with no list of them latest first to turn
    // round after (a line finished is some forty items, and the turn
    // cost as much as the fill). Resizing clears only the slots a longer
    // line adds.
    order.resize(count);
    const knuth** const o = order.data();
    const knuth** q = o + count;
    for (auto it = line_reversed.begin(), end = line_reversed.end(); q != o && it != end; ++it) *--q = &*it;
    got = static_cast<std::size_t>(o + count - q);
    if (got < count) order.erase(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count - got));
  } else {
    // Written in place, grown by doubling when full: a push for each
    // tested the room and the count anew. The start is this line's first
    // room, never the capacity a long line left.
    std::vector<const knuth*>& lf = v.latest_first;
    lf.resize(64);
    for (auto it = line_reversed.begin(); got < count && it != line_reversed.end(); ++it) {
      if (got == lf.size()) lf.resize(std::min(count - got, got) + got);
      lf[got++] = &*it;
    }
    order.assign(lf.rbegin() + static_cast<std::ptrdiff_t>(lf.size() - got), lf.rend());
  }
  t_finished_read += got;
  // The trailing scan reads the order from its back, latest first.
  using back = std::reverse_iterator<const knuth* const*>;
  const knuth* const* const o = order.data();
  v.kept.clear();
  const std::size_t scanned = trim_scan(deref_it<back>{back(o + got)}, deref_it<back>{back(o)}, v.kept);
  // Reading order: the untouched items, then the kept end.
  order.resize(got - scanned);
  for (auto it = v.kept.rbegin(); it != v.kept.rend(); ++it) order.push_back(&*it);
}

}  // namespace

void view_finished(const items& line_reversed, std::size_t count, finished_view& v) {
  view_order(line_reversed, count, v);
  make_parts(v, true);
}

namespace {

// An item of a finished line copied into its cell, in front of `out`.
// Words and spaces, nearly every item a line holds, are copied as their
// own kinds: a whole item's copy visits its kind and then its box's or
// glue's, and the two visits cost more than the copy (some 80 instructions
// an item where the copy of a word's handles is some 30).
[[gnu::always_inline]] inline items cons_copied(const knuth& k, items&& out) {
  if (const auto* b = std::get_if<knuth_alt::box>(&k)) {
    if (const auto* w = std::get_if<box_alt::word>(&b->b))
      return cons_made([w] { return knuth(std::in_place_type<knuth_alt::box>, *w); }, std::move(out));
    if (const auto* w = std::get_if<box_alt::non_word>(&b->b))
      return cons_made([w] { return knuth(std::in_place_type<knuth_alt::box>, *w); }, std::move(out));
  } else if (const auto* g = std::get_if<knuth_alt::glue>(&k)) {
    if (const auto* s = std::get_if<glue_alt::glue>(&g->g))
      return cons_made([s, g] { return knuth(std::in_place_type<knuth_alt::glue>, *s, g->cost); }, std::move(out));
  }
  return cons_taking(k, std::move(out));
}

// The first `left` items of a list, latest first, as trim_scan reads them:
// the end is where either the count or the list runs out.
struct counted_items {
  items::iterator it;
  std::size_t left = 0;
  bool done() const { return left == 0 || it == items::iterator(); }
  const knuth& operator*() const { return *it; }
  counted_items& operator++() {
    ++it;
    --left;
    return *this;
  }
  friend bool operator==(const counted_items& a, const counted_items& b) {
    return a.done() ? b.done() : !b.done() && a.it == b.it;
  }
};

// The cells of a line that make_parts would cut into one part an item (its
// first item stays, as nothing leads it to drop or keep apart, and no seam
// stands between two items, where word pieces could join; the first and
// last items join nothing, a seam there having no piece on one side),
// copied in one walk down the line: latest first is reading order made
// from the back, so each item goes in front of those after it as it is
// read, with no view of the line in reading order to fill, test and copy
// from in three passes over its cells. False, with `out` left empty, for
// any other line (met only as a line after one with no joined word). Out
// of line: within finish_line the cells' making was left out of line, for
// every item of every line.
[[gnu::noinline]] bool copied_plain(const items& line_reversed, std::size_t count, std::vector<knuth>& kept,
                                    items& out) {
  kept.clear();
  const counted_items end{items::iterator(), 0};
  counted_items it{line_reversed.begin(), count};
  for (std::size_t n = trim_scan(it, end, kept); n > 0; --n) ++it;
  // The kept end, `kept` latest first. The scan keeps no seam, so only the
  // untouched items are tested for one.
  for (const knuth& k : kept) out = cons_copied(k, std::move(out));
  // The last untouched item is the line's last when nothing is kept. A
  // seam taken as the line's first item is caught by its leading kind.
  bool between = !kept.empty();
  const knuth* first = kept.empty() ? nullptr : &kept.back();
  for (; !it.done(); ++it) {
    const knuth& k = *it;
    if (between && is_joinable_seam(k)) {
      t_finished_read += count - it.left;
      out = items();
      return false;
    }
    between = true;
    first = &k;
    out = cons_copied(k, std::move(out));
  }
  // The cells walked, told once: `it` counts them down from `count`.
  t_finished_read += count - it.left;
  if (first && leading_kind(*first) != leading::stop) {
    out = items();
    return false;
  }
  return true;
}

// The kept end of a line finished as untouched: the thread's room, empty
// on entry and emptied again on leaving. Its items hold their fonts, and
// the thread outlives the job whose font list frees the faces under them
// (a face let go after that is freed twice).
class kept_end_scratch {
 public:
  kept_end_scratch() : kept_(room()) { kept_.clear(); }
  ~kept_end_scratch() { kept_.clear(); }
  kept_end_scratch(const kept_end_scratch&) = delete;
  kept_end_scratch& operator=(const kept_end_scratch&) = delete;
  std::vector<knuth>& operator*() const { return kept_; }

 private:
  static std::vector<knuth>& room() {
    thread_local std::vector<knuth> kept;
    return kept;
  }
  std::vector<knuth>& kept_;
};

}  // namespace

untouched_line finished_as_untouched(const items& line_reversed, std::size_t count) {
  const kept_end_scratch scratch;
  std::vector<knuth>& kept = *scratch;
  const counted_items end{items::iterator(), 0};
  counted_items it{line_reversed.begin(), count};
  // An end kept whole, item for item, stays where it lies: the line is
  // then its items up to the end. One the scan dropped an item from (a
  // space) or rewrote (a wide space set to nothing) is its untouched items
  // and the kept end made anew (finished_kept_end).
  const std::size_t scanned = trim_scan(it, end, kept);
  bool rewritten = false;
  if (!kept.empty()) {
    rewritten = kept.size() != scanned;
    for (const knuth& k : kept)
      if (box_as<box_alt::charlike_space>(k)) rewritten = true;
  }
  for (std::size_t n = scanned; n > 0; --n) ++it;
  // Pieces join only across a seam between two words, as make_parts cuts
  // them; the kept end holds no word. Read latest first: `after` is the
  // item after the one read, `after2` the one after that.
  const knuth* first = kept.empty() ? nullptr : &kept.back();
  const knuth* after = nullptr;
  const knuth* after2 = nullptr;
  std::size_t untouched = 0;
  for (; !it.done(); ++it, ++untouched) {
    const knuth& k = *it;
    if (after2 && is_joinable_seam(*after) && word_like(k) && word_like(*after2)) return {0, true};
    after2 = after;
    after = &k;
    first = &k;
  }
  if (!first) return {};
  if (const leading lead = leading_kind(*first); lead != leading::stop) {
    // Items the start keeps and passes (an element's opens) leave the line
    // whole as long as the first item that is none of them stays: the
    // line's last such item in this order, latest first.
    if (lead != leading::keep_going) return {};
    leading start = lead;
    counted_items at{line_reversed.begin(), count};
    for (; !at.done(); ++at)
      if (const leading l = leading_kind(*at); l != leading::keep_going) start = l;
    if (start != leading::stop) return {};
  }
  if (rewritten) return untouched > 0 ? untouched_line{untouched, false, true} : untouched_line{};
  return {(kept.empty() ? 0 : scanned) + untouched, false};
}

items finished_kept_end(const items& line_reversed, std::size_t count) {
  const kept_end_scratch scratch;
  std::vector<knuth>& kept = *scratch;
  const counted_items end{items::iterator(), 0};
  trim_scan(counted_items{line_reversed.begin(), count}, end, kept);
  // Latest first: each goes in front of those after it.
  items out;
  for (const knuth& k : kept) out = cons(k, out);
  return out;
}

namespace {
// Whether the start of the line whose records run from `lo` to `end` keeps
// it whole: past any items it keeps and passes, an item that stays.
bool start_kept_whole(const item_record* lo, const item_record* end) {
  while (lo != end && lo->lead == leading::keep_going) ++lo;
  return lo != end && lo->lead == leading::stop;
}
}  // namespace

untouched_line finished_as_untouched(const items& line_reversed, std::size_t count, const item_records& t,
                                     std::size_t head_at) {
  const std::vector<item_record>& recs = t.recs;
  if (count == 0 || line_reversed.empty() || head_at >= recs.size() || head_at + 1 < count ||
      recs[head_at].item != &line_reversed.head())
    return finished_as_untouched(line_reversed, count);
  // The record's cell is the line's head (the table keeps its cells alive,
  // so no other cell has its address), and the records below it are the
  // cells below, at least `count` of them: what the cells' walk reads, with
  // the same tests, the line's first item at `lo`.
  const item_record* const lo = recs.data() + (head_at + 1 - count);
  const item_record* const head = recs.data() + head_at + 1;  // one past the head's record
  // Nearly every line ends at its last word or at spaces after it, which
  // the scan passes and keeps none of: its flags tell so without the scan.
  const item_record* r = head;
  while (r != lo && r[-1].glue) --r;
  std::size_t scanned = static_cast<std::size_t>(head - r);
  bool kept_any = false, rewritten = false;
  if (r != lo && !r[-1].word) {
    const kept_end_scratch scratch;
    std::vector<knuth>& kept = *scratch;
    scanned = trim_scan(back_first_items{head}, back_first_items{lo}, kept);
    if (!kept.empty()) {
      rewritten = kept.size() != scanned;
      for (const knuth& k : kept)
        if (box_as<box_alt::charlike_space>(k)) rewritten = true;
      kept_any = true;
    }
    r = head - scanned;
  }
  if (r == lo) {
    // The kept end is the whole line, its items unchanged in their cells.
    if (!kept_any || rewritten || !start_kept_whole(lo, head)) return {};
    return {scanned, false};
  }
  // A seam between two untouched words, where pieces join (the kept end
  // holds no word): the records between the first and the last untouched
  // item, four at a time, and the words on both sides of each seam found.
  const item_record* q = lo;
  const item_record* const seams_end = r - 1;
  for (;;) {
    for (; seams_end - q >= 4; q += 4)
      if (q[0].seam | q[1].seam | q[2].seam | q[3].seam) break;
    for (; q != seams_end && !q->seam; ++q) {
    }
    if (q == seams_end) break;
    if (q != lo && q[-1].word && q[1].word) return {0, true};
    ++q;
  }
  if (!start_kept_whole(lo, head)) return {};
  if (rewritten) return {count - scanned, false, true};
  return {(kept_any ? scanned : 0) + (count - scanned), false};
}

namespace {

// The cells of a line cut into parts, from the back, its joined words
// mapped. Out of line, apart from the plain lines' copies: with both in
// finish_line, the cells' making was left out of line in one of them.
[[gnu::noinline]] items finished_from_parts(std::int64_t n, const text_measurer& m, const finished_view& v,
                                            bool any_joined) {
  items out;
  if (!any_joined) {
    for (auto p = v.parts.rbegin(); p != v.parts.rend(); ++p) out = cons_copied(*v.order[p->from], std::move(out));
    return out;
  }
  // Joined words are mapped in reading order, as they always were; then
  // the line goes into its cells from the end as above, its other items
  // copied once, not copied into a vector and moved on from there.
  // The joined boxes wait in the thread's scratch, which keeps its room
  // from line to line (out of the view, whose layout total fit's walk
  // inlines its measures around), as boxes: each becomes an item in its
  // cell, where an item made before was moved in (its kind visited to
  // move it, and again to destroy what was left). Taken out of the
  // scratch while in use, like the view: a call within would find it
  // empty, and a throw drops the half-built boxes with it.
  thread_local std::vector<box_alt::non_word> made_scratch;
  auto made = std::move(made_scratch);
  made.clear();
  for (const auto& p : v.parts)
    if (p.to - p.from != 1) made.push_back(joined_word(m, n, v, p));
  std::size_t next = made.size();
  auto joined_item = [&] { return knuth(std::in_place_type<knuth_alt::box>, std::move(made[--next])); };
  for (auto p = v.parts.rbegin(); p != v.parts.rend(); ++p)
    out = p->to - p->from == 1 ? cons_copied(*v.order[p->from], std::move(out))
                                : cons_made(joined_item, std::move(out));
  made.clear();
  made_scratch = std::move(made);
  return out;
}

}  // namespace

namespace {
// The joined word handed last and the one before it, which a reader of
// finished items may still read: two slots, used in turn. Left unset until
// used (an optional item's room was cleared whole at every line read).
class joined_slots {
 public:
  joined_slots() {}
  ~joined_slots() {
    for (std::size_t i = 0; i < 2; ++i)
      if (live_[i]) slot_[i].k.~knuth();
  }
  joined_slots(const joined_slots&) = delete;
  joined_slots& operator=(const joined_slots&) = delete;
  const knuth& put(box_alt::non_word&& w) {
    if (live_[next_]) slot_[next_].k.~knuth();
    live_[next_] = false;
    ::new (&slot_[next_].k) knuth(std::in_place_type<knuth_alt::box>, std::move(w));
    live_[next_] = true;
    const knuth& k = slot_[next_].k;
    next_ ^= 1;
    return k;
  }

 private:
  union slot {
    slot() {}
    ~slot() {}
    knuth k;
  };
  slot slot_[2];
  bool live_[2] = {false, false};
  std::size_t next_ = 0;
};
}  // namespace

items finish_line(std::int64_t n, const text_measurer& m, const items& line_reversed, std::size_t count) {
  // Every chosen line is finished once (a line that total fit made early
  // is finished again at the end when the page state's fonts or page
  // number changed since): the view is this thread's scratch, and a line
  // without joined words goes into its cells from the view's end, copying
  // each item once.
  thread_local finished_view scratch;
  // Whether the line finished before held a joined word: the lines of a
  // paragraph are alike, and in hyphenated text nearly every one holds
  // one, where the test below only costs.
  thread_local bool joined_before = false;
  // A line without seams that starts with an item that stays (all lines of
  // plain prose that is not hyphenated) is its items, one part each:
  // copied without cutting it into parts first, which cost more than the
  // test. Read in place: copying items maps nothing, so no line is
  // finished meanwhile.
  // The kept end is emptied before each return: its items hold their
  // fonts, and the thread outlives the job whose font list frees the faces
  // under them (a face let go after that is freed twice).
  if (!joined_before) {
    items out;
    const bool plain = copied_plain(line_reversed, count, scratch.kept, out);
    scratch.kept.clear();
    if (plain) return out;
  }
  view_order(line_reversed, count, scratch);
  // Taken out of the scratch from here on: mapping a joined word may finish
  // a line of its own.
  finished_view v = std::move(scratch);
  make_parts(v, true);
  // Most lines finished hold a joined word, nearly always among their first
  // parts: the look stops at the first.
  const bool any_joined =
      std::any_of(v.parts.begin(), v.parts.end(), [](const auto& p) { return p.to - p.from != 1; });
  joined_before = any_joined;
  items out = finished_from_parts(n, m, v, any_joined);
  v.kept.clear();
  scratch = std::move(v);
  return out;
}

void see_finished(std::int64_t n, const text_measurer& m, const items& line_reversed, std::size_t count,
                  bool (*see)(void* state, const knuth& k), void* state) {
  // A view of its own, as finish_line_rest has: the line is cut into parts
  // as finish_line cuts it (its shortcut for lines without seams gives the
  // same parts), and a joined word is the box finished_from_parts makes.
  thread_local finished_view scratch;
  view_order(line_reversed, count, scratch);
  // Taken out of the scratch: mapping a joined word may finish a line.
  finished_view v = std::move(scratch);
  make_parts(v, true);
  joined_slots joined;
  for (const finished_view::part& p : v.parts)
    if (!see(state, p.to - p.from != 1 ? joined.put(joined_word(m, n, v, p)) : *v.order[p.from])) break;
  // The kept end is emptied before the scratch goes back: its items hold
  // their fonts (see finish_line).
  v.kept.clear();
  scratch = std::move(v);
}

void see_finished(std::int64_t n, const text_measurer& m, const items& line_reversed, std::size_t count,
                  joined_width_memo& memo, front_joined& kept_front, bool (*see)(void* state, const knuth& k),
                  void* state) {
  const item_records& t = memo.records[n == 1 ? 1 : 0];
  if (count == 0 || line_reversed.empty() || t.recs.size() < count || t.recs.back().item != &line_reversed.head())
    return see_finished(n, m, line_reversed, count, see, state);
  // The line ends at the newest record, so its k-th item from the front is
  // the item of the record count - k below the top: the front is read
  // there, as far as the reader goes, where viewing the line would follow
  // every cell down from its end first. Its end is trimmed as view_order
  // trims it, and the parts are cut as make_parts cuts them, each once the
  // items it can reach are known.
  thread_local finished_view scratch;
  // Taken out of the scratch: mapping a joined word may finish a line.
  finished_view v = std::move(scratch);
  const item_record* const top = t.recs.data() + t.recs.size();
  v.kept.clear();
  const std::size_t scanned = trim_scan(back_first_items{top}, back_first_items{top - count}, v.kept);
  const std::size_t untouched = count - scanned;
  const std::size_t size = untouched + v.kept.size();
  // Item x of the line in reading order: the untouched items, then the
  // kept end (latest first in `kept`).
  const item_record* const front = top - count;
  const auto at = [&](std::size_t x) -> const knuth& {
    return x < untouched ? *front[x].item : v.kept[v.kept.size() - 1 - (x - untouched)];
  };
  // The order is filled only as far as a joined word reads it.
  v.order.clear();
  std::size_t read = 0;
  joined_slots joined;
  bool front_free = true;
  const auto hand = [&](const finished_view::part& p) {
    read = p.to;
    if (p.to - p.from == 1) return see(state, at(p.from));
    // A run among the untouched items is the same cells while the record
    // of its last piece stands (no record is made again without all above
    // it): its word is the one mapped before. The kept box is handed for
    // the first joined word only, as a second would replace it while the
    // reader may still read it.
    const std::size_t first = static_cast<std::size_t>(front - t.recs.data()) + p.from;
    const bool keepable = front_free && p.to <= untouched;
    front_free = false;
    if (keepable && kept_front.box && kept_front.table == t.id && kept_front.first == first &&
        kept_front.span == p.to - p.from && kept_front.made == front[p.to - 1].made && kept_front.n == n)
      return see(state, *kept_front.box);
    // A long run is weighed as the walk weighed it at this break, in parts
    // from the run it measured from this start (long_run_advance), and
    // handed as a box of that width alone: what the reader reads. Mapped
    // whole for every line read, a line without spaces cost its length
    // squared over the breaks in it.
    if (p.to <= untouched && (p.to - p.from + 1) / 2 > short_run_pieces) {
      const auto at_record = [&](std::size_t x) -> const knuth& { return *front[x].item; };
      const real advance = long_run_advance(m, n, at_record, front, p, memo);
      const text_common& c = word_common(at(p.from));
      return see(state, joined.put(box_alt::non_word{
                            text_common{.width = advance, .graphemes = {}, .styles = c.styles,
                                        .direction = c.direction, .writing_mode = c.writing_mode},
                            shared_text()}));
    }
    for (std::size_t y = v.order.size(); y < p.to; ++y) v.order.push_back(&at(y));
    if (!keepable) return see(state, joined.put(joined_word(m, n, v, p)));
    kept_front.box.reset();
    kept_front.box.emplace(std::in_place_type<knuth_alt::box>, joined_word(m, n, v, p));
    kept_front.table = t.id;
    kept_front.first = first;
    kept_front.span = p.to - p.from;
    kept_front.made = front[p.to - 1].made;
    kept_front.n = n;
    return see(state, *kept_front.box);
  };
  cut_parts(size, true, at, hand);
  t_finished_read += scanned + std::min(read, untouched);
  v.kept.clear();
  scratch = std::move(v);
}

items finish_line_rest(std::int64_t n, const text_measurer& m, const items& line_reversed, std::size_t count) {
  // A view of its own: these are finished between finish_line's, which
  // keep their scratch and their guess at the next line's kind.
  thread_local finished_view scratch;
  view_order(line_reversed, count, scratch);
  finished_view v = std::move(scratch);
  make_parts(v, false);
  const bool any_joined =
      std::any_of(v.parts.begin(), v.parts.end(), [](const auto& p) { return p.to - p.from != 1; });
  items out = finished_from_parts(n, m, v, any_joined);
  v.kept.clear();
  scratch = std::move(v);
  return out;
}

std::size_t finished_items_read() { return t_finished_read; }

std::size_t long_run_records_read() { return t_long_run_records_read; }

std::size_t joined_width_memo::key_hash::operator()(const key& k) const {
  std::size_t h = std::hash<const void*>{}(k.req) ^ (std::hash<const void*>{}(k.style) << 1);
  for (std::size_t i = 0; i < k.count; ++i) h = h * 1000003u ^ std::hash<const void*>{}(k.texts[i]);
  return h ^ (static_cast<std::size_t>(k.first_line) << 3) ^ (static_cast<std::size_t>(k.dir) << 5) ^
         (static_cast<std::size_t>(k.wm) << 7);
}

namespace {
// The key's hash spread to its low bits, which a table's mask keeps: the
// texts' addresses, multiplied in, differ mostly in their high bits.
std::size_t spread(std::size_t hash) {
  std::uint64_t h = hash;
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9u;
  return static_cast<std::size_t>(h ^ (h >> 32));
}
}  // namespace

const real* joined_width_memo::find(const key& k, std::size_t hash) const {
  if (index.empty()) return nullptr;
  const std::size_t mask = index.size() - 1;
  for (std::size_t i = spread(hash) & mask;; i = (i + 1) & mask) {
    const std::uint32_t at = index[i];
    if (!at) return nullptr;
    const entry& e = entries[at - 1];
    if (e.hash == hash && e.k == k) return &e.advance;
  }
}

void joined_width_memo::add(const key& k, std::size_t hash, real advance) {
  if (entries.empty()) entries.reserve(64);
  entries.push_back({k, hash, advance});
  auto place = [this](std::size_t h, std::uint32_t at) {
    const std::size_t mask = index.size() - 1;
    std::size_t i = spread(h) & mask;
    while (index[i]) i = (i + 1) & mask;
    index[i] = at;
  };
  if (2 * entries.size() > index.size()) {
    index.assign(index.empty() ? 128 : 2 * index.size(), 0);
    for (std::size_t e = 0; e < entries.size(); ++e) place(entries[e].hash, static_cast<std::uint32_t>(e + 1));
  } else {
    place(hash, static_cast<std::uint32_t>(entries.size()));
  }
}

void joined_width_memo::reset() noexcept {
  entries.clear();
  index.clear();
  kept_texts.clear();
  kept_reqs.clear();
  kept_styles.clear();
  text.clear();
  run.reset();
  for (item_records& t : records) {
    t.recs.clear();
    t.hold(items{});
    t.made = 0;
    t.shape = step_shape{};
    t.id = item_records::new_id();
  }
}

std::size_t joined_width_memo::room_bytes() const noexcept {
  std::size_t bytes = entries.capacity() * sizeof(entry) + index.capacity() * sizeof(std::uint32_t) +
                      kept_texts.capacity() * sizeof(shared_text) + kept_reqs.capacity() * sizeof(req_ref) +
                      kept_styles.capacity() * sizeof(style_ref) + text.capacity() * sizeof(char32_t);
  for (const item_records& t : records) bytes += t.recs.capacity() * sizeof(item_record);
  return bytes;
}

namespace {

// The width of a joined run: remembered by its pieces' texts and the
// request and style its line mode maps it with.
template <class At>
real joined_advance(std::int64_t n, const text_measurer& m, At at, const item_record* recs,
                    const finished_view::part& p, joined_width_memo& memo) {
  const text_common& t = word_common(at(p.from));
  const std::size_t pieces = (p.to - p.from + 1) / 2;
  joined_width_memo::key key;
  // The joined text is made in the memo's own buffer, which keeps its room
  // from word to word.
  if (pieces > key.texts.size()) return joined_run_advance(m, n, at, recs, p, memo);
  // styles_for_line's choice, borrowed: a hit takes no reference.
  const auto ls = borrowed_styles(n, t.font_req(), t.style(), t.first_line());
  const req_ref& req = ls.font_req;
  const style_ref& style = ls.style;
  for (std::size_t i = 0; i < pieces; ++i) key.texts[i] = &word_text(at(p.from + 2 * i))->str();
  key.req = req.ptr().get();
  key.style = style.ptr().get();
  key.count = static_cast<std::uint8_t>(pieces);
  key.first_line = ls.first_line ? 1 : 0;
  key.dir = static_cast<std::uint8_t>(t.direction);
  key.wm = static_cast<std::uint8_t>(t.writing_mode);
  const std::size_t hash = joined_width_memo::key_hash{}(key);
  if (const real* known = memo.find(key, hash)) return *known;
  const real advance = joined_run_advance(m, n, at, recs, p, memo);
  if (memo.kept_texts.empty()) memo.kept_texts.reserve(256);
  for (std::size_t i = 0; i < pieces; ++i) memo.kept_texts.push_back(*word_text(at(p.from + 2 * i)));
  if (memo.kept_reqs.empty() || memo.kept_reqs.back().ptr() != req.ptr()) memo.kept_reqs.push_back(req);
  if (memo.kept_styles.empty() || memo.kept_styles.back().ptr() != style.ptr()) memo.kept_styles.push_back(style);
  memo.add(key, hash, advance);
  return advance;
}

// The start of a line whose first part is a run of joined pieces: the
// joined text starts with its first non-empty piece's text, read in place
// (the joined text is not made for one character).
template <class At>
line_start run_start(At at, const finished_view::part& p, const knuth* second) {
  line_start s;
  s.empty = false;
  const std::u32string* text = nullptr;
  for (std::size_t j = p.from; j < p.to && !text; j += 2)
    if (const std::u32string& t = word_text(at(j))->str(); !t.empty()) text = &t;
  if (text) {
    s.text = true;
    s.first = text->front();
    s.alone = !second || std::holds_alternative<knuth_alt::forced_break>(*second);
  }
  return s;
}

line_start start_of(const knuth& head, const knuth* second) {
  line_start s;
  s.empty = false;
  const shared_text* text = word_text(head);
  if (!text) return s;
  // Read once: the text's reader is out of line, and every line total fit
  // measures from scratch asks for its start.
  const std::u32string& t = text->str();
  if (t.empty()) return s;
  s.text = true;
  s.first = t.front();
  s.alone = !second || std::holds_alternative<knuth_alt::forced_break>(*second);
  return s;
}

// The same from the item's record, which holds a word's first character,
// with the second item given by its record too. A word or glue there, as
// good as always, is no forced break, which the record tells without
// reading the item's cell, often cold by then. Inline, and put straight
// into `to`: returned, the start was built on the stack a field at a time
// and read back whole, a load the processor cannot forward, which stalled
// every line measured from its start.
[[gnu::always_inline]] inline void put_start_of(line_start& to, const item_record& head, const item_record* second) {
  if (head.first == item_record::ask_text) [[unlikely]] {
    to = start_of(*head.item, second ? second->item : nullptr);
    return;
  }
  to.empty = false;
  to.text = true;
  to.first = head.first;
  to.alone = !second || (!second->word && !second->glue &&
                         std::holds_alternative<knuth_alt::forced_break>(*second->item));
}

}  // namespace

line_start line_start_of(const items& line) {
  if (line.empty()) return {};
  const items rest = line.tail();
  return start_of(line.head(), rest.empty() ? nullptr : &rest.head());
}

namespace {

// Where a measure picks up: the totals so far, the line's item still to be
// added (added once the next one shows whether it ends the line), and how
// many parts came before.
struct measure_state {
  finished_totals totals;
  const item_record* pending = nullptr;
  std::size_t parts_before = 0;
};

// A place the walk over a view's parts may later resume from: the totals
// before part `at`, with its pending item already added, and how many parts
// came before it. `at` is 0 where there is none (no part before the line's
// first can be one).
struct settle_point {
  finished_totals totals;
  std::size_t parts_before = 0;
  std::size_t at = 0;  // index among the records measured
  bool leading = false;  // within the line's leading run: the items after it are still at the line's start
};

// The line mode a front within the line's leading run is kept under. Only
// the general measure takes such a front up, going on from it still at the
// line's start; every other pass that takes up a front checks its mode,
// and so passes this one by. A line of out-of-flow items and no words, which
// settles nowhere else, was otherwise measured from its start at every break.
constexpr std::int64_t leading_front_mode(std::int64_t n) { return -1 - n; }

// Items besides words after which a longer line from the same start is
// measured alike: an inline block in the flow is neither word nor seam, so
// no run reaches across its end whatever follows, it stops the trailing
// scan, so no longer line's trim reaches back past it, and it adds the same
// width whether it ends the line or not. A line of inline blocks and no
// words would otherwise be measured from its start at every break. (An
// element's open is no such item: the trim passes an element that holds
// only a line feed whole, its open too.)
bool settles_after(const knuth& k) {
  return box_as<box_alt::inline_block>(k) && !is_outflow_inline_block(k);
}

// An element's open stops every trailing scan that reaches it, unless the
// scan takes it whole with the line feed and close after it: a longer line
// from the same start is measured alike up to just after it whenever those
// two items are not a line feed and a close. No run reaches across it (it is
// neither word nor seam) and its width is the same last or not. A line of
// empty elements and wrap opportunities would otherwise be measured from its
// start at every break. The items after the open are checked again where
// the front is taken up (open_front_passed): a walk that went back may have
// put others there.
bool settles_after_open(const item_record* recs, std::size_t j, std::size_t untouched) {
  return is_open(*recs[j].item) && j + 2 < untouched &&
         !(is_newline(*recs[j + 1].item) && is_close(*recs[j + 2].item));
}

// Whether a trailing scan from the end of a line whose front ends after an
// open could pass that open: the items just after it are a line feed and a
// close, which the scan takes whole with it.
bool open_front_passed(const item_record* front_last, const item_record* recs, std::size_t taken) {
  return taken >= 2 && !recs[0].word && is_newline(*recs[0].item) && is_close(*recs[1].item) &&
         is_open(*front_last->item);
}

// The items of a line measured with the joiners total fit adds at a break
// inside a joining word (measure_joined), in place of the items the
// records hold at their places (none: `none`): the line's first item with
// a joiner in front of its text, and the piece before the break, joined
// into a run, with one after it. Their records still serve: the joiners
// change the texts alone, and so the widths of the runs they are in.
struct joined_ends {
  static constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::size_t front_at = none, back_at = none;
  const knuth* front = nullptr;
  const knuth* back = nullptr;
  const knuth& item(const item_record* recs, std::size_t i) const {
    return i == front_at ? *front : i == back_at ? *back : *recs[i].item;
  }
  // Whether the run p holds one of them: a run starts at the first item
  // or ends at the piece before the break, as no part reaches past it.
  bool in_run(const finished_view::part& p) const { return p.from == front_at || p.to - 1 == back_at; }
};

// The width of a joined run that holds an item joined_ends puts in place:
// as joined_run_advance measures it, but for the memo of short runs by
// their pieces' addresses, which would keep every joined text it was
// handed (a line's own copies) for nothing. A short run is mapped as that
// memo's miss maps it.
template <class At>
real joined_ends_advance(std::int64_t n, const text_measurer& m, At at, const item_record* recs,
                         const finished_view::part& p, joined_width_memo& memo) {
  const text_common& t = word_common(at(p.from));
  if ((n == 1 && t.first_line()) || (p.to - p.from + 1) / 2 > short_run_pieces)
    return long_run_advance(m, n, at, recs, p, memo);
  joined_text_into(at, p, memo.text);
  return map_for_line(m, n, t, memo.text).advance;
}

// Adds the parts of a line's items, given by their records, to `s`,
// cutting them as make_parts does (`at_start`: the items begin the line).
// With `settle`, notes the
// last part from which a longer line from the same start would be measured
// alike: a word that starts its own part, in the untouched front, not the
// line's first or second part (the line's start reads those), after an item
// that is no seam (so nothing before it joins with it). With `ends`, the
// line's items are those it puts in place.
void measure_parts(std::int64_t n, const text_measurer& m, item_record* recs, std::size_t size,
                   joined_width_memo& memo, measure_state& s, bool at_start, std::size_t untouched,
                   settle_point* settle, const knuth* trimmed_first = nullptr, const joined_ends* ends = nullptr) {
  finished_totals& out = s.totals;
  auto at = [recs, ends](std::size_t i) -> const knuth& { return ends ? ends->item(recs, i) : *recs[i].item; };
  // line_measures counts a penalty only as the line's last item: each
  // item is added once the next one is known. Records of items that add no
  // stretch hold none, and records of items that are no text hold no em
  // shares: adding their zeros leaves a sum that starts at +0 as it was.
  auto add_pending = [&](bool last) {
    const item_record& k = *s.pending;
    out.measure.width += last ? k.width_last : k.width_mid;
    out.measure.stretch += k.stretch;
    out.measure.shrink += k.shrink;
  };
  auto note_settle = [&](std::size_t global, std::size_t from, bool leading = false) {
    settle->totals = out;
    settle->parts_before = global;
    settle->at = from;
    settle->leading = leading;
  };
  // The line's start reads its first part and the item that opens the
  // second, which is known only once that part is cut.
  finished_view::part first_part;
  bool start_waits = false;
  auto set_start = [&](const item_record* second) {
    const finished_view::part& p = first_part;
    // A first item with a joiner in front starts with the joiner, which
    // its record does not know.
    if (p.to - p.from == 1 && !(ends && p.from == ends->front_at)) put_start_of(out.start, recs[p.from], second);
    else if (p.to - p.from == 1) out.start = start_of(at(p.from), second ? second->item : nullptr);
    else out.start = run_start(at, p, second ? second->item : nullptr);
    start_waits = false;
  };
  std::size_t global = s.parts_before;
  bool last_is_word = false;
  bool settle_after_end = false;  // see the end
  // A joined word is a box: its width counts, last or not. Its width is
  // kept with its first piece's record, for the walk's later lines over the
  // same pieces (records made afresh are never `made`).
  auto add_run = [&](const finished_view::part& p) {
    item_record& run = recs[p.from];
    const std::uint64_t last_made = recs[p.to - 1].made;
    real w;
    if (last_made && run.run_made == last_made && run.run_span == p.to - p.from) {
      w = run.run_advance;
    } else {
      w = ends && ends->in_run(p) ? joined_ends_advance(n, m, at, recs, p, memo) : joined_advance(n, m, at, recs, p, memo);
      run.run_made = last_made;
      run.run_span = p.to - p.from;
      run.run_advance = w;
    }
    out.measure.width += w;
    const double wt = w > 0 ? static_cast<double>(w) : 1.0;
    out.em_weight += wt;
    out.em_weighted_size += run.font_size * wt;
  };
  // One part, whatever it holds.
  auto add_part = [&](const finished_view::part& p) {
    const item_record& k = recs[p.from];
    if (start_waits) set_start(&k);
    if (s.pending) add_pending(false);
    s.pending = nullptr;
    if (settle && global >= 2 && p.from >= 1 && p.from < untouched && k.word && !recs[p.from - 1].seam)
      note_settle(global, p.from);
    // Still at the line's start, this part is one kept going: every item
    // before it is dropped or kept going too, and untouched, so any longer
    // line from the same start measures them alike.
    if (settle && at_start && global >= 2 && p.from >= 1 && p.from < untouched) note_settle(global, p.from, true);
    if (p.to - p.from == 1) {
      s.pending = &k;
      out.em_weight += k.em_weight;
      out.em_weighted_size += k.em_weighted_size;
      out.any_glue |= k.glue;
    } else {
      add_run(p);
    }
    if (global == 0) {
      first_part = p;
      start_waits = true;
    }
    last_is_word = k.word;
    ++global;
  };
  std::size_t i = 0;
  finished_view::part p;
  // The line's first parts: its leading items dropped, its start read.
  while ((at_start || start_waits || global < 2) && next_part(recs, size, i, at_start, p)) add_part(p);
  // The rest, where nearly every part is one item. Each item is added at
  // once, as the last only where it ends the line (in the same order as
  // one by one once the next is known), and of the places to settle only
  // the last is noted: the last word after no seam, unless the line's end
  // settles after its last word anyway. The place stands also in
  // extend_plain and in extend_from's settle_word.
  if (i < size) {
    if (s.pending) add_pending(false);
    s.pending = nullptr;
    std::size_t settle_at = size;  // none
    if (settle && !(trimmed_first && untouched == size && recs[size - 1].word && is_real_glue(*trimmed_first))) {
      const std::size_t top = std::min(untouched, size), low = std::max<std::size_t>(i, 1);
      std::size_t j = top, skipped = 0;
      while (j-- > low) {
        if (recs[j].word ? !recs[j - 1].seam
                         : !recs[j].glue && (settles_after(*recs[j].item) || settles_after_open(recs, j, untouched))) {
          // After the block: before it, a seam may stand, and a longer line
          // over other items after the seam could join a word across it.
          settle_at = recs[j].word ? j : j + 1;
          break;
        }
        if (top - j == 2 * long_run_items) [[unlikely]] {
          const std::size_t to = known_run_start(recs, size, i, j);
          skipped = j - to;
          j = to;
        }
      }
      if (top - j > 2 * long_run_items + skipped) [[unlikely]]
        t_long_run_records_read += top - j - skipped - 2 * long_run_items;
    }
    settle_after_end = settle_at == size && untouched == size && size > 0 && !recs[size - 1].word &&
                       !recs[size - 1].glue && settles_after(*recs[size - 1].item);
    while (i < size) {
      const item_record& k = recs[i];
      if (i == settle_at) note_settle(global, i);
      if (k.word && i + 2 < size && recs[i + 1].seam && recs[i + 2].word) {
        std::size_t j = i + 3;
        while (j + 1 < size && recs[j].seam && recs[j + 1].word) {
          j += 2;
          if (j - i == long_run_items) [[unlikely]]
            j = long_run_end(recs, size, i, j);
        }
        add_run({i, j});
        i = j;
      } else {
        out.measure.width += i + 1 < size ? k.width_mid : k.width_last;
        out.measure.stretch += k.stretch;
        out.measure.shrink += k.shrink;
        out.em_weight += k.em_weight;
        out.em_weighted_size += k.em_weighted_size;
        out.any_glue |= k.glue;
        ++i;
      }
      ++global;
    }
    last_is_word = recs[size - 1].word;
  }
  if (start_waits) set_start(nullptr);
  s.parts_before = global;
  if (s.pending) add_pending(true);
  s.pending = nullptr;
  // A line that ends in a word and then only plain spaces (trimmed here)
  // may settle after that word: in a longer line the space that follows it
  // is no seam, so the word's part ends there too, and a word adds the same
  // width whether it ends the line or not. extend_plain and extend_from
  // move their fronts there too.
  if (settle && trimmed_first && untouched == size && last_is_word && global >= 2 &&
      is_real_glue(*trimmed_first))
    note_settle(global, untouched);
  // A line whose last untouched item is an inline block settles after it
  // (the search above found it, one past the loop's last item).
  if (settle && settle_after_end && global >= 2) note_settle(global, size);
}

// The records of items `from` on of a view's `order`, read afresh, after
// the first `from` of `recs`.
void record_order(const finished_view& v, std::vector<item_record>& recs, std::size_t from = 0) {
  recs.resize(from);
  for (std::size_t i = from; i < v.order.size(); ++i) recs.push_back(record_of(*v.order[i]));
}

// Where the first `count` items of a reversed list start among the
// records, adding or making the records it lacks; none when the list is
// shorter. `hint`: where the line started when last measured. Reads no
// more of the list than its `count` items and the cell before them.
std::optional<std::size_t> locate_line(item_records& t, const items& line_reversed, std::size_t count,
                                       std::size_t hint, std::vector<const knuth*>& above) {
  std::vector<item_record>& recs = t.recs;
  const knuth* top = recs.empty() ? nullptr : recs.back().item;
  // Most lines end at the newest records: every start is measured to each
  // new break in turn.
  if (top && !line_reversed.empty() && &line_reversed.head() == top && recs.size() >= count)
    return recs.size() - count;
  const std::size_t none = static_cast<std::size_t>(-1);
  // The line's last item where the line last was.
  const std::size_t hint_last = hint != none && hint <= recs.size() ? hint + count - 1 : none;
  // Takes the records up to `at`, where the list's cell at depth d is, and
  // the d cells above it; the line starts `count` items before its top.
  auto take = [&](std::size_t at, std::size_t d) -> std::optional<std::size_t> {
    if (at + d + 1 < count) return std::nullopt;  // the line reaches below the records
    if (d) {
      recs.resize(at + 1);
      for (std::size_t j = d; j-- > 0;) {
        recs.push_back(record_of(*above[j]));
        recs.back().made = ++t.made;
      }
      t.hold(line_reversed);
    }
    return at + d + 1 - count;
  };
  above.clear();
  auto it = line_reversed.begin();
  for (std::size_t d = 0;; ++d) {
    if (it == line_reversed.end()) {
      if (d < count) return std::nullopt;
      break;
    }
    const knuth* x = &*it;
    // The walk made new items since the records last grew, or went back
    // to where the line last was and made new ones from there on.
    if (x == top)
      if (auto at = take(recs.size() - 1, d)) return at;
    if (hint_last != none && hint_last >= d && hint_last - d < recs.size() && recs[hint_last - d].item == x) {
      if (d == 0) return hint;  // the same head, perhaps below newer records: they stay
      if (auto at = take(hint_last - d, d)) return at;
    }
    if (d == count) break;
    above.push_back(x);
    ++it;
  }
  // A list that meets the records nowhere in the line: the line's own.
  // A walk's first records come here, and the walk records a paragraph's
  // items after them: room for a long paragraph's items at once, where
  // growing copied them several times a walk.
  recs.clear();
  if (recs.capacity() < 512) recs.reserve(512);
  for (std::size_t j = count; j-- > 0;) {
    recs.push_back(record_of(*above[j]));
    recs.back().made = ++t.made;
  }
  t.hold(line_reversed);
  return 0;
}

}  // namespace

std::uint64_t item_records::new_id() {
  static std::atomic<std::uint64_t> next{0};
  return ++next;
}

void drop_oldest_records(item_records& t, std::size_t keep) {
  if (keep >= t.recs.size()) return;
  t.recs.erase(t.recs.begin(), t.recs.end() - static_cast<std::ptrdiff_t>(keep));
  t.shape = step_shape{};
  t.id = item_records::new_id();
}

namespace {

// What a record keeps of a word's text for the start of a line it opens.
char32_t first_of(const shared_text& text) {
  const std::u32string& t = text.str();
  return t.empty() || t.front() >= item_record::ask_text ? item_record::ask_text : t.front();
}

// The walk adds a record to its sums just after making it, reading the
// measures two at a time (width and stretch, shrink and em weight, each
// pair one 16-byte load). A pair written as two 8-byte stores, or a field
// written over the zeroing of a pair, cannot be forwarded to such a load
// while the stores are still on their way to the cache, and the load waits
// for them at every item: each pair is stored whole, once, and the record
// made from an item does not zero them first.
[[gnu::always_inline]] inline void store_pairs(item_record& r, double width, double stretch, double shrink,
                                               double em_weight) {
  static_assert(offsetof(item_record, stretch) == offsetof(item_record, width_mid) + sizeof(double) &&
                offsetof(item_record, em_weight) == offsetof(item_record, shrink) + sizeof(double));
  using pair = double __attribute__((vector_size(16)));
  const pair front = {width, stretch}, back = {shrink, em_weight};
  char* at = reinterpret_cast<char*>(&r);
  std::memcpy(at + offsetof(item_record, width_mid), &front, sizeof front);
  std::memcpy(at + offsetof(item_record, shrink), &back, sizeof back);
}

// The record's fields for every kind but words and ordinary spaces, over
// the other fields as made by default (the pairs it stores whole, from
// nothing). It answers for every kind: item_record's
// constructor reads words and ordinary spaces in one look instead, and
// must give what this gives them (record_by_queries lets tests compare).
[[gnu::noinline]] void fill_other(item_record& r, const knuth& k) {
  r.lead = leading_kind(k);
  if (const shared_text* text = word_text(k)) r.first = first_of(*text);
  r.word = word_like(k);
  r.seam = is_joinable_seam(k);
  r.glue = is_glue(k);
  r.plain_glue = is_real_glue(k);
  double em_weight = 0;
  if (const text_common* t = text_fields(k)) {
    r.font_size = t->style().ptr() ? static_cast<double>(t->style()->font_size.value) : 16.0;
    em_weight = t->width > 0 ? static_cast<double>(t->width) : 1.0;
    r.em_weighted_size = r.font_size * em_weight;
  }
  // The widths line_measures adds, with words and spaces read in place.
  double width = 0, stretch = 0, shrink = 0;
  if (r.word) {
    width = r.width_last = word_common(k).width;
  } else if (r.plain_glue) {
    const auto& g = std::get<glue_alt::glue>(std::get<knuth_alt::glue>(k).g);
    width = r.width_last = g.glue_width;
    stretch = g.stretchability;
    shrink = g.shrinkability;
  } else {
    width = item_line_width(k, false);
    r.width_last = item_line_width(k, true);
    if (!std::holds_alternative<knuth_alt::box>(k)) {
      const auto ss = item_stretch_shrink(k);
      stretch = ss.stretch;
      shrink = ss.shrink;
    }
  }
  store_pairs(r, width, stretch, shrink, em_weight);
}

}  // namespace

namespace detail {
item_record record_by_queries(const knuth& k) {
  item_record r;
  r.item = &k;
  fill_other(r, k);
  return r;
}
}  // namespace detail

item_record::item_record(const knuth& k, std::uint64_t made_at) : item(&k), made(made_at) {
  // Words and ordinary spaces, nearly every item, are read in one look;
  // they must give what fill_other's queries give them, field for field.
  if (const auto* b = std::get_if<knuth_alt::box>(&k)) {
    const text_common* t = nullptr;
    const shared_text* text = nullptr;
    if (const auto* w = std::get_if<box_alt::word>(&b->b)) {
      t = &w->t;
      text = &w->text;
    } else if (const auto* nw = std::get_if<box_alt::non_word>(&b->b)) {
      t = &nw->t;
      text = &nw->text;
    }
    if (t) {
      lead = leading::stop;
      first = first_of(*text);
      word = true;
      font_size = t->style().ptr() ? static_cast<double>(t->style()->font_size.value) : 16.0;
      const double weight = t->width > 0 ? static_cast<double>(t->width) : 1.0;
      em_weighted_size = font_size * weight;
      width_last = t->width;
      store_pairs(*this, t->width, 0.0, 0.0, weight);
      return;
    }
  } else if (const auto* g = std::get_if<knuth_alt::glue>(&k)) {
    if (const auto* sp = std::get_if<glue_alt::glue>(&g->g)) {
      lead = leading::drop;
      glue = plain_glue = true;
      width_last = sp->glue_width;
      store_pairs(*this, sp->glue_width, sp->stretchability, sp->shrinkability, 0.0);
      return;
    }
  }
  fill_other(*this, k);
}

item_record record_of(const knuth& k) { return item_record(k, 0); }

finished_totals measure_finished(std::int64_t n, const text_measurer& m, const finished_view& v, const knuth* lead,
                                 joined_width_memo& memo) {
  thread_local std::vector<item_record> recs;
  record_order(v, recs);
  measure_state s;
  const item_record lead_record = lead ? record_of(*lead) : item_record{};
  if (lead) s.pending = &lead_record;
  measure_parts(n, m, recs.data(), recs.size(), memo, s, true, recs.size(), nullptr);
  return s.totals;
}

namespace {

// Where the items the trailing scan keeps whole (a span's close, a forced
// break) start when they stand together just after the line's last word,
// the end `size` of the line less its trailing glue; 0 for an end the
// general pass reads (glue among them, any other item, no word before).
// trim_scan keeps them as they are and passes only the glue after them,
// so such a line is its items up to the word and then these, in reading
// order. Out of line: a few lines in ten end so (after a span's close).
// read_step_shape asks it for the settled step too.
[[gnu::noinline]] std::size_t kept_end_start(const item_record* recs, std::size_t size) {
  while (size > 0 && !recs[size - 1].word) {
    if (recs[size - 1].glue || !kept_whole(*recs[size - 1].item)) return 0;
    --size;
  }
  return size;
}

// read_step_shape for any new items but a space, a word and a space after
// a front: out of line, so that the call for those, nearly every break,
// neither saves nor restores a register.
[[gnu::noinline]] void read_step_shape_rest(item_records& t, std::size_t taken) {
  step_shape& sh = t.shape;
  const std::size_t all = t.recs.size();
  sh.top_made = all ? t.recs.back().made : 0;
  sh.taken = taken;
  sh.plain = false;
  // A front of at least one item comes before the new items.
  if (taken == 0 || taken >= all) {
    sh.from = 0;
    sh.from_made = 0;
    return;
  }
  sh.from = all - taken;
  sh.from_made = t.recs[sh.from - 1].made;
  const item_record* recs = t.recs.data() + sh.from;
  // Plain spaces and items that are neither words, glue nor seams (the
  // opens and closes of spans, nearly always), then a word or a joined
  // word (pieces and seams), then the end: plain spaces, trimmed, after
  // the word or after items kept whole right after it (a span's close), or
  // a soft hyphen (a seam that is no glue), which adds its width at the
  // end.
  const item_record& last = recs[taken - 1];
  const bool at_soft = last.seam && !last.glue;
  std::size_t size = taken, kept_end = 0;
  if (!at_soft) {
    while (size > 0 && recs[size - 1].plain_glue) --size;
    if (size == 0) return;
    if (!recs[size - 1].word) {
      const std::size_t kept_from = kept_end_start(recs, size);
      if (!kept_from) return;
      kept_end = size;
      size = kept_from;
    } else if (size == taken) {
      return;
    }
  }
  std::size_t word_at = 0;
  while (word_at < size && !recs[word_at].word &&
         (recs[word_at].plain_glue || (!recs[word_at].glue && !recs[word_at].seam)))
    ++word_at;
  if (word_at >= size || !recs[word_at].word) return;
  std::size_t word_end = word_at + 1;
  while (word_end + 1 < size && recs[word_end].seam && recs[word_end + 1].word) {
    word_end += 2;
    if (word_end - word_at == long_run_items) [[unlikely]]
      word_end = long_run_end(recs, size, word_at, word_end);
  }
  if (word_end != (at_soft ? size - 1 : size)) return;
  sh.word_at = word_at;
  sh.word_end = word_end;
  sh.size = size;
  sh.kept_end = kept_end;
  sh.at_soft = at_soft;
  sh.plain = true;
}

}  // namespace

void read_step_shape(item_records& t, std::size_t taken) {
  // Nearly every break adds a space, a word and the space it breaks at,
  // after a front of one item or more: told from the three records alone
  // (no item is both a word and glue), with the shape the loops of the
  // general way would find.
  const std::size_t all = t.recs.size();
  if (taken == 3 && all > 3) {
    const item_record* recs = t.recs.data() + (all - 3);
    if (recs[0].plain_glue && recs[1].word && recs[2].plain_glue) [[likely]] {
      step_shape& sh = t.shape;
      sh.top_made = recs[2].made;
      sh.taken = 3;
      sh.from = all - 3;
      sh.from_made = recs[-1].made;
      sh.word_at = 1;
      sh.word_end = sh.size = 2;
      sh.kept_end = 0;
      sh.at_soft = false;
      sh.plain = true;
      return;
    }
  }
  read_step_shape_rest(t, taken);
}

const item_record* record_head_rest(std::int64_t n, joined_width_memo& memo, const items& list) {
  item_records& t = memo.records[n == 1 ? 1 : 0];
  if (list.empty()) return nullptr;
  // A table's first record is the walk's first item: its first lines then
  // find their records in place, where the measure with a measurer made
  // them at the first line of each table (two in a paragraph), some two
  // thousand instructions each, after the walk had recorded the same
  // items for its sums. One record is a chain by itself.
  if (t.recs.empty()) {
    if (t.recs.capacity() < 512) t.recs.reserve(512);
    item_record& rec = t.recs.emplace_back(list.head(), ++t.made);
    t.hold(list);
    return &rec;
  }
  auto below = list.begin();
  ++below;
  if (below == list.end()) return nullptr;
  // `top` holds the chain's cells, so an address among the records names
  // that very cell. A walk that went back a few items (to hyphenate the
  // word after its last break) goes on from a cell below the newest: the
  // records are cut back to it, as the first line measured would cut them
  // (the records after it are of cells the walk has left), so that the
  // lines after it find their records in place. A list that meets the
  // records further down, or not at all, leaves them to the line measure.
  if (&*below != t.recs.back().item) {
    constexpr std::size_t k_back = 64;
    std::size_t at = t.recs.size() - 1;
    const std::size_t lowest = at > k_back ? at - k_back : 0;
    while (at > lowest && t.recs[at - 1].item != &*below) --at;
    if (at == lowest) return nullptr;
    t.recs.resize(at);
  }
  item_record& rec = t.recs.emplace_back(list.head(), ++t.made);
  t.hold(list);
  return &rec;
}

namespace {

// Whether a resume's lead is the line's, and keeping the line's lead with
// the resume: the walk's leads are indent boxes, known by their widths, so
// that a line measured reads no variant of the resume's and copies none.
// The whole-item comparison for any other lead stays out of line: inlined,
// it kept the indent test, met on every line measured, a call of its own.
[[gnu::noinline]] bool same_other_lead(const measure_resume& r, const knuth& lead) {
  return r.lead_is == measure_resume::lead_kind::other && *r.lead == lead;
}
[[gnu::always_inline]] inline bool same_lead(const measure_resume& r, const knuth* lead) {
  using kind = measure_resume::lead_kind;
  if (!lead) return r.lead_is == kind::none;
  if (const auto* i = box_as<box_alt::indent>(*lead)) return r.lead_is == kind::indent && r.lead_width == i->width;
  return same_other_lead(r, *lead);
}
// Kept inline where fronts are set (some 150 k times on the book), the
// copy of a lead that is no indent, which the walk never has, out of line.
[[gnu::noinline]] void keep_other_lead(measure_resume& r, const knuth& lead) {
  r.lead = std::make_shared<const knuth>(lead);
}
[[gnu::always_inline]] inline void keep_lead(measure_resume& r, const knuth* lead) {
  using kind = measure_resume::lead_kind;
  const auto* i = lead ? box_as<box_alt::indent>(*lead) : nullptr;
  r.lead_is = !lead ? kind::none : i ? kind::indent : kind::other;
  r.lead_width = i ? i->width : real{};
  if (r.lead_is == kind::other) keep_other_lead(r, *lead);
  else if (r.lead) r.lead.reset();
}

void set_totals(finished_totals& t, real width, real stretch, real shrink, double em_weight, double em_weighted_size,
                bool any_glue, const line_start& start) {
  t.measure.width = width;
  t.measure.stretch = stretch;
  t.measure.shrink = shrink;
  t.em_weight = em_weight;
  t.em_weighted_size = em_weighted_size;
  t.any_glue = any_glue;
  t.start = start;
}

// The width of the joined word [first, last) of recs as its first piece
// keeps it, or, with a measurer, measured and kept there; false when it is not known and
// nothing may measure it. Inline in both general passes, which must read
// it alike, and in learn_step_width, which keeps it for the settled step:
// the width that step then reads is this one, and must be what either pass
// would have read. The first piece's record is these passes' own memory of the
// width, and they do not ask the walk's joined_width_memo: nearly every
// word missed it (110 k lookups and 100 k additions on the book), and
// keeping its keys and their texts cost more than shaping again the few
// words it knew (some 60 M instructions on the book against the 4 M of
// shaping 10 k words again). A record's miss is measured through
// joined_run_advance, which asks the measurer's joined_advance: the font
// measurer's per-thread memo then answers a word met in an earlier walk or
// layout without shaping it. Given by pointers: the walk's commonest
// passes go by pointer, and a known width, nearly every one, needs no
// index.
template <bool Measures, class At>
[[gnu::always_inline]] inline bool kept_joined_width(std::int64_t n, const text_measurer* m, At at, item_record* recs,
                                                     item_record* first, item_record* last, joined_width_memo& memo,
                                                     real& w) {
  item_record& k = *first;
  const std::uint64_t last_made = last[-1].made;
  const auto span = static_cast<std::size_t>(last - first);
  if (last_made && k.run_made == last_made && k.run_span == span) {
    w = k.run_advance;
    return true;
  }
  if constexpr (Measures) {
    const auto i = static_cast<std::size_t>(first - recs);
    w = joined_run_advance(*m, n, at, recs, finished_view::part{i, i + span}, memo);
    k.run_made = last_made;
    k.run_span = span;
    k.run_advance = w;
    return true;
  } else {
    return false;
  }
}

// A joined run's width and em shares added to a pass's sums, as every
// pass over the records adds them; false where its width is not known.
template <bool Measures, class At>
[[gnu::always_inline]] inline bool add_joined_run(std::int64_t n, const text_measurer* m, At at, item_record* recs,
                                                  item_record* first, item_record* last, joined_width_memo& memo,
                                                  real& width, double& em_weight, double& em_weighted_size) {
  real w;
  if (!kept_joined_width<Measures>(n, m, at, recs, first, last, memo, w)) return false;
  width += w;
  const double wt = w > 0 ? static_cast<double>(w) : 1.0;
  em_weight += wt;
  em_weighted_size += first->font_size * wt;
  return true;
}

// A start copied a field at a time: a whole copy of one just made is read
// in wider loads than the fields were stored in, which the processor
// cannot forward (see put_start_of).
[[gnu::always_inline]] inline void copy_start(line_start& to, const line_start& from) {
  to.empty = from.empty;
  to.text = from.text;
  to.first = from.first;
  to.alone = from.alone;
}

// What a line's lead adds before its first part, as its record would add
// it: the walk's leads are indent boxes, whose record is their width alone
// (a box adds no stretch or shrink), read here without making the record,
// which every first line measured from its start paid for.
[[gnu::always_inline]] inline void add_lead(const knuth& lead, real& width, real& stretch, real& shrink) {
  if (const auto* i = box_as<box_alt::indent>(lead)) {
    width += i->width;
    return;
  }
  const item_record k = record_of(lead);
  width += k.width_mid;
  stretch += k.stretch;
  shrink += k.shrink;
}

// What extend_plain made of a line.
enum class plain_pass : std::uint8_t { summed, declined, width_unknown };

// Nearly every line of prose is words and plain spaces, a word's pieces
// joined where it was hyphenated, and ends either in a plain space after
// its last word, in items kept whole right after that word (a span's close,
// then spaces or none: kept_end_start), or at a soft hyphen inside a word
// (the line's last item, trimmed of nothing): the general sums below in one
// pass, in their order, cut into parts as they cut them, from a settled
// front or, `Fresh`, from the line's start. The front then moves after the
// last word where the line was trimmed or ends in kept items (a longer line
// ends that word's part at the same place: no seam follows it), else before
// the last word that follows no seam, if the new items hold one; a line
// from its start leaves a front only past its first two parts (its start
// reads those); items a line from its start keeps among its leading ones
// (an element's open, an indent) are a part each, before its first item
// that stays. `declined`, with nothing changed, for any other line, and,
// without a measurer, `width_unknown` for one with a joined word whose
// width is not known yet (which extend_from's
// general pass would meet too). The cut, the front's place and the joined
// word's width are measure_parts' own, written out again on purpose: shared
// through functions they made this, the walk's commonest measure, dearer
// (some 7% when tried). The cut stands also in next_part_by, in
// measure_parts' and make_parts' rest loops and in extend_from's loop, the
// front's place in measure_parts' settle search and extend_from's
// settle_word, the start's reading in extend_from, and the joined width in
// add_run (the passes over the records share add_joined_run, inline);
// the settled pass over its commonest lines stands again in
// measure_settled_step (line_ends.h), inline where total fit weighs its
// lines, and the pass from a line's start over its commonest lines in
// extend_fresh_spaced: a change to one is a change to all.
template <bool Measures, bool Fresh, bool LongRuns = false>
[[gnu::always_inline]] inline plain_pass extend_plain(std::int64_t n, const text_measurer* m, item_record* recs,
                                                      std::size_t taken, const knuth* lead, joined_width_memo& memo,
                                                      std::uint64_t records_id, measure_resume& r,
                                                      finished_totals& out) {
  std::size_t size = taken;
  // A seam that is no glue is a soft hyphen: at a penalty nothing is
  // trimmed, and the line's last item adds its width at the end.
  const item_record& last = recs[taken - 1];
  const bool at_soft = last.seam && !last.glue;
  std::size_t settle_at = 0;  // none (the front ends there already)
  std::size_t kept_end = 0;   // where kept items end, 0 for none
  if (at_soft) {
    // In a long line the search goes on out of line past the last few
    // records (settle_in_long_run).
    const std::size_t low = LongRuns && taken > 2 * long_run_items + 2 ? taken - 1 - 2 * long_run_items : 1;
    for (std::size_t j = taken - 1; j-- > low;)
      if (recs[j].word && !recs[j - 1].seam) {
        settle_at = j;
        break;
      }
    if constexpr (LongRuns)
      if (!settle_at && low > 1) settle_at = settle_in_long_run(recs, taken, low);
  } else {
    while (size > 0 && recs[size - 1].glue) --size;
    if (size == 0) return plain_pass::declined;
    if (!recs[size - 1].word) {
      const std::size_t kept_from = kept_end_start(recs, size);
      if (!kept_from) return plain_pass::declined;
      kept_end = size;
      size = kept_from;
    } else if (size == taken || !recs[size].plain_glue) {
      return plain_pass::declined;
    }
  }
  // The items the line keeps end here: the kept items follow the
  // untouched ones.
  const std::size_t line_end = kept_end ? kept_end : size;
  std::size_t from = 0;
  // The line's first part: its first item that stays, or the first item it
  // keeps among its leading ones (an element's open, an indent).
  std::size_t head = 0;
  if constexpr (Fresh) {
    // The line's leading discardables go, and it must start with an item
    // that stays.
    while (from < size && recs[from].lead == leading::drop) ++from;
    if (from == size) return plain_pass::declined;
    head = from;
    // Items kept among the leading ones are a part each, the
    // discardables between them go too, up to the line's first stop.
    if (recs[from].lead != leading::stop) [[unlikely]] {
      while (from < size && recs[from].lead != leading::stop) ++from;
      if (from == size) return plain_pass::declined;
    }
  }
  auto at = [recs](std::size_t x) -> const knuth& { return *recs[x].item; };
  finished_totals& front = r.totals;
  real width{}, stretch{}, shrink{};
  double em_weight = 0, em_weighted_size = 0;
  bool any_glue = false;
  if constexpr (Fresh) {
    // The lead adds its width before the first part.
    if (lead) add_lead(*lead, width, stretch, shrink);
    // Before the first stop nothing joins or ends the line: every kept
    // item adds its width in the middle.
    if (head != from) [[unlikely]] {
      settled_sums s{width, stretch, shrink, em_weight, em_weighted_size, any_glue};
      for (std::size_t i = head; i < from; ++i)
        if (recs[i].lead == leading::keep_going) s.add(recs[i], false);
      width = s.width, stretch = s.stretch, shrink = s.shrink;
      em_weight = s.em_weight, em_weighted_size = s.em_weighted_size, any_glue = s.any_glue;
    }
  } else {
    width = front.measure.width, stretch = front.measure.stretch, shrink = front.measure.shrink;
    em_weight = front.em_weight, em_weighted_size = front.em_weighted_size;
    any_glue = front.any_glue;
  }
  // At a soft hyphen or kept items the sums before the front's new place
  // are the front's; they are kept once the whole line is known to be
  // summed here.
  settled_sums moved{};
  std::size_t parts = 0, moved_parts = 0;
  std::size_t first_to = head + 1;  // where the line's first part ends
  // Walked by pointer, the place to settle and the end as pointers too: a
  // line measured from its start is three dozen items or so, and indexing the
  // records anew at every item cost some 5 M instructions on the book.
  // Every item adds its width in the middle of a line but a soft hyphen the
  // line ends at, which is added after the loop (a word, which ends any
  // other line, adds the same width either way; no run takes in the soft
  // hyphen, which is no word). The loop stops once on the way, where the
  // front moves at a soft hyphen: no run reaches across that word, which
  // follows no seam, so the walk meets it as a part of its own. Tested one
  // item at a time instead, the two places cost every item two tests.
  // The item after each one the loop reads is a record of the line (the
  // soft hyphen, a kept item or the trimmed glue is one past `end`), so an
  // item asks whether a seam follows before whether it is a word and the
  // line has room for a run: hardly any item is followed by a seam, and
  // about half of them are words, which asked first cost them a test more.
  item_record* const end = recs + size - (at_soft ? 1 : 0);
  item_record* p = recs + from;
  // The place to settle is a word, and the leading items a fresh pass
  // skips are breaks, penalties and glue only, so it is never among them.
  assert(!settle_at || settle_at >= from);
  item_record* stop = settle_at ? recs + settle_at : end;
  // The parts walked are the items walked less the pieces and seams that
  // joined a run's first piece: counted at the runs, not at every item.
  // Counted from the line's first part, which may be a kept leading item:
  // the discardables between those items are no parts either.
  item_record* const first = recs + head;
  std::size_t joined = 0;
  if constexpr (Fresh)
    for (std::size_t i = head; i < from; ++i) joined += recs[i].lead == leading::drop;
  for (;;) {
    while (p != stop) {
      item_record& k = *p;
      if (p[1].seam && k.word && end - p > 2 && p[2].word) {
        item_record* q = p + 3;
        if constexpr (LongRuns) {
          // On from where the run is known to reach.
          while (q->seam && end - q > 1 && q[1].word) {
            q += 2;
            if (q - p == long_run_items)
              q = recs + long_run_end(recs, static_cast<std::size_t>(end - recs),
                                      static_cast<std::size_t>(p - recs), static_cast<std::size_t>(q - recs));
          }
        } else {
          while (q->seam && end - q > 1 && q[1].word) q += 2;
        }
        if (!add_joined_run<Measures>(n, m, at, recs, p, q, memo, width, em_weight, em_weighted_size))
          return plain_pass::width_unknown;
        if (Fresh && p == first) first_to = static_cast<std::size_t>(q - recs);
        joined += static_cast<std::size_t>(q - p) - 1;
        p = q;
        continue;
      }
      width += k.width_mid;
      stretch += k.stretch;
      shrink += k.shrink;
      em_weight += k.em_weight;
      em_weighted_size += k.em_weighted_size;
      any_glue |= k.glue;
      ++p;
    }
    if (stop == end) break;
    moved = {width, stretch, shrink, em_weight, em_weighted_size, any_glue};
    moved_parts = static_cast<std::size_t>(p - first) - joined;
    stop = end;
  }
  parts = static_cast<std::size_t>(p - first) - joined;
  if (at_soft) {
    // Added as the settled step adds it.
    settled_sums s{width, stretch, shrink, em_weight, em_weighted_size, any_glue};
    s.add(recs[size - 1], true);
    width = s.width, stretch = s.stretch, shrink = s.shrink;
    em_weight = s.em_weight, em_weighted_size = s.em_weighted_size, any_glue = s.any_glue;
    ++parts;
  } else if (kept_end) {
    // The front moves before the kept items, which follow in reading
    // order, the last at the line's end, one part each.
    moved = {width, stretch, shrink, em_weight, em_weighted_size, any_glue};
    moved_parts = parts;
    settled_sums s = moved;
    for (std::size_t i = size; i < kept_end; ++i) s.add(recs[i], i + 1 == kept_end);
    width = s.width, stretch = s.stretch, shrink = s.shrink;
    em_weight = s.em_weight, em_weighted_size = s.em_weighted_size, any_glue = s.any_glue;
    parts += kept_end - size;
  }
  out.measure.width = width;
  out.measure.stretch = stretch;
  out.measure.shrink = shrink;
  out.em_weight = em_weight;
  out.em_weighted_size = em_weighted_size;
  out.any_glue = any_glue;
  // Kept apart from `out` until both it and the front are set: copied from
  // `out`, just stored a field at a time, the values were read back in
  // wider loads than their stores, which the processor cannot forward.
  line_start start;
  if constexpr (Fresh) {
    const item_record* second = first_to < line_end ? &recs[first_to] : nullptr;
    // A kept leading item is no text: its start reads nothing of the item
    // after it.
    if (first_to - head == 1) put_start_of(start, recs[head], second);
    else start = run_start(at, {head, first_to}, second ? second->item : nullptr);
  } else {
    start = front.start;
  }
  copy_start(out.start, start);
  // The front moves: after the last word (before any kept items), or
  // before the word at a soft hyphen; from the line's start only past its
  // first two parts.
  std::size_t front_at = 0;
  if (!at_soft && !kept_end) {
    if (!Fresh || parts >= 2) {
      front.measure.width = width;
      front.measure.stretch = stretch;
      front.measure.shrink = shrink;
      front.em_weight = em_weight;
      front.em_weighted_size = em_weighted_size;
      front.any_glue = any_glue;
      front_at = size;
      moved_parts = parts;
    }
  } else if (const std::size_t moved_at = kept_end ? size : settle_at; moved_at && (!Fresh || moved_parts >= 2)) {
    // Before the kept items, or before the word cut at a soft hyphen.
    moved.put(front);
    front_at = moved_at;
  }
  if constexpr (Fresh) {
    if (!front_at) {
      r.valid = false;
      return plain_pass::summed;
    }
    copy_start(front.start, start);
    r.valid = true;
    r.n = n;
    r.records_id = records_id;
    keep_lead(r, lead);
    r.settled = front_at;
    r.parts_before = moved_parts;
    r.settled_made = recs[front_at - 1].made;
  } else if (front_at) {
    r.settled += front_at;
    r.parts_before += moved_parts;
    r.settled_made = recs[front_at - 1].made;
  }
  return plain_pass::summed;
}

// extend_plain's pass from a line's start for the commonest such line,
// the first a walk weighs from each of its break points: it opens with an
// item that stays (a word, nearly always) and ends in plain spaces after
// its last word. The same sums in the same order, the same cut, start and
// front as that pass makes (it is that pass with the soft hyphen's, the
// kept items' and the leading items' ways taken out); `declined`, with
// nothing read past the line's shape and nothing changed, for any other
// line, which that pass then takes. The shape is known before any joined
// word's width is asked, so a width measured here is one that pass would
// have measured too. Apart: through the general pass, with those ways and
// the state they keep, such a line cost some 260 instructions besides its
// items; here some 200. `LongRuns` makes the long lines' passes (see
// extend_long) their own copy: sharing this one, they had a helper it
// inlines called out of line in every line's pass.
template <bool Measures, bool LongRuns = false>
[[gnu::always_inline]] inline plain_pass extend_fresh_spaced(std::int64_t n, const text_measurer* m,
                                                             item_record* recs, std::size_t taken,
                                                             const knuth* lead, joined_width_memo& memo,
                                                             std::uint64_t records_id, measure_resume& r,
                                                             finished_totals& out) {
  const item_record& last = recs[taken - 1];
  if (last.seam && !last.glue) return plain_pass::declined;  // a soft hyphen
  if (recs[0].lead != leading::stop) return plain_pass::declined;
  std::size_t size = taken;
  while (size > 0 && recs[size - 1].glue) --size;
  if (size == 0 || !recs[size - 1].word || size == taken || !recs[size].plain_glue) return plain_pass::declined;
  auto at = [recs](std::size_t x) -> const knuth& { return *recs[x].item; };
  real width{}, stretch{}, shrink{};
  double em_weight = 0, em_weighted_size = 0;
  bool any_glue = false;
  if (lead) add_lead(*lead, width, stretch, shrink);
  std::size_t first_to = 1;  // where the line's first part ends
  std::size_t joined = 0;
  item_record* const end = recs + size;
  item_record* p = recs;
  while (p != end) {
    item_record& k = *p;
    if (p[1].seam && k.word && end - p > 2 && p[2].word) {
      item_record* q = p + 3;
      while (q->seam && end - q > 1 && q[1].word) q += 2;
      if (!add_joined_run<Measures>(n, m, at, recs, p, q, memo, width, em_weight, em_weighted_size))
        return plain_pass::width_unknown;
      if (p == recs) first_to = static_cast<std::size_t>(q - recs);
      joined += static_cast<std::size_t>(q - p) - 1;
      p = q;
      continue;
    }
    width += k.width_mid;
    stretch += k.stretch;
    shrink += k.shrink;
    em_weight += k.em_weight;
    em_weighted_size += k.em_weighted_size;
    any_glue |= k.glue;
    ++p;
  }
  const std::size_t parts = size - joined;
  const settled_sums sums{width, stretch, shrink, em_weight, em_weighted_size, any_glue};
  sums.put(out);
  line_start start;
  const item_record* second = first_to < size ? &recs[first_to] : nullptr;
  if (first_to == 1) put_start_of(start, recs[0], second);
  else start = run_start(at, {0, first_to}, second ? second->item : nullptr);
  copy_start(out.start, start);
  // From the line's start the front moves only past its first two parts.
  if (parts < 2) {
    r.valid = false;
    return plain_pass::summed;
  }
  finished_totals& front = r.totals;
  sums.put(front);
  copy_start(front.start, start);
  r.valid = true;
  r.n = n;
  r.records_id = records_id;
  keep_lead(r, lead);
  r.settled = size;
  r.parts_before = parts;
  r.settled_made = recs[size - 1].made;
  return plain_pass::summed;
}

template <bool Measures>
bool extend_general(std::int64_t n, const text_measurer* m, item_records& table, std::size_t first,
                    std::size_t settled, std::size_t count, const knuth* lead, joined_width_memo& memo,
                    measure_resume& r, finished_totals& out);

// measure_finished_extend's sums; with a measurer, a joined word whose
// width its first piece does not keep yet is measured here and kept there,
// as add_run measures and keeps it, so that a line declined only for a
// word met for the first time (the first line through each of its runs)
// is summed here too, not measured afresh from its front.
template <bool Measures, bool LongRuns = false>
[[gnu::always_inline]] inline bool extend_from(std::int64_t n, const text_measurer* m, const items& line_reversed,
                                               std::size_t count, const knuth* lead, joined_width_memo& memo,
                                               measure_resume& r, finished_totals& out) {
  item_records& table = memo.records[n == 1 ? 1 : 0];
  if (count == 0 || table.recs.size() < count || line_reversed.empty() ||
      &line_reversed.head() != table.recs.back().item)
    return false;
  const std::size_t first = table.recs.size() - count;
  item_record* line = table.recs.data() + first;
  // The settled front, taken up as measure_finished_from takes it up.
  std::size_t settled = 0;
  if (r.valid && r.settled > 0 && r.settled < count && r.records_id == table.id && r.n == n &&
      line[r.settled - 1].made == r.settled_made && same_lead(r, lead))
    settled = r.settled;
  plain_pass pass;
  if (settled) {
    pass = extend_plain<Measures, false, LongRuns>(n, m, line + settled, count - settled, lead, memo, table.id, r,
                                                   out);
  } else {
    pass = extend_fresh_spaced<Measures, LongRuns>(n, m, line, count, lead, memo, table.id, r, out);
    if (pass == plain_pass::declined)
      pass = extend_plain<Measures, true, LongRuns>(n, m, line, count, lead, memo, table.id, r, out);
  }
  if (pass == plain_pass::summed) {
    r.records_first = first;
    return true;
  }
  // The pass below cuts such a line as that one did, from the same place,
  // and stops at the same joined word.
  if (pass == plain_pass::width_unknown) return false;
  return extend_general<Measures>(n, m, table, first, settled, count, lead, memo, r, out);
}

// extend_from's pass for the lines extend_plain declines, few of those it
// is asked for: out of line, so that the plain passes, which nearly every
// line takes, enter and leave without the saves this pass's state cost.
template <bool Measures>
[[gnu::noinline]] bool extend_general(std::int64_t n, const text_measurer* m, item_records& table, std::size_t first,
                                      std::size_t settled, std::size_t count, const knuth* lead,
                                      joined_width_memo& memo, measure_resume& r, finished_totals& out) {
  item_record* line = table.recs.data() + first;
  // measure_parts over such items, which trim nothing but glue and items
  // kept whole at a line's end, or nothing at a penalty, and keep no
  // copies.
  item_record* recs = line + settled;
  auto at = [recs](std::size_t x) -> const knuth& { return *recs[x].item; };
  const std::size_t taken = count - settled;
  std::size_t size = taken;
  // Back to where trimming stops, as trim_scan stops: at the line's last
  // word, or at an item it neither passes nor keeps (an element's open or
  // a prohibited break, as a line break opportunity element's items end in
  // front of their closes). Trimming passes glue and keeps copies of the
  // items it keeps whole (a span's close, a paragraph's forced break),
  // whose records hold their own items' values: the line is its untouched
  // items and then those records, in reading order. A scan that would keep
  // anything else (an element of one line feed, a space it zeroes) is the
  // general measure's.
  std::array<const item_record*, 4> kept;
  std::size_t kept_count = 0;
  bool stopped_short = false;  // at an item that is no word
  const bool at_penalty = std::holds_alternative<knuth_alt::penalty>(*recs[taken - 1].item);
  if (!at_penalty)
    while (size > 0 && !recs[size - 1].word) {
      const item_record& k = recs[size - 1];
      if (!k.glue) {
        // A close after a line feed may be an element of one line feed,
        // which the scan takes whole with its open, even from the front.
        const item_record* before = size >= 2 ? &recs[size - 2] : settled ? &line[settled - 1] : nullptr;
        if (is_close(*k.item) && before && is_newline(*before->item)) return false;
        if (!kept_whole(*k.item)) {
          if (box_as<box_alt::charlike_space>(*k.item)) return false;
          stopped_short = true;
          break;
        }
        if (kept_count == kept.size()) return false;
        kept[kept_count++] = &k;
      }
      --size;
    }
  std::reverse(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(kept_count));
  if (kept_count) {
    // With nothing new before the kept end, the scan stops at the front's
    // last item, which must be a word too.
    if (size == 0 && (!settled || !line[settled - 1].word)) return false;
  } else if (!at_penalty && (size == 0 || size == taken)) {
    return false;
  }
  // A line trimmed of an ordinary space after its last word: a longer line
  // ends that word's part there too (the space is no seam).
  const bool trimmed = !at_penalty && !kept_count && recs[size - 1].word && recs[size].plain_glue;
  // Lines trimmed back to an item that is no word, or of a seam after their
  // last word, are summed here only where they join no pieces: the general
  // measure skips what it knows of a long run of pieces, which the loop
  // below reads from its first piece at every break.
  const bool no_runs = stopped_short || (!at_penalty && !kept_count && !trimmed);
  std::size_t from = 0, head = 0;
  if (!settled) {
    // A line from scratch: its leading discardables go, and items its start
    // keeps among them (an element's open) are a part each, up to the first
    // item that stays, as extend_plain takes them; a line of them alone is
    // the general measure's.
    while (from < size && recs[from].lead == leading::drop) ++from;
    head = from;
    while (from < size && recs[from].lead != leading::stop) ++from;
    if (from == size) return false;
  }
  // Where a longer line from the same start picks up: after the last word
  // when the line's end was trimmed of a space, else before the last word
  // that follows no seam or after the last in-flow inline block or open
  // that no trimming passes, past the line's first two parts (its start
  // reads those); the places as measure_parts' settle search has them, and
  // the words' also in extend_plain. A line of words cut at line break
  // opportunity elements settles only after their opens: every other word
  // follows a seam.
  std::size_t settle_word = size;  // none: the loop below never reaches it
  if (!trimmed)
    for (std::size_t j = size; j-- > 1;) {
      const item_record& k = recs[j];
      if (k.word ? !recs[j - 1].seam
                 : !k.glue && (settles_after(*k.item) || settles_after_open(recs, j, size))) {
        settle_word = k.word ? j : j + 1;
        break;
      }
    }
  // From scratch, only past the line's first item that stays: the general
  // measure keeps a front within the leading items under a mode of its own.
  if (!settled && settle_word <= from) settle_word = size;
  // The sums go on from the front's, or from the lead before the first
  // part, one part after another as measure_parts cuts them; nothing is
  // kept before every joined word's width is known.
  const finished_totals* base = settled ? &r.totals : nullptr;
  real width = base ? base->measure.width : real{}, stretch = base ? base->measure.stretch : real{},
       shrink = base ? base->measure.shrink : real{};
  double em_weight = base ? base->em_weight : 0.0, em_weighted_size = base ? base->em_weighted_size : 0.0;
  bool any_glue = base && base->any_glue;
  if (!settled && lead) add_lead(*lead, width, stretch, shrink);
  std::size_t parts = 0;  // this line's, past the front
  finished_view::part first_part;
  struct {
    real width, stretch, shrink;
    double em_weight, em_weighted_size;
    bool any_glue;
    std::size_t parts;
  } front{};
  bool front_found = false;
  auto add_item = [&](const item_record& k, bool last) {
    width += last ? k.width_last : k.width_mid;
    stretch += k.stretch;
    shrink += k.shrink;
    em_weight += k.em_weight;
    em_weighted_size += k.em_weighted_size;
    any_glue |= k.glue;
  };
  // The leading items kept: nothing joins or ends the line before its first
  // item that stays.
  for (std::size_t i = head; i < from; ++i)
    if (recs[i].lead == leading::keep_going) {
      add_item(recs[i], false);
      if (parts == 0) first_part = {i, i + 1};
      ++parts;
    }
  for (std::size_t i = from; i < size;) {
    if (i == settle_word && (settled || parts >= 2)) {
      front = {width, stretch, shrink, em_weight, em_weighted_size, any_glue, parts};
      front_found = true;
    }
    item_record& k = recs[i];
    std::size_t j = i + 1;
    if (k.word && i + 2 < size && recs[i + 1].seam && recs[i + 2].word) {
      if (no_runs) return false;
      j = i + 3;
      while (j + 1 < size && recs[j].seam && recs[j + 1].word) j += 2;
      // The cut as extend_plain makes it, the width as it reads it.
      if (!add_joined_run<Measures>(n, m, at, recs, recs + i, recs + j, memo, width, em_weight, em_weighted_size))
        return false;
    } else {
      add_item(k, j == size && !kept_count);
    }
    if (parts == 0) first_part = {i, j};
    ++parts;
    i = j;
  }
  for (std::size_t x = 0; x < kept_count; ++x) {
    add_item(*kept[x], x + 1 == kept_count);
    ++parts;
  }
  finished_totals& t = r.totals;
  line_start start = settled ? r.totals.start : line_start{};
  // A line from scratch reads its start from its first part and the item
  // that opens the second, as measure_parts reads it (also in extend_plain).
  if (!settled) {
    const item_record* second = first_part.to < size ? &recs[first_part.to] : kept_count ? kept[0] : nullptr;
    if (first_part.to - first_part.from == 1) put_start_of(start, recs[first_part.from], second);
    else start = run_start(at, first_part, second ? second->item : nullptr);
  }
  set_totals(out, width, stretch, shrink, em_weight, em_weighted_size, any_glue, start);
  r.records_first = first;
  // The front: where it ends among the new items, and its parts.
  std::size_t front_at = 0, front_parts = 0;
  if (trimmed && (settled || parts >= 2)) {
    front_at = size;
    front_parts = parts;
    t = out;
  } else if (front_found) {
    // The front's totals go with the resume; the line's own come back.
    front_at = settle_word;
    front_parts = front.parts;
    set_totals(t, front.width, front.stretch, front.shrink, front.em_weight, front.em_weighted_size, front.any_glue,
               start);
  }
  if (!front_at) {
    if (!settled) r.valid = false;  // else the front stays as it was
    return true;
  }
  if (!settled) {
    r.n = n;
    r.records_id = table.id;
    keep_lead(r, lead);
    r.parts_before = 0;
  }
  r.valid = true;
  r.settled = settled + front_at;
  r.parts_before += front_parts;
  r.settled_made = recs[front_at - 1].made;
  return true;
}

// A line of more records than the passes' scans read before they go on
// from where a run of pieces is known to reach is summed apart, by passes
// that skip what is known of the run: the passes over the lines of nearly
// every paragraph stay as they were, which a test in their loops made
// dearer (some 2.6 M instructions on the book).
static_assert(long_line_records == 2 * long_run_items + 2);

template <bool Measures>
#if defined(__GNUC__) && !defined(__clang__)
[[gnu::optimize("no-tree-slp-vectorize")]]
#endif
[[gnu::noinline]] bool extend_long(std::int64_t n, const text_measurer* m, const items& line_reversed,
                                   std::size_t count, const knuth* lead, joined_width_memo& memo, measure_resume& r,
                                   finished_totals& out) {
  return extend_from<Measures, true>(n, m, line_reversed, count, lead, memo, r, out);
}

}  // namespace

// Compiled without pairing the sums in vector registers: the general pass
// adds each item's five values to five sums, and the pairs' shuffles cost
// more than the adds they save (some 11 M instructions on the book when
// measured; the same in measure_plain paid nothing there).
#if defined(__GNUC__) && !defined(__clang__)
[[gnu::optimize("no-tree-slp-vectorize")]]
#endif
bool measure_finished_extend(std::int64_t n, const items& line_reversed, std::size_t count, const knuth* lead,
                             joined_width_memo& memo, measure_resume& r, finished_totals& out) {
  return extend_from<false>(n, nullptr, line_reversed, count, lead, memo, r, out);
}

bool measure_finished_extend_long(std::int64_t n, const items& line_reversed, std::size_t count, const knuth* lead,
                                  joined_width_memo& memo, measure_resume& r, finished_totals& out) {
  return extend_long<false>(n, nullptr, line_reversed, count, lead, memo, r, out);
}

bool learn_step_width(std::int64_t n, const text_measurer& m, joined_width_memo& memo) {
  item_records& t = memo.records[n == 1 ? 1 : 0];
  const step_shape& sh = t.shape;
  // The shape is read for the newest records as they stand; a joined word
  // is a piece, a seam and a piece at least.
  if (t.recs.empty() || !sh.plain || sh.top_made != t.recs.back().made || sh.word_end - sh.word_at < 3)
    return false;
  item_record* recs = t.recs.data() + sh.from;
  auto at = [recs](std::size_t x) -> const knuth& { return *recs[x].item; };
  real w;
  return kept_joined_width<true>(n, &m, at, recs, recs + sh.word_at, recs + sh.word_end, memo, w);
}

namespace {

// A line's end trimmed as view_finished trims it, over the records of its
// `taken` items from `recs`: the records then measured (where the scan
// keeps copies, the untouched records and those copies in v's records),
// how many there are, how many are untouched, and the first item trimmed.
// Most lines end in a word or in spaces after one, where the scan passes
// the spaces and keeps nothing. `as_they_stand`: items that all lie in the
// line's leading run, measured without trimming.
struct trimmed_records {
  item_record* recs;
  std::size_t size, untouched;
  const knuth* trimmed_first;
};
[[gnu::always_inline]] inline trimmed_records trim_records(item_record* recs, std::size_t taken, bool as_they_stand,
                                                           finished_view& v) {
  std::size_t scanned = 0;
  if (!as_they_stand)
    while (scanned < taken && recs[taken - 1 - scanned].glue) ++scanned;
  bool kept = false;
  if (!as_they_stand && scanned < taken && !recs[taken - 1 - scanned].word) {
    v.kept.clear();
    scanned = trim_scan(back_first_items{recs + taken}, back_first_items{recs}, v.kept);
    kept = !v.kept.empty();
  }
  const knuth* trimmed_first = scanned ? recs[taken - scanned].item : nullptr;
  const std::size_t untouched = taken - scanned;
  std::size_t size = untouched;
  if (kept) {
    // The kept end's copies follow the untouched items.
    if (recs != v.records.data()) v.records.assign(recs, recs + untouched);
    else v.records.resize(untouched);
    for (auto k = v.kept.rbegin(); k != v.kept.rend(); ++k) v.records.push_back(record_of(*k));
    recs = v.records.data();
    size = v.records.size();
  }
  return {recs, size, untouched, trimmed_first};
}

}  // namespace

finished_totals measure_finished_from(std::int64_t n, const text_measurer& m, const items& line_reversed,
                                      std::size_t count, const knuth* lead, finished_view& v,
                                      joined_width_memo& memo, measure_resume& r) {
  if (finished_totals t; measure_finished_extend(n, line_reversed, count, lead, memo, r, t)) return t;
  return measure_finished_declined(n, m, line_reversed, count, lead, v, memo, r);
}

// Compiled without pairing the sums in vector registers too: its pass
// from a line's start shuffled its sums at every item (3.5 M instructions
// on the book).
#if defined(__GNUC__) && !defined(__clang__)
[[gnu::optimize("no-tree-slp-vectorize")]]
#endif
finished_totals measure_finished_declined(std::int64_t n, const text_measurer& m, const items& line_reversed,
                                          std::size_t count, const knuth* lead, finished_view& v,
                                          joined_width_memo& memo, measure_resume& r) {
  if (finished_totals t; count > long_line_records ? extend_long<true>(n, &m, line_reversed, count, lead, memo, r, t)
                                                    : extend_from<true>(n, &m, line_reversed, count, lead, memo, r, t))
    return t;
  item_records& table = memo.records[n == 1 ? 1 : 0];
  // The settled front still holds when the items before the new ones are
  // the very records it was measured over, for the same line mode and lead.
  std::size_t settled = 0;
  bool leading_front = false;
  if (r.valid && (r.n == n || r.n == leading_front_mode(n)) && r.records_id == table.id && r.settled < count &&
      same_lead(r, lead)) {
    settled = r.settled;
    leading_front = r.n != n;
  }
  const std::optional<std::size_t> first =
      count ? locate_line(table, line_reversed, count, r.records_first, v.latest_first) : std::nullopt;
  // The new items' records, in reading order.
  item_record* recs;
  std::size_t taken;
  if (first) {
    // The line's records are in place: the front holds when its last record
    // is the very one the line has there (a record made again is another),
    // and the new items are read from the records where they are.
    item_record* line = table.recs.data() + *first;
    if (settled && line[settled - 1].made != r.settled_made) settled = 0;
    if (settled && open_front_passed(&line[settled - 1], line + settled, count - settled)) settled = 0;
    recs = line + settled;
    taken = count - settled;
    r.records_first = *first;
    if (!settled) leading_front = false;
  } else {
    // A list shorter than the line: its items straight into `order`, in
    // reading order, from its back, and read afresh.
    settled = 0;
    leading_front = false;
    v.order.resize(count);
    std::size_t got = 0;
    for (auto it = line_reversed.begin(); it != line_reversed.end() && got < count; ++it) v.order[count - ++got] = &*it;
    if (got < count) v.order.erase(v.order.begin(), v.order.begin() + static_cast<std::ptrdiff_t>(count - got));
    record_order(v, v.records);
    recs = v.records.data();
    taken = v.records.size();
  }
  t_declined_read += taken;
  const bool at_start = settled == 0 || leading_front;
  // New items that all lie in the line's leading run are measured as they
  // stand: the trailing scan would pass only glue, which the start drops
  // too, and keep the others as they are. Copied, a long run of out-of-flow
  // items was copied again for every break in it.
  bool all_leading = first && at_start;
  for (std::size_t i = 0; all_leading && i < taken; ++i) all_leading = recs[i].lead != leading::stop;
  // The new items as view_finished makes them; the trailing scan stops at
  // the settled front's first word at the latest, and parts never reach
  // across its edge.
  const trimmed_records tr = trim_records(recs, taken, all_leading, v);
  recs = tr.recs;
  const knuth* const trimmed_first = tr.trimmed_first;
  const std::size_t untouched = tr.untouched, size = tr.size;
  measure_state s;
  item_record lead_record;
  if (settled) {
    s.totals = r.totals;
    s.parts_before = r.parts_before;
  } else if (lead) {
    lead_record = record_of(*lead);
    s.pending = &lead_record;
  }
  settle_point settle;
  measure_parts(n, m, recs, size, memo, s, at_start, untouched, &settle, trimmed_first);
  // Only a complete line (count items) may leave a settled front: a shorter
  // list has no later candidates that extend it. The front ends at an
  // untouched item, whose record is the table's.
  if (settle.at && taken + settled == count && recs[settle.at - 1].made) {
    if (!settled) {
      r.records_id = table.id;
      keep_lead(r, lead);
    }
    r.n = settle.leading ? leading_front_mode(n) : n;
    r.valid = true;
    r.settled_made = recs[settle.at - 1].made;
    r.settled = settled + settle.at;
    r.totals = settle.totals;
    r.parts_before = settle.parts_before;
  } else if (!settled) {
    r.valid = false;
  }
  return s.totals;
}

// ---- Joiners ----

namespace {

constexpr std::uint32_t jt_right = 1, jt_left = 2, jt_dual = 3, jt_causing = 4, jt_none = 5, jt_transparent = 6;

}  // namespace

namespace detail {
// Every break total fit weighs at a seam asks for the joining type of the
// next word's first letter, nearly always a Latin one: below U+0300 (the
// combining marks) every character joins nothing but the soft hyphen, a
// format character and so transparent, and the character data is asked
// for the rest (unicode_props::joining_type, which the tests compare this
// with over that whole range).
std::uint32_t joining_type_of(char32_t c) {
  if (c < 0x300) return c == 0xAD ? jt_transparent : jt_none;
  return unicode_props::joining_type(c);
}
}  // namespace detail

joiner_flags joiners_needed(const items& line_reversed, const knuth& break_item, const items& after) {
  if (!is_joinable_seam(break_item) || line_reversed.empty() || !is_word_or_non_word(line_reversed.head()) ||
      after.empty() || !is_word_or_non_word(after.head()))
    return {};
  const std::u32string& next = word_text(after.head())->str();
  std::uint32_t first = jt_none;
  bool found = false;
  for (char32_t c : next)
    if (auto jt = detail::joining_type_of(c); jt != jt_transparent) {
      first = jt;
      found = true;
      break;
    }
  if (!found || first == jt_left || first == jt_none) return {};
  bool a = first == jt_right || first == jt_dual;
  const std::u32string& prev = word_text(line_reversed.head())->str();
  std::uint32_t last = jt_none;
  found = false;
  for (auto it = prev.rbegin(); it != prev.rend(); ++it)
    if (auto jt = detail::joining_type_of(*it); jt != jt_transparent) {
      last = jt;
      found = true;
      break;
    }
  if (!found || last == jt_right || last == jt_none) return {};
  bool b = last == jt_left || last == jt_dual;
  (void)jt_causing;
  return {b, a};
}

break_added_flags add_break_item_flags(const text_measurer& m, std::int64_t n, const items& line_reversed,
                                       const knuth& break_item, const items& after) {
  joiner_flags f = joiners_needed(line_reversed, break_item, after);
  return {cons(break_item, f.before ? with_joiner_remapped(m, n, line_reversed) : line_reversed), f};
}

knuth joiner_remapped(const text_measurer& m, std::int64_t n, const knuth& box) {
  return remapped_word(m, n, box, word_text(box)->str() + U'\u200D');
}

items with_joiner_remapped(const text_measurer& m, std::int64_t n, const items& line_reversed) {
  return cons(joiner_remapped(m, n, line_reversed.head()), line_reversed.tail());
}

break_added add_break_item(const text_measurer& m, std::int64_t n, const items& line_reversed,
                           const knuth& break_item, const items& after) {
  auto r = add_break_item_flags(m, n, line_reversed, break_item, after);
  return {r.line_reversed, prepend_joiner_if(r.flags.after, after)};
}

namespace {

knuth with_text(const knuth& k, std::u32string text) {
  if (auto* w = box_as<box_alt::word>(k)) return make_box(box_alt::word{w->t, shared_text(std::move(text)), w->hyphenation_cost});
  return make_box(box_alt::non_word{box_as<box_alt::non_word>(k)->t, shared_text(std::move(text))});
}

}  // namespace

items append_joiner_if(bool flag, const items& l) {
  if (!flag) return l;
  if (l.empty() || !is_word_or_non_word(l.head())) abort::abort("R6836: not suitable for adding text");
  return cons(with_text(l.head(), word_text(l.head())->str() + U'\u200D'), l.tail());
}

items prepend_joiner_if(bool flag, const items& l) {
  if (!flag) return l;
  if (l.empty() || !is_word_or_non_word(l.head())) abort::abort("R8070: not suitable for prepending");
  return cons(with_text(l.head(), U'\u200D' + word_text(l.head())->str()), l.tail());
}

items prepend_joiner_reversed_if(bool flag, const items& l_reversed) {
  if (!flag) return l_reversed;
  // The first item in reading order is the last of the reversed list.
  std::vector<knuth> v = to_vector(l_reversed);
  if (v.empty() || !is_word_or_non_word(v.back())) abort::abort("R8070: not suitable for prepending");
  v.back() = with_text(v.back(), U'\u200D' + word_text(v.back())->str());
  return from_vector(v);
}

namespace {

// A record of the walk's table stood in for by that of another item for
// one measure, and given back as it was however the measure ends: the
// table's later lines read the item the walk holds.
class swapped_record {
 public:
  swapped_record() = default;
  swapped_record(const swapped_record&) = delete;
  swapped_record& operator=(const swapped_record&) = delete;
  ~swapped_record() {
    if (at_) *at_ = kept_;
  }
  void put(item_record& at, const knuth& k) {
    kept_ = at;
    at_ = &at;
    item_record r = record_of(k);
    // Its place in the table stays the record's own.
    r.made = kept_.made;
    r.run_made = kept_.run_made;
    r.run_span = kept_.run_span;
    r.run_advance = kept_.run_advance;
    at = r;
  }

 private:
  item_record* at_ = nullptr;
  item_record kept_;
};

// How many of a line's first items measure_joined may take from the
// front `r` (0: none). Only a line with no joiner in front (which changes
// its first item, inside any front) and one at its break: the part
// holding the word before the break, a run back over its seams, must
// start at or after the front, and the front must hold as the declined
// measure's does (same line mode, not a leading run's, same lead, its last
// record the one it was measured over, no element's open passed).
std::size_t joined_front(std::int64_t n, const item_record* recs, std::size_t count, const knuth* lead,
                         const line_joiners& j, const measure_resume* r, std::uint64_t records_id) {
  if (!r || j.in_front || !j.at_break || !r->valid || r->n != n || r->records_id != records_id) return 0;
  const std::size_t settled = r->settled;
  if (settled == 0 || count < 2 || settled > count - 2 || recs[settled - 1].made != r->settled_made ||
      !same_lead(*r, lead) || open_front_passed(&recs[settled - 1], recs + settled, count - settled))
    return 0;
  std::size_t part_from = count - 2;
  while (part_from >= settled + 2 && recs[part_from - 1].seam && recs[part_from - 2].word) part_from -= 2;
  // Stopped at the front with a seam before it: the run reaches past it.
  if (part_from >= 2 && recs[part_from - 1].seam && recs[part_from - 2].word) return 0;
  return settled;
}

}  // namespace

bool measure_joined(std::int64_t n, const text_measurer& m, const items& line_reversed, std::size_t count,
                    const knuth* lead, line_joiners& j, finished_view& v, joined_width_memo& memo,
                    finished_totals& out, const measure_resume* from) {
  item_records& table = memo.records[n == 1 ? 1 : 0];
  if (count == 0 || table.recs.size() < count || line_reversed.empty() ||
      &line_reversed.head() != table.recs.back().item)
    return false;
  item_record* recs = table.recs.data() + (table.recs.size() - count);
  joined_ends ends;
  // The items with their joiners, as the line made takes them; held here,
  // for the measure alone.
  std::optional<knuth> front, back, remapped;
  swapped_record swapped;
  j.in_front = j.in_front && recs[0].word;
  if (j.in_front) {
    front.emplace(with_text(*recs[0].item, U'\u200D' + word_text(*recs[0].item)->str()));
    ends.front_at = 0;
    ends.front = &*front;
  }
  if (j.at_break) {
    if (count < 2 || !recs[count - 2].word) return false;
    // A piece joined into a run changes the run's text; one standing alone
    // keeps its width unless it is mapped again.
    const bool joined = count >= 4 && recs[count - 3].seam && recs[count - 4].word;
    // A word standing alone that is mapped again takes its new width in
    // its record's place, for this measure only: it is its own part, as no
    // seam joins it to either side. (Behind a joiner in front, its text is
    // not the one its record knows: such a line is made.)
    if (!joined && j.at_break_remapped) {
      if (j.in_front && count == 2) return false;
      remapped.emplace(joiner_remapped(m, n, *recs[count - 2].item));
      swapped.put(recs[count - 2], *remapped);
      j.at_break_remapped_alone = true;
    }
    j.at_break_alone = !joined && !j.at_break_remapped;
    if (joined) {
      const std::u32string text = word_text(*recs[count - 2].item)->str() + U'\u200D';
      // The line made maps such a word again with its joiner before the
      // run takes it in, and the fonts keep each glyph a mapping meets for
      // the PDF's subsets: mapped here as well, the subsets stay as they
      // were when these lines were made.
      if (j.at_break_remapped) map_for_line(m, n, word_common(*recs[count - 2].item), text);
      back.emplace(with_text(*recs[count - 2].item, text));
      ends.back_at = count - 2;
      ends.back = &*back;
    }
  }
  // Past the settled front of the start's lines without joiners, where it
  // holds over these records and ends before the part the joiner at the
  // break changes: the items before it are the ones those lines measured,
  // cut alike (the joiner changes a text, not where a part is cut), so
  // the sums go on from it as measure_finished_declined's do.
  const std::size_t settled = joined_front(n, recs, count, lead, j, from, table.id);
  if (settled) {
    recs += settled;
    count -= settled;
    if (ends.back_at != joined_ends::none) ends.back_at -= settled;
  }
  // The line's end trimmed as the general measure trims it (the items
  // with joiners are words, which the scan stops at): most lines with
  // joiners end at a soft hyphen, where it passes nothing.
  const trimmed_records tr = trim_records(recs, count, false, v);
  t_joined_read += tr.size;
  measure_state s;
  item_record lead_record;
  if (settled) {
    s.totals = from->totals;
    s.parts_before = from->parts_before;
  } else if (lead) {
    lead_record = record_of(*lead);
    s.pending = &lead_record;
  }
  measure_parts(n, m, tr.recs, tr.size, memo, s, settled == 0, tr.untouched, nullptr, tr.trimmed_first, &ends);
  v.kept.clear();
  out = s.totals;
  return true;
}

// ---- Space after a break ----

namespace {

enum class space_mode { outermost, inside_span };

bool dropped_after_break(const knuth& k) {
  if (std::holds_alternative<knuth_alt::prohibited_break>(k) || is_penalty(k)) return true;
  if (auto* g = std::get_if<knuth_alt::glue>(&k)) return !std::holds_alternative<glue_alt::zwsp>(g->g);
  return false;
}
bool taken_space(const knuth& k) {
  if (auto* g = std::get_if<knuth_alt::glue>(&k)) return std::holds_alternative<glue_alt::zwsp>(g->g);
  return box_as<box_alt::pre_space>(k) || box_as<box_alt::charlike_space>(k);
}

// Whether the inline element opened at the head of l holds nothing but
// space up to its close (or the end of the items). On success, the items it
// takes (open, spaces, close; dropped items left out), how many items that
// is with the dropped ones, and the items after.
struct whole_span {
  std::vector<knuth> taken;
  std::size_t passed = 0;
  items after;
};
// Where a walk that found no whole span stopped, in items after its open:
// at the item that is no space (`failed`), with no close after the one
// `last_close` items in (0: no close at all).
struct space_walk_stop {
  std::size_t failed = 0, last_close = 0;
};
std::optional<whole_span> entire_space_span(const items& l, space_walk_stop& stop) {
  whole_span w;
  w.taken.push_back(l.head());
  int depth = 1;
  items r = l.tail();
  std::size_t at = 1;
  for (; !r.empty(); r = r.tail(), ++at) {
    const knuth& k = r.head();
    if (dropped_after_break(k)) continue;
    if (taken_space(k)) {
      w.taken.push_back(k);
      continue;
    }
    if (is_open(k)) {  // a nested element must itself be all space
      ++depth;
      w.taken.push_back(k);
      continue;
    }
    if (is_close(k)) {
      w.taken.push_back(k);
      stop.last_close = at;
      if (--depth == 0) {
        w.passed = at + 1;
        w.after = r.tail();
        return w;
      }
      continue;
    }
    stop.failed = at;
    return std::nullopt;  // newline, content, markers, breaks
  }
  w.passed = at;
  w.after = r;
  return w;
}

}  // namespace

trailing_space take_trailing_space_stuff(const items& after_break) {
  std::vector<knuth> taken, rest;
  space_mode mode = space_mode::outermost;
  items l = after_break;
  // Where l starts, in items after the break. A walk from an open that
  // found no whole span stops at the same item from every open after it
  // that has no close between it and that item: such an open is answered
  // without a walk. A line that ends inside elements nested n deep opens
  // them all again after the break, and walking from each would take n
  // squared steps.
  std::size_t at = 0;
  std::optional<std::size_t> walk_failed_at;
  std::size_t walk_closes_to = 0;
  while (!l.empty()) {
    const knuth& k = l.head();
    if (dropped_after_break(k) || is_newline(k)) {
      l = l.tail();
      ++at;
      continue;
    }
    if (taken_space(k)) {
      taken.push_back(k);
      l = l.tail();
      ++at;
      continue;
    }
    if (is_close(k)) {
      (mode == space_mode::outermost ? taken : rest).push_back(k);
      l = l.tail();
      ++at;
      continue;
    }
    if (is_open(k)) {
      const bool known_to_fail = walk_failed_at && at < *walk_failed_at && at > walk_closes_to;
      if (!known_to_fail) {
        space_walk_stop stop;
        if (auto w = entire_space_span(l, stop)) {
          taken.insert(taken.end(), w->taken.begin(), w->taken.end());
          l = w->after;
          at += w->passed;
          continue;
        }
        walk_failed_at = at + stop.failed;
        walk_closes_to = at + stop.last_close;
      }
      rest.push_back(k);
      mode = space_mode::inside_span;
      l = l.tail();
      ++at;
      continue;
    }
    if (is_outflow_inline_block(k) || box_as<box_alt::outflow_block>(k)) {
      rest.push_back(k);
      l = l.tail();
      ++at;
      continue;
    }
    if (std::holds_alternative<knuth_alt::forced_break>(k)) {
      l = l.tail();  // consumed: the next line starts after it
      break;
    }
    break;  // content, an indent, markers, leaders
  }
  return {from_vector(taken), from_vector(rest, l)};
}

}  // namespace zelvar::pack::knuth
