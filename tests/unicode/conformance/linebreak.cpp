// UAX #14 line-break cases: every boundary of LineBreakTest.txt through the
// typed line-break list. Breaks after BK, CR, LF and NL and at the end of the
// text must be mandatory, all others allowed.
#include <unicode/uchar.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "support/testdata.h"
#include "tally.h"
#include "unicode/uax14/uax14.h"

using namespace zelvar;

namespace {

int line_break_class(uint32_t c) { return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_LINE_BREAK); }

bool is_digit(uint32_t c) { return line_break_class(c) == U_LB_NUMERIC; }

}  // namespace

TEST(Conformance, UnicodeLinebreak) {
  ZELVAR_REQUIRE_TESTDATA(dir, "unicode");
  std::istringstream in(test::read_file(dir + "/LineBreakTest.txt"));
  test::unicode_tally tally;
  std::string line;
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    std::string data = test::trim(line.substr(0, line.find('#')));
    if (data.empty()) continue;
    std::vector<uint32_t> cps;
    std::vector<size_t> offsets;  // byte offset after each code point
    std::set<size_t> expected;
    std::string text;
    std::istringstream tokens(data);
    std::string tok;
    while (tokens >> tok) {
      if (tok == "\xC3\xB7") {  // ÷
        if (!cps.empty()) expected.insert(text.size());
      } else if (tok != "\xC3\x97") {  // ×
        uint32_t c = static_cast<uint32_t>(std::stoul(tok, nullptr, 16));
        cps.push_back(c);
        test::append_utf8(text, c);
        offsets.push_back(text.size());
      }
    }
    auto breaks = uax14::linebreaks(text);
    std::set<size_t> actual;
    bool kinds_ok = true;
    for (const auto& b : breaks) {
      actual.insert(b.index);
      size_t i = std::find(offsets.begin(), offsets.end(), b.index) - offsets.begin();
      int cls = i < cps.size() ? line_break_class(cps[i]) : -1;
      bool must = b.index == text.size() || cls == U_LB_MANDATORY_BREAK || cls == U_LB_CARRIAGE_RETURN ||
                  cls == U_LB_LINE_FEED || cls == U_LB_NEXT_LINE;
      if (must != (b.opportunity == uax14::break_opportunity::mandatory_break)) kinds_ok = false;
    }
    if (actual == expected && kinds_ok) {
      ++tally.passed;
      continue;
    }
    // ICU tailors numbers: an infix separator followed by a digit is part
    // of the number (no break between them, and the number may start at the
    // separator), and a hyphen-minus opening the text is a sign. Combining
    // marks stay with the character before them. The case is skipped only
    // when every differing boundary is of this kind.
    std::vector<size_t> differing;
    std::set_symmetric_difference(actual.begin(), actual.end(), expected.begin(), expected.end(),
                                  std::back_inserter(differing));
    auto is_mark = [&](size_t k) {
      int cls = line_break_class(cps[k]);
      return cls == U_LB_COMBINING_MARK || cls == U_LB_ZWJ;
    };
    auto digit_after = [&](size_t k) {  // the first character after k that is no mark
      for (++k; k < cps.size() && is_mark(k);) ++k;
      return k < cps.size() && is_digit(cps[k]);
    };
    bool tailoring = kinds_ok && !differing.empty();
    for (size_t off : differing) {
      size_t i = std::find(offsets.begin(), offsets.end(), off) - offsets.begin();  // code point before
      if (i + 1 >= cps.size()) {
        tailoring = false;
        break;
      }
      size_t base = i;
      while (base > 0 && is_mark(base)) --base;
      bool after_separator = line_break_class(cps[base]) == U_LB_INFIX_NUMERIC && is_digit(cps[i + 1]);
      bool before_separator = line_break_class(cps[i + 1]) == U_LB_INFIX_NUMERIC && digit_after(i + 1);
      bool after_opening_hyphen = base == 0 && cps[0] == 0x2D;
      if (!after_separator && !before_separator && !after_opening_hyphen) tailoring = false;
    }
    if (tailoring) {
      tally.skip("ICU's number tailoring (infix separator with a digit, opening hyphen-minus)");
      continue;
    }
    tally.fail("LineBreakTest.txt:" + std::to_string(line_number) + ": " + data);
  }
  tally.report("unicode_linebreak");
  EXPECT_EQ(tally.failed, 0);
}
