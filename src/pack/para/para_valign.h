#pragma once
// Vertical setting of one line: every inline element and atomic inline box
// is placed against the baseline by its vertical-align, the line's extent
// comes from a strut and the content, line-stacking-strategy chooses the
// baseline and height of the line box, and everything moves to page
// coordinates (y grows upwards).
//
// An atomic inline box aligned on its baseline takes block layout's
// baseline of an inline-level box (the last line of an inline block, the
// chosen row of an inline table); a box without one sits on the bottom of
// its margin box.
#include <vector>

#include "fonts/font_metrics.h"
#include "pack/paginator/box.h"

namespace zelvar::pack::para_valign {

// A line's running extent relative to its baseline.
struct vinfo {
  double text_ascent = 0, text_descent = 0;  // the strut and the fonts of the text set here
  double top = 0, bottom = 0;                // raised and lowered by nested spans and boxes
  double line_relative = 0;                  // the tallest content aligned top, center or bottom
  friend bool operator==(const vinfo&, const vinfo&) = default;
  friend auto operator<=>(const vinfo&, const vinfo&) = default;
};

struct pre_line {
  std::vector<proto_spanbox> line_boxes;  // at page positions
  double line_base = 0;
  double line_height = 0;
};

vinfo strut_vinfo(const css::style::style& block, const css::style::style& inline_style,
                  const font_metrics::font_metrics_scaled& m);

// The line whose top is at y.
pre_line valign_line(const css::style::style& block, const font_metrics::font_metrics_scaled& strut,
                     std::vector<proto_spanbox> boxes, double top_y);

// The same with the boxes left where they stand on a baseline at 0: each is
// still to move down by -line_base, which the caller does as it copies them
// anyway, sparing a span's children a list made only to be copied again.
// Also in valign_open_line_on_zero, which must give the same boxes.
pre_line valign_line_on_zero(const css::style::style& block, const font_metrics::font_metrics_scaled& strut,
                             std::vector<proto_spanbox> boxes, double top_y);

// A line of text and spans only, in the boxes the line box keeps, while it
// is set: each span (a nested_spanbox whose content is still empty) has its
// children in a list of its own, which it takes only once they are placed,
// so they are moved where they lie and never copied into a list of their
// own on the way. The plain lines' path (para_halign::align_plain_line)
// builds these.
struct open_boxes {
  spanbox_list boxes;
  std::vector<open_boxes*> kids;  // the children of the spans among `boxes`, in order
};
// A line's baseline and height, as a pre_line gives them.
struct line_place {
  double line_base = 0;
  double line_height = 0;
};
// valign_line_on_zero over such a line, the boxes placed where they lie:
// the same steps with the same arithmetic in the same order, so that both
// give the same boxes to the last bit. Only the place comes back: the
// boxes are the line's own, and an empty list of them in the result was
// made and freed again at every plain line.
// What such a line of text alone (no span) takes of the block's style and
// strut, which its text leaves as they are when the block's line height is
// set and the line stacks inline: the same for every such line of a
// paragraph, so found at the first and kept by the paragraph's caller for
// the rest (style and strut must stay the same). Empty until then.
struct strut_line {
  bool known = false;
  bool applies = false;  // such a line's extent is the strut's alone
  double top = 0, bottom = 0;
  double height = 0;  // the line height the stacking strategy reads
  int strategy = 0;   // that strategy, as found
};
line_place valign_open_line_on_zero(const css::style::style& block, const font_metrics::font_metrics_scaled& strut,
                                    open_boxes& line, double top_y, strut_line* kept = nullptr);
// The line's boxes moved down by `down` as the general path moves them on
// its way to the line box (not at all by a zero), every span given its
// children; the lists are taken, each into the record that keeps it.
spanboxes close_open_boxes(open_boxes& line, double down);

}  // namespace zelvar::pack::para_valign
