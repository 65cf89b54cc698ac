#pragma once
// Collecting a page's annotations while its boxes are walked: links,
// tooltips (each with the whole rectangle it came from, which cuts the
// hover pieces of later tooltips), user annotations and form controls, each
// list in the order the walk met them. A collector with nothing in it is
// always the empty alternative, so emptiness is one test.
//
// A page shrunk to fit was laid out enlarged: its annotations are scaled
// back by the same factor. Form controls of a turned body are turned back
// into the paper frame; the PDF writer turns their appearance with the
// rotation they then carry.
#include <compare>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "geom/flt_rect.h"
#include "pack/paginator/annot_records.h"
#include "pack/paginator/pack.h"

namespace zelvar::pack::annots {

using tooltip_with_rect = std::pair<tooltip_info0, flt_rect::flt_rect>;

struct empty_accum_annots {
  friend bool operator==(const empty_accum_annots&, const empty_accum_annots&) = default;
  friend auto operator<=>(const empty_accum_annots&, const empty_accum_annots&) = default;
};
struct annot_lists {
  std::vector<link0> acc_links;
  std::vector<tooltip_with_rect> acc_tooltips;
  std::vector<user_annot::user_annot> acc_user_annots;
  std::vector<forms::form_control> acc_form_controls;
  friend bool operator==(const annot_lists&, const annot_lists&) = default;
  friend std::weak_ordering operator<=>(const annot_lists& a, const annot_lists& b);
};
using accum_annots = std::variant<empty_accum_annots, annot_lists>;

accum_annots make_annots0(std::vector<link0> links, std::vector<tooltip_with_rect> tooltips,
                          std::vector<user_annot::user_annot> user_annots,
                          std::vector<forms::form_control> form_controls);
annot_lists split_annots0(const accum_annots& a);
inline accum_annots empty_annots() { return empty_accum_annots{}; }
// Each list A's then B's.
accum_annots merge_annots0(accum_annots a, accum_annots b);
// Every position and size divided by s (> 0).
accum_annots scale_annots(accum_annots a, double s);
// Form controls of the body turned back into the paper frame by the body
// rotation (quarter turns 0 to 3) within the real media box.
accum_annots rotate_form_controls(int quarter_turns, const areas::area& media_box, accum_annots a);
// Raises "rotate_form_control: already rotated" for a control that already
// carries a rotation.
forms::form_control rotate_form_control(int quarter_turns, const areas::area& media_box,
                                        const forms::form_control& control);
// Text-markup pieces of one element become one annotation at the place of
// the first piece; notes stay as they are.
std::vector<user_annot::user_annot> merge_user_annots(const std::vector<user_annot::user_annot>& list);
packed_page_annots0 finish_annots(accum_annots a);

// What runs for every page: the flow's collector, scaled back when the page
// is shrunk and its form controls turned back; the out-of-flow and margin
// boxes' collector, scaled back only when margin boxes shrink too; the two
// joined, flow first, and finished.
packed_page_annots0 page_annots(accum_annots flow, accum_annots out_of_flow_and_margins,
                                const std::optional<double>& shrink_factor, bool shrink_margin_boxes,
                                int body_quarter_turns, const areas::area& real_media_box);

}  // namespace zelvar::pack::annots
