#include "pack/block/records.h"  // first: see there
#include "pack/breakers/outflow.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/abort.h"
#include "base/carried.h"
#include "base/rlist.h"
#include "css/syntax/parse_values.h"
#include "pack/block/block.h"
#include "pack/block/box_rules.h"
#include "pack/block/margin_collapsing.h"
#include "pack/block/minmax.h"
#include "pack/block/static_pos.h"
#include "pack/block/util.h"
#include "log/log.h"
#include "log/message_count.h"
#include "pack/knuth/eval.h"
#include "pack/knuth/eval_inline.h"
#include "pack/paginator/eval_text.h"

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
block::packed<block::block_res> lay_out_side_float(std::optional<real> used_height, css::box::direction dir,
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

// A paragraph that leaves something for its next area packs it once more
// on a fresh page, to count the lines it would start with there (the
// widows trial), and the rests of the floats it cut lead what it leaves.
// So each float nested in a float that goes on past its page is packed
// again in every such trial around it, and in the trials inside those:
// the work grew as a power of the depth, with the number of pages the
// nesting runs over for the exponent. Many of those packings repeat one
// made before from the very same block and inputs, and are taken from here
// instead. The same block is the same content parts, style, backgrounds,
// type, size and origin (minmax::identity_of): a rest handed on then
// shares with the block what the first one shared, as the checks for a
// rest that came back unchanged expect.
//
// What a packing reads is its block, its inputs, the whole page state
// (the page's numbers, its counters, the pass's dictionaries and column
// identities all among it), the nesting depth it starts at (deeper, the
// nesting limit may drop a block) and the job's fonts and memos. So one
// made again from the same of the first gives the same result, lines and
// page state; it shapes nothing the first did not shape already, and the
// memos' content changes only the time (see packings_repeatable). Kept are
// only packings that logged nothing, took no column identity and read no
// page total or named string (callers count such reads, to know whether
// what they made showed the totals). A footnote call writes its number on
// its element: read after the page (the anchors' table, an element's
// counters), that number is the one the latest packing gave, so a packing
// taken from here gives each of its calls' elements again the number the
// first left it with. Where a parsed value reads an element's
// counters by target, a packing could read inside what another wrote, so
// none that gave a number is kept. A packing taken from here counts the
// items its first one evaluated, as the walks around it read those counts,
// and hands on the parts of the page state the first handed on unchanged
// as this packing's own (a caller may tell an unchanged state by its
// address). A kept packing holds its block, so no address in a key stands
// for another block while it is kept.
struct kept_float {
  prepack::block block;
  minmax::block_identity id;
  std::optional<real> used_height;
  css::box::direction direction = css::box::direction::ltr;
  real container_width = 0;
  int depth = 0;
  areas::areas room;
  page_info pi;
  block::packed<block::block_res> result;
  knuth::eval_counts before, after;
  std::vector<knuth::given_number> numbers;
  bool same_general = false, same_accum = false, same_stuff = false;
};

// A trial's packings come again only after many others, made inside the
// trials between: the memo keeps many, in room made at the first.
struct float_memo {
  static constexpr std::size_t size = 4096;
  int scopes = 0;
  std::vector<kept_float> kept;
  std::size_t next = 0;
};
float_memo& floats_kept() { return stack_guard::carried<float_memo>(); }

std::int64_t column_ids_taken(const page_info& pi) {
  const auto& ids = pi.general->column_id_mutvar.ptr();
  return ids ? *ids : 0;
}

// A float's packing measures its block for its width, and so every float
// nested in it; the packings inside measure those again, and each trial
// around packs them all once more. Measures made again inside the
// outermost float's packing are taken from the first, under the terms of
// the packings above: what a measure evaluated is counted again, its
// footnote calls give their elements the numbers again, and one that read
// a page total or a named string, or gave a number where counters are read
// by target, is measured again.
class float_measure_traces final : public minmax::repeated_measures::traces {
  struct begun {
    knuth::eval_counts counts;
    std::uint64_t reads = 0;
    std::size_t numbered = 0;
  };
  struct made {
    knuth::eval_counts before, after;
    std::vector<knuth::given_number> numbers;
  };

 public:
  std::shared_ptr<const void> begin() const override {
    if (!knuth::packings_repeatable()) return nullptr;
    return std::make_shared<const begun>(
        begun{knuth::eval_counts_now(), total_reads(), knuth::footnote_numbers_given()});
  }
  std::shared_ptr<const void> end(const std::shared_ptr<const void>& at) const override {
    const begun& b = *static_cast<const begun*>(at.get());
    knuth::keep_last_footnote_numbers(b.numbered);
    if (!knuth::packings_repeatable() || total_reads() != b.reads ||
        (knuth::footnote_numbers_given() != b.numbered && css::parser::element_counters_targeted()))
      return nullptr;
    return std::make_shared<const made>(
        made{b.counts, knuth::eval_counts_now(), knuth::footnote_numbers_since(b.numbered)});
  }
  void repeat(const std::shared_ptr<const void>& done) const override {
    const made& m = *static_cast<const made*>(done.get());
    knuth::repeat_eval_counts(m.before, m.after);
    knuth::give_footnote_numbers(m.numbers);
  }
};

block::packed<block::block_res> pack_side_float(std::optional<real> used_height, css::box::direction dir,
                                                const page_info& pi, const areas::areas& a, real container_width,
                                                const prepack::block& b) {
  const std::optional<minmax::block_identity> id = minmax::identity_of(b);
  if (!id || pi.general->host_js.ptr() || !knuth::packings_repeatable())
    return lay_out_side_float(used_height, dir, pi, a, container_width, b);
  const int depth = util::depth_guard::current_depth();
  float_memo& memo = floats_kept();
  // The packings are kept while the outermost float's packing lasts: the
  // trials it holds repeat one another, and none outlives the job's state.
  struct scope {
    float_memo& m;
    const knuth::footnote_numbers_listed numbers;
    explicit scope(float_memo& memo) : m(memo) { ++m.scopes; }
    ~scope() {
      if (--m.scopes == 0) {
        m.kept.clear();
        m.next = 0;
      }
    }
  } open(memo);
  static const float_measure_traces measure_traces;
  const minmax::repeated_measures measures(measure_traces);
  for (const kept_float& k : memo.kept)
    if (k.id == *id && k.used_height == used_height && k.direction == dir && k.container_width == container_width &&
        k.depth == depth && k.room == a && k.pi == pi) {
      knuth::repeat_eval_counts(k.before, k.after);
      knuth::give_footnote_numbers(k.numbers);
      block::packed<block::block_res> r = k.result;
      if (k.same_general) r.pi.general = pi.general;
      if (k.same_accum) r.pi.accum = pi.accum;
      if (k.same_stuff) r.pi.packed_stuff = pi.packed_stuff;
      return r;
    }
  const knuth::eval_counts before = knuth::eval_counts_now();
  const std::uint64_t messages = log::messages_logged(), reads = total_reads();
  const std::int64_t ids = column_ids_taken(pi);
  const std::size_t numbered = knuth::footnote_numbers_given();
  block::packed<block::block_res> r = lay_out_side_float(used_height, dir, pi, a, container_width, b);
  knuth::keep_last_footnote_numbers(numbered);
  const knuth::eval_counts after = knuth::eval_counts_now();
  // The outermost packing is never met again while the memo lasts.
  if (memo.scopes == 1 || log::messages_logged() != messages || total_reads() != reads || column_ids_taken(pi) != ids ||
      (knuth::footnote_numbers_given() != numbered && css::parser::element_counters_targeted()) ||
      !knuth::packings_repeatable())
    return r;
  // Found after the work inside, which may have used the memo itself.
  float_memo& m = floats_kept();
  kept_float k{b,      *id,   used_height, dir, container_width, depth, a, pi, r, before, after,
               knuth::footnote_numbers_since(numbered),  r.pi.general.same(pi.general),
               r.pi.accum.same(pi.accum),                r.pi.packed_stuff.same(pi.packed_stuff)};
  if (m.kept.size() < float_memo::size)
    m.kept.push_back(std::move(k));
  else
    m.kept[m.next % float_memo::size] = std::move(k);
  ++m.next;
  return r;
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
