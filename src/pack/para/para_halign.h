#pragma once
// Horizontal setting of one line whose items have become span boxes: white
// space at both ends goes, the alignment comes from zelvar-text-align-all
// (text-align-last on a line ended by a short forced break), justified
// lines stretch or shrink their glue, every box moves to its final x, and
// neighbouring character boxes merge into longer runs (a justified line of
// words on one baseline becomes one run whose segments keep their own x).
//
// Character boxes arrive bare (no extra segments, no space graphemes); a
// box that does not is a broken invariant and raises a program error.
#include <memory>
#include <optional>
#include <vector>

#include "pack/block/areas.h"
#include "pack/paginator/box.h"
#include "pack/paginator/page_state.h"
#include "pack/para/para_valign.h"

namespace zelvar::pack::para_halign {

using geom::real;

// How a line ended: at a short forced break, or otherwise.
enum class line_break { explicit_, implicit };
enum class used_text_align { left, right, center, justify };

struct aligned_line {
  std::vector<proto_spanbox> boxes;
  real x = 0;      // where the line starts, on the page
  real width = 0;  // the area's width when justified by its slack, else what the line takes
};

aligned_line align_line(const page_info& pi, const css::style::style& line_style, const areas::area& area,
                        line_break brk, bool has_leader, real natural_width, std::vector<proto_spanbox> boxes);

// A line of plain pieces: words, spaces, character-like spaces (a no-break
// space), line feeds, an indent and a final hyphen, all left to right,
// untagged, with no word spacing set, inside the spans of inline elements
// that hold such pieces in turn. Such a line is most of a book, and it is set here from
// the pieces themselves, with no character box made for a space or a word
// that a run then takes in, straight into the boxes its line box keeps:
// they are the boxes align_line gives the same line, in their final types
// (para_valign::open_boxes).
struct plain_span;
struct plain_piece {
  // A character-like space is a box of its own, as the general conversion
  // leaves it: untagged it draws nothing, ends the run before it and is not
  // stretched with the glue. So is a line feed that trimming leaves, which
  // unlike it shows nothing and goes with the glue at the line's ends.
  // In this order, the kinds that are boxes of their own (from span to
  // newline) and those trimming drops (newline and glue) are each one
  // range, asked with one comparison for every piece.
  enum class kind : unsigned char { text, indent, span, charlike, newline, glue };
  kind k = kind::text;
  real x = 0, w = 0;
  // The graphemes of the item the piece stands for, read where they lie:
  // the pieces of a line live only while it is set, and the items outlive
  // that, so no piece holds a share of its text. Null only for a span.
  const grapheme_view* cs = nullptr;
  real stretch = 0, shrink = 0;  // glue only
  // A span's own box and its pieces, which whoever made the pieces keeps
  // until the line is set: a line's pieces are many and short-lived, and
  // held by a plain pointer they are copied and let go as bits. A
  // character-like space's code point is read in its item, as the graphemes
  // are: a field of its own was one more store for every piece of a line.
  union {
    plain_span* span = nullptr;
    const char32_t* code_point;
  };
};
// How many boxes a list of pieces combines into: a box for each span, and
// one for each stretch of text between them (under a ratio, where the runs
// after the first join it) or between spans and indents (without one).
// Under a ratio every space also ends a run: `spaced_runs` counts those. A
// character-like space or a line feed, a box that no run takes in, counts
// as a stretch and a run of its own, which the text after it does not
// continue.
struct plain_counts {
  std::size_t spans = 0, stretches = 0, runs = 0, spaced_runs = 0;
};
// The counts of one list, taken piece by piece in order.
struct plain_tally {
  plain_counts n;
  // Whether the stretch, run or spaced run so far holds text.
  bool in_stretch = false, in_run = false, in_spaced = false;
  void add(plain_piece::kind k) {
    using pk = plain_piece::kind;
    if (k == pk::glue) {
      in_spaced = false;
    } else if (k >= pk::span) {  // span, charlike, newline
      if (k == pk::span) {
        ++n.spans;
      } else {
        ++n.stretches;
        ++n.runs;
      }
      in_stretch = in_run = in_spaced = false;
    } else if (k == pk::indent) {
      in_run = in_spaced = false;
    } else {
      n.stretches += in_stretch ? 0 : 1;
      n.runs += in_run ? 0 : 1;
      n.spaced_runs += in_spaced ? 0 : 1;
      in_stretch = in_run = in_spaced = true;
    }
  }
};
struct plain_span {
  nested_spanbox head;  // its content stays empty: the children are in `set`
  std::vector<plain_piece> kids;
  plain_counts kid_counts;  // the kids'
  para_valign::open_boxes set;  // the kids' boxes, once the line is set
};
// What the line's glue gives and how many boxes its own list combines
// into, gathered as the pieces were made: the glue's stretch and shrink
// summed in the order of the pieces, those inside spans included, as
// align_plain_line would sum them once it had trimmed nothing. The spans'
// own counts are then in their kid_counts.
struct plain_sums {
  real stretch = 0, shrink = 0;
  plain_counts counts;
};
// Where a plain line goes in its area.
struct plain_place {
  real x = 0;      // where the line starts, on the page
  real width = 0;  // as aligned_line's
};
// The pieces are changed where they lie (trimmed, a span's head moved and
// stretched) and are spent: a span's head moves into the result, so a line is set from
// its pieces once. The line's boxes go to `out`, whose spans' children
// lie in the pieces' spans: it is read while the pieces live.
// `made`: the pieces' sums, where their maker gathered them; else they are
// taken here.
plain_place align_plain_line(const page_info& pi, const css::style::style& line_style, const areas::area& area,
                             line_break brk, real natural_width, std::vector<plain_piece>& pieces,
                             para_valign::open_boxes& out, const plain_sums* made = nullptr);

// The alignment a line gets before its slack is known.
used_text_align choose_alignment(const css::style::style& s, line_break brk, bool left_page);

// Whether a list of boxes shows anything: an inline box, a character-like
// space or leader, or text that is not a preserved space, line feed or indent.
bool has_content(const std::vector<proto_spanbox>& boxes);

}  // namespace zelvar::pack::para_halign
