// A paragraph's narrowest and widest widths, measured on its items: the
// widest piece between two break opportunities, and the widest line between
// two forced breaks, each trimmed as a line end trims it.
#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>

#include "base/abort.h"
#include "css/style/style.h"
#include "pack/block/box_rules.h"
#include "pack/block/minmax.h"
#include "pack/breakers/line_scan.h"
#include "pack/knuth/line_ends.h"
#include "pack/para/para_items.h"
#include "pack/para/para_main.h"
#include "pack/para/thread_lease.h"

namespace zelvar::pack::para_main {

namespace {

namespace ba = knuth::box_alt;
using knuth_vec = std::vector<knuth::knuth>;

knuth::knuth with_width(const ba::inline_block& ib, double w) {
  ba::inline_block m = ib;
  m.width = w;
  return knuth::make_box(m);
}

// The items a line's end keeps: the list is kept on the thread so that a
// table's many measures do not each allocate one; no trimming runs inside
// another.
std::vector<knuth::knuth>& trim_scratch() {
  thread_local std::vector<knuth::knuth> kept;
  return kept;
}

}  // namespace

double trimmed_line_width(std::span<const knuth::knuth> line, const knuth::knuth* lead,
                          std::optional<double> leader_floor) {
  // trim_line_end stops at a line's last word or non-word: only the items
  // after it can be trimmed.
  std::size_t from = line.size();
  while (from > 0 && !knuth::is_word_or_non_word(line[from - 1])) --from;
  std::vector<knuth::knuth>& kept = trim_scratch();  // latest first
  kept.clear();
  const std::size_t kept_from = line.size() - knuth::trim_line_end_scan(line.subspan(from), kept);
  const std::size_t count = (lead ? 1 : 0) + kept_from + kept.size();
  // Summed in reading order, as the widths of the trimmed list are.
  real w = 0;
  std::size_t at = 0;
  const auto add = [&](const knuth::knuth& k) {
    const bool last = ++at == count;
    if (const auto* l = leader_floor ? std::get_if<knuth::knuth_alt::leader>(&k) : nullptr)
      w += std::max<double>(*leader_floor, l->l->leader_width);
    else
      w += knuth::item_line_width(k, last);
  };
  if (lead) add(*lead);
  for (std::size_t i = 0; i < kept_from; ++i) add(line[i]);
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) add(*it);
  kept.clear();  // holds no line's items past its measure
  return w;
}

namespace {

// The two working lists of a measure, kept on the thread for the next: a
// table measures every cell's paragraph, and each would otherwise grow the
// same two lists from nothing, item by item. A measure nested in this one
// (an inline block's paragraphs) makes its own.
struct measure_lists {
  knuth_vec segment, line;
  void clear() {
    segment.clear();
    line.clear();
  }
  bool keepable() const {
    constexpr std::size_t bound = 1024;
    return segment.capacity() <= bound && line.capacity() <= bound;
  }
};

// Whether a glue after the previous item may break is all the measure reads
// of that item, so it keeps the answer rather than a copy of the item.
bool opens_break(const knuth::knuth& e, bool glue_may_break_after_prev) {
  if (std::holds_alternative<knuth::knuth_alt::penalty>(e)) return true;
  return std::holds_alternative<knuth::knuth_alt::glue>(e) && glue_may_break_after_prev;
}

}  // namespace

stages::para_widths para_min_max_with(const line_scan::services& scan, const page_info& pi0, const style_ref& style,
                                      const prepack::para& p, double x) {
  if (!style) abort::abort("para_min_max: paragraph without a style");
  const css::style::style& s = *style;
  page_info pi = pi0;
  const css::box::direction dir = css::style::direction(s);
  items rest;
  if (const auto* k = std::get_if<prepack::para_content_alt::knuths>(&p.para_content); k && k->knuth_para1.ptr())
    rest = *k->knuth_para1.ptr();
  else
    rest = para_items(pi, style, dir, p, x);
  const used_style::used_indent indent = box_rules::used_text_indent(s, x);
  std::int64_t n = p.current_line_number;
  thread_lease<measure_lists> lease;
  knuth_vec& segment = lease.get().segment;
  knuth_vec& line = lease.get().line;
  bool prev_breakable = false;  // a glue right after the previous item may break
  double m1 = 0, m2 = 0;
  auto line_with_indent = [&](const knuth_vec& l) {
    const std::optional<knuth::knuth> ind = knuth::indent_item(indent, n);
    // A line that holds a word's pieces whole sets them as one word again
    // and measures that (a font may kern, join or space across the seam),
    // so the widest line is measured joined too: measured apart, it could
    // come out narrower than the line it gives, and a box of that width
    // would break it.
    if (knuth::has_word_pieces(std::span<const knuth::knuth>(l))) {
      const knuth::items joined = knuth::rejoin_word_pieces(n, *scan.measurer, knuth::from_vector(l));
      const knuth_vec joined_line(joined.begin(), joined.end());
      return trimmed_line_width(joined_line, ind ? &*ind : nullptr, x);
    }
    return trimmed_line_width(l, ind ? &*ind : nullptr, x);
  };
  // The piece since the last break opportunity is the line's items from
  // `piece_from` on, read there rather than copied item by item into a list
  // of its own; only an inline block, which a piece takes at its narrowest
  // and a line at its widest, sets the piece apart in `segment` (`apart`)
  // until the next opportunity.
  std::size_t piece_from = 0;
  bool apart = false;
  const auto piece_width = [&]() -> double {
    if (apart) return trimmed_line_width(segment, nullptr, std::nullopt);
    return trimmed_line_width(std::span<const knuth::knuth>(line).subspan(piece_from), nullptr, std::nullopt);
  };
  // The last item of the line joins the piece.
  const auto piece_takes_last = [&] {
    if (apart) segment.push_back(line.back());
  };
  const auto next_piece = [&] {
    segment.clear();
    apart = false;
    piece_from = line.size();
  };
  while (!rest.empty()) {
    // Read in place: every use comes before `rest` moves past it.
    const knuth::knuth& k = rest.head();
    if (const auto* ib = knuth::box_as<ba::inline_block>(k)) {
      const css::style::style& bs = *ib->block_style;
      if (!knuth::style_in_flow(bs) && !knuth::style_is_float(bs)) {
        rest = rest.tail();
        continue;
      }
      if (css::style::writing_mode(bs) == pi.general->writing_mode) {
        minmax::measured mm = minmax::block_min_max(pi, false, false, *ib->block, x);
        pi = mm.pi;
        if (!apart) {
          segment.assign(line.begin() + static_cast<std::ptrdiff_t>(piece_from), line.end());
          apart = true;
        }
        segment.push_back(with_width(*ib, mm.widths.min));
        line.push_back(with_width(*ib, mm.widths.max));
        prev_breakable = knuth::glue_may_break_after(k);
        rest = rest.tail();
        continue;
      }
    }
    line_scan::eval_result ev = scan.eval(knuth::eval_in{n, std::nullopt, dir, x}, pi, rest);
    if (ev.ev.pi) pi = std::move(*ev.ev.pi);
    rest = ev.rewritten ? std::move(*ev.rewritten) : rest.tail();
    // The evaluated item is this step's own: the line list, its last use,
    // takes it.
    knuth::knuth& e = ev.ev.cell.back_to_set();
    if (std::holds_alternative<knuth::knuth_alt::forced_break>(e)) {
      line.push_back(std::move(e));
      piece_takes_last();
      m1 = std::max<double>(m1, piece_width());
      m2 = std::max<double>(m2, line_with_indent(line));
      ++n;
      line.clear();
      next_piece();
      prev_breakable = false;
    } else if (opens_break(e, prev_breakable)) {
      prev_breakable = knuth::glue_may_break_after(e);
      line.push_back(std::move(e));
      piece_takes_last();
      m1 = std::max<double>(m1, piece_width());
      next_piece();
    } else {
      prev_breakable = knuth::glue_may_break_after(e);
      line.push_back(std::move(e));
      piece_takes_last();
    }
  }
  m1 = std::max<double>(m1, piece_width());
  m2 = std::max<double>(m2, line_with_indent(line));
  // Measuring evaluates the items as packing will, and evaluating a footnote
  // call numbers and queues its footnote. Callers carry the state on into
  // packing the same paragraph, which would number and queue every footnote
  // a second time; so the measure hands back the state it was given. What
  // else evaluation noted (the page values text read) packing notes again.
  return {pi0, m1, m2};
}

stages::para_widths para_min_max(const page_info& pi, const style_ref& s, const prepack::para& p, double x) {
  // A measure evaluates items and nothing else: it needs the scan services
  // only, not the line box and total-fit services product_para_services
  // also builds for packing (a table measures every cell's paragraph).
  line_scan::product_services scan(pi);
  return para_min_max_with(scan.get(), pi, s, p, x);
}

}  // namespace zelvar::pack::para_main
