/*
 * Turns the outputs of a finished page into the inputs of the next: the unfinished section goes
 * back in front, next_page_info moves the page state on, and deferred sections are then released
 * by the side the new page falls on.
 */
#include "pack/pagination/advance_inputs.h"

#include <utility>
#include <vector>

#include "pack/furniture/page_floats.h"
#include "pack/paginator/advance.h"
#include "pack/paginator/state_records.h"

namespace zelvar::pack {

page_info next_page_info(const page_info& pi) {
  std::shared_ptr<general> rec = general_to_change(*pi.general);
  general& g = *rec;
  ++g.pdf_page_num;
  ++g.document_page_num;
  // An unset counter stands for page 1, so the next page is 2.
  g.user_pages_counter = g.user_pages_counter ? *g.user_pages_counter + 1 : 2;
  accum a = page_floats::next_page(*pi.accum);
  a.static_flows = {};
  a.prev_column_inline_footnotes = {};
  a.abs_blocks = {};
  a.prev_page_inline_footnote = {};
  page_info out = pi;
  out.general = general_record(std::move(rec));
  out.accum = accum_record(std::move(a));
  return out;
}

page_inputs advance_page_inputs(const prepack::page_desc& desc, bool blank, const page_outputs& outputs) {
  const page_info& done = outputs.output_page_info;
  page_inputs in;
  in.prev_page_values =
      next_prev_page_values(outputs.prev_page_values, *done.accum, *outputs.page_cvalues, *outputs.page_tvalues);
  sections secs = outputs.rest_sections;
  // A blank page used up no content, so its sections pass on untouched.
  if (!blank) {
    prepack::page_desc cont = desc;
    // The rest of a section must not break, reset counters or open a page group a second time.
    cont.sec_page_break_before = css::box::page_break::auto_;
    cont.sec_page_counter_reset_and_increment.reset();
    cont.sec_pages_counter_reset_and_increment.reset();
    cont.sec_page_group = css::box::page_group::auto_;
    cont.sec_start = false;
    secs = secs.with_front(with_desc(section{{}, outputs.remaining_blocks}, std::move(cont)));
  }
  in.group_page_num = outputs.group_page_num + 1;
  warn_unplaced_footnotes(done);
  in.input_page_info = next_page_info(done);
  // Needs the raised page number, so it must follow next_page_info.
  std::tie(in.sections, in.deferred_sections) =
      release_deferred_sections(is_right_page(in.input_page_info), outputs.deferred_sections, secs);
  in.progress = outputs.progress;
  in.misc_accum = outputs.misc_accum;
  in.shrink_scale = outputs.shrink_scale;
  return in;
}

}  // namespace zelvar::pack
