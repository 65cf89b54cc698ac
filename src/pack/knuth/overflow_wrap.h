#pragma once
// Emergency breaks for overflow-wrap: break-word. When even the first break
// of a line is too far away, the line is cut inside a text box (at a
// grapheme boundary) or between two boxes where no break opportunity
// exists. Only the cut is proposed; the caller rebuilds its items (the kept
// items, a hard penalty, the cut-off items, the held-back floats, the break
// item and the rest) and breaks the line again.
//
// A cut costs time in the items it reads: the scan goes back over them
// once, a split measures only the graphemes that stay, and the pieces are
// views of the word's grapheme array. A scan that stops at the edge of a
// run with no break in it has the rest of the run cut off unread
// (overflow_wrap_open_line).
#include <cstdint>
#include <optional>
#include <vector>

#include "log/log.h"
#include "pack/knuth/knuth.h"
#include "pack/knuth/measure.h"

namespace zelvar::pack::knuth {

struct overflow_cut {
  items stay_reversed;  // the items that stay on the line, latest first
  items cut_reversed;   // the items cut off to the next line, latest first
  knuth break_item;
};

// line_reversed: the items packed so far with the break item that overflowed
// on top; available: the line's width; width: the packed width including the
// break item (a penalty counting 0). The log receives the warning of a
// failed first-line mapping; it may be null.
//
// Each item's overflow is reckoned from the widths before it, summed from
// the line's start as a scan packs them, not back from the line's end: a
// cut then reads the same numbers whether its scan went on to the break or
// stopped at the edge (overflow_wrap_open_line), and `width` is not read.
std::optional<overflow_cut> do_overflow_wrap(const log::log* g, const text_measurer& m, std::int64_t n,
                                             const items& line_reversed, real available, real width);

// The cut of a line whose scan stopped past the edge, short of its break:
// line_reversed holds the items packed so far, latest first, the last a
// text box with graphemes. It is the cut do_overflow_wrap makes of the
// whole line, with the items not scanned after the ones cut off, when each
// of those items starts more than the tolerance beyond the edge, is a box
// (no break, float or other out-of-flow block among them), and a text box
// among them keeps no piece that ends within the tolerance of the edge
// (least_kept_start): so where their widths are zero or more and no first
// grapheme has a negative advance, or where they cannot take the line back
// that far; and when the line is not a paragraph's first (no
// first-line styling is mapped, and nothing is logged); footnote calls,
// zero wide and setting no style context, may lie among them as well. None
// when the cut would read the items not scanned.
struct open_line_cut {
  items stay_reversed;  // the items that stay on the line, latest first
  items cut_reversed;   // the scanned items cut off, latest first
};
std::optional<open_line_cut> overflow_wrap_open_line(const text_measurer& m, std::int64_t n,
                                                     const items& line_reversed, real available);

// Whether an item, as evaluated for line n, may lie among the items such a
// cut leaves unread, in a run with no break that it cuts line after line:
// a word, a piece of one or a text box of graphemes, that hyphenation at
// layout time leaves whole (left_whole, under the pass's state g), whose
// width is between 0 and 1e7 and whose first grapheme has no negative
// advance; a space-like character, its width
// between 0 and 1e7; either without first-line styling where n is the
// first line; or an element's start (with no tooltip to number) or end,
// its margin, border and padding between 0 and 1e7 wide. Evaluated once,
// such an item comes out the same on every later line and leaves the page
// state alone. words_cut: any word box is let in as well, whether or not
// hyphenation may cut it (a run whose words a walk hyphenates as a line
// reaches them). narrower: a text box or space-like character may be
// narrower than nothing as well (letter spacing closer than the glyphs'
// advances), its first grapheme too, for a run that knows how far its
// items after any cell can take the line back (least_kept_start).
bool plain_in_run(const text_measurer& m, const knuth& k, std::int64_t n, const general& g, bool words_cut = false,
                  bool narrower = false);
// How far before an item's start edge, at most, the piece a cut beyond the
// edge keeps of it may end (0 or less; 0 for an item the cut never
// splits): a cut splits a text box after its first grapheme, or after the
// character that grapheme starts, where that piece does not fit.
real least_kept_start(const text_measurer& m, const knuth& k);
// For each cell of a run of such items, first to last, the least offset
// from its start edge of any edge after it a line or a cut beyond the edge
// may end at (0 or less): every item's start and end, the piece a cut keeps
// of a text box (least_kept_start), and the run's end, where a line broken
// at a penalty, `end`, takes its width too (a hyphen spaced below nothing).
std::vector<double> run_lows(const text_measurer& m, const std::vector<const knuth*>& cells, const knuth& end);

// The same, or a footnote call whose style resets no footnote counter, or
// a counter box showing the footnote counter (as plain_in_run's text boxes
// otherwise). Neither is a break; a call is zero wide. Both read or move
// the page state's footnote counter alone, so an item comes out the same
// on a later line where the counter stands where it stood, and the items
// after the edge are still left unread: a cut beyond the edge keeps a
// call as it keeps a box there, whatever the page state.
// `narrower_numbers`, with `narrower`, lets in a number narrower than
// nothing as well, for a run whose lows are read only by a line that meets
// each cell at the count they were made at: from there on the run's calls
// move the counter as they moved it then, so every number after the cell
// shows and measures what it did when the lows were made, whatever the
// sign of its width. Only for a caller that never tries the run at other
// counts: that measures its numbers at counts no line may show, and the
// fonts embedded hold every glyph measured, so a number let in there that
// was not before would change them.
bool in_numbered_run(const text_measurer& m, const knuth& k, std::int64_t n, const general& g, bool narrower = false,
                     bool narrower_numbers = false);
// Whether a scan through such a run goes on at item k: its cells are
// boxes and footnote calls up to the break that ends it.
inline bool in_run_cell(const knuth& k) {
  return std::holds_alternative<knuth_alt::box>(k) || std::holds_alternative<knuth_alt::footnote>(k);
}

// The unmatched rest of first-line graphemes F and base graphemes G when
// their code points are compared pair by pair, G's put through the
// first-line text transform.
struct grapheme_match {
  grapheme_view rest_first, rest_base;
};
grapheme_match match_graphemes(const grapheme_view& first_line, const grapheme_view& base,
                               css::text::text_transform transform);

}  // namespace zelvar::pack::knuth
