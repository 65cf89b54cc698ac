// Grapheme cluster cases of GraphemeBreakTest.txt against the reduced rules
// (four classes, three rules). A case is skipped when each boundary on which
// the two differ is explained by what the reduced rules leave out: the file
// decides it by a rule they omit (named in its comment), it lies between two
// regional indicators (runs are never split into pairs), or it touches a
// code point whose reduced class differs from its Grapheme_Cluster_Break
// folded to the four classes.
#include <unicode/uchar.h>

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "support/testdata.h"
#include "tally.h"
#include "unicode/grapheme_boundary.h"

using namespace zelvar;
using grapheme_boundary::grapheme_class;

namespace {

grapheme_class folded_icu_class(uint32_t c) {
  switch (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK)) {
    case U_GCB_CONTROL: case U_GCB_CR: case U_GCB_LF: return grapheme_class::control_cr_lf;
    case U_GCB_EXTEND: case U_GCB_SPACING_MARK: case U_GCB_ZWJ: return grapheme_class::extend_spacingmark;
    case U_GCB_REGIONAL_INDICATOR: return grapheme_class::regional_indicator;
    default: return grapheme_class::other;
  }
}

bool omitted_rule(const std::string& rule) {
  static const std::set<std::string> omitted = {"3.0", "6.0", "7.0", "8.0", "9.2", "11.0", "12.0", "13.0"};
  return omitted.count(rule) > 0;
}

}  // namespace

TEST(Conformance, UnicodeGrapheme) {
  ZELVAR_REQUIRE_TESTDATA(dir, "unicode");
  std::istringstream in(test::read_file(dir + "/GraphemeBreakTest.txt"));
  test::unicode_tally tally;
  const std::regex rule_re(R"(\[([0-9.]+)\])");
  std::string line;
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    size_t hash = line.find('#');
    std::string data = test::trim(line.substr(0, hash));
    if (data.empty()) continue;
    std::vector<uint32_t> cps;
    std::vector<bool> expected;  // boundary before code point i, for i >= 1
    std::istringstream tokens(data);
    std::string tok;
    bool pending = false;
    while (tokens >> tok) {
      if (tok == "\xC3\xB7" || tok == "\xC3\x97") {
        pending = tok == "\xC3\xB7";
      } else {
        if (!cps.empty()) expected.push_back(pending);
        cps.push_back(static_cast<uint32_t>(std::stoul(tok, nullptr, 16)));
      }
    }
    // The comment names the deciding rule at each position: sot, the
    // inner positions, eot.
    std::vector<std::string> rules;
    std::string comment = hash == std::string::npos ? "" : line.substr(hash);
    for (std::sregex_iterator it(comment.begin(), comment.end(), rule_re), end; it != end; ++it)
      rules.push_back((*it)[1].str());
    bool all_match = true, explained = true;
    for (size_t i = 1; i < cps.size(); ++i) {
      auto a = grapheme_boundary::char_grapheme_class(cps[i - 1]);
      auto b = grapheme_boundary::char_grapheme_class(cps[i]);
      if (grapheme_boundary::is_boundary(a, b) == expected[i - 1]) continue;
      all_match = false;
      bool by_rule = i < rules.size() && omitted_rule(rules[i]);
      bool regional = a == grapheme_class::regional_indicator && b == grapheme_class::regional_indicator;
      bool class_differs = a != folded_icu_class(cps[i - 1]) || b != folded_icu_class(cps[i]);
      if (!by_rule && !regional && !class_differs) explained = false;
    }
    if (all_match) {
      ++tally.passed;
    } else if (explained) {
      tally.skip("decided by a rule or class the reduced rules leave out");
    } else {
      tally.fail("GraphemeBreakTest.txt:" + std::to_string(line_number) + ": " + data);
    }
  }
  tally.report("unicode_grapheme");
  EXPECT_EQ(tally.failed, 0);
}
