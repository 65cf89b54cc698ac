// The page packer reaches page furniture's annotation walks and margin boxes
// through its own small table; here furniture's operations are fitted to it.
// The packer threads its lists newest first, as the walks grow them, so each
// walk starts from empty lists and its finds go in front of what the page
// state already holds: a page costs what it finds, not what the document
// found before it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "pack/furniture/annot_walk.h"
#include "pack/furniture/static.h"
#include "pack/pagination/furniture_ops.h"
#include "pack/paginator/eval_text.h"
#include "pack/paginator/page_counters.h"
#include "pack/paginator/user_annot.h"
#include "pack/wire/wire.h"
#include "prepack/record_pool.h"

namespace zelvar::pack::page_walk {

// A making's contents with the state they were made from and the state they
// left, of a making whose contents read no page total, took no column
// identity and had no script host to call.
struct margin_contents {
  page_info pi_in;
  prev_page_values prev_in;
  prepack::page_cvalues cvalues;
  prepack::page_tvalues tvalues;
  areas::area outer, inner;
  static_::static_stuff stuff;
  page_info pi_out;
  prev_page_values prev_out;
};

}  // namespace zelvar::pack::page_walk

namespace zelvar::pack::wire {
namespace {

namespace ps = page_stuff;
using static_::column_ids_taken;

ps::update_page_stuff_info walk_info(const general& g) {
  ps::update_page_stuff_info info;
  info.log = g.log;
  info.loader = g.loader;
  info.fonts = g.fonts;
  info.lang_ranges = g.lang_ranges;
  info.identities = g.link_ids;
  const std::optional<bool> tagged = g.generate_tagged_pdf.has_value();
  info.make_user_annots = user_annot::allowed_by_profile(g.pdf_profile.ptr().get(), tagged)
                              ? ps::maybe_make_user_annots::do_make_user_annots
                              : ps::maybe_make_user_annots::do_not_make_user_annots;
  return info;
}

ps::walk_values values_of(const general& g, page_walk::walk_acc& acc) {
  ps::walk_values v;
  v.targets = std::move(acc.targets);
  v.curr_cvalues = std::move(acc.cvalues);
  v.curr_tvalues = std::move(acc.tvalues);
  v.prev_tvalues = g.page_values->prev_tvalues;
  v.strings_mark = std::move(acc.strings_mark);
  v.images = std::move(acc.image_cache);
  return v;
}

page_walk::walk_result result_of(ps::walk_result r, page_walk::walk_acc acc) {
  page_walk::walk_acc out;
  out.targets = std::move(r.values.targets);
  out.cvalues = std::move(r.values.curr_cvalues);
  out.tvalues = std::move(r.values.curr_tvalues);
  out.strings_mark = std::move(r.values.strings_mark);
  out.image_cache = std::move(r.values.images);
  out.pre_bookmarks.reserve(r.values.pre_bookmarks.size() + acc.pre_bookmarks.size());
  for (auto& b : r.values.pre_bookmarks)
    out.pre_bookmarks.push_back(
        prepack::opaque<prepack::bookmarks::pre_bookmark>::make(std::make_shared<const prepack::bookmarks::pre_bookmark>(std::move(b))));
  for (auto& b : acc.pre_bookmarks) out.pre_bookmarks.push_back(std::move(b));
  out.destinations.reserve(r.values.destinations.size() + acc.destinations.size());
  for (auto& [name, where] : r.values.destinations)
    out.destinations.push_back(destination{std::move(name), links::internal{where.first, where.second.y}});
  for (auto& d : acc.destinations) out.destinations.push_back(std::move(d));
  return {std::move(out), std::move(r.annots)};
}

page_walk::walk_result walk_boxes(const page_info& pi, const std::vector<box>& boxes,
                                  links::link_anchor_location anchor, page_walk::walk_acc acc) {
  const general& g = *pi.general;
  auto r = ps::boxes_annots(walk_info(g), page_num_of(g), g.pdf_profile.ptr().get(), std::nullopt, std::nullopt,
                            anchor, boxes, values_of(g, acc));
  return result_of(std::move(r), std::move(acc));
}

page_walk::walk_result walk_margin_boxes(const page_info& pi, const std::vector<margin_box>& boxes,
                                         page_walk::walk_acc acc) {
  const general& g = *pi.general;
  auto r = ps::margin_boxes_annots(walk_info(g), page_num_of(g), g.pdf_profile.ptr().get(), boxes, values_of(g, acc));
  return result_of(std::move(r), std::move(acc));
}

// A making asks this of every stage it compares: the copy is built in its
// record, not moved there through a value.
page_info with_totals(const page_info& pi, const list_of<std::int64_t>& totals) {
  auto g = prepack::make_record<general>(*pi.general);
  g->user_pages_totals = totals;
  page_info out = pi;
  out.general = shared<general>::adopt(std::move(g));
  return out;
}

// Every stage packed from the state the one before left; with an earlier
// making's record, a stage it found free of the totals keeps its boxes when
// it starts from that making's state but for the totals. Such a stage read
// no total, so packing it again could only give the same boxes. Whether a
// stage read one is told by the count of evaluations that could have: the
// contents are made before any stage, so a count that moved while they were
// made leaves no stage free. Contents that moved no count are kept with the
// record and taken as they are by a making from the same state but for the
// totals (make_static_stuff being the general way); the image cache they
// filled is already the one such a making is given, so skipping them leaves
// it as evaluating them again would.
page_walk::margin_boxes_out make_margin_boxes(const css::page::page_style& style, const paper_areas& areas,
                                              const page_info& pi, const prev_page_values& prev,
                                              const prepack::page_cvalues& cvalues,
                                              const prepack::page_tvalues& tvalues, images::images cache,
                                              const std::vector<page_walk::margin_stage>* was,
                                              const std::vector<margin_box>* was_boxes,
                                              const std::shared_ptr<const page_walk::margin_contents>& kept) {
  const areas::area& outer = areas.pa_hfs_trim_box;
  const areas::area& inner = areas.pa_hfs_margin_area;
  page_walk::margin_boxes_out out;
  const page_walk::margin_contents* k = kept.get();
  const bool reused = k && k->outer == outer && k->inner == inner && prev == k->prev_in && cvalues == k->cvalues &&
                      tvalues == k->tvalues && with_totals(pi, k->pi_in.general->user_pages_totals) == k->pi_in;
  const std::uint64_t reads_before = total_reads();
  const std::int64_t ids_before = column_ids_taken(pi);
  // Made where it is kept: a result made empty and assigned would build and
  // drop a page's worth of empty boxes.
  static_::static_stuff_result made =
      reused
          // What make_static_stuff would give again: it read no total.
          ? static_::static_stuff_result{{}, with_totals(k->pi_out, pi.general->user_pages_totals), k->prev_out,
                                         std::move(cache)}
          : static_::make_static_stuff(style, pi, prev, cvalues, tvalues, outer, inner, std::move(cache));
  const static_::static_stuff* stuff = reused ? &k->stuff : &made.stuff;
  const bool contents_free =
      reused || (total_reads() == reads_before && column_ids_taken(made.pi) == ids_before);
  if (reused) out.contents = kept;
  out.stages.reserve(static_::static_stages);
  page_info state = made.pi;
  std::size_t from = 0;  // the stage's first box among the earlier making's
  for (int stage = 0; stage < static_::static_stages; ++stage) {
    const page_walk::margin_stage* before =
        was && static_cast<std::size_t>(stage) < was->size() ? &(*was)[static_cast<std::size_t>(stage)] : nullptr;
    if (before && before->totals_free && from + before->boxes <= was_boxes->size() &&
        with_totals(state, before->pi_in.general->user_pages_totals) == before->pi_in) {
      const auto first = was_boxes->begin() + static_cast<std::ptrdiff_t>(from);
      out.boxes.insert(out.boxes.end(), first, first + static_cast<std::ptrdiff_t>(before->boxes));
      state = with_totals(before->pi_out, state.general->user_pages_totals);
      out.stages.push_back(*before);
      from += before->boxes;
      continue;
    }
    if (before) from += before->boxes;
    const std::uint64_t reads = total_reads();
    const std::int64_t ids = column_ids_taken(state);
    auto [boxes, next] = static_::pack_static_stage(areas.pa_hfs_bleed_box, state, *stuff, stage);
    page_walk::margin_stage record;
    record.boxes = boxes.size();
    record.totals_free = contents_free && total_reads() == reads && column_ids_taken(next) == ids;
    if (record.totals_free) {
      record.pi_in = state;
      record.pi_out = next;
    }
    out.stages.push_back(std::move(record));
    out.boxes.insert(out.boxes.end(), std::make_move_iterator(boxes.begin()), std::make_move_iterator(boxes.end()));
    state = std::move(next);
  }
  // Only a making whose boxes showed the totals is ever made again.
  if (!out.contents && contents_free && !pi.general->host_js.ptr() && !pi.accum->link_to_pages_counter &&
      state.accum->link_to_pages_counter)
    out.contents = std::make_shared<const page_walk::margin_contents>(page_walk::margin_contents{
        pi, prev, cvalues, tvalues, outer, inner, std::move(made.stuff), std::move(made.pi), made.prev});
  out.pi = std::move(state);
  out.prev = std::move(made.prev);
  out.image_cache = std::move(made.cache);
  return out;
}

page_walk::margin_boxes_out margin_boxes(const css::page::page_style& style, const paper_areas& areas,
                                         const page_info& pi, const prev_page_values& prev,
                                         const prepack::page_cvalues& cvalues, const prepack::page_tvalues& tvalues,
                                         images::images cache) {
  return make_margin_boxes(style, areas, pi, prev, cvalues, tvalues, std::move(cache), nullptr, nullptr, nullptr);
}

page_walk::margin_boxes_out margin_boxes_again(const css::page::page_style& style, const paper_areas& areas,
                                               const page_info& pi, const prev_page_values& prev,
                                               const prepack::page_cvalues& cvalues,
                                               const prepack::page_tvalues& tvalues, images::images cache,
                                               const std::vector<page_walk::margin_stage>& stages,
                                               const std::vector<margin_box>& boxes,
                                               const std::shared_ptr<const page_walk::margin_contents>& contents) {
  return make_margin_boxes(style, areas, pi, prev, cvalues, tvalues, std::move(cache), &stages, &boxes, contents);
}

}  // namespace

void install_furniture() {
  page_walk::set_furniture({walk_boxes, walk_margin_boxes, margin_boxes, margin_boxes_again});
}

}  // namespace zelvar::pack::wire
