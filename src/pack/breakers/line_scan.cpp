#include "pack/breakers/line_scan.h"

#include <algorithm>

#include "base/abort.h"
#include "pack/breakers/outflow.h"
#include "pack/knuth/line_ends.h"
#include "pack/knuth/overflow_wrap.h"
#include "pack/paginator/state_records.h"

namespace zelvar::pack::line_scan {

using namespace knuth;

std::optional<outflow_placed> product_place_outflow(const outflow_request& r) {
  para_main::outflow_out o =
      para_main::pack_outflow(r.used_height, r.direction, r.pi, r.areas, r.container_width, r.x, r.item);
  if (!o.ok) return std::nullopt;
  return outflow_placed{std::move(o.boxes), std::move(o.pi), std::move(o.areas)};
}

namespace {

const auto& fonts_of(const page_info& pi) {
  const auto& f = pi.general->fonts.ptr();
  if (!f) abort::abort("line breaking: the page state has no font context");
  return *f;
}

}  // namespace

// The services are made in place, each function built where it stays: set
// after, each was made as a temporary, swapped in and destroyed, for every
// paragraph.
product_services::product_services(const page_info& pi)
    : m_(fonts_of(pi), page_log_context(pi)),
      // Evaluation measures through the services' own measurer, as total
      // fit does: nothing but the item is made for an item that leaves the
      // page state alone. The measurer stays the same for the services'
      // life, so its mappings are kept for as long.
      s_{[m = &m_, memo = &memo_](const eval_in& in, const page_info& p, const items& rest) {
           return eval_result{eval_item_cell(*m, in, p, rest, *memo), std::nullopt};
         },
         &m_, product_place_outflow, pi.general->log.ptr().get(), &thread_plain_run(), &front_} {}

plain_run& thread_plain_run() {
  thread_local plain_run r;
  return r;
}

scan_state start_state(const page_info& pi) {
  // The page state copied in place: made empty first and assigned after,
  // each of its handles was set twice and released once.
  return scan_state(pi);
}

void assign_state(scan_state& to, const scan_state& from) {
  // The sums in one copy, then the handles: a field added to the state
  // must be added here too.
  static_assert(sizeof(scan_state) == sizeof(scan_sums) + sizeof(page_info) + 2 * sizeof(items),
                "assign_state copies every field of the scan state");
  static_cast<scan_sums&>(to) = from;
  assign_page_info(to.pi, from.pi);
  to.packed = from.packed;
  to.delay_floats = from.delay_floats;
}

namespace {

bool is_seam(const pack::knuth::knuth& k) { return is_soft_penalty(k) || is_wrap_opportunity(k); }

// What an item adds to its finished line: inside the run at the line's
// start, dropped items add nothing.
line_measure contribution(const pack::knuth::knuth& k, bool at_start) {
  // A space, the break item of most lines: its own measures, none at the
  // line's start, which drops it.
  if (const auto* g = std::get_if<knuth_alt::glue>(&k))
    if (const auto* sp = std::get_if<glue_alt::glue>(&g->g))
      return at_start ? line_measure{} : line_measure{sp->glue_width, sp->stretchability, sp->shrinkability};
  if (at_start && leading_kind(k) == leading::drop) return {};
  line_measure m{item_line_width(k, false), 0, 0};
  if (!std::holds_alternative<knuth_alt::box>(k)) {
    auto ss = item_stretch_shrink(k);
    m.stretch = ss.stretch;
    m.shrink = ss.shrink;
  }
  return m;
}

[[gnu::always_inline]] inline void add(line_measure& a, const line_measure& b, double sign = 1) {
  a.width += sign * b.width;
  a.stretch += sign * b.stretch;
  a.shrink += sign * b.shrink;
}

using detail::at_line_start;

void add_text_size(text_sizes& t, const pack::knuth::knuth& k) {
  const text_common* tc = text_box_fields(k);
  if (!tc) return;
  real e = tc->width > 0 ? tc->width : real(1);
  t.weight += e;
  t.size_sum += e * (tc->style().ptr() ? util::font_size(*tc->style()) : 0.0);
}

}  // namespace

text_sizes text_sizes_of(const items& line) {
  text_sizes t;
  for (const auto& k : line) add_text_size(t, k);
  return t;
}

namespace {

void add_other_to_sums(scan_state& r, const pack::knuth::knuth& c);

// The running sums after c, packed last; the page state is the caller's.
// Each of the item's measures is read once: contribution's, taken apart.
// Words and spaces, nearly every item, are summed where the scan packs
// them; the rest out of line.
[[gnu::always_inline]] inline void add_to_sums(scan_state& r, const pack::knuth::knuth& c) {
  if (const auto* b = std::get_if<knuth_alt::box>(&c)) {
    const text_common* t = nullptr;
    if (const auto* wd = std::get_if<box_alt::word>(&b->b)) t = &wd->t;
    else if (const auto* nw = std::get_if<box_alt::non_word>(&b->b)) t = &nw->t;
    if (t) return detail::add_word_to_sums(r, *t);
  } else if (const auto* g = std::get_if<knuth_alt::glue>(&c)) {
    if (const auto* sp = std::get_if<glue_alt::glue>(&g->g)) return detail::add_space_to_sums(r, *sp);
  }
  add_other_to_sums(r, c);
}

[[gnu::noinline]] void add_other_to_sums(scan_state& r, const pack::knuth::knuth& c) {
  // The general branch, for every item but the two above. Its sums are
  // repeated for words in add_word_to_sums and for spaces in
  // add_space_to_sums, the glue branch of contribution and
  // plain_finished_measure: a change to what an item adds here goes there
  // too.
  // Boxes have no stretch or shrink and are no seam, so only the other
  // items are asked for those; and only boxes carry text, so only they are
  // asked for its size.
  const bool box = std::holds_alternative<knuth_alt::box>(c);
  const real w = item_width_in_line(c);
  // The width in the finished line is the width in the line but for
  // out-of-flow inline blocks that do not float, which add none: only
  // inline blocks are asked.
  const real line_w = box && box_as<box_alt::inline_block>(c) ? item_line_width(c, false) : w;
  r.xpos += w;
  r.width += w;
  const auto ss = box ? stretch_shrink{} : item_stretch_shrink(c);
  r.stretch += ss.stretch;
  r.shrink += ss.shrink;
  const leading kind = leading_kind(c);
  if (!r.lead_end && kind == leading::stop) r.lead_end = r.count;
  const bool dropped = at_line_start(r, r.count) && kind == leading::drop;
  add(r.finished_sum, dropped ? line_measure{} : line_measure{line_w, ss.stretch, ss.shrink});
  if (!dropped) ++r.kept;
  ++r.count;
  if (!box && r.seams == 0 && is_seam(c)) r.seams = 1;
  if (box) {
    text_sizes ts{r.text_weight, r.text_size_sum};
    add_text_size(ts, c);
    r.text_weight = ts.weight;
    r.text_size_sum = ts.size_sum;
  }
}

}  // namespace

void pack_item_into(scan_state& r, const pack::knuth::knuth& c, const page_info& pi) {
  r.packed = cons(c, r.packed);
  assign_page_info(r.pi, pi);
  add_to_sums(r, c);
}

namespace {

[[gnu::always_inline]] inline void pack_taken(scan_state& r, plist_builder<pack::knuth::knuth>&& cell,
                                              const page_info* moved) {
  // The packed list's handle becomes the cell's link, counted neither up
  // nor down, and the item stays where evaluation made it.
  cell.link_onto(r.packed);
  if (moved) assign_page_info(r.pi, *moved);
  add_to_sums(r, r.packed.head());
}

}  // namespace

void pack_item_into(scan_state& r, plist_builder<pack::knuth::knuth>&& cell, const page_info* moved) {
  pack_taken(r, std::move(cell), moved);
}

scan_state pack_item(const scan_state& s, const pack::knuth::knuth& c, const page_info& pi) {
  scan_state r = s;
  pack_item_into(r, c, pi);
  return r;
}

break_point initial_break(const scan_state& s, const items& remain) { return break_point(s, remain); }

break_point initial_break(const page_info& pi, const items& remain) { return break_point(pi, remain); }

items finished_line(const services& sv, std::int64_t n, const break_point& bp) {
  if (bp.finished && bp.finished_n == n) return *bp.finished;
  return finish_line(n, *sv.measurer, line_of(bp));
}

items take_finished_line(const services& sv, std::int64_t n, break_point& bp) {
  if (bp.finished && bp.finished_n == n) {
    items line = std::move(*bp.finished);
    bp.finished.reset();
    bp.joined_reversed = items();
    bp.state.packed = items();
    return line;
  }
  // Word pieces leave the point its finished line, taken above. What
  // remains for the long way is a line kept for another n, and a line with
  // a joiner, which is no longer the point's packed items.
  if (bp.finished || bp.unfinished || !bp.joined_reversed.empty()) return finish_line(n, *sv.measurer, line_of(bp));
  // The line's end as finish_line trims it when it holds only spaces,
  // which go, and forced breaks, which stay: anything else there is
  // trimmed the long way. This repeats, for those ends only, trim_scan and
  // kept_whole in src/pack/knuth/line_ends.cpp: change both.
  std::size_t scanned = 0;
  items kept;  // reading order
  bool ends_at_word = false;
  for (const pack::knuth::knuth& k : bp.state.packed) {
    if (is_word_or_non_word(k)) {
      ends_at_word = true;
      break;
    }
    if (std::holds_alternative<knuth_alt::forced_break>(k)) kept = cons(k, kept);
    else if (!std::holds_alternative<knuth_alt::glue>(k)) break;
    ++scanned;
  }
  if (!ends_at_word) return finish_line(n, *sv.measurer, bp.state.packed);
  // Cells another list still shares are copied, not relinked:
  // reverse_taken reads each cell's use count, so this does not rely on the
  // point being the only holder of its line.
  items body = std::move(bp.state.packed);
  for (std::size_t i = 0; i < scanned; ++i) body = body.tail();
  items line = reverse_onto(std::move(body), std::move(kept));
  // The line's start drops what finish_line drops there.
  return drop_leading_discardables(line);
}

line_measure finished_measure_slow(const services& sv, std::int64_t n, const break_point& bp) {
  return line_measures(finish_line(n, *sv.measurer, line_of(bp)));
}

// The finished line's measures from the running sums: take back what the
// trimmed end contributed and add what the trim keeps, continuing the
// line-start rule when the whole line so far is at its start.
line_measure detail::finished_measure(const scan_state& s, std::size_t& kept) {
  const items& line_reversed = s.packed;
  line_measure m = s.finished_sum;
  kept = s.kept;
  // Any other glue after a word (a plain space there is taken back by
  // plain_finished_measure before this is called): the trim passes the
  // glue alone, keeps nothing and stops at the word, as
  // trim_line_end_parts would find. The word ended the line's start when
  // it was packed, so the glue is past it: the walk below would take back
  // the glue's own measures and nothing else, which is done here without it.
  if (!line_reversed.empty() && std::holds_alternative<knuth_alt::glue>(line_reversed.head())) {
    auto it = ++line_reversed.begin();
    if (it != line_reversed.end() && is_word_or_non_word(*it)) {
      add(m, contribution(line_reversed.head(), false), -1);
      --kept;
      return m;
    }
  }
  // A paragraph's last line ends in its forced break after a word, which
  // the trim keeps whole and passes, stopping at the word: read where it
  // lies instead of copied into a list of its own.
  std::size_t scanned = 1;
  std::vector<pack::knuth::knuth> kept_end;
  const pack::knuth::knuth* kept_break = nullptr;  // the one item kept, in place of kept_end
  const pack::knuth::knuth* rest_head = nullptr;  // the first item the trim leaves alone, if any
  if (!line_reversed.empty() && std::holds_alternative<knuth_alt::forced_break>(line_reversed.head())) {
    auto it = ++line_reversed.begin();
    if (it != line_reversed.end() && is_word_or_non_word(*it)) {
      rest_head = &*it;
      kept_break = &line_reversed.head();
    }
  }
  if (!rest_head) {
    trimmed_end t = trim_line_end_parts(line_reversed);
    scanned = t.scanned;
    kept_end = std::move(t.kept);
    if (!t.rest.empty()) {
      auto r = line_reversed.begin();
      for (std::size_t i = 0; i < scanned; ++i) ++r;
      rest_head = &*r;  // t.rest's head: t.rest is line_reversed past the scanned items
    }
  }
  std::size_t idx = s.count;
  std::size_t i = 0;
  // Read in place: the trimmed end is a few cells at the list's head.
  for (auto l = line_reversed.begin(); i < scanned; ++l, ++i) {
    --idx;
    bool at_start = at_line_start(s, idx);
    add(m, contribution(*l, at_start), -1);
    if (!(at_start && leading_kind(*l) == leading::drop)) --kept;
  }
  // idx is now the index of the first item the trim left alone, if any.
  bool stop_at_start = !rest_head || at_line_start(s, idx - 1);
  bool open = stop_at_start;
  const auto keep = [&](const pack::knuth::knuth& k) {
    if (open) {
      leading kind = leading_kind(k);
      if (kind == leading::drop) return;
      if (kind == leading::stop) open = false;
    }
    add(m, contribution(k, false));
    ++kept;
  };
  if (kept_break) keep(*kept_break);
  for (auto it = kept_end.rbegin(); it != kept_end.rend(); ++it) keep(*it);
  if (kept_end.empty() && rest_head && !stop_at_start && std::holds_alternative<knuth_alt::penalty>(*rest_head))
    m.width += item_width(*rest_head);  // the hyphen at the end of the line
  return m;
}

namespace {

bool is_space(const pack::knuth::knuth& k) {
  const auto* g = std::get_if<knuth_alt::glue>(&k);
  return g && std::holds_alternative<glue_alt::glue>(g->g);
}

// Adds a finished piece of a line to its measures as line_measures and
// text_sizes_of add it to the whole line's; `ends` when the piece ends the
// line.
void add_finished(line_measure& m, real& weight, real& size_sum, const items& piece, bool ends) {
  text_sizes t{weight, size_sum};
  for (auto it = piece.begin(); it != piece.end(); ++it) {
    auto next = it;
    ++next;
    add_line_item(m, *it, ends && next == piece.end());
    add_text_size(t, *it);
  }
  weight = t.weight;
  size_sum = t.size_sum;
}

// The measures of the finished line `line` (latest first) into bp, from its
// front: its items up to the last word, and the spans' closes right after
// it, that a space and a word follow, or up to the last word no piece
// joins on to, with a word after it, whose finish nothing after them
// changes, taken from f when f holds a front they extend and kept in f for
// the next break. False, with nothing set, for a line without such a front,
// measured whole by the caller. Costs the items after the front and those
// between f's front and this one: nearly every break of a line with spaces
// reads a few, and so does every break of a line of words cut into pieces
// by soft hyphens that meet without a space, at elements' edges or at
// no-break spaces (a line letter-spaced so tight that it never fills holds
// thousands of them).
bool measure_by_front(line_front& f, std::int64_t n, const text_measurer& m, const items& line, break_point& bp) {
  // The end after the front, read from the line's end: a word, then the
  // space just after the front's last word and closes. The closes the
  // front ends in are what its own finish keeps at its end, as they are.
  // Or a word, then anything, then the front's last word where no seam
  // and word come right after it: pieces join only across a seam between
  // two words, so the front's last word joins nothing after it, the items
  // after the front are finished as the whole line finishes them, and the
  // line's end is trimmed no further down than the later word.
  std::size_t end_items = 0;
  bool word_after = false;
  bool word_next = false;   // the item just after is a word
  bool joins_next = false;  // the two just after are a seam and a word
  auto it = line.begin();
  for (; it != line.end(); ++it, ++end_items) {
    const bool word = is_word_or_non_word(*it);
    if (word && word_after && !joins_next) break;
    if (word_after && is_space(*it)) {
      auto next = it;
      ++next;
      while (next != line.end() && box_as<box_alt::close>(*next)) ++next;
      if (next != line.end() && is_word_or_non_word(*next)) {
        ++end_items;
        break;
      }
    }
    word_after = word_after || word;
    joins_next = word_next && is_joinable_seam(*it);
    word_next = word;
  }
  if (it == line.end()) return false;
  // The front: the list from the cell of its last word, or of the closes
  // after it below the space.
  items front = line;
  for (std::size_t i = 0; i < end_items; ++i) front = front.tail();
  line_measure fm;
  real weight = 0, size_sum = 0;
  std::size_t between = 0;
  bool extends = false;
  if (!f.front.empty() && f.n == n && f.measurer == &m) {
    const pack::knuth::knuth* known = &f.front.head();
    for (auto k = front.begin(); k != front.end(); ++k, ++between)
      if (&*k == known) {
        extends = true;
        break;
      }
  }
  if (extends) {
    // The items between the two fronts follow a word or its closes and end
    // at one or at its closes, kept whole: none is dropped or changed, and
    // none joins across either end.
    fm = f.measure;
    weight = f.text_weight;
    size_sum = f.text_size_sum;
    if (between) add_finished(fm, weight, size_sum, finish_line_rest(n, m, front, between), false);
  } else {
    add_finished(fm, weight, size_sum, finish_line(n, m, front), false);
  }
  f.front = front;
  f.n = n;
  f.measurer = &m;
  f.measure = fm;
  f.text_weight = weight;
  f.text_size_sum = size_sum;
  add_finished(fm, weight, size_sum, finish_line_rest(n, m, line, end_items), true);
  bp.measure = fm;
  bp.sizes = {weight, size_sum};
  bp.empty = false;
  return true;
}

// The measures of the finished line `line` (latest first) into bp when it
// is one run of word pieces joined from its start (nothing before them but
// items its start drops, or keeps as they are: spans opened there) or from
// after a space that follows a word (and spans' closes), then items that
// join nothing. The line before the space is a front (measure_by_front):
// finished alone, it is what the whole line's finish makes of it, and the
// space is kept as it is, as are seams after it; f keeps their measures
// with the run. The run is finished as one box of its joined text, mapped
// with its first piece's request and style, and its width is the pen after
// that text's graphemes. The text is mapped in parts cut where the seam
// between them is free (shaping reads nothing across it:
// glyph_mapping::free_seam), so the parts map as the whole does, and the
// pen goes on from part to part. f keeps the run up to the last part's seam
// for the next break of the line, which maps only what follows: a line of n
// breaks costs n short mappings, where mapping it whole at each cost n
// mappings of up to n characters. A break that adds a joiner to the last
// piece (between two letters that join) puts that piece remapped, a new
// item, at the line's end; the pieces before it are the packed items
// themselves, so what f keeps is found again at the next break, and the
// part kept never reaches the last piece. False, with nothing set, for any
// other line or when a seam that would be needed is not free.
bool measure_by_run(line_front& f, std::int64_t n, const text_measurer& m, const items& line, break_point& bp) {
  if (!m.maps_runs_in_parts()) return false;
  std::size_t end_items = 0;
  auto it = line.begin();
  for (; it != line.end() && !is_word_or_non_word(*it); ++it, ++end_items) {
  }
  if (it == line.end()) return false;
  line_front::run_part& kept = f.run;
  const pack::knuth::knuth* known = !kept.piece.empty() && kept.n == n && kept.measurer == &m ? &kept.piece.head() : nullptr;
  // The pieces after the known ones, latest first, and the cells of each.
  thread_local std::vector<items::iterator> pieces;
  pieces.clear();
  bool extends = false;
  items::iterator at = it;
  for (;;) {
    if (&*at == known) {
      extends = true;
      break;
    }
    pieces.push_back(at);
    auto seam = at;
    ++seam;
    if (seam == line.end() || !is_joinable_seam(*seam)) {
      at = seam;
      break;
    }
    auto next = seam;
    ++next;
    if (next == line.end() || !is_word_or_non_word(*next)) {
      at = seam;
      break;
    }
    at = next;
  }
  // Where the run follows a space, `front` is the line before the space,
  // and `between` the space and the seams after it (latest first), which
  // the finish keeps as they are. Where it starts the line, `between` is
  // what the start keeps before it, as it is.
  items front;
  thread_local std::vector<items::iterator> between;
  between.clear();
  if (!extends) {
    if (pieces.size() < 2) return false;
    auto k = at;
    for (; k != line.end() && (is_space(*k) || is_joinable_seam(*k)) && between.size() < 8; ++k) between.push_back(k);
    auto word = k;
    while (word != line.end() && box_as<box_alt::close>(*word)) ++word;
    if (!between.empty() && is_space(*between.back()) && word != line.end() && is_word_or_non_word(*word)) {
      front = items::from(k);
    } else {
      between.clear();
      for (auto d = at; d != line.end(); ++d) {
        const leading kind = leading_kind(*d);
        if (kind == leading::stop) return false;
        if (kind == leading::keep_going) between.push_back(d);
      }
    }
  }
  if (pieces.empty()) return false;
  const pack::knuth::knuth* first = extends ? kept.first : &*pieces.back();
  const text_common* t = text_box_fields(*first);
  if (!t || !t->style().ptr()) return false;
  // A first line maps the run in its first-line styles, its pieces
  // transformed as the joined word is where those change case; its em
  // share stays the pieces' own, as the finished line's joined word keeps
  // their styles.
  const auto ls = borrowed_styles(n, t->font_req(), t->style(), t->first_line());
  if (ls.first_line && !ls.style.ptr()) return false;
  thread_local std::vector<const std::u32string*> texts;
  texts.clear();
  for (auto k = pieces.rbegin(); k != pieces.rend(); ++k) texts.push_back(&word_text(**k)->str());
  run_in_parts state = extends ? kept.state : run_in_parts{};
  const run_texts shown = ls.first_line ? first_line_run_texts(*ls.style, state, texts) : run_texts(texts);
  std::size_t cut = 0;
  run_in_parts at_cut;
  if (!map_run_in_parts(m, ls.font_req, *ls.style, t->direction, t->writing_mode, shown, state, cut, at_cut))
    return false;
  const real width = state.pen + util::letter_spacing(*ls.style) * static_cast<double>(state.count);
  line_measure lm;
  real weight = 0, size_sum = 0;
  if (extends) {
    lm = kept.lead;
    weight = kept.lead_weight;
    size_sum = kept.lead_size_sum;
  } else {
    if (!front.empty()) add_finished(lm, weight, size_sum, finish_line(n, m, front), false);
    text_sizes ts{weight, size_sum};
    for (auto b = between.rbegin(); b != between.rend(); ++b) {
      add_line_item(lm, **b, false);
      add_text_size(ts, **b);
    }
    weight = ts.weight;
    size_sum = ts.size_sum;
  }
  const line_measure lead = lm;
  const real lead_weight = weight, lead_size_sum = size_sum;
  lm.width += width;
  const real e = width > 0 ? width : real(1);
  weight += e;
  size_sum += e * util::font_size(*t->style());
  if (cut > 0) {
    // The pieces through the cut, latest first, end at pieces[size - cut].
    kept.piece = items::from(pieces[pieces.size() - cut]);
    kept.n = n;
    kept.measurer = &m;
    kept.state = std::move(at_cut);
    kept.first = first;
    kept.lead = lead;
    kept.lead_weight = lead_weight;
    kept.lead_size_sum = lead_size_sum;
  } else if (!extends) {
    kept = {};
  }
  if (end_items) add_finished(lm, weight, size_sum, finish_line_rest(n, m, line, end_items), true);
  bp.measure = lm;
  bp.sizes = {weight, size_sum};
  bp.empty = false;
  return true;
}

// `joins`: whether the line's finish joins word pieces (joins_pieces).
void make_break_parts(const services& sv, std::int64_t n, const scan_state& after_c, bool joins,
                      const items& before_c, const pack::knuth::knuth& c, const items& after, break_type type,
                      break_point& bp) {
  if (after_c.seams == 0) return detail::make_plain_break(after_c, after, type, bp, false);
  // A line whose seams join nothing, broken where no joiner goes, finishes
  // as a line without seams: measured from the sums, not finished at each
  // break, which made a line of n seams cost n finishes of up to n items.
  const joiner_flags flags = joiners_needed(before_c, c, after);
  if (!joins && !flags.before && !flags.after) return detail::make_plain_break(after_c, after, type, bp, false);
  // Points after a seam (word pieces to join) take their handles at once:
  // they are few, and holding them keeps their line independent of what
  // the scan does to its own lists next.
  assign_state(bp.state, after_c);
  bp.pending = false;
  bp.type = type;
  if (flags.before)
    bp.joined_reversed = add_break_item_flags(*sv.measurer, n, before_c, c, after).line_reversed;
  else
    bp.joined_reversed = items();
  if (flags.after) bp.remain = prepend_joiner_if(true, after);
  else bp.remain = after;
  // A line with a seam may hold word pieces, which joining shapes again:
  // it is measured as finished, from its front and what follows it where
  // it has a front, else by finishing it and keeping the finished line.
  // Where both apply (a run after a space and a word) they measure the
  // line alike; the run goes first, as the search for a front reads the
  // run to its start at every break.
  bp.unfinished = sv.front && (measure_by_run(*sv.front, n, *sv.measurer, line_of(bp), bp) ||
                                measure_by_front(*sv.front, n, *sv.measurer, line_of(bp), bp));
  if (bp.unfinished) {
    bp.finished.reset();
    return;
  }
  items line = finish_line(n, *sv.measurer, line_of(bp));
  bp.measure = line_measures(line);
  bp.sizes = text_sizes_of(line);
  bp.empty = line.empty();
  bp.finished = std::move(line);
  bp.finished_n = n;
}

}  // namespace

bool detail::joins_pieces(scan_sums& s, const items& packed) {
  if (s.seams == k_pieces_join) return true;
  // Runs whose latest item is new: those ending within the first `fresh`
  // items, latest first.
  const std::size_t fresh = s.count - (s.seams - 1);
  const pack::knuth::knuth* later = nullptr;  // the item before the one read, latest first
  const pack::knuth::knuth* latest = nullptr;  // the one before that
  std::size_t i = 0;
  for (auto it = packed.begin(); it != packed.end() && i < fresh + 2; ++it, ++i) {
    const pack::knuth::knuth& k = *it;
    if (latest && is_word_or_non_word(*latest) && is_joinable_seam(*later) && is_word_or_non_word(k)) {
      s.seams = k_pieces_join;
      return true;
    }
    latest = later;
    later = &k;
  }
  s.seams = s.count + 1;
  return false;
}

void make_break_into(const services& sv, std::int64_t n, const scan_state& after_c, const items& before_c,
                     const pack::knuth::knuth& c, const items& after, break_type type, break_point& bp) {
  scan_sums sums = after_c;
  make_break_parts(sv, n, after_c, after_c.seams != 0 && detail::joins_pieces(sums, after_c.packed), before_c, c,
                   after, type, bp);
}

void drop_line(break_point& bp) {
  bp.state.packed = items();
  bp.joined_reversed = items();
  bp.finished.reset();
  bp.pending = false;
}

void take_state(break_point& bp, const scan_state& st) {
  if (!bp.pending) return;
  bp.state.packed = bp.pending_packed.list();
  bp.state.delay_floats = bp.pending_floats.list();
  bp.remain = bp.pending_remain.list();
  assign_page_info(bp.state.pi, st.pi);
  bp.pending = false;
}

break_point make_break(const services& sv, std::int64_t n, const scan_state& after_c, const items& before_c,
                       const pack::knuth::knuth& c, const items& after, break_type type) {
  break_point bp;
  make_break_into(sv, n, after_c, before_c, c, after, type, bp);
  return bp;
}

namespace {

// Whether a float as wide as `width`, met where no float is held back yet,
// goes before the line: nothing is packed, or it fits beside the line, or
// only the indent is packed.
bool float_goes_now(const scan_state& st, real width, real line_width) {
  const bool only_indent = st.count == 1 && box_as<box_alt::indent>(st.packed.head());
  return st.width <= 0 || fits(width, line_width - st.width) || only_indent;
}

}  // namespace

met meet_outflow(scan_state& st, const pack::knuth::knuth& unevaluated, const pack::knuth::knuth& c, const items& after,
                 real line_width, made_later<outflow_stop>& stop) {
  auto* ib = box_as<box_alt::inline_block>(c);
  if (!ib || !is_outflow_inline_block(c)) return met::in_flow;
  bool is_float = ib->block_style.ptr() && style_is_float(*ib->block_style);
  if (!is_float || (st.delay_floats.empty() && float_goes_now(st, ib->width, line_width))) {
    stop.emplace(outflow_stop{st.xpos, unevaluated, st.packed, st.delay_floats, after});
    return met::stop;
  }
  st.delay_floats = cons(unevaluated, st.delay_floats);
  return met::held_back;
}

void detail::step_met_rarely(scan_step& r, const pack::knuth::knuth& unevaluated, scan_state& st,
                             const page_info& start_pi, scan_rest& rest, int& changed_restarts, real line_width,
                             made_later<outflow_stop>& stop) {
  if (r.ev.rewritten) r.after = borrowed_items(*r.ev.rewritten);
  if (r.ev.changed() && changed_restarts < max_line_restarts) {
    ++changed_restarts;
    rest.take(line_then_floats(st, cons(r.ev.ev.item(), r.after.list())));
    st = start_state(start_pi);
    r.kind = step::restarted;
    return;
  }
  // Only inline blocks are met as out-of-flow blocks: everything else,
  // anchors included, goes into the line.
  const knuth_box* b = as_box(r.ev.ev.item());
  if (!b || !std::holds_alternative<box_alt::inline_block>(*b)) return;
  met m = meet_outflow(st, unevaluated, r.ev.ev.item(), r.after.list(), line_width, stop);
  if (m == met::stop) r.kind = step::outflow;
  if (m == met::held_back) {
    move_past(rest, r);
    r.kind = step::held_back;
  }
}

namespace {

// Whether evaluating k sets it from its own fields alone (and the line's
// number and the measurer), reading of the page state at most its footnote
// counter (an open's tooltip) and moving none of it: evaluated again, it
// gives back itself. Text, spaces and hyphens are measured from their text
// and styles; an open's tooltip, resolved, resolves to itself; the other
// boxes, breaks and glue come out as they are or from their styles.
// Counters, inline blocks, footnote calls, leaders (their text stored as
// the first line shows it) and script functions are not.
bool settled_alone(const pack::knuth::knuth& k) {
  if (const auto* b = std::get_if<knuth_alt::box>(&k))
    return !std::holds_alternative<box_alt::counter>(b->b) && !std::holds_alternative<box_alt::inline_block>(b->b);
  return std::holds_alternative<knuth_alt::glue>(k) || std::holds_alternative<knuth_alt::penalty>(k) ||
         std::holds_alternative<knuth_alt::forced_break>(k) || std::holds_alternative<knuth_alt::prohibited_break>(k);
}

// What a held float's evaluation in a line reads of the page state, where
// evaluated again it comes out as before, logging what it logged (a line
// keeps nothing of a held float's evaluation but, of the first, whether it
// is held). A float in the fragmentainer's writing mode takes its used
// style's width, so nothing of it is packed, and the page state it gives
// back is the one it was given. Of an empty block, the rules read the
// writing mode, the page side and the body's height, and the content
// measures at most the footnote counter, all in the general record. A
// block with content is measured through its content (text, and inline
// blocks, floats, images, footnote calls and counters in it), which may
// read anything of the page state but the positioned blocks met: only
// packing carries that list on and places it, and a memo keyed by the
// whole state finds no answer for another list and works the same one out
// again. An orthogonal float may take the width its block packs to; that
// packing starts from no positioned blocks met, whatever the line's list,
// and hands the line's list back as it was given, so it too reads all but
// that list. What it moves is the held float's own, which the line drops.
// A packing that logged or took a column identity is not read past: the
// marks since the line's start see it.
enum class float_reads { not_alone, general, all_but_positioned };

float_reads sized_alone_float(const pack::knuth::knuth& k, const page_info& pi) {
  const auto* ib = box_as<box_alt::inline_block>(k);
  if (!ib || !ib->block_style.ptr() || style_in_flow(*ib->block_style) || !style_is_float(*ib->block_style))
    return float_reads::not_alone;
  const prepack::block& b = *ib->block;
  if (!b.block_style) return float_reads::not_alone;
  if (css::style::writing_mode(*b.block_style) != pi.general->writing_mode) return float_reads::all_but_positioned;
  const auto* l = std::get_if<prepack::bcontent_alt::blocks>(&b.block_content);
  return l && l->content.begin() == l->content.end() ? float_reads::general : float_reads::all_but_positioned;
}

// Whether the page state `after` differs from `before` at most in its list
// of positioned blocks met, as placing an absolutely positioned block moves
// it.
bool moved_only_positioned(const page_info& before, const page_info& after) {
  if (!after.general.same(before.general) || !(after.flags == before.flags) ||
      !after.packed_stuff.same(before.packed_stuff))
    return false;
  if (after.accum.same(before.accum)) return true;
  pack::accum a = *after.accum;
  a.abs_blocks = before.accum->abs_blocks;
  return a == *before.accum;
}

std::int64_t column_ids_taken(const page_info& pi) {
  const auto& ids = pi.general->column_id_mutvar.ptr();
  return ids ? *ids : 0;
}

}  // namespace

void outflow_read_on::settle_rarely(break_point& last) {
  if (stale_ && last.state.count == 0) last.remain = placer_->line_start_items();
  open_ = false;
  stale_ = false;
}

void outflow_read_on::restarted(scan_state& st, const page_info& given) {
  assign_page_info(st.pi, line_pi(given));
  open_ = false;
  stale_ = false;
}

const page_info& outflow_read_on::line_pi(const page_info& given) const { return pi_ ? *pi_ : given; }

void outflow_read_on::mark_start() {
  logged_ = log::messages_logged();
  ids_ = column_ids_taken(placer_->line_pi());
}

bool outflow_read_on::may_read_on(const services& sv, const scan_state& st, const break_point& start,
                                  bool rewritten) {
  // The start point is still the last break (every other has packed its
  // break item), and no item moved the page state the line starts from
  // (the placer's until it places the block).
  if (start.state.count != 0 || rewritten) return false;
  const page_info& from = placer_->line_pi();
  if (!st.pi.general.same(from.general) || !st.pi.accum.same(from.accum) ||
      !st.pi.packed_stuff.same(from.packed_stuff) || !(st.pi.flags == from.flags))
    return false;
  // The line's start has passed an item it keeps with all after it, and
  // dropped none before it.
  if (!st.lead_end || st.kept != st.count) return false;
  if (sv.run && sv.run->any) return false;
  // Nor took a column identity, which one set again would take again.
  if (log::messages_logged() != logged_ || column_ids_taken(from) != ids_) {
    open_ = false;
    return false;
  }
  for (borrowed_items at(st.packed); !at.same(checked_); at.pop_front())
    if (!settled_alone(at.head())) {
      open_ = false;
      return false;
    }
  checked_ = borrowed_items(st.packed);
  return floats_sized_alone(st);
}

bool outflow_read_on::floats_sized_alone(const scan_state& st) {
  // Floats are held back on top of those before them: only the ones held
  // since the last stop are read, and the first time, the first float.
  if (st.delay_floats.empty()) return true;
  held_floats& f = floats_ ? *floats_ : floats_.emplace();
  const page_info& pi = placer_->line_pi();
  borrowed_items at(st.delay_floats), last;
  for (; !at.empty() && !at.same(f.checked); at.pop_front()) {
    const float_reads r = sized_alone_float(at.head(), pi);
    if (r == float_reads::not_alone) {
      open_ = false;
      return false;
    }
    f.with_content = f.with_content || r == float_reads::all_but_positioned;
    last = at;
  }
  // Floats held back anew since (the line's state set again) are not
  // those the marks name.
  if (!at.same(f.checked)) {
    open_ = false;
    return false;
  }
  if (f.first.empty()) f.first = last;
  f.checked = borrowed_items(st.delay_floats);
  return true;
}

bool outflow_read_on::floats_read_alike(const scan_state& st, const page_info& pi) {
  if (floats_->with_content) return moved_only_positioned(st.pi, pi);
  return pi.general.same(st.pi.general) && pi.flags == st.pi.flags;
}

bool outflow_read_on::holds_first_float_again(const scan_state& st) {
  // Set again, the line packs its items (none of them floats) and meets
  // the first float with nothing held back yet, at the line's width now.
  const eval_result ev = placer_->evaluate_again(floats_->first.list());
  const auto* ib = box_as<box_alt::inline_block>(ev.ev.item());
  return !ev.changed() && ib && is_outflow_inline_block(ev.ev.item()) && ib->block_style.ptr() &&
         style_is_float(*ib->block_style) && !float_goes_now(st, ib->width, placer_->line_area_width());
}

bool outflow_read_on::read_on(const services& sv, scan_state& st, break_point& start, scan_rest& rest,
                              borrowed_items after, bool rewritten) {
  if (!open_ || !may_read_on(sv, st, start, rewritten)) return false;
  const std::int64_t counter = st.pi.general->footnote_counter;
  const outflow_placer::placed p = placer_->place(*stop, true);
  const page_info& pi = placer_->line_pi();
  // st's page state is still the line's before the block.
  if (p != outflow_placer::placed::read_on || pi.general->footnote_counter != counter ||
      (!st.delay_floats.empty() && !(floats_read_alike(st, pi) && holds_first_float_again(st)))) {
    placer_->taken = p;
    return false;
  }
  stop.reset();
  assign_page_info(st.pi, pi);
  start = initial_break(pi, items());
  stale_ = true;
  pi_ = &pi;
  // Whatever the placement logged or took is no item's.
  mark_start();
  rest.step_to(after);
  return true;
}

namespace {

// The break a plain run ends at.
bool ends_run(const pack::knuth::knuth& k) {
  return std::holds_alternative<knuth_alt::glue>(k) || std::holds_alternative<knuth_alt::penalty>(k) ||
         std::holds_alternative<knuth_alt::forced_break>(k);
}

// The footnote counter after item k, from `counter` before it, as a
// call's evaluation moves it (queue_footnote): the lows of a run holding
// counter boxes are used only where this foretells the count a line meets
// them at, so the two must move it alike.
std::int64_t footnote_after(const pack::knuth::knuth& k, std::int64_t counter) {
  const auto* f = std::get_if<knuth_alt::footnote>(&k);
  if (!f || !f->style.ptr()) return counter + (f != nullptr);
  for (const auto& [name, value] : css::style::counter_reset(*f->style))
    if (name == "footnote") counter = value;
  return counter + 1;
}

// Whether counter boxes a and b come out alike at every count.
bool same_number_kind(const box_alt::counter& a, const box_alt::counter& b) {
  return a.t.styles == b.t.styles && a.t.writing_mode == b.t.writing_mode && a.content.ptr() && b.content.ptr() &&
         *a.content.ptr() == *b.content.ptr();
}

// Adds the counter box k's kind to `kinds`, if not there; false once they
// are too many.
bool add_number_kind(std::vector<run_numbers::kind>& kinds, const pack::knuth::knuth& k) {
  const box_alt::counter* c = box_as<box_alt::counter>(k);
  for (const run_numbers::kind& o : kinds)
    if (same_number_kind(*c, *box_as<box_alt::counter>(o.box))) return true;
  if (kinds.size() == run_numbers::most_kinds) return false;
  kinds.push_back({k});
  return true;
}

// The counter boxes of a run noted from the rest of one whose boxes are
// `rest` with those of the cut items `cut` in front: `rest` itself where
// the cut items hold no other kind; none once the kinds are too many.
std::shared_ptr<run_numbers> numbers_with(const std::shared_ptr<run_numbers>& rest,
                                          const std::vector<run_numbers::kind>& cut) {
  std::vector<run_numbers::kind> kinds;
  if (rest) kinds = rest->kinds;
  const std::size_t had = kinds.size();
  for (const run_numbers::kind& k : cut)
    if (!add_number_kind(kinds, k.box)) return {};
  if (rest && kinds.size() == had) return rest;
  auto out = std::make_shared<run_numbers>();
  out->kinds = std::move(kinds);
  return out;
}

// Sets the run's lows (plain_run::lows) to those of the run of cells
// [from, end), which `end` ends, read with the footnote counter at
// `footnote` at `from`; `counters`: some cell is a counter box.
void note_lows(plain_run& r, const pack::knuth::text_measurer& m, items::iterator from, items::iterator end,
               std::int64_t footnote, bool counters) {
  std::vector<const pack::knuth::knuth*> cells;
  for (auto c = from; c != end; ++c) cells.push_back(&*c);
  r.lows = {items::from(from), {}, counters};
  const std::vector<double> lows = pack::knuth::run_lows(m, cells, *end);
  r.lows.at.reserve(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    r.lows.at.emplace(cells[i], plain_run::lows_table::low{lows[i], footnote});
    footnote = footnote_after(*cells[i], footnote);
  }
}

// Notes the run the items to break again after a cut start, if any: the
// `cut` cells after the first `skip` of `again` are the cut items, and the
// cell after them starts the rest of a run a scan has passed (known), or is
// to be the break that ends the run. The cut items were evaluated for
// line n under the pass's state g, and left the footnote counter at
// `footnote`. For a known rest, rest_calls (-1: not known) and
// rest_numbers are its calls to the run's end and the run's counter boxes,
// and rest_narrows whether its text may be narrower than nothing: only
// then do the cut items let such text in (the rest's lows are known), as
// a run read to its end always does.
void note_run(const services& sv, std::int64_t n, const pack::general& g, const items& again, std::size_t skip,
              std::size_t cut, bool known, std::int64_t footnote, bool words_cut = false, std::int64_t rest_calls = -1,
              const std::shared_ptr<run_numbers>& rest_numbers = {}, bool rest_narrows = false) {
  if (!sv.run) return;
  auto it = again.begin();
  for (std::size_t i = 0; i < skip; ++i) ++it;
  auto from = it;
  // The calls from `from` on, which the counter at `from` had not yet
  // counted; none of them resets it (in_numbered_run).
  std::int64_t calls = 0;
  bool numbered = false;
  // The kinds of the counter boxes from `from` on; too_many_kinds once
  // they are more than a run keeps.
  std::vector<run_numbers::kind> kinds;
  bool too_many_kinds = false;
  const bool narrower = !words_cut && (!known || rest_narrows);
  bool narrow = false;  // some item from `from` on is narrower text
  bool counters = false;  // some item from `from` on is a counter box
  for (std::size_t i = 0; i < cut; ++i) {
    const pack::knuth::knuth& k = *it;
    ++it;
    const bool call = std::holds_alternative<knuth_alt::footnote>(k);
    // A run whose words may be cut lets in no call and no number.
    const bool in = words_cut ? pack::knuth::plain_in_run(*sv.measurer, k, n, g, true)
                              : pack::knuth::in_numbered_run(*sv.measurer, k, n, g, narrower);
    if (!in) {
      from = it;
      calls = 0;
      kinds.clear();
      too_many_kinds = false;
      narrow = false;
      counters = false;
      continue;
    }
    if (narrower && !narrow) narrow = !pack::knuth::in_numbered_run(*sv.measurer, k, n, g);
    calls += call;
    const bool number = box_as<box_alt::counter>(k) != nullptr;
    numbered = numbered || call || number;
    counters = counters || number;
    if (number && !too_many_kinds) too_many_kinds = !add_number_kind(kinds, k);
  }
  if (!known && (it == items::iterator() || !ends_run(*it))) return;
  // Elements' starts and ends that begin the next line are made again
  // there (what a line's break leaves after it is taken apart): the run is
  // known from the first cell that stays. Past the cut items, every cell to
  // the run's end is in it.
  const auto element_edge = [](const pack::knuth::knuth& k) {
    return box_as<box_alt::open>(k) || box_as<box_alt::close>(k);
  };
  while (from != items::iterator() && (from != it || known) && element_edge(*from)) ++from;
  if (from == items::iterator()) return;
  // Unless read to its end, the run's calls past the cut items are known
  // only from the run the line went through.
  std::int64_t to_end = -1;
  std::shared_ptr<run_numbers> boxes;
  if (!words_cut && !too_many_kinds && (!known || (rest_calls >= 0 && rest_numbers))) {
    boxes = numbers_with(known ? rest_numbers : nullptr, kinds);
    if (boxes) to_end = calls + (known ? rest_calls : 0);
  }
  const bool narrows = known ? rest_narrows : narrow;
  if (narrows && !known) note_lows(*sv.run, *sv.measurer, from, it, footnote - calls, counters);
  sv.run->note(items::from(from), footnote - calls, words_cut, to_end, std::move(boxes), narrows);
  sv.run->numbered = sv.run->numbered || numbered;
}

}  // namespace

std::optional<items> cut_overflow(const services& sv, std::int64_t n, const break_point& g, real line_width) {
  auto cut = do_overflow_wrap(sv.log, *sv.measurer, n, g.state.packed, line_width, g.state.width);
  if (!cut) return std::nullopt;
  items again = reverse_onto(
      cut->stay_reversed,
      cons(knuth_alt::penalty{penalty_alt::hard{}, 0.0},
           reverse_onto(cut->cut_reversed, reverse_onto(g.state.delay_floats, cons(cut->break_item, g.remain)))));
  // Held-back floats come between the cut items and the break: no run.
  if (g.state.delay_floats.empty())
    note_run(sv, n, *g.state.pi.general, again, cut->stay_reversed.size() + 1, cut->cut_reversed.size(), false,
             g.state.pi.general->footnote_counter);
  return again;
}

namespace {

constexpr std::size_t run_start_looked_at = 16;

// Whether a counter box of kind k, evaluated for line n at each count
// lo..hi, keeps to a plain run; the counts tried are kept in k, so a count
// is evaluated once for the run and the runs noted from its rest.
bool kind_keeps_to_run(const services& sv, std::int64_t n, const page_info& pi, run_numbers::kind& k,
                       std::int64_t lo, std::int64_t hi) {
  if (k.lo <= lo && hi <= k.hi) return true;
  const auto keeps = [&](std::int64_t v) {
    general g = *pi.general;
    g.footnote_counter = v;
    page_info at = pi;
    at.general = general_record(std::move(g));
    eval_in in;
    in.n = n;
    const items box = cons(k.box, items());
    eval_result ev = sv.eval(in, at, box);
    return !ev.changed() && box_as<box_alt::counter>(ev.ev.item()) &&
           pack::knuth::in_numbered_run(*sv.measurer, ev.ev.item(), n, *at.general);
  };
  // Counts next to or among those tried add to them; others replace them.
  const bool joins = k.lo <= k.hi && lo - 1 <= k.hi && k.lo - 1 <= hi;
  if (!joins) {
    for (std::int64_t v = lo; v <= hi; ++v)
      if (!keeps(v)) return false;
    k.lo = lo;
    k.hi = hi;
    return true;
  }
  for (std::int64_t v = lo; v < k.lo; ++v)
    if (!keeps(v)) return false;
  k.lo = std::min(k.lo, lo);
  for (std::int64_t v = k.hi + 1; v <= hi; ++v)
    if (!keeps(v)) return false;
  k.hi = std::max(k.hi, hi);
  return true;
}

// Whether plain run j, met by line n with the footnote counter at
// `footnote` at its first cell, holds for that line as well.
bool numbers_hold(const services& sv, std::int64_t n, const page_info& pi, plain_run& r, std::size_t j,
                  std::int64_t footnote) {
  if (r.footnote_at[j] == footnote) return true;
  // A first line never stops at a run's edge (at_run_edge).
  // Counts far from any a document sets are left alone: the sums of
  // the counts tried stay far from overflowing.
  constexpr std::int64_t far = std::int64_t(1) << 60;
  if (n == 1 || r.calls_to_end[j] < 0 || !r.numbers[j] || footnote < -far || footnote > far ||
      r.calls_to_end[j] > far)
    return false;
  const std::int64_t last = footnote + r.calls_to_end[j];
  for (run_numbers::kind& k : r.numbers[j]->kinds)
    if (!kind_keeps_to_run(sv, n, pi, k, footnote, last)) return false;
  return true;
}

// run_start once a run held footnote calls or their numbers: a run is met
// only where the line's footnote counter, as its scan will count it,
// stands where it stood when the run was noted, or where the run's numbers
// hold at the line's count as well (numbers_hold). Out of line: other
// lines never count.
[[gnu::noinline]] run_met numbered_run_start(const services& sv, std::int64_t n, plain_run& r, const page_info& pi,
                                             borrowed_items at, std::size_t before) {
  std::int64_t footnote = pi.general->footnote_counter;
  for (std::size_t i = 0; i < before && !at.empty(); ++i, at.pop_front())
    footnote = footnote_after(at.list().head(), footnote);
  const auto met = [&](std::size_t j) {
    r.unmet = 0;
    r.met_at = at.list();
    r.met_end.reset();
    r.met_numbers.reset();
    if (r.calls_to_end[j] >= 0 && r.numbers[j]) {
      r.met_end = footnote + r.calls_to_end[j];
      r.met_numbers = r.numbers[j];
    }
    return run_met{at, false, r.narrows[j]};
  };
  for (std::size_t i = 0; i < run_start_looked_at && !at.empty(); ++i, at.pop_front()) {
    // A run noted at this count first: its numbers were read at it.
    for (std::size_t j = 0; j < plain_run::kept; ++j)
      if (!r.from[0][j].empty() && at.list().same(r.from[0][j]) && r.footnote_at[j] == footnote) return met(j);
    for (std::size_t j = 0; j < plain_run::kept; ++j)
      if (!r.from[0][j].empty() && at.list().same(r.from[0][j]) && numbers_hold(sv, n, pi, r, j, footnote))
        return met(j);
    // Runs whose words may be cut read no counter.
    for (const items& l : r.from[1])
      if (!l.empty() && at.list().same(l)) {
        r.unmet = 0;
        return {at, true};
      }
    footnote = footnote_after(at.list().head(), footnote);
  }
  return {};
}

}  // namespace

run_met run_start(const services& sv, std::int64_t n, const page_info& pi, const items& start, std::size_t before) {
  plain_run* r = sv.run;
  if (!r || !r->any) return {};
  if (++r->unmet > plain_run::forgotten_after) {
    r->forget();
    return {};
  }
  borrowed_items at(start);
  if (r->numbered) return numbered_run_start(sv, n, *r, pi, std::move(at), before);
  for (std::size_t i = 0; i < before && !at.empty(); ++i) at.pop_front();
  for (std::size_t i = 0; i < run_start_looked_at && !at.empty(); ++i, at.pop_front())
    for (std::size_t c = 0; c < 2; ++c)
      for (std::size_t j = 0; j < plain_run::kept; ++j)
        if (const items& l = r->from[c][j]; !l.empty() && at.list().same(l)) {
          r->unmet = 0;
          return {at, c == 1, c == 0 && r->narrows[j]};
        }
  return {};
}

namespace {
run_met note_words(plain_run& r, items from) {
  for (std::size_t c = 0; c < 2; ++c)
    for (const items& l : r.from[c])
      if (l.same(from)) return {borrowed_items(l), c == 1};
  r.note(std::move(from), 0, true);
  return {borrowed_items(r.from[1][0]), true};
}
}  // namespace

run_met note_words_run(const services& sv, std::int64_t n, const scan_state& st, const scan_rest& rest,
                       const break_point& last, const items& after, std::size_t word_at) {
  // Only a line that read far without a break is worth the check, which
  // reads what it read once more.
  constexpr std::size_t worth_noting = 16;
  const std::size_t since = packed_since(st, last);
  if (!sv.run || since < worth_noting || word_at + 2 >= since || !st.delay_floats.empty() || rest.rewrote() ||
      st.packed.empty() || !ends_run(st.packed.head()))
    return {};
  // The items between `last` and the break, latest first, from the one
  // before the break down to the one after the word.
  const pack::general& g = *st.pi.general;
  auto it = st.packed.begin();
  ++it;
  for (std::size_t i = since - 1; i-- > word_at + 1; ++it)
    if (!pack::knuth::plain_in_run(*sv.measurer, *it, n, g, true)) return {};
  // The cells of last.remain are the items packed since, one for one.
  auto cell = last.remain.begin();
  for (std::size_t i = 0; i <= word_at && cell != last.remain.end(); ++i) ++cell;
  if (cell == last.remain.end()) return {};
  const auto from = cell;
  for (std::size_t i = word_at + 1; i < since && cell != last.remain.end(); ++i) ++cell;
  if (!items::from(cell).same(after)) return {};
  return note_words(*sv.run, items::from(from));
}

run_met note_words_run_on(const services& sv, const items& remain, std::size_t word_at,
                          const borrowed_items& entered) {
  if (!sv.run || entered.empty()) return {};
  auto cell = remain.begin();
  bool in_run = false;
  for (std::size_t i = 0; i <= word_at && cell != remain.end(); ++i, ++cell)
    in_run = in_run || items::from(cell).same(entered.list());
  // Past the word, up to the break that ends the run, every cell is the
  // run's; the first after it may be the one the scan entered it at.
  if (cell == remain.end() || !std::holds_alternative<knuth_alt::box>(*cell)) return {};
  if (!in_run && !items::from(cell).same(entered.list())) return {};
  return note_words(*sv.run, items::from(cell));
}

namespace {
// Far above the rounding of sums of up to millions of items.
real edge_margin(real line_width) { return 1e-4 + 1e-6 * (1 + std::abs(line_width)); }
// `shrunk`: the widths taken less the line's shrink, as far as a justified
// line may shrink.
// `back`: as at_run_edge's.
bool past_run_edge(std::int64_t n, const scan_state& st, real line_width, bool seams_read, bool shrunk, real back) {
  if (n == 1 || !st.delay_floats.empty() || (st.seams != 0 && !seams_read) || st.packed.empty()) return false;
  const pack::knuth::knuth& last = st.packed.head();
  if (!is_word_or_non_word(last) || text_box_fields(last)->graphemes.empty()) return false;
  const real margin = edge_margin(line_width);
  if (shrunk)
    return st.width - st.shrink - back - line_width > margin &&
           st.finished_sum.width - st.finished_sum.shrink - back - line_width > margin;
  return st.width - back - line_width > margin && st.finished_sum.width - back - line_width > margin;
}
}  // namespace

bool at_run_edge(std::int64_t n, const scan_state& st, real line_width) {
  return past_run_edge(n, st, line_width, false, false, 0);
}

bool at_run_edge(const services& sv, std::int64_t n, const scan_state& st, real line_width, bool words_cut,
                 bool shrunk, real back) {
  if (!words_cut || st.seams == 0) return past_run_edge(n, st, line_width, false, shrunk, back);
  // The run's end is measured from the sums where its seams join nothing,
  // else by finishing it: past the edge both ways, it is past either way.
  if (!past_run_edge(n, st, line_width, true, shrunk, back)) return false;
  const line_measure m = line_measures(finish_line(n, *sv.measurer, st.packed));
  const real width = shrunk ? real(m.width - m.shrink) : m.width;
  return width - back - line_width > edge_margin(line_width);
}

std::optional<real> detail::lows_back(const services& sv, const scan_rest& rest, const scan_state& st) {
  if (!sv.run) return std::nullopt;
  const auto& at = sv.run->lows.at;
  const auto found = at.find(&rest.head());
  if (found == at.end()) return std::nullopt;
  if (sv.run->lows.counted && st.pi.general->footnote_counter != found->second.footnote) return std::nullopt;
  return -found->second.low;
}

eval_result eval_run_item(const services& sv, const eval_in& in, const scan_state& st, const scan_rest& rest) {
  eval_result ev = sv.eval(in, st.pi, rest.list());
  const pack::knuth::knuth& k = ev.ev.item();
  const bool numbers = std::holds_alternative<knuth_alt::footnote>(k) || box_as<box_alt::counter>(k);
  if (ev.changed() || (ev.ev.pi && !numbers)) abort::abort("line breaking: an item of a plain run evaluated otherwise");
  return ev;
}

void pack_run_item(eval_result&& ev, scan_state& st, scan_rest& rest) {
  const page_info* moved = ev.ev.pi ? &*ev.ev.pi : nullptr;
  pack_item_into(st, std::move(ev.ev.cell), moved);
  rest.step_to(rest.after());
}

std::optional<open_cut> cut_open_line(const services& sv, std::int64_t n, const scan_state& st, const items& rest,
                                      real line_width, bool words_cut, const items& entered, bool narrows) {
  auto cut = overflow_wrap_open_line(*sv.measurer, n, st.packed, line_width);
  if (!cut) return std::nullopt;
  open_cut c;
  c.n = n;
  c.pass = &*st.pi.general;
  c.words_cut = words_cut;
  c.narrows = narrows && !words_cut;
  c.skip = cut->stay_reversed.size() + 1;
  c.cut = cut->cut_reversed.size();
  c.footnote = st.pi.general->footnote_counter;
  const plain_run* r = sv.run;
  if (!words_cut && r && r->met_end && r->met_numbers && !entered.empty() && r->met_at.same(entered) &&
      *r->met_end >= c.footnote) {
    c.rest_calls = *r->met_end - c.footnote;
    c.rest_numbers = r->met_numbers;
  }
  c.again = reverse_onto(cut->stay_reversed,
                         cons(knuth_alt::penalty{penalty_alt::hard{}, 0.0}, reverse_onto(cut->cut_reversed, rest)));
  return c;
}

items take_open_cut(const services& sv, open_cut&& c) {
  note_run(sv, c.n, *c.pass, c.again, c.skip, c.cut, true, c.footnote, c.words_cut, c.rest_calls, c.rest_numbers,
           c.narrows);
  return std::move(c.again);
}

bool pack_or_break(const services& sv, std::int64_t n, scan_state& st, plist_builder<pack::knuth::knuth>&& cell,
                   const page_info* moved, const items& after, break_point& out, bool defer_state) {
  // The break type reads the line before the item: asked before packing,
  // only a break takes a handle on that line. Its last item is read in
  // place: break_type_at, called, cost each packed item a frame of its own.
  auto bt = break_type_after(st.packed.empty() ? nullptr : &st.packed.head(), cell.back());
  pack_taken(st, std::move(cell), moved);
  if (!bt) return false;
  break_at_packed(sv, n, st, *bt, after, out, defer_state);
  return true;
}

void detail::break_at_general(const services& sv, std::int64_t n, scan_state& st, break_type bt,
                              const items& after, break_point& out, bool defer_state) {
  if (bt == break_type::other_break_type_zero_width && drops_real_glue(after))
    bt = break_type::other_break_type_nonzero_width;
  if (st.seams == 0) return make_plain_break(st, after, bt, out, defer_state);
  // The line before the break item is read only for joiners, which go only
  // at a seam: a line without one takes no handle on it.
  const bool joins = joins_pieces(st, st.packed);
  make_break_parts(sv, n, st, joins, st.packed.tail(), st.packed.head(), after, bt, out);
}

void scan_rest::take_rewritten(items l) {
  replaced_.push_back(std::move(own_));
  take(std::move(l));
}

items line_then_floats(const scan_state& s, const items& tail) {
  return reverse_onto(s.packed, reverse_onto(s.delay_floats, tail));
}

std::optional<items> hyphenate_after_hyphen(std::int64_t n, const general& g, const items& packed,
                                            const items& before_line, const items& remain, std::size_t within,
                                            std::size_t* word_at) {
  const auto indent = [](const items& l) { return !l.empty() && box_as<box_alt::indent>(l.head()); };
  if (!packed.empty() && !(indent(packed) && packed.tail().empty()))
    return hyphenate_next_word(n, g, packed, remain, within, word_at);
  if (!indent(remain)) return hyphenate_next_word(n, g, before_line, remain, within, word_at);
  // The indent is still to pack: the word is looked for past it, and the
  // cut goes on after it.
  if (within == 0) return std::nullopt;
  const std::size_t past = within == static_cast<std::size_t>(-1) ? within : within - 1;
  std::optional<items> cut = hyphenate_next_word(n, g, before_line, remain.tail(), past, word_at);
  if (!cut) return std::nullopt;
  if (word_at) ++*word_at;
  return cons(remain.head(), std::move(*cut));
}

}  // namespace zelvar::pack::line_scan
