#pragma once
// The page-furniture operations the page packer needs that page furniture
// does not offer yet: the walk of a page's placed boxes and of its margin
// boxes for annotations, link targets, bookmarks, destinations and running
// values, and the making of the page's margin boxes from its page style.
// They are reached through this table, filled at start-up once furniture
// provides them; an empty slot stops the page with "page furniture is not
// built yet: <operation>", so no page is ever made with its links, targets
// or headers silently missing.
//
// The table is set before any job runs and only read afterwards.
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "css/page/page.h"
#include "image/images.h"
#include "pack/paginator/annots.h"
#include "pack/paginator/page_step.h"

namespace zelvar::pack::page_walk {

// What a walk gathers, threaded from walk to walk across one page.
struct walk_acc {
  prepack::targets::target_page_nums targets;
  std::vector<prepack::opaque<prepack::bookmarks::pre_bookmark>> pre_bookmarks;  // newest first
  std::vector<destination> destinations;                                       // newest first
  prepack::page_cvalues cvalues;  // the page's counter values, newest first
  prepack::page_tvalues tvalues;  // the page's string values, newest first
  prepack::strings_mark strings_mark;  // of the values the page starts with and tvalues
  images::images image_cache;
};

struct walk_result {
  walk_acc acc;
  annots::accum_annots annots;
};

// The walk over placed boxes, with the anchor location of what it finds.
using boxes_walk_fn = std::function<walk_result(const page_info& pi, const std::vector<box>& boxes,
                                                links::link_anchor_location anchor, walk_acc acc)>;
// The walk over the page's margin boxes (anchored to the margin boxes).
using margin_boxes_walk_fn =
    std::function<walk_result(const page_info& pi, const std::vector<margin_box>& boxes, walk_acc acc)>;

// How one stage of a page's margin boxes was packed (the top row, the
// bottom row, the left column, the right column, the overlay, in that
// order), for making them again with other page totals.
struct margin_stage {
  std::size_t boxes = 0;  // how many of the page's margin boxes, in order, it made
  // Neither its contents nor their packing read a page total or took a
  // column identity: from the same state but for the totals it makes the
  // same boxes and leaves the same state but for the totals.
  bool totals_free = false;
  page_info pi_in, pi_out;  // kept for a stage free of the totals
};

// The margin boxes' contents as a making evaluated them, kept (by the
// furniture that made them) when they read no page total: a making again
// from the same state but for the totals evaluates the same contents.
struct margin_contents;

struct margin_boxes_out {
  page_info pi;
  prev_page_values prev;
  std::vector<margin_box> boxes;  // top row, bottom row, left, right, overlay
  images::images image_cache;
  std::vector<margin_stage> stages;  // none when the making keeps no record
  std::shared_ptr<const margin_contents> contents;  // none when the making keeps no record of them
};
// The page's margin boxes from its page style, laid out in the paper
// areas' margin-box boxes with the page's running values.
using margin_boxes_fn = std::function<margin_boxes_out(
    const css::page::page_style& style, const paper_areas& areas, const page_info& pi, const prev_page_values& prev,
    const prepack::page_cvalues& cvalues, const prepack::page_tvalues& tvalues, images::images cache)>;
// The same made again with the state's page totals, the earlier making
// having left `stages`, `boxes` and `contents` (with the same style and
// areas): a stage free of the totals that starts from the same state but for
// them keeps its boxes, and contents made from it are not evaluated again.
// The style is not compared: passing another style than the earlier making's
// is the caller's error.
using margin_boxes_again_fn = std::function<margin_boxes_out(
    const css::page::page_style& style, const paper_areas& areas, const page_info& pi, const prev_page_values& prev,
    const prepack::page_cvalues& cvalues, const prepack::page_tvalues& tvalues, images::images cache,
    const std::vector<margin_stage>& stages, const std::vector<margin_box>& boxes,
    const std::shared_ptr<const margin_contents>& contents)>;

struct furniture_ops {
  boxes_walk_fn boxes_annots;
  margin_boxes_walk_fn margin_boxes_annots;
  margin_boxes_fn margin_boxes;
  margin_boxes_again_fn margin_boxes_again;  // optional: without it every stage is packed again
};

const furniture_ops& furniture();
// Replaces the table; returns the previous one (start-up, and tests).
furniture_ops set_furniture(furniture_ops ops);

// The operation's slot, or the program error naming it when it is empty.
const boxes_walk_fn& boxes_annots();
const margin_boxes_walk_fn& margin_boxes_annots();
const margin_boxes_fn& margin_boxes();
// The slot as installed, empty or not.
const margin_boxes_again_fn& margin_boxes_again();

}  // namespace zelvar::pack::page_walk
