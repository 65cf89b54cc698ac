#pragma once
// The step from an accepted page to the next page's inputs: the running
// values carried on, the section continued with what it left, the page
// numbers and per-page accumulators moved on, and deferred sections whose
// time has come put back in front.
#include "pack/paginator/page_step.h"
#include "prepack/page_sec.h"

namespace zelvar::pack {

page_inputs advance_page_inputs(const prepack::page_desc& desc, bool blank, const page_outputs& outputs);

// The page state of the next page: numbers up by one, pending floats moved
// on, the page's static flows, column footnote runs and positioned blocks
// forgotten.
page_info next_page_info(const page_info& pi);

}  // namespace zelvar::pack
