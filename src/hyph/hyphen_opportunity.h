#pragma once
// A place where a word may be hyphenated and what the break costs. Every
// hyphenation route answers with a list of them in ascending location.
#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelvar::hyphen_opportunity {

struct hyphen_opportunity {
  int64_t location_ix = 0;  // byte offset; the break falls before this byte
  double cost = 0;          // larger is worse
  friend bool operator==(const hyphen_opportunity&, const hyphen_opportunity&) = default;
  friend auto operator<=>(const hyphen_opportunity&, const hyphen_opportunity&) = default;
};
using hyphen_opportunities = std::vector<hyphen_opportunity>;

hyphen_opportunity make(int64_t location, double cost);
int64_t location(const hyphen_opportunity& o);
std::vector<int64_t> locations(const hyphen_opportunities& list);
hyphen_opportunities from_locations(std::span<const int64_t> locations, double cost);
hyphen_opportunity add_cost(const hyphen_opportunity& o, double x);
hyphen_opportunities add_cost_to_all(hyphen_opportunities list, double x);
hyphen_opportunity shift_location(int64_t n, const hyphen_opportunity& o);
hyphen_opportunities shift_all(int64_t n, hyphen_opportunities list);
// Positions in an encoded word (hyphsearch_encode.h) back to byte offsets of
// the UTF-8 word, each at the start of its character.
hyphen_opportunities map_locations(std::span<const uint8_t> map, std::string_view word,
                                   hyphen_opportunities list);

// The pieces of the unhyphenated-word trace: where the first break falls,
// then per break its mark ("=" cheap, "-" ordinary, "." dear) and the text
// up to the next break or the end.
struct marked {
  int64_t first_break = 0;
  std::vector<std::string> pieces;
};
marked marked_word(std::string_view word, const hyphen_opportunities& list, int64_t byte_length);

}  // namespace zelvar::hyphen_opportunity
