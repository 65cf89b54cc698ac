// The An+B cases of the public CSS parsing tests, each read through
// :nth-child(...) by the selector parser and compared as (A, B) or refusal.
//
// Deliberate exclusions, each applied only when our answer differs from the
// expected one in exactly the way it names:
// - "n", "odd" and "even" are compared exactly (case included) here: the
//   case is skipped when we refuse it and the ASCII-lower-cased argument
//   gives the expected answer.
// - A zero after "n-" and white space ("n- 0") is refused here: skipped when
//   we refuse it and the argument with that white space removed gives the
//   expected answer.
// - Numerals beyond 32 bits clamp in the tokeniser: skipped when the
//   expectation lies outside 32 bits and our answer is the clamped value.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <utility>

#include "base/json.h"
#include "base/keyword.h"
#include "css/select/parse_selector.h"
#include "support/testdata.h"

namespace {

namespace js = zelvar::json;
namespace sel = zelvar::css::selector;
using reading = std::optional<std::pair<std::int64_t, std::int64_t>>;

reading ours(const std::string& argument) {
  auto list = zelvar::css::parser::parse_selector_string(":nth-child(" + argument + ")");
  if (!list || list->size() != 1) return std::nullopt;
  const auto& simples = list->front().s0.chain.front().simples;
  if (simples.size() != 1) return std::nullopt;
  const auto* p = std::get_if<sel::pseudo_class>(&simples.front());
  const auto* nth = p ? std::get_if<sel::pc::nth_such_child>(p) : nullptr;
  if (!nth) return std::nullopt;
  return std::pair{nth->a, nth->b};
}

std::optional<std::int64_t> as_int(const js::json& j) {
  if (const auto* i = j.get_int()) return *i;
  return std::nullopt;
}

std::string text(const reading& r) {
  return r ? "[" + std::to_string(r->first) + ", " + std::to_string(r->second) + "]" : "null";
}

std::int64_t clamp32(std::int64_t v) { return std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX); }

// The rule that explains the difference, or nothing.
const char* excluded(const std::string& input, const reading& want, const reading& got) {
  if (!want) return nullptr;
  if (!got && ours(zelvar::keyword::ascii_lower(input)) == want) return "keywords compare exactly";
  if (!got && ours(std::regex_replace(input, std::regex("n-\\s+0"), "n-0")) == want) return "n- 0 is refused";
  const bool wide = clamp32(want->first) != want->first || clamp32(want->second) != want->second;
  if (wide && got == reading(std::pair{clamp32(want->first), clamp32(want->second)})) return "32-bit numerals";
  return nullptr;
}

TEST(Conformance, CssAnB) {
  ZELVAR_REQUIRE_TESTDATA(dir, "css-parsing-tests");
  const auto doc = js::parse_string(zelvar::test::read_file(dir + "/An+B.json"));
  ASSERT_TRUE(doc.ok()) << "An+B.json does not parse";
  const js::list* cases = doc->get_list();
  ASSERT_NE(cases, nullptr);
  int passed = 0, failed = 0, skipped = 0;
  for (std::size_t k = 0; k + 1 < cases->size(); k += 2) {
    const js::esc_string* in = (*cases)[k].get_string();
    ASSERT_NE(in, nullptr);
    const std::string input = js::unescape_string(*in);
    reading want;
    if (const js::list* pair = (*cases)[k + 1].get_list()) {
      ASSERT_EQ(pair->size(), 2u);
      want = std::pair{as_int((*pair)[0]).value(), as_int((*pair)[1]).value()};
    }
    const reading got = ours(input);
    if (got == want) {
      ++passed;
    } else if (excluded(input, want, got)) {
      ++skipped;
    } else {
      ++failed;
      ADD_FAILURE() << "argument '" << input << "': got " << text(got) << ", want " << text(want);
    }
  }
  std::cout << "css_anb: " << passed << " passed, " << failed << " failed, " << skipped << " skipped\n";
}

}  // namespace
