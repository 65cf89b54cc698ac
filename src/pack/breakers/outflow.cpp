#include "pack/block/records.h"  // first: see there
#include "pack/breakers/outflow.h"

#include <memory>
#include <utility>

#include "base/abort.h"
#include "base/rlist.h"
#include "pack/block/block.h"
#include "pack/block/box_rules.h"
#include "pack/block/margin_collapsing.h"
#include "pack/block/static_pos.h"
#include "pack/block/util.h"
#include "log/log.h"

namespace zelvar::pack::para_main {

namespace ba = knuth::box_alt;

page_info with_abs_block(const page_info& pi, const shared<prepack::block>& b, css::box::direction dir, real x,
                         real top) {
  const bool r = dir == css::box::direction::rtl;
  static_pos::static_pos pos{r ? static_pos::static_pos_x::right : static_pos::static_pos_x::left,
                             static_pos::static_pos_y::top, x, top};
  pack::accum acc = *pi.accum;
  acc.abs_blocks = rlist::snoc(
      acc.abs_blocks, abs_block{b, held<static_pos::static_pos>(std::make_shared<const static_pos::static_pos>(pos))});
  page_info out = pi;
  out.accum = shared<pack::accum>(std::move(acc));
  return out;
}

namespace {

// A side float laid out by block layout in these areas.
block::packed<block::block_res> pack_side_float(std::optional<real> used_height, css::box::direction dir,
                                                const page_info& pi, const areas::areas& a, real container_width,
                                                const prepack::block& b) {
  const block_type kind = block_type_alt::float_block{};
  box_rules::used_block ub = box_rules::block_used_style(false, kind, pi, used_height, dir, b, container_width,
                                                         areas::container_height(a));
  block::pack_block_args args;
  args.containing_height = used_height;
  args.direction = dir;
  args.type = kind;
  args.containing_width = container_width;
  return block::pack_block(args, ub.block, ub.used, ub.pi, margin_collapsing::initial_gap,
                           margin_collapsing::initial_gap, a);
}

// Whether a float would be cut even at the top of an area of this column
// or page. The next area a paragraph goes on in is the next column or
// page, and its line comes first there, right after the rests it carries
// in, which stand beside the float rather than above it. That area is not
// known yet, so the float is measured in this column's or page's body,
// from its top to its foot, at this area's width: it stands for the next
// area where that has the same size and keeps nothing at its top or foot
// (a table's repeated header, a cloned border, the footnote area a
// footnote's paragraph goes on in, footnotes). The trial logs to a log
// that shows nothing and keeps its own failure mark: what the float says
// is said where it is placed.
bool cut_from_area_top(std::optional<real> used_height, css::box::direction dir, const page_info& pi,
                       const areas::areas& a, real container_width, const prepack::block& b) {
  const areas::area& column = pi.general->column_info.column_area;
  const areas::areas fresh = areas::from_area({column.top, column.bottom, a.container.left, a.container.right});
  log::log silent = *pi.general->log.ptr();
  if (silent.log_fail_status)
    silent.log_fail_status = std::make_shared<std::atomic<bool>>(silent.log_fail_status->load());
  silent.log_file = nullptr;
  silent.log_stderr = log::no_stderr_log{};
  pack::general g = *pi.general;
  g.log = held<log::log>(std::make_shared<const log::log>(std::move(silent)));
  page_info trial = pi;
  trial.general = shared<pack::general>(std::move(g));
  const block::packed<block::block_res> r = pack_side_float(used_height, dir, trial, fresh, container_width, b);
  const auto* m = std::get_if<block::block_res_alt::packed_main>(&r.res);
  return !m || std::holds_alternative<block::remaining<prepack::block>>(m->rest);
}

}  // namespace

outflow_out pack_outflow(std::optional<real> used_height, css::box::direction dir, const page_info& pi,
                         const areas::areas& a, real container_width, real x, const knuth::knuth& item) {
  const auto* ib = knuth::box_as<ba::inline_block>(item);
  if (!ib) abort::abort("pack_outflow: unexpected type.");
  const prepack::shared<prepack::block> hb = ib->block;
  const prepack::block& b = *hb;
  const css::style::style& s = *b.block_style;
  outflow_out out{pi, a, {}, true};
  if (const auto* f = std::get_if<css::box::flow_static>(&s.flow); f && f->when == css::box::flow_when::current) {
    out.pi = page_stuff::add_static_flow_block(pi, f->name, hb);
    return out;
  }
  if (const auto* rn = std::get_if<css::box::position_running>(&s.position)) {
    out.pi = page_stuff::add_static_flow_block(pi, rn->name, hb);
    return out;
  }
  if (const auto* pg = std::get_if<css::box::float_placement_page>(&s.float_placement)) {
    const double top = a.container.top;
    const bool column = std::holds_alternative<css::box::float_reference_column>(css::style::float_reference(s));
    out.pi = column && pi.general->column_id
                 ? add_column_float(pi, *pi.general->column_id, hb, s, pg->value, css::style::float_modifier(s), top)
                 : add_page_float(pi, hb, s, pg->value, css::style::float_modifier(s), top);
    return out;
  }
  if (const auto* rg = std::get_if<css::box::float_placement_region>(&s.float_placement)) {
    out.pi = page_stuff::add_region_block(pi, rg->value, hb);
    return out;
  }
  if (css::box::is_absolutely_positioned(s.position)) {
    out.pi = with_abs_block(pi, hb, dir, x, a.container.top);
    return out;
  }
  // A side float: laid out now, beside the lines to come.
  block::packed<block::block_res> r = pack_side_float(used_height, dir, pi, a, container_width, b);
  const auto* m = std::get_if<block::block_res_alt::packed_main>(&r.res);
  // A float that would go on past these areas, where the area has room
  // taken already (a line, a repeated header, a border above), waits with
  // its line for the next one, to start there rather than at this one's
  // foot. The rest of one cut before has started already: it goes on
  // beside whatever this area holds (a footnote, page floats), as the rest
  // of a float among blocks does, or the paragraph would wait behind it.
  //
  // Nor does one wait where this pass has cut a float in this area already
  // (at its foot, at a forced break, or moving an unbreakable box on: the
  // page state holds the pass's rests alone, as a float's or a footnote's
  // own paragraph sets its outer pass's aside) and it would be cut even
  // from the next area's top. Every next area starts with that float's
  // rest and so is never fresh: it would wait until that float ended,
  // where it is cut all the same. One that fits the next area whole
  // waits for it, as it would beside no cut float.
  const auto* rest = m ? std::get_if<block::remaining<prepack::block>>(&m->rest) : nullptr;
  if (!m || (rest && !pi.flags.max_page_area && util::is_starting(b.block_type) &&
             (pi.accum->float_rests.is_empty() || !cut_from_area_top(used_height, dir, pi, a, container_width, b)))) {
    out.ok = false;
    return out;
  }
  out.pi = std::move(r.pi);
  out.areas = std::move(r.areas);
  out.boxes.push_back(parabox{m->box});
  // Cut, it goes on in the next area, first there: the paragraph carries
  // the rest in front of its own.
  if (rest) {
    pack::accum acc = *out.pi.accum;
    acc.float_rests = rlist::snoc(acc.float_rests, prepack::shared<prepack::block>(rest->rest));
    out.pi.accum = shared<pack::accum>(std::move(acc));
  }
  return out;
}

}  // namespace zelvar::pack::para_main
