/*
 * Checks the byte form of stored hyphenations in both directions, from costs and positions to
 * bytes and back. A hyphen byte holds a cost code in its high nibble and the distance from the
 * previous point in its low nibble; a header byte holds the grounds and the capitals needed.
 * Alternatives can be merged either decoded or still encoded, and both ways are tested here. The
 * tests share no state.
 */
#include "hyph/enc_hyphenations.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/raised.h"

namespace zelvar::enc_hyphenations {
namespace {

using bytes_view = std::basic_string_view<uint8_t>;

std::string raised(const std::function<void()>& f) { return test_support::raised_by(f); }

TEST(EncHyphenations, CostCodesRoundTrip) {
  EXPECT_NEAR(code_to_cost(1), 7.375, 1e-9);
  EXPECT_NEAR(code_to_cost(12), 60.0, 1e-3);
  EXPECT_NEAR(code_to_cost(13), 119.1044, 1e-3);
  EXPECT_NEAR(code_to_cost(14), 512.8585, 1e-3);
  EXPECT_NEAR(code_to_cost(15), 2208.3480, 1e-3);
  for (int c = 1; c <= 15; ++c) EXPECT_EQ(cost_to_code(code_to_cost(c)).code, c) << c;
  // The border between codes 1 and 2 lies between these two costs.
  EXPECT_EQ(cost_to_code(9.03).code, 1);
  EXPECT_EQ(cost_to_code(9.04).code, 2);
  EXPECT_EQ(cost_to_code(4581.9).code, 15);
  // Code 0 means the cost is too low to store; code_to_cost refuses it below.
  EXPECT_EQ(cost_to_code(5.0).code, 0);
  EXPECT_EQ(raised([] { cost_to_code(4582); }), "R2897: Cost too high to represent");
  EXPECT_EQ(raised([] { cost_to_code(-1); }), "R0245");
  EXPECT_EQ(raised([] { code_to_cost(0); }), "R2811");
  EXPECT_EQ(raised([] { code_to_cost(16); }), "R2811");
}

TEST(EncHyphenations, DecodesAndMergesAlternatives) {
  const uint8_t run[] = {0x53, 0x61};
  EXPECT_EQ(decode_hyphenations(0, bytes_view(run, 2)),
            (hyphen_points{{3, code_to_cost(5)}, {4, code_to_cost(6)}}));
  const uint8_t bad[] = {0x50};
  // The low nibble is 0, so the point would not move on from the previous position.
  EXPECT_EQ(raised([&] { decode_hyphenations_checked(0, bytes_view(bad, 1)); }), "R5607");
  EXPECT_EQ(raised([&] { decode_hyphenations(0, bytes_view(run, 0)); }), "");

  // The shared point 3 keeps the dearer cost, 25. Points 7 and 9 are in one list only and get
  // 4096.
  EXPECT_EQ(merge_hyphenations({{3, 20}, {7, 30}}, {{3, 25}, {9, 10}}),
            (hyphen_points{{3, 25}, {7, 4096}, {9, 4096}}));
  // Merging with an empty list is not neutral: it makes every point of the other uncertain.
  EXPECT_EQ(merge_hyphenations({}, {{5, 12}}), (hyphen_points{{5, 4096}}));
}

TEST(EncHyphenations, HeadersAndHyphenBytes) {
  // The low three bits hold the capitals, so 9 is capped at 7: 0x48 + 7 = 0x4F.
  EXPECT_EQ(make_header(tabled_hyphen_grounds::human_confirmed, 9), 0x4F);
  EXPECT_EQ(make_header(tabled_hyphen_grounds::inferred, 0), 0x08);
  EXPECT_TRUE(header_is_inferred(0x0A));
  EXPECT_EQ(header_capitals(0x4B), 3);
  EXPECT_EQ(raised([] { check_header("bad header", 0x88); }), "bad header");
  EXPECT_TRUE(is_separator(0x40));
  EXPECT_FALSE(is_hyphen_byte(0x0F));
  EXPECT_EQ(position_step(0x53), 3);
  EXPECT_EQ(cost_code(0x53), 5);
  EXPECT_EQ(raised([] { make_hyphen_byte(16, 1); }), "R2156");
  // Each half is one nibble, so neither argument may pass 15, and the second may not be 0.
  EXPECT_EQ(raised([] { make_hyphen_byte(1, 0); }), "R4141");
  EXPECT_EQ(raised([] { make_hyphen_byte(1, 16); }), "R5019");
  EXPECT_EQ(mark_code('-'), 12);
  EXPECT_EQ(mark_code('x'), 0);
}

TEST(EncHyphenations, EncodesAlternatives) {
  auto run = encode_hyphenations(tabled_hyphen_grounds::inferred, 1, {{3, 18.5682}, {4, 21.9552}});
  // Position 4 is stored as its distance 1 from 3, which gives 0x61.
  EXPECT_EQ(run, (byte_run{0x09, 0x53, 0x61}));
  // The gap from 2 to 20 is 18, too wide for a nibble.
  EXPECT_EQ(raised([] { encode_hyphenations(tabled_hyphen_grounds::inferred, 0, {{2, 20}, {20, 20}}); }),
            "R3055,R1732");
  EXPECT_EQ(raised([] { encode_hyphenations(tabled_hyphen_grounds::inferred, 0, {{2, 3}}); }), "L5071");
  // A repeated position would need distance 0.
  EXPECT_EQ(raised([] { encode_hyphenations(tabled_hyphen_grounds::inferred, 0, {{3, 20}, {3, 20}}); }),
            "R5586");

  // Shared positions keep the larger code, the others get code 15.
  const uint8_t a[] = {0x53, 0x74};  // (3, 5), (7, 7)
  const uint8_t b[] = {0x63, 0x26};  // (3, 6), (9, 2)
  // Distances are worked out anew: 3, then 7 - 3 = 4, then 9 - 7 = 2.
  EXPECT_EQ(merge_encoded(bytes_view(a, 2), bytes_view(b, 2)), (byte_run{0x63, 0xF4, 0xF2}));
  EXPECT_EQ(merge_encoded(bytes_view(a, 0), bytes_view(b, 2)), (byte_run{0xF3, 0xF6}));
}

}  // namespace
}  // namespace zelvar::enc_hyphenations
