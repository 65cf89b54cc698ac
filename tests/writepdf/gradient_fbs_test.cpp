// Function-based shadings: the geometry that normalises a gradient and the
// PostScript programs that repeat or reflect it.
#include <gtest/gtest.h>

#include "support/raised.h"
#include "writepdf/gradient_fbs.h"

namespace zelvar::test {
namespace {

namespace fbs = writepdf::pattern::gradient_fbs;
using spread = writepdf::pattern::gradient::spread_method;

// The whole program is compared, line breaks included, so a change of layout or number format
// fails here even if the arithmetic is the same.
TEST(FunctionBasedShadings, ProgramText) {
  struct row {
    std::string what;
    fbs::gradient_type type;
    spread s;
    std::vector<fbs::program_stop> stops;
    std::string want;
  };
  // The input is x y, and pop drops y for a linear gradient. Repeat keeps the fraction and lifts
  // negatives: -0.25 becomes 0.75. Reflect takes the absolute value and flips odd cells: -1.25
  // gives fraction 0.25 in cell 1, so 0.75. In the red to blue row t = 0.25 leaves 0.75 0 0.25;
  // blue equals t and needs no code. An interval of zero length or equal colours becomes a
  // constant, which avoids dividing by a zero length.
  const std::vector<row> rows = {
      {"linear repeat, red to blue", fbs::linear{0, 0, 1, 0}, spread::spreadmethod_repeat,
       {{0, {1, 0, 0}}, {1, {0, 0, 1}}},
       "{ pop\ndup truncate sub\ndup 0 lt { 1 add } if\ndup 0 le { pop 1 0 0 }\n{ dup 1 le { dup -1 mul 1 add exch\n"
       "0 exch\n}\n{ pop 0 0 1 } ifelse\n} ifelse\n}"},
      {"linear reflect, three gray stops", fbs::linear{0, 0, 1, 0}, spread::spreadmethod_reflect,
       {{0, {1}}, {0.5, {0.5}}, {1, {0}}},
       "{ pop\nabs dup dup truncate sub exch\ncvi 2 mod 1 eq { 1 exch sub } if\ndup 0 le { pop 1 }\n"
       "{ dup 0.5000 le { -1 mul 1 add }\n{ dup 1 le { 0.5000 sub -1 mul 0.5000 add }\n{ pop 0 } ifelse\n"
       "} ifelse\n} ifelse\n}"},
      {"radial repeat, same centre", fbs::radial{0, 0, 0, 0, 0, 1}, spread::spreadmethod_repeat,
       {{0, {0}}, {1, {1}}},
       "{ dup mul exch dup mul add\nsqrt\ndup truncate sub\ndup 0 le { pop 0 }\n{ dup 1 le { }\n{ pop 1 } ifelse\n"
       "} ifelse\n}"},
      {"equal offsets and equal colours", fbs::linear{0, 0, 1, 0}, spread::spreadmethod_repeat,
       {{0.5, {0.2}}, {0.5, {0.8}}, {1, {0.8}}},
       "{ pop\ndup truncate sub\ndup 0 lt { 1 add } if\ndup 0.5000 le { pop 0.2000 }\n"
       "{ dup 0.5000 le { pop 0.2000 }\n{ dup 1 le { pop 0.8000 }\n{ pop 0.8000 } ifelse\n} ifelse\n} ifelse\n}"},
      {"a single stop", fbs::linear{0, 0, 1, 0}, spread::spreadmethod_reflect, {{0.3, {0.1, 0.9}}},
       "{ pop\nabs dup dup truncate sub exch\ncvi 2 mod 1 eq { 1 exch sub } if\ndup 0.3000 le { pop 0.1000 0.9000 }\n"
       "{ pop 0.1000 0.9000 } ifelse\n}"},
  };
  for (const auto& r : rows) EXPECT_EQ(fbs::shading_program(r.type, r.s, r.stops), r.want) << r.what;

  // Circles apart: the discriminant is kept from going negative before its root.
  const std::string apart =
      fbs::shading_program(fbs::radial{0, 0, 0.5, 0.5, 0, 1}, spread::spreadmethod_repeat, {{0, {0}}, {1, {1}}});
  // The quadratic's leading factor is 0.5 squared less (1 - 0.5) squared, which is 0; -0.0001
  // takes its place so that the final div does not divide by zero.
  EXPECT_TRUE(apart.starts_with("{ exch\n2 copy 0.5000 mul exch 0 mul add 0.2500 add dup dup mul\n"
                                "4 2 roll dup mul exch dup mul add 0.2500 sub 0.0001 mul add dup 0 lt { pop 0 } if\n"
                                "sqrt sub -0.0001 div\n"))
      << apart;

  // Pad has no cell to fold t into, and without stops there is no colour to return, so both raise.
  EXPECT_EQ(test_support::raised_by([] { fbs::shading_program(fbs::linear{}, spread::spreadmethod_pad, {{0, {0}}}); }),
            "generate_repeat_or_reflect_shading_postscript_calc: pad");
  EXPECT_EQ(test_support::raised_by([] { fbs::shading_program(fbs::linear{}, spread::spreadmethod_repeat, {}); }),
            "generate_repeat_or_reflect_shading_postscript_calc: no stops");
}

TEST(FunctionBasedShadings, Geometry) {
  const matrix::matrix twice = matrix::scale(2, 2);
  // A horizontal vector of length 10 from (5, 0), drawn twice as large.
  auto g = fbs::function_based_geometry(fbs::linear{5, 0, 15, 0}, twice, {{10, 0}, {50, 20}});
  // The matrix takes (0, 0) to (5, 0) and (1, 0) to (15, 0), without the factor 2. The box goes
  // back through the scale, to (5, 0) and (25, 10), then through the matrix: x from (5 - 5) / 10 =
  // 0 to (25 - 5) / 10 = 2, y from 0 to 1.
  EXPECT_EQ(g.matrix, (pdf::pattern::function_based_shading_matrix{10, 0, -0.0, 10, 5, 0}));
  EXPECT_EQ(g.domain, (pdf::pattern::function_based_shading_domain{0, 2, 0, 1}));

  auto r = fbs::function_based_geometry(fbs::radial{1, 1, 1, 3, 1, 2}, matrix::identity(), {{0, 0}, {0, 0}});
  // The first centre (1, 1) moves to the origin and lengths are divided by 2: the second centre
  // (3, 1) goes to (1, 0), the radii 1 and 2 to 0.5 and 1. The point (0, 0) likewise becomes (0 -
  // 1) / 2 = -0.5 on both axes.
  EXPECT_EQ(std::get<fbs::radial>(r.normalised), (fbs::radial{0, 0, 0.5, 1, 0, 1}));
  // No measured extent: the Domain is the single point that maps to (0, 0).
  EXPECT_EQ(r.domain, (pdf::pattern::function_based_shading_domain{-0.5, -0.5, -0.5, -0.5}));

  // Degenerate gradients map nothing back.
  for (const fbs::gradient_type& t : std::vector<fbs::gradient_type>{fbs::linear{3, 3, 3, 3}, fbs::radial{}}) {
    // Both gradients have size zero, so there is no inverse to map the 100 by 100 box with, and
    // the domain collapses to zeros.
    auto d = fbs::function_based_geometry(t, matrix::identity(), {{0, 0}, {100, 100}});
    EXPECT_EQ(d.domain, (pdf::pattern::function_based_shading_domain{0, 0, 0, 0}));
  }
  EXPECT_EQ(std::get<fbs::radial>(fbs::function_based_geometry(fbs::radial{}, matrix::identity(), {}).normalised),
            fbs::radial{});
}

}  // namespace
}  // namespace zelvar::test
