#include "pack/block/used_memo.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "base/canon.h"

namespace zelvar::pack::used_memo {
namespace {

using used_style::used_style_ptr;

used_style_ptr with_width(const used_style_ptr& from, double w) {
  return used_style::canonical_used_style(used_style::set_used_width(from, w));
}

// Counts the answers made rather than found.
struct counted {
  int made = 0;
  used_style_ptr operator()(step s, const used_style_ptr& from, number w) {
    return derived(s, from, {w, std::nullopt}, [&] {
      ++made;
      return with_width(from, w.value_or(-1));
    });
  }
};

TEST(UsedMemo, FindsAnAnswerOnlyForTheSameStepRecordAndBits) {
  canon::reset();
  const used_style_ptr from = used_style::zero_used_style();
  counted c;
  const used_style_ptr first = c(step::width_and_margins, from, 10);
  EXPECT_EQ(first, with_width(from, 10));  // the canonical record itself
  EXPECT_EQ(c(step::width_and_margins, from, 10), first);
  EXPECT_EQ(c.made, 1);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* what;
    step s;
    number w;
  } fresh[] = {
      {"another number", step::width_and_margins, 11},
      {"zero", step::width_and_margins, 0.0},
      {"negative zero beside zero", step::width_and_margins, -0.0},
      {"no number", step::width_and_margins, std::nullopt},
      {"another step", step::height_limits, 10},
      {"not a number", step::width_and_margins, nan},
  };
  for (const auto& f : fresh) {
    const int before = c.made;
    c(f.s, from, f.w);
    EXPECT_EQ(c.made, before + 1) << f.what;
  }
  canon::reset();
}

TEST(UsedMemo, AnswersNeverOutliveTheirTableOrTheirRecord) {
  canon::reset();
  counted c;
  const used_style_ptr from = used_style::zero_used_style();
  const used_style_ptr before = c(step::width_and_margins, from, 20);
  canon::reset();
  // A memo that outlived the table would hand back a record the new table
  // does not hold.
  const used_style_ptr after = c(step::width_and_margins, from, 20);
  EXPECT_EQ(c.made, 2);
  EXPECT_EQ(after, with_width(from, 20));

  // Records that are not canonical come and go; one made after another was
  // dropped must not be taken for it, whatever address it gets.
  for (double h = 1; h <= 50; ++h) {
    const used_style_ptr passing = used_style::set_used_height(from, h);
    EXPECT_EQ(c(step::height_limits, passing, 5)->used_height, h);
  }
  EXPECT_EQ(c.made, 52);
  canon::reset();
}

}  // namespace
}  // namespace zelvar::pack::used_memo
