#pragma once
// Which side of a spread a page falls on. A document's first page sits on
// the left or the right, and on the recto or the verso; every later page
// alternates. Only the sides are here so far: page styles come with the
// cascade's page rules.
#include <compare>
#include <cstdint>

namespace zelvar::css::page {

struct page_progression_flags {
  bool first_page_left = false;   // else the first page is on the right
  bool first_page_verso = false;  // else on the recto
  friend bool operator==(const page_progression_flags&, const page_progression_flags&) = default;
  friend auto operator<=>(const page_progression_flags&, const page_progression_flags&) = default;
};

// The first page on the right and on the recto.
inline constexpr page_progression_flags default_progression_flags{};

// With the first page on the right even pages are left pages; with the
// first page on the left odd ones are.
bool is_left_page(const page_progression_flags& f, std::int64_t n);

// 1 for a verso page, 0 for a recto page.
int page_side(const page_progression_flags& f, std::int64_t n);

}  // namespace zelvar::css::page
