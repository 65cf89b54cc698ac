// Pattern files loaded through the resource loader, and the operations on
// hyphenation opportunities.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "hyph/apply_case.h"
#include "hyph/hyphen_costs.h"
#include "hyph/hyphen_opportunity.h"
#include "hyph/hyphen_parser.h"
#include "hyph/hyphsearch_encode.h"
#include "support.h"

namespace zelvar {
namespace {

namespace ld = resource::loader;

ld::loader local_loader(const log::log& g) {
  return test::make_loader(g, test::options_with(ld::use_network::dont_use_network, ld::local_files::use_local_files{}));
}

TEST(PatternLoad, ReadsAFileAndRefusesOversizedOnes) {
  test::captured_log log;
  test::scratch_dir dir;
  auto l = local_loader(log.g);
  auto good = hyphen_parser::load_patterns(log.g, l, resource::locator::parse_absolute(dir.file("en.pat", "y1p\n")));
  ASSERT_TRUE(good.ok());
  // The odd digit stands between y and p, so hype breaks at index 2, which just leaves the two
  // letters required after a break.
  EXPECT_EQ(apply_case::pattern_hyphen_points(good.value(), {'h', 'y', 'p', 'e'}), (std::vector<size_t>{2}));

  auto missing = hyphen_parser::load_patterns(log.g, l, resource::locator::parse_absolute((dir.path / "no.pat").string()));
  EXPECT_FALSE(missing.ok());

  std::string big = (dir.path / "big.pat").string();
  {
    // The inner block closes the stream, so buffered bytes reach the file before the loader reads
    // it.
    std::ofstream out(big, std::ios::binary);
    std::string line(1023, 'a');
    line += '\n';
    // Each line is 1024 bytes; testing with <= before each write ends the loop only once the total
    // exceeds the limit.
    for (size_t written = 0; written <= hyphen_parser::max_file_bytes; written += line.size()) out << line;
  }
  auto refused = hyphen_parser::load_patterns(log.g, l, resource::locator::parse_absolute(big));
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.err().message.find("16 MiB"), std::string::npos);
}

TEST(HyphenOpportunity, MapsBackAndMarksTheTrace) {
  namespace ho = hyphen_opportunity;
  std::string word = "Stra\xC3\x9F" "enbahn";
  auto e = hyphsearch_encode::encode_word(word);
  ASSERT_TRUE(e);
  // Encoded Strassenbahn: 5 falls inside the sharp s, 8 before the b.
  auto mapped = ho::map_locations(e->map(), word, {{5, 10}, {8, 60}});
  // The sharp s fills bytes 4 and 5, so 5 moves back to its start at 4. It is two letters encoded
  // and two bytes in UTF-8, so 8 stays 8.
  EXPECT_EQ(mapped, (ho::hyphen_opportunities{{4, 10}, {8, 60}}));
  EXPECT_EQ(ho::shift_all(2, ho::add_cost_to_all(mapped, 1)), (ho::hyphen_opportunities{{6, 11}, {10, 61}}));
  // Location is compared before cost.
  EXPECT_LT(ho::make(3, 100), ho::make(4, 1));

  // The costs equal to the limits check that both bounds are inclusive: = for cheap, . for dear, -
  // between. Pieces cover bytes 4-6, 7-8 and 9-11; Stra, before the first break, is in none.
  auto m = ho::marked_word(word, {{4, hyphen_costs::cheap_limit()}, {7, 100}, {9, hyphen_costs::dear_limit()}},
                           static_cast<int64_t>(word.size()));
  EXPECT_EQ(m.first_break, 4);
  EXPECT_EQ(m.pieces, (std::vector<std::string>{"=\xC3\x9F" "e", "-nb", ".ahn"}));
}

}  // namespace
}  // namespace zelvar
