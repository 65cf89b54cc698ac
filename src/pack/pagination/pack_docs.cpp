#include "pack/pagination/pack_docs.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "base/abort.h"
#include "base/job_stopped.h"
#include "css/page/page.h"
#include "css/sheets/page_rules.h"
#include "hyph/hyph.h"
#include "log/message_count.h"
#include "pack/block/box_rules.h"
#include "pack/block/list_item.h"
#include "pack/furniture/page_floats.h"
#include "pack/furniture/static.h"
#include "pack/pagination/advance_inputs.h"
#include "pack/pagination/pack_page.h"
#include "pack/paginator/advance.h"
#include "pack/paginator/costs_trace.h"
#include "pack/paginator/eval_text.h"
#include "pack/paginator/pagn_state.h"
#include "textbreak/lang_ranges.h"
#include "prepack/content_count.h"
#include "prepack/links.h"
#include "resource/locator.h"
#include "xml/dom.h"
#include "pack/paginator/state_records.h"

namespace zelvar::pack {
namespace {

using css::box::page_break;

// A handle to something the caller owns for the whole pass.
template <class T>
held<T> borrowed(const T& v) {
  return held<T>(std::shared_ptr<const T>(std::shared_ptr<const T>(), &v));
}

std::int64_t count_blocks(const prepack::block* first, const prepack::block* end) {
  std::int64_t n = 0;
  for (const prepack::block* b = first; b != end; ++b) n += std::max<std::int64_t>(1, prepack::content_count::block_count(*b));
  return n;
}

// The break between a section and what follows it.
page_break combined_break(page_break after, page_break before) {
  switch (before) {
    case page_break::left:
    case page_break::right:
    case page_break::recto:
    case page_break::verso: return before;
    default: break;
  }
  if (after != page_break::auto_ && after != page_break::avoid) return after;
  if (before == page_break::auto_) return after;
  return before;
}

// Whether the break asks for a blank page before the next page.
bool needs_blank(page_break b, const general& g) {
  const bool left = css::page::is_left_page(g.document_progression_flags, g.pdf_page_num);
  const bool verso = css::page::page_side(g.document_progression_flags, g.pdf_page_num) == 1;
  switch (b) {
    case page_break::left: return !left;
    case page_break::right: return left;
    case page_break::recto: return verso;
    case page_break::verso: return !verso;
    default: return false;
  }
}

// The facts a page's rules were chosen by: its ordinal is the one its
// packing took.
css::page::page_facts page_facts(const page_inputs& in, const section& head, const page_outputs& out) {
  const general& g = *in.input_page_info.general;
  css::page::page_facts f;
  f.flags = g.document_progression_flags;
  f.number = g.pdf_page_num;
  f.ordinal = out.group_page_num;
  if (const auto* n = std::get_if<css::box::page_named>(&desc_of(head).sec_page_name)) f.name = n->name;
  f.blank = out.blank;
  return f;
}

page_break first_break_before(const sections& secs) {
  return secs.empty() ? page_break::auto_ : desc_of(secs.front()).sec_page_break_before;
}

// Takes the document's content.
sections sections_of(prepack::pack_document& d) {
  std::vector<section> out;
  out.reserve(d.pack_doc_content.size());
  for (auto& s : d.pack_doc_content)
    out.push_back(section{prepack::opaque<prepack::page_desc>::make(std::make_shared<const prepack::page_desc>(s.desc)),
                          block_tail{{}, prepack::blocks(std::move(s.content)), 0}});
  d.pack_doc_content = {};
  return sections(out);
}

// The state threaded from document to document.
struct pass_state {
  page_info pi;
  misc_accum misc;
  pagn_state::page_list pages;
  std::optional<progress_stats> progress;
  images::images cache;
  bool first_document = true;
  std::int64_t packings = 0;
  std::int64_t queue_peak = 0;
  std::shared_ptr<margin_redos> redos = std::make_shared<margin_redos>();
  // The "pages" group of every packed page that has tooltips, found by its
  // tooltip list, which the entry holds so that its address stays its own.
  std::unordered_map<const void*, std::pair<prepack::list_of<tooltip_info0>, std::size_t>> tooltip_groups;
};

void keep_tooltip_group(pass_state& st, const page_result& packed) {
  const prepack::list_of<tooltip_info0>& tooltips = packed.page.annots.tooltips;
  if (!tooltips->empty()) st.tooltip_groups[&*tooltips] = {tooltips, packed.pages_group};
}

// A page with nothing left to pack on which none of the pending floats and
// footnotes found room never gets better: the first of them goes, loudly.
// A float still waiting out its deferral is not stuck.
page_outputs drop_unpackable(const log::log& g, const page_info& before, page_outputs out) {
  const accum& was = *before.accum;
  const accum& now = *out.output_page_info.accum;
  const auto first_float = rlist::first(now.page_floats);
  const auto first_note = rlist::first(now.page_footnotes);
  if (!first_float && !first_note) return out;
  if (first_float != rlist::first(was.page_floats) || first_note != rlist::first(was.page_footnotes)) return out;
  const bool float_stuck = first_float && page_floats::placeable(before, false, true, *first_float).has_value();
  if (!float_stuck && !first_note) return out;
  accum a = now;
  if (float_stuck) {
    auto list = rlist::to_list(a.page_floats);
    a.page_floats = rlist::snoc_list(grow_list<page_float>(), std::vector<page_float>(list.begin() + 1, list.end()));
  } else {
    a.page_footnotes = rlist::drop_first(a.page_footnotes);
  }
  log::warning(g, page_log_context(out.output_page_info), "dropping unpackable block");
  log::note_failure(g, log::fail_type::dropped_content_fail);
  page_info pi = out.output_page_info;
  pi.accum = accum_record(std::move(a));
  out.output_page_info = std::move(pi);
  return out;
}

// A balancing search that finds no acceptable path falls back to the
// furthest page it reached and packs the page after it again, from the very
// same outputs and towards the same goal. Pages whose flow holds only floats
// use no height, so they all sit on one search node and every one of them is
// refused: the search then packs one page over and over until its budget
// runs out (some seventy packings of one page for a three-page document).
// Packing is a function of the page's inputs, the goal and a few things the
// pass shares; a packing that left those shared things as it found them
// (logged nothing, read no page total, drew no column or link identity,
// left the image cache alone, ran no script) is what packing again from the
// same start would give, so its page and outputs are handed out again. The
// start is known by the handle the search sent the driver to, which an entry
// holds so that its address stays its own. The traced costs must show every
// paragraph broken, so tracing keeps nothing.
class repeated_pages {
 public:
  struct entry {
    pagn_types::pack_dest from;
    pagn_types::goal_gap goal;
    shared<annotated_packed_page> page;
    shared<page_outputs> outputs;
    std::optional<range_arith::range> gap;
    real line_height = 0;
    real used_height = 0;
    real cost = 0;
  };

  // What the pass shares that a packing may move.
  struct marks {
    std::uint64_t messages = 0, reads = 0, links = 0;
    std::int64_t column_ids = 0;
    std::size_t remote_images = 0, local_images = 0;
    int next_image = 0;
    marks(const page_info& pi, const images::images& cache)
        : messages(log::messages_logged()),
          reads(total_reads()),
          links(next_link_id(pi)),
          column_ids(static_::column_ids_taken(pi)),
          remote_images(cache.remote_cache.size()),
          local_images(cache.local_cache.size()),
          next_image(cache.next_bitmap_image_num) {}
    bool operator==(const marks&) const = default;

   private:
    // A copy of the pass's counter draws the identity it would hand out
    // next, and the pass's own stays where it is.
    static std::uint64_t next_link_id(const page_info& pi) {
      const auto& ids = pi.general->link_ids.ptr();
      if (!ids) return 0;
      links::identities probe = *ids;
      return probe.new_link_id().value;
    }
  };

  const entry* find(const std::optional<pagn_types::pack_dest>& from, const pagn_types::goal_gap& goal) const {
    if (!from) return nullptr;
    for (const entry& e : entries_)
      if (same_start(e.from, *from) && e.goal == goal) return &e;
    return nullptr;
  }

  static bool applies(const page_info& pi) { return !pi.general->host_js.ptr() && !costs_traced(); }

  // Whether the page leaves the search where it was; the search itself
  // judges a height that is no finite number.
  static bool stays_on(pagn_state::search_node node, const pagn_state::page_step& page) {
    return std::isfinite(page.line_height) && std::isfinite(page.used_height) &&
           spread_state::next_node(node, page.line_height, page.used_height) == node;
  }

  // A full store gives up its oldest entry.
  void keep(entry e) {
    if (entries_.size() < bound)
      entries_.push_back(std::move(e));
    else
      entries_[oldest_++ % bound] = std::move(e);
  }

 private:
  // Once its budget is spent on one page the search goes on a page at a
  // time, falling back each time over all the pages after the furthest
  // accepted one: the store covers as many pages as the search looks back.
  static constexpr std::size_t bound = 16;
  std::size_t oldest_ = 0;

  static bool same_start(const pagn_types::pack_dest& a, const pagn_types::pack_dest& b) {
    if (a.index() != b.index()) return false;
    if (const auto* x = std::get_if<pagn_types::pack_dest_alt::advance>(&a))
      return x->outputs.same(std::get<pagn_types::pack_dest_alt::advance>(b).outputs);
    return std::get<pagn_types::pack_dest_alt::backtrack>(a).inputs.same(
        std::get<pagn_types::pack_dest_alt::backtrack>(b).inputs);
  }

  std::vector<entry> entries_;
};

// Whether the rest of a flow is the same as another but for the heights
// its blocks record of their earlier fragments. A block split over pages
// adds each piece's height to that record, and reads it only to honour a
// height of its own (height, min-height or max-height) or, for other
// content than plain blocks and tables, to place that content; a plain
// block or table whose style sets no height lays out its rest the same
// whatever its earlier pieces took. A page that sets only such blocks'
// edges again (a table's cell padding, a repeated border) over content
// that places nothing thus leaves the flow as it found it.
class same_rest {
 public:
  static bool tails(const block_tail& a, const block_tail& b) {
    return a.from == b.from && lists(a.front, b.front) && lists(a.list, b.list, a.from);
  }

 private:
  static bool lists(const prepack::blocks& a, const prepack::blocks& b, std::size_t from = 0) {
    if (a.same(b)) return true;
    if (a->size() != b->size()) return false;
    for (std::size_t i = from; i < a->size(); ++i)
      if (!block((*a)[i], (*b)[i])) return false;
    return true;
  }
  static bool lists(const prepack::block_list& a, const prepack::block_list& b) {
    if (a.same(b)) return true;
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!block(a[i], b[i])) return false;
    return true;
  }

  static bool block(const prepack::block& a, const prepack::block& b) {
    if (&a == &b) return true;
    if (!(a.block_style == b.block_style) || !(a.block_element_origin == b.block_element_origin) ||
        !(a.block_bg == b.block_bg) || !(a.block_size_info == b.block_size_info))
      return false;
    namespace bc = prepack::bcontent_alt;
    if (a.block_content.index() != b.block_content.index()) return false;
    bool nested = true;
    if (const auto* x = std::get_if<bc::blocks>(&a.block_content)) {
      const auto& y = std::get<bc::blocks>(b.block_content);
      nested = x->column_id == y.column_id && lists(x->content, y.content);
    } else if (const auto* x = std::get_if<bc::computed_table_anony_box>(&a.block_content)) {
      const auto& y = std::get<bc::computed_table_anony_box>(b.block_content);
      nested = x->table_width == y.table_width && x->first_fragment == y.first_fragment &&
               x->caption_tops == y.caption_tops && x->caption_bottoms == y.caption_bottoms &&
               lists(x->table_blocks, y.table_blocks);
    } else if (std::holds_alternative<bc::computed_table>(a.block_content)) {
      nested = a.block_content == b.block_content;
    } else {
      return a.block_content == b.block_content && a.block_type == b.block_type;
    }
    return nested && (a.block_type == b.block_type || unsized_pieces(a, b));
  }

  // Two pieces after the first of a block with no height of its own, which
  // differ at most in the height of the pieces before.
  static bool unsized_pieces(const prepack::block& a, const prepack::block& b) {
    const auto* x = std::get_if<prepack::element_type_alt::remaining>(&a.block_type);
    const auto* y = std::get_if<prepack::element_type_alt::remaining>(&b.block_type);
    if (!x || !y || !x->prev_frag_size || !y->prev_frag_size ||
        x->prev_frag_size->frag_width != y->prev_frag_size->frag_width || !a.block_style.ptr())
      return false;
    const css::style::style& s = *a.block_style;
    // A base makes a percentage count as a height.
    return css::style::writing_mode(s) == css::box::writing_mode::horizontal &&
           !box_rules::resolve_height(s, 1.0) && box_rules::resolve_min_height(s, 1.0) == 0 &&
           !box_rules::resolve_max_height(s, 1.0);
  }
};

// A flow that places nothing on page after page: the paragraph or block at
// its head, or a float or footnote waiting, that fits no page this document
// gives. Every other wait either changes what a page hands on (a blank page
// for a left or right start resets the run) or ends within a few pages (a
// page too small for what comes next, a float that waits for the other
// side), but for deferrals by a count of pages, which may be as long as
// the author asks and run down between pages, not within one: a page where
// a float or section still counts down is never idle, and for a page that
// an :nth() rule singles out, which may be larger than every page before
// it however far ahead it lies. A long run of idle pages in a row thus
// means the flow never goes on, unless a page such a rule matches is still
// ahead: the run then stops only once the last of them and as many pages
// after it placed nothing either. It looks no further than `reach` pages
// from its start, so that a rule for some far page cannot make the run
// endless again. Whether the rule's page would fit what waits is not asked:
// finding out means packing that page, which the run does when it gets
// there.
class idle_pages {
 public:
  // Whether the page left the flow and what waits exactly as it found them
  // (the sections after the head and the deferred ones it hands on as they
  // came), the flow but for the heights that blocks with none of their own
  // record of their earlier pieces. Compared by that measure only, which
  // also holds wherever plain equality does. Sections set aside that wait
  // only for a page of their side change nothing from page to page: a
  // section the other side gives back and the next page sets aside again
  // came back to where it was. One that still counts pages down is going
  // somewhere.
  // `waits` is waits_as_before of the page, which the page loop also reads.
  static bool idle(const page_inputs& in, const block_tail& head, const page_outputs& out, bool waits) {
    return !out.blank && waits && same_rest::tails(out.remaining_blocks, head) &&
           (in.deferred_sections.empty() || !in.deferred_sections.counting_down());
  }

  // Whether everything waiting for a page left the page as it came, with no
  // deferral counting down.
  static bool waits_as_before(const page_inputs& in, const page_outputs& out) {
    const accum& was = *in.input_page_info.accum;
    const accum& now = *out.output_page_info.accum;
    return now.page_floats == was.page_floats && now.page_footnotes == was.page_footnotes &&
           now.column_floats == was.column_floats && now.column_footnotes == was.column_footnotes &&
           now.regions == was.regions && now.abs_blocks == was.abs_blocks && now.float_rests == was.float_rests &&
           !counts_down(now);
  }

  // Whether a float waiting has pages of its deferral still to pass.
  static bool counts_down(const accum& a) {
    const auto any = [](const grow_list<page_float>& l) {
      for (const page_float& f : rlist::to_list(l))
        if (f.pf_defer_pages > 0) return true;
      return false;
    };
    if (any(a.page_floats)) return true;
    for (const auto& k : *a.column_floats)
      if (any(k.items)) return true;
    return false;
  }

  // Counts a page that goes straight on from the one before it; any other
  // page ends the run. Stops the job once the run is long enough. `facts`
  // are the page's as its page rules saw them.
  void note(const log::log& g, const page_info& first, const css::page::page_facts& facts,
            const css::page::pages& rules, bool idle) {
    if (!idle) {
      run_ = 0;
      return;
    }
    if (run_++ == 0) {
      first_ = first;
      first_facts_ = facts;
      limit_ = bound;
      names_.clear();
    }
    // Pages whose sections set aside come back on the other side alternate
    // between the page names of those sections and the one the run began on.
    if (run_ <= bound && std::find(names_.begin(), names_.end(), facts.name) == names_.end())
      names_.push_back(facts.name);
    if (run_ == bound) limit_ = bound + last_nth_page_ahead(rules);
    if (run_ < limit_) return;
    const accum& a = *first_.accum;
    const char* what = !a.page_footnotes.is_empty() ? "the footnotes waiting"
                       : !a.page_floats.is_empty() ? "the floats waiting"
                                                   : "the content left";
    log::error(g, page_log_context(first_),
               std::string("cannot fit ") + what + " on this page or on any of the " + std::to_string(run_ - 1) +
                   " pages after it: stopping");
    throw abort::job_stopped();
  }

 private:
  static constexpr std::int64_t bound = 64;
  static constexpr std::int64_t reach = 1024;

  // How far from the run's first page lies the last page, not reached yet
  // and within reach, that an :nth() rule matches; 0 for none. The pages
  // of a run are none of them blank and carry the page names seen on its
  // first pages; none is a section's first page (which hands on another
  // rest even when it places nothing), so their number and their ordinal
  // count on by one each. Where sections set aside alternate with the one
  // the run began on, names and ordinals alternate too: a rule is then
  // tried under each name seen, a looser test that can only make the wait
  // longer.
  std::int64_t last_nth_page_ahead(const css::page::pages& rules) const {
    const std::int64_t ordinal = first_facts_.ordinal;
    std::int64_t last = 0;
    for (const auto& [selector, rule] : rules)
      for (const css::page::page_class& c : selector.classes) {
        const auto* nth = std::get_if<css::page::cls::nth_page>(&c);
        if (!nth || nth->n < ordinal + run_ || nth->n > ordinal + reach) continue;
        const std::int64_t ahead = nth->n - ordinal;
        if (ahead <= last) continue;
        css::page::page_facts page = first_facts_;
        page.number += ahead;
        page.ordinal = nth->n;
        page.blank = false;
        for (const std::optional<std::string>& name : names_) {
          page.name = name;
          if (css::page::selector_matches(page, selector)) last = ahead;
        }
      }
    return last;
  }

  std::int64_t run_ = 0;
  std::int64_t limit_ = bound;
  page_info first_;
  css::page::page_facts first_facts_;
  std::vector<std::optional<std::string>> names_;  // the page names the run's pages carried
};

// The highest page number a :first or :nth() selector of the rules names.
std::int64_t last_numbered_page(const css::page::pages& rules) {
  std::int64_t last = 0;
  for (const auto& entry : rules)
    for (const css::page::page_class& c : entry.first.classes)
      if (const auto* nth = std::get_if<css::page::cls::nth_page>(&c)) last = std::max(last, nth->n);
  return last;
}

// Whether a block waiting for a page may measure differently on a later
// page of the same kind: it may unless it is stacked of plain text
// paragraphs (list_item::page_free), images and empty blocks. Generated
// content reads the page (its number and the counters it sets, the page
// total, page values, targets), and what shows it may get shorter on a
// later page, as a page number does in roman numerals (XXIX after XXX);
// anything else not listed is taken to read it too.
bool may_read_page(const prepack::block& b, const page_info& pi) {
  std::vector<const prepack::block*> todo{&b};
  while (!todo.empty()) {
    const prepack::block& c = *todo.back();
    todo.pop_back();
    if (!c.block_style || !std::holds_alternative<prepack::element_type_alt::original>(c.block_type)) return true;
    if (const auto* l = std::get_if<prepack::bcontent_alt::blocks>(&c.block_content)) {
      for (const prepack::block& k : l->content) todo.push_back(&k);
    } else if (!box_rules::is_replaced_content(c) && !list_item::page_free(c, pi)) {
      return true;
    }
  }
  return false;
}

// Whether any float or footnote waiting may read the page (see
// may_read_page); an inline footnote is taken to.
bool waiting_may_read_page(const page_info& pi) {
  const accum& a = *pi.accum;
  const auto floats = [&](const grow_list<page_float>& l) {
    for (const page_float& f : rlist::to_list(l))
      if (may_read_page(*f.pf_block, pi)) return true;
    return false;
  };
  const auto notes = [&](const pending_list<footnote_thing>& l) {
    for (const footnote_thing& t : rlist::to_list(l)) {
      const auto* b = std::get_if<footnote_thing_alt::block_footnote>(&t);
      if (!b || may_read_page(*b->block, pi)) return true;
    }
    return false;
  };
  if (floats(a.page_floats) || notes(a.page_footnotes)) return true;
  for (const auto& k : *a.column_floats)
    if (floats(k.items)) return true;
  for (const auto& k : *a.column_footnotes)
    if (notes(k.items)) return true;
  return false;
}

// A section whose flow is done goes on giving pages to the floats and
// footnotes that wait, while one of them may go by its settings, before the
// next section starts; whether one fits is known only once a page is
// packed. A sidenote, which is never split, taller than every page of the
// section would be given page after page until the idle guard stopped the
// job, where the same sidenote at the end of the last section is dropped
// and the job goes on. Every page tries what waits at its start, before its
// flow takes any room: a page of the section that placed none of it (and
// met nothing new) shows that no page of its side will, once the pages are
// past the numbers that :first and :nth() selectors name: the section's
// pages are then of two kinds only. A page on which nothing that waits could
// go at all (none of it ready, no footnote) shows nothing: it neither counts
// nor starts afresh. Once a page of each side has shown it, the section gives
// no more pages, and what waits goes on to the pages of the next section,
// which may be larger (the last section drops what fits none of its pages);
// where what waits can go on one side only, the section already ends on a
// page of the other side, where none of it is ready. A page whose inputs
// hold sections set aside and that leaves what waits as it came counts for
// its side but never starts afresh: the section set aside comes back on a
// page of the other side, and what waits must still go on past the pages
// between. What may read the page (see may_read_page) could still fit a
// later page of the same kind, so no page counts while it waits: such a run
// ends as the idle guard ends it, or where what waits is placed.
class spent_sides {
 public:
  bool spent() const { return left_ && right_; }

  // Counts a page that placed nothing of what waits (`placed_nothing`) and
  // that the search goes straight on from, unless what waits may read the
  // page (`reads_page`); a page on which none of it could go (`!ready`)
  // leaves the record as it is, any other page starts afresh, and so does
  // the next section.
  void note(const page_info& page, bool placed_nothing, bool ready, bool reads_page) {
    if (placed_nothing && !ready) return;
    if (!placed_nothing) {
      clear();
      return;
    }
    if (reads_page) return;
    (is_right_page(page) ? right_ : left_) = true;
  }

  void clear() { left_ = right_ = false; }

 private:
  bool left_ = false, right_ = false;
};

// The page loop of one document.
void pack_sections(const log::log& g, const prepack::pack_document& doc, page_break break_after_doc, page_inputs start,
                   pass_state& st) {
  auto cur = std::make_shared<const page_inputs>(std::move(start));
  pagn_state::pagn_state search = pagn_state::initial_state();
  pagn_state::page_list pages = st.pages;
  repeated_pages repeats;
  idle_pages idle;
  spent_sides spent;
  const std::int64_t last_numbered = last_numbered_page(doc.pack_doc_pages);
  const auto past_numbered = [&](const page_inputs& in, const section& sec, bool blank) {
    return page_group_ordinal(desc_of(sec), blank, in.group_page_num, *in.input_page_info.general) > last_numbered;
  };
  std::optional<pagn_types::pack_dest> started_from;  // where the search sent cur from
  while (!cur->sections.empty()) {
    const section& head = cur->sections.front();
    const sections rest = cur->sections.rest();
    const auto [counted, passed] = do_sec_progress(g, head.blocks, cur->progress);
    const accum& acc = *cur->input_page_info.accum;
    const bool pending_notes = !acc.page_footnotes.is_empty();
    bool content = !tail_empty(head.blocks);
    if (!content && !rest.empty())
      content = (page_floats::page_float_ready(cur->input_page_info) || pending_notes) &&
                !(spent.spent() && past_numbered(*cur, head, false));
    if (!content && rest.empty())
      content = !cur->deferred_sections.empty() || !acc.page_floats.is_empty() || pending_notes;
    bool blank = false;
    if (!content) {
      const page_break next_before = rest.empty() ? break_after_doc : first_break_before(rest);
      blank = needs_blank(combined_break(desc_of(head).sec_page_break_after, next_before), *cur->input_page_info.general);
      if (!blank) {
        pages = pagn_state::flush_pending(search, pages);
        search = pagn_state::initial_state();
        page_inputs next = *cur;
        next.sections = rest;
        next.progress = passed;
        cur = std::make_shared<const page_inputs>(std::move(next));
        started_from.reset();
        spent.clear();
        continue;
      }
    }

    const pagn_types::goal_gap goal = pagn_state::page_goal(search);
    const real goal_height = pagn_types::packer_gap_goal(goal);
    std::optional<pagn_state::page_step> made;
    bool packed_here = false;  // not taken from the repeated pages
    if (const repeated_pages::entry* repeat = blank ? nullptr : repeats.find(started_from, goal)) {
      made = pagn_state::page_step{shared<page_inputs>::adopt(cur), repeat->page,   repeat->outputs,
                                   repeat->gap,                     pages,          repeat->line_height,
                                   repeat->used_height,             repeat->cost};
    } else {
      const bool may_keep = !blank && started_from && repeated_pages::applies(cur->input_page_info);
      std::optional<repeated_pages::marks> marks_before;
      if (may_keep) marks_before.emplace(cur->input_page_info, st.cache);
      page_request req{&doc, blank, head, goal_height, rest.empty(),
                       page_carry{cur->group_page_num, cur->prev_page_values, cur->input_page_info, cur->misc_accum,
                                  cur->shrink_scale, {}}};
      page_request first = req;
      first.carry.image_cache = std::move(st.cache);
      page_result packed = pack_page(std::move(first));
      keep_margin_redo(*st.redos, packed.page.page, std::move(packed.redo));
      keep_tooltip_group(st, packed);
      ++st.packings;
      if (const auto* near = std::get_if<pagn_types::goal_gap_alt::near>(&goal);
          near && !blank && goal_height != 0.0 && packed.gap && packed.gap->min > near->gap.max + 0.75 * packed.line_height) {
        // Overshot the facing page by far: try without a goal, and keep the
        // first try only when the second is clearly worse.
        page_request again = req;
        again.goal = 0.0;
        again.carry.image_cache = std::move(packed.carry.image_cache);
        page_result second = pack_page(std::move(again));
        keep_margin_redo(*st.redos, second.page.page, std::move(second.redo));
        keep_tooltip_group(st, second);
        ++st.packings;
        const bool keep_first =
            second.gap && range_arith::abs_range(range_arith::difference(*second.gap, near->gap)).min >
                              range_arith::abs_range(range_arith::difference(*packed.gap, near->gap)).max +
                                  std::max(3.0, 0.25 * packed.line_height);
        const real h = packed.line_height;
        if (keep_first) {
          packed.carry.image_cache = std::move(second.carry.image_cache);
        } else {
          packed = std::move(second);
          packed.line_height = h;
        }
      }
      st.cache = std::move(packed.carry.image_cache);

      page_outputs outputs;
      outputs.section_desc = head.desc;
      outputs.blank = blank;
      outputs.progress = blank ? passed : counted;
      outputs.remaining_blocks = packed.remaining;
      outputs.rest_sections = rest;
      outputs.deferred_sections = cur->deferred_sections;
      outputs.page_cvalues = std::move(packed.cvalues);
      outputs.page_tvalues = std::move(packed.tvalues);
      outputs.group_page_num = packed.carry.group_page_num;
      outputs.prev_page_values = std::move(packed.carry.prev_page_values);
      outputs.output_page_info = std::move(packed.carry.pi);
      outputs.misc_accum = std::move(packed.carry.misc_accum);
      outputs.shrink_scale = packed.carry.shrink_scale;
      if (!blank && tail_empty(outputs.remaining_blocks) && rest.empty() && cur->deferred_sections.empty())
        outputs = drop_unpackable(g, cur->input_page_info, std::move(outputs));
      if (blank) pagn_state::check_plain_state(search, packed.gap);
      packed_here = true;

      // The step shares the page's inputs with cur and takes its outputs by
      // move: the search compares them by identity first, and equal values
      // compare equal either way.
      made = pagn_state::page_step{shared<page_inputs>::adopt(cur),
                                   shared<annotated_packed_page>(std::move(packed.page)),
                                   shared<page_outputs>(std::move(outputs)),
                                   packed.gap,
                                   pages,
                                   packed.line_height,
                                   packed.used_height,
                                   packed.cost};
      // Only a balancing search, which gives its pages a gap, comes back,
      // and only to a page that left it on the node it came from: kept
      // past the search's own hold, other pages cost more in memory than
      // their rare return saves.
      if (marks_before && made->gap && repeated_pages::stays_on(search.node, *made) &&
          *marks_before == repeated_pages::marks(cur->input_page_info, st.cache))
        repeats.keep({*started_from, goal, made->page, made->outputs, made->gap, made->line_height, made->used_height,
                      made->cost});
    }
    const pagn_state::page_step& step = *made;
    const shared<page_outputs> this_page = step.outputs;
    const bool waits_unchanged = !blank && idle_pages::waits_as_before(*cur, *this_page);
    const bool stayed = packed_here && idle_pages::idle(*cur, head.blocks, *this_page, waits_unchanged);
    const bool set_aside = waits_unchanged && !cur->deferred_sections.empty();
    const bool placed_nothing = waits_unchanged && !set_aside && past_numbered(*cur, head, blank);
    auto result = pagn_state::search_step(step, std::move(search));
    search = std::move(result.state);
    pages = std::move(result.pages);
    st.queue_peak = std::max(st.queue_peak, search.queue.size());

    started_from = result.dest;
    const auto* adv = std::get_if<pagn_types::pack_dest_alt::advance>(&result.dest);
    const bool straight = adv && adv->outputs.same(this_page);  // the search goes straight on from this page
    idle.note(g, cur->input_page_info, page_facts(*cur, head, *this_page), doc.pack_doc_pages, stayed && straight);
    // Whether anything that waits could have gone on the page is asked only
    // of pages that placed nothing, so that pages that place something pay
    // nothing for it.
    const bool idle_here = (placed_nothing || set_aside) && straight;
    spent.note(cur->input_page_info, idle_here,
               idle_here && (set_aside || pending_notes || page_floats::page_float_ready(cur->input_page_info)),
               idle_here && waiting_may_read_page(cur->input_page_info));
    page_inputs next;
    if (adv) {
      if (blank && !adv->outputs.same(this_page)) abort::abort("L5600");
      // The search may go on from an older page than this one: each page's
      // outputs name the section and kind of the page they came from.
      const page_outputs& from = *adv->outputs;
      next = advance_page_inputs(desc_of(section{from.section_desc, {}}), from.blank, from);
    } else {
      if (blank) abort::abort("L5600");
      next = *std::get<pagn_types::pack_dest_alt::backtrack>(result.dest).inputs;
    }
    const page_side side = is_right_page(next.input_page_info) ? page_side::right : page_side::left;
    std::tie(next.sections, next.deferred_sections) =
        defer_leading_sections(side, next.sections, next.deferred_sections);
    cur = std::make_shared<const page_inputs>(std::move(next));
  }
  st.pages = pagn_state::flush_pending(search, pages);
  st.pi = cur->input_page_info;
  st.misc = cur->misc_accum;
  st.progress = cur->progress;
}

}  // namespace

// The counts of the shared lists a section's remainder reaches into: its
// own list, and inside the rests of blocks split across pages the lists
// they continue (children, list-item content, table body rows). A long
// section, or a long block or table inside one, is summed once per list;
// a page then counts only the rests at the front, down one path.
struct progress_suffix {
  struct sums {
    const void* list = nullptr;       // the list's storage, which `keep` holds
    std::shared_ptr<const void> keep;
    std::shared_ptr<const std::vector<std::int64_t>> from;  // one more entry than the list: 0 last
  };
  std::vector<sums> lists;
};

namespace {

// What remains of a section, with the sums of the last page's count reused.
// The result equals the content count of every remaining block.
class remaining_counter {
 public:
  explicit remaining_counter(const progress_suffix* before) : before_(before) {}

  std::int64_t tail(const prepack::blocks& front, const prepack::blocks& list, std::size_t from) {
    std::int64_t n = 0;
    for (const prepack::block& b : *front) n += block(b);
    return n + suffix(list, from, [](const prepack::block& b) { return prepack::content_count::block_count(b); });
  }

  progress_suffix take() { return std::move(now_); }

 private:
  std::int64_t tail(const prepack::block_list& t) { return tail(t.front_part(), t.shared_list(), t.from()); }

  // A block whose content continues a shared list goes down into it; any
  // other block is counted whole.
  std::int64_t block(const prepack::block& b) {
    namespace bc = prepack::bcontent_alt;
    if (const auto* c = std::get_if<bc::blocks>(&b.block_content)) return 1 + tail(c->content);
    if (const auto* c = std::get_if<bc::list_item>(&b.block_content)) {
      std::int64_t n = 1;
      if (const auto* out = std::get_if<prepack::marker_alt::outside>(&c->value->marker); out && out->block)
        n += prepack::content_count::block_count(**out->block);
      return n + tail(c->value->content);
    }
    if (const auto* c = std::get_if<bc::computed_table_anony_box>(&b.block_content)) {
      std::int64_t n = 1;
      for (const prepack::block& t : *c->table_blocks) n += block(t);
      return n;
    }
    if (const auto* c = std::get_if<bc::computed_table>(&b.block_content)) {
      const prepack::computed_table& t = *c->value;
      std::int64_t n = 1;
      for (const prepack::row& r : *t.computed_header) n += prepack::content_count::row_count(r);
      for (const prepack::row& r : *t.computed_footer) n += prepack::content_count::row_count(r);
      for (const prepack::row& r : *t.computed_body.front_part()) n += prepack::content_count::row_count(r);
      return n + suffix(t.computed_body.shared_list(), t.computed_body.from(),
                        [](const prepack::row& r) { return prepack::content_count::row_count(r); });
    }
    return prepack::content_count::block_count(b);
  }

  // The count of `list` from `from` on, its sums made once per list.
  template <class T, class Count>
  std::int64_t suffix(const prepack::list_of<T>& list, std::size_t from, const Count& count) {
    const void* key = &*list;
    const std::vector<T>& items = *list;
    const progress_suffix::sums* found = nullptr;
    for (const progress_suffix::sums& s : now_.lists)
      if (s.list == key) found = &s;
    if (!found && before_)
      for (const progress_suffix::sums& s : before_->lists)
        if (s.list == key) found = &now_.lists.emplace_back(s);
    if (!found) {
      auto sums = std::make_shared<std::vector<std::int64_t>>(items.size() + 1, 0);
      for (std::size_t i = items.size(); i-- > 0;) (*sums)[i] = (*sums)[i + 1] + count(items[i]);
      found = &now_.lists.emplace_back(
          progress_suffix::sums{key, std::make_shared<const prepack::list_of<T>>(list), std::move(sums)});
    }
    return (*found->from)[std::min(from, items.size())];
  }

  const progress_suffix* before_;
  progress_suffix now_;
};

}  // namespace

sec_progress do_sec_progress(const log::log& g, const block_tail& remaining,
                             const std::optional<progress_stats>& stats) {
  if (!stats) return {};
  remaining_counter count(stats->counted.ptr().get());
  const std::int64_t r = count.tail(remaining.front, remaining.list,
                                    static_cast<std::size_t>(std::max<std::int64_t>(0, remaining.from)));
  progress_stats counted = *stats;
  counted.counted = held<progress_suffix>(std::make_shared<const progress_suffix>(count.take()));
  const auto index = static_cast<std::size_t>(stats->section);
  const std::int64_t c = index < stats->section_counts->size() ? (*stats->section_counts)[index] : 0;
  // With no content at all there is nothing to divide; the pass is done.
  const std::int64_t pct = stats->total > 0 ? std::max<std::int64_t>(0, (stats->done + c - r) * 100 / stats->total) : 100;
  log::progress(g, pct);
  progress_stats passed = *stats;
  passed.done = stats->done + c;
  passed.section = stats->section + 1;
  passed.counted = {};
  return {std::move(counted), std::move(passed)};
}

page_info initial_page_info(const pack_docs_env& env, const prepack::targets::target_page_nums& prev_targets,
                            const std::vector<std::int64_t>& prev_page_totals, const prepack::pack_documents& docs) {
  general g;
  g.log = borrowed(env.log);
  g.loader = borrowed(env.loader);
  if (const auto* used = std::get_if<hostjs::host_js_used>(&env.host_js)) g.host_js = held<hostjs::host_js>(used->host);
  if (env.pdf_profile) g.pdf_profile = held<pdf::profile::pdf_profile>(std::make_shared<const pdf::profile::pdf_profile>(*env.pdf_profile));
  g.generate_tagged_pdf = env.tagged_pdf_version;
  g.doc_env = borrowed(env.doc_env);
  g.base = held<resource::locator::locator>(
      std::make_shared<const resource::locator::locator>(resource::locator::parse_absolute("about:blank")));
  g.doc = held<dom::dom_document>(docs.front().pack_doc);
  g.target_page_nums = prev_targets;
  g.user_pages_totals = prev_page_totals;
  g.document_progression_flags = css::page::default_progression_flags();
  g.page_context_counters = counter_list(std::vector<prepack::counters::counter>{{"page", 0}});
  g.page_style = held<css::page::page_style>(std::make_shared<const css::page::page_style>(css::page::default_page_style()));
  g.fonts = borrowed(env.fonts);
  g.column_id_mutvar = cell<std::int64_t>(std::make_shared<std::int64_t>(0));
  g.link_ids = cell<links::identities>(std::make_shared<links::identities>());
  g.column_info.columns_style = css::style::initial_style();
  g.column_info.prev_clear = true;
  // Line breaking reads the hyphenation cell as the dictionary store, so it
  // must hold one; form fields read the language-range cell as the table
  // they load on first use.
  g.hyph = cell<void>(std::make_shared<hyph::hyph>(hyph::new_hyph()));
  g.lang_ranges = cell<void>(std::make_shared<lang_ranges::lang_ranges>(lang_ranges::new_lang_ranges()));
  page_info pi;
  pi.general = general_record(std::move(g));
  return pi;
}

pack_docs_result pack_docs(const pack_docs_env& env, const prepack::targets::target_page_nums& prev_targets,
                           const std::vector<std::int64_t>& prev_page_totals, prepack::pack_documents docs,
                           images::images image_cache) {
  if (docs.empty()) abort::abort("pack_docs: no input documents");
  const static_::packed_texts_scope packed_texts;
  const margin_makings_scope margin_makings;
  pass_state st;
  if (log::is_progress_log(env.log)) {
    progress_stats stats;
    std::vector<std::int64_t> counts;
    for (const auto& d : docs)
      for (const auto& s : d.pack_doc_content) {
        counts.push_back(count_blocks(s.content.data(), s.content.data() + s.content.size()));
        stats.total += counts.back();
      }
    stats.section_counts = std::move(counts);
    st.progress = std::move(stats);
  }
  st.pi = initial_page_info(env, prev_targets, prev_page_totals, docs);
  st.cache = std::move(image_cache);

  // From here on the sections hold the documents' content, and nothing
  // else does: a section goes once the pages are past it.
  std::vector<sections> all;
  all.reserve(docs.size());
  for (auto& d : docs) all.push_back(sections_of(d));

  for (std::size_t i = 0; i < docs.size(); ++i) {
    const prepack::pack_document& doc = docs[i];
    general g = *st.pi.general;
    g.base = held<resource::locator::locator>(dom::document_base(doc.pack_doc));
    g.doc = held<dom::dom_document>(doc.pack_doc);
    g.document_page_num = 1;
    accum a = *st.pi.accum;
    a.static_flows = {};
    for (const auto& [name, blocks] : doc.static_flows) {
      grow_list<static_flow_entry> entries;
      for (const auto& [not_yet_stripped, b] : blocks)
        entries = rlist::snoc(entries, static_flow_entry{not_yet_stripped, shared<prepack::block>(b)});
      std::vector<keyed_name<grow_list<static_flow_entry>>> flows(a.static_flows->begin(), a.static_flows->end());
      flows.push_back({name, entries});
      a.static_flows = std::move(flows);
    }
    auto [secs, deferred] = defer_leading_sections(std::nullopt, all[i], deferred_sections());
    if (st.first_document && !secs.empty())
      g.document_progression_flags =
          css::page::progression_flags(*dom::element_style(dom::document_element(doc.pack_doc)), first_break_before(secs));
    st.first_document = false;
    page_break after = page_break::auto_;
    for (std::size_t j = i + 1; j < docs.size(); ++j)
      if (!all[j].empty()) {
        after = first_break_before(all[j]);
        break;
      }
    all[i] = sections();
    page_inputs start;
    start.sections = std::move(secs);
    start.deferred_sections = std::move(deferred);
    start.group_page_num = 1;
    start.prev_page_values.prev_first_page = i == 0;
    start.progress = st.progress;
    start.input_page_info = st.pi;
    start.input_page_info.general = general_record(std::move(g));
    start.input_page_info.accum = accum_record(std::move(a));
    start.misc_accum = st.misc;
    pack_sections(env.log, doc, after, std::move(start), st);
  }

  pack_docs_result out;
  // Only the records of the pages the search kept are worth keeping.
  auto kept = std::make_shared<margin_redos>();
  for (const auto& p : rlist::to_list(st.pages)) {
    out.pages.push_back(*p);
    const auto it = st.redos->by_boxes.find(&*p->page.margin_boxes);
    if (it != st.redos->by_boxes.end()) kept->by_boxes.insert(*it);
  }
  out.margin_boxes_link_to_pages_counter = !kept->by_boxes.empty();
  out.redos = std::move(kept);
  out.page_labels = rlist::to_list(st.misc.page_labels);
  out.destinations = rlist::to_list(st.misc.destinations);
  out.target_page_nums = pass_target_page_nums(st.misc);
  out.pre_bookmarks = rlist::to_list(st.misc.pre_bookmarks);
  const accum& a = *st.pi.accum;
  out.link_to_page_context_counters = rlist::to_list(a.link_to_page_context_counters);
  out.link_to_footnote_counter = rlist::to_list(a.link_to_footnote_counter);
  out.link_to_pages_counter = a.link_to_pages_counter;
  const general& g = *st.pi.general;
  std::vector<std::int64_t> totals{g.user_pages_counter ? *g.user_pages_counter - 1 : 1};
  totals.insert(totals.end(), g.new_user_pages_totals->begin(), g.new_user_pages_totals->end());
  out.page_totals.assign(totals.rbegin(), totals.rend());
  // A page reads the total of its own group, as its margin boxes do; a group
  // past the totals' end reads 1, as the first pass does.
  out.tooltip_totals.reserve(out.pages.size());
  for (const annotated_packed_page& p : out.pages) {
    const auto it = p.annots.tooltips->empty() ? st.tooltip_groups.end() : st.tooltip_groups.find(&*p.annots.tooltips);
    if (it == st.tooltip_groups.end())
      out.tooltip_totals.push_back(0);
    else
      out.tooltip_totals.push_back(it->second.second < out.page_totals.size() ? out.page_totals[it->second.second] : 1);
  }
  out.image_cache = std::move(st.cache);
  out.packings = st.packings;
  out.queue_peak = st.queue_peak;
  return out;
}

}  // namespace zelvar::pack
