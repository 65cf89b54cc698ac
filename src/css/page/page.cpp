#include "css/page/page.h"

namespace zelvar::css::page {

bool is_left_page(const page_progression_flags& f, std::int64_t n) {
  const bool odd = (n & 1) != 0;
  return f.first_page_left ? odd : !odd;
}

int page_side(const page_progression_flags& f, std::int64_t n) {
  return 1 ^ static_cast<int>(n & 1) ^ (f.first_page_verso ? 1 : 0);
}

}  // namespace zelvar::css::page
