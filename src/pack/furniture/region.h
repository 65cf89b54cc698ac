#pragma once
// The page style's style of one page region, read from the page state. A
// page state always carries its page style once the page is started; one
// without raises a program error rather than laying out with a guess.
#include "css/page/page.h"
#include "pack/paginator/page_state.h"

namespace zelvar::pack::furniture {

const css::style::style_ptr& region_style(const page_info& pi, css::page::region r);

}  // namespace zelvar::pack::furniture
