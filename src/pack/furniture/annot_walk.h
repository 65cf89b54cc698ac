#pragma once
// The walk over a finished page's boxes that gathers what is anchored to a
// place on it: links, tooltips, user annotations and form controls, the
// positions of link targets, bookmarks, named destinations, and the counter
// and string values the page carries into its margin boxes and the next
// page.
//
// The walk threads immutable values: it takes its accumulators by value
// and hands back new ones, so the page-break search can pack a page again
// from the values it started with. Transforms compose from the innermost
// box out; a clip applies to an absolutely positioned box's `clip`
// rectangle and to the padding box of a box that clips its overflow. The
// recursion follows the box tree, whose depth box preparation bounds.
//
// SVG content yields no links or anchors until SVG images are prepared; a
// form field that the document asks to make fails, naming the form layer as
// not built yet.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geom/flt_rect.h"
#include "geom/matrix.h"
#include "image/images.h"
#include "pack/furniture/page_stuff.h"
#include "pack/furniture/static.h"
#include "pack/paginator/annots.h"
#include "pack/paginator/page_state.h"
#include "prepack/bookmarks.h"
#include "prepack/running_values.h"
#include "prepack/targets.h"

namespace zelvar::pack::page_stuff {

enum class maybe_make_user_annots : std::uint8_t { do_make_user_annots, do_not_make_user_annots };

// The fixed inputs of a walk. Services compare by identity.
struct update_page_stuff_info {
  held<log::log> log;
  held<resource::loader::loader> loader;
  held<fonts::fonts> fonts;
  cell<void> lang_ranges;
  maybe_make_user_annots make_user_annots = maybe_make_user_annots::do_make_user_annots;
  cell<links::identities> identities;  // the pass's; a walk without one stops
  ZELVAR_PACK_ORDER(update_page_stuff_info)
};

using named_destination = std::pair<std::string, std::pair<std::int64_t, zelvar::util::pos>>;

// What a walk gathers besides annotations. Bookmarks and destinations are
// listed newest first, like the page's counter and string values.
struct walk_values {
  prepack::targets::target_page_nums targets;
  std::vector<prepack::bookmarks::pre_bookmark> pre_bookmarks;
  std::vector<named_destination> destinations;
  prepack::page_cvalues curr_cvalues;
  prepack::page_tvalues curr_tvalues;
  prepack::carried_tvalues prev_tvalues;  // the previous page's, read only
  // An element string map whose names are all in curr_tvalues or
  // prev_tvalues; the walk moves it on as it records.
  prepack::strings_mark strings_mark;
  images::images images;
};

struct walk_result {
  walk_values values;
  annots::accum_annots annots;
};

// The boxes walked in order, earlier boxes' annotations first.
walk_result boxes_annots(const update_page_stuff_info& info, const prepack::targets::page_num& page,
                         const pdf::profile::pdf_profile* profile, const std::optional<flt_rect::flt_rect>& clip,
                         const std::optional<matrix::matrix>& transform, links::link_anchor_location anchor,
                         const std::vector<pack::box>& boxes, walk_values values);

// The margin boxes walked in order, each with its own transform and no
// clip, anchored in the margin.
walk_result margin_boxes_annots(const update_page_stuff_info& info, const prepack::targets::page_num& page,
                                const pdf::profile::pdf_profile* profile,
                                const std::vector<pack::margin_box>& boxes, walk_values values);

// The style's transform at the box's place composed with the current one:
// the box's own applies first. The current one when the style has none.
std::optional<matrix::matrix> apply_style_transform(const css::style::style& s, zelvar::util::pos pos, zelvar::util::size size,
                                                    const std::optional<matrix::matrix>& current);

// A link found inside an SVG image, placed on the page by the image's
// placement matrix; raises the not-built error until SVG images are
// prepared (they hold no links before).
link0 svg_link(links::link_anchor_location anchor, const prepack::element_origin& origin,
               const matrix::matrix& placement);

}  // namespace zelvar::pack::page_stuff
