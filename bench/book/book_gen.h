#pragma once
// A reproducible HTML book: chapters of sections with justified, hyphenated
// paragraphs, inline emphasis and links, lists, tables and page-number
// margin boxes. The same seed and scale give the same bytes on every
// machine (only the engine's raw output is used, never a distribution,
// whose results the standard leaves to each library).
#include <cstdint>
#include <string>

namespace zelvar::bench::book {

struct book_counts {
  std::int64_t elements = 0;
  std::int64_t words = 0;
};

// Scale 1 is about 900 KB and 350 A4 pages; scale n repeats the chapters
// with n times as many.
std::string make_book(std::uint32_t seed, int scale, book_counts* counts = nullptr);

}  // namespace zelvar::bench::book
