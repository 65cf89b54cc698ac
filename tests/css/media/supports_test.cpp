// @supports conditions: trees, warnings and their evaluation through the
// property table.
#include <gtest/gtest.h>

#include "css/media/supports.h"
#include "css/props/tostring.h"
#include "reader.h"

namespace zelvar::test {
namespace {

namespace cs = css::supports;
namespace cd = css::supports::cond;
using lines = std::vector<std::string>;

// Writes a condition as text by recursion, so that a test can compare a whole tree as one string.
// The last branch takes whatever alternative the others leave and reads its warning, so a new
// alternative without a warning member needs a branch of its own.
std::string condition_text(const cs::condition& c) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, cd::cond_list>) {
          std::string out = x.connective == cs::connective::cond_and ? "and(" : "or(";
          for (std::size_t i = 0; i < x.members.size(); ++i) out += (i ? ", " : "") + condition_text(x.members[i]);
          return out + ")";
        } else if constexpr (std::is_same_v<T, cd::cond_not>) {
          return "not(" + condition_text(*x.operand) + ")";
        } else if constexpr (std::is_same_v<T, cd::cond_supports>) {
          const auto* list = x.value.template get_if<css::values::values>();
          // An empty value list gets a visible form, so "(--x: )" shows as test(--x: values([]))
          // and a failed comparison tells it from a missing value. For a value that is not a list
          // the pointer is null and value_text writes it.
          const std::string value = list && list->items.empty() ? "values([])" : css::tostring::value_text(x.value);
          return "test(" + x.name + ": " + value + ")";
        } else if constexpr (std::is_same_v<T, cd::cond_false>) {
          return "false";
        } else if constexpr (std::is_same_v<T, cd::cond_true>) {
          return "true";
        } else {
          return "invalid<" + css::warnings::message_text(x.warning.message) + ">";
        }
      },
      c.v);
}

struct result {
  std::string tree;
  bool supported;
  lines warnings;
  css_lexer::token next;
};

// Parses one condition up to the end of the text and evaluates it. The warnings returned are those
// that evaluation adds: a parse error stays in the tree as an invalid condition, and evaluating it
// gives false and reports its message.
result parse_and_evaluate(const std::string& text) {
  css_reader r(text);
  auto c = css::condition::supports::parse_condition(r.in, css::parser::stop_at_eof{}, r.pos, r.first());
  css::warnings::warnings warns;
  const bool s = cs::evaluate_condition(c.condition, warns) == cs::is_supported::is_supported;
  return {condition_text(c.condition), s, warning_lines(warns), std::move(c.next)};
}

// A row holds the text, its tree, the result and the warnings. One level takes a single
// connective, so "and" followed by "or" is an error at the "or". A group or function that is
// merely not understood becomes false without a warning, which is why "not selector(p)" is true
// while "not not" is an error.
TEST(SupportsConditions, TreesEvaluationAndWarnings) {
  const struct {
    const char* text;
    const char* tree;
    bool supported;
    lines warnings;
  } cases[] = {
      {"(color: red)", "test(color: red)", true, {}},
      {"not (color: red)", "not(test(color: red))", false, {}},
      {"(color: red) or (foo: bar)", "or(test(color: red), test(foo: bar))", true, {}},
      {"(color: red) and (foo: bar)", "and(test(color: red), test(foo: bar))", false, {}},
      {"(color: red) AND (color: blue) and (color: green)",
       "and(test(color: red), test(color: blue), test(color: green))", true, {}},
      {"NOT (foo: bar)", "not(test(foo: bar))", true, {}},
      {"(color: red) and (color: blue) or (color: green)", "invalid<parse error in condition at 'or'>", false,
       {"1: parse error in condition at 'or'"}},
      {"not not (color: red)", "invalid<parse error in condition at 'not'>", false,
       {"1: parse error in condition at 'not'"}},
      {"not (color: red) and (color: blue)", "invalid<parse error in condition at 'and'>", false,
       {"1: parse error in condition at 'and'"}},
      {"color: red", "invalid<parse error in condition at 'color'>", false,
       {"1: parse error in condition at 'color'"}},
      {"", "invalid<missing supports condition>", false, {"1: missing supports condition"}},
      {"not", "invalid<missing supports condition>", false, {"1: missing supports condition"}},
      {"(color: red) and", "invalid<missing supports condition>", false, {"1: missing supports condition"}},
      {"(color: red) and foo", "invalid<parse error in condition at 'foo'>", false,
       {"1: parse error in condition at 'foo'"}},
      {"(color: red) (color: blue)", "invalid<parse error in condition at '('>", false,
       {"1: parse error in condition at '('"}},
      {"(color: red) and f(x)", "and(test(color: red), false)", false, {}},
      {"selector(p > a)", "false", false, {}},
      {"not(color: red)", "false", false, {}},
      {"not selector(p)", "not(false)", true, {}},
      {"((color: red))", "test(color: red)", true, {}},
      {"(foo)", "false", false, {}},
      {"(foo bar)", "false", false, {}},
      {"((foo: bar) and (color: red) or (color: blue))", "false", false, {}},
      {"(COLOR: red)", "test(COLOR: red)", true, {}},
      {"(Color : red)", "test(Color: red)", true, {}},
      {"(color: 12px)", "test(color: 12px)", false, {}},
      {"(color: red; x)", "false", false, {}},
      {"(color: #zz)", "false", false, {}},
      {"(color: red !ie)", "false", false, {}},
      {"(--x: )", "test(--x: values([]))", true, {}},
      {"(--x:)", "false", false, {}},
      {"(--x: 1 2)", "test(--x: 1 2)", true, {}},
      {"(color: red", "test(color: red)", true, {}},
  };
  for (const auto& c : cases) {
    const result r = parse_and_evaluate(c.text);
    EXPECT_EQ(r.tree, c.tree) << c.text;
    EXPECT_EQ(r.supported, c.supported) << c.text;
    EXPECT_EQ(r.warnings, c.warnings) << c.text;
  }
}

// The token that ends a condition is handed back unconsumed.
TEST(SupportsConditions, HandsBackTheEnd) {
  // The last of these texts does not start as a condition, and the rest of it is still passed over
  // up to the open brace, so the block after it can be read.
  EXPECT_EQ(parse_and_evaluate("(color: red) { p {} }").next.kind, css_lexer::kind::open_brace);
  EXPECT_EQ(parse_and_evaluate("(color: red) ;").next.kind, css_lexer::kind::semicolon);
  EXPECT_EQ(parse_and_evaluate("a b (c) { }").next.kind, css_lexer::kind::open_brace);
}

// Groups nested past the bound are false and skipped without recursion;
// chains of any length are read in a loop.
TEST(SupportsConditions, DeepNestingAndLongChains) {
  // Deep enough that a parser using a stack frame for each parenthesis would run out of stack. The
  // second text leaves all its groups open.
  const std::size_t n = 100000;
  const std::string open(n, '('), close(n, ')');
  for (const std::string& text : {open + "color: red" + close, open, "(color: red) and " + open + "color: red" + close,
                                  "not " + open + "color: red" + close}) {
    const result r = parse_and_evaluate(text);
    // A group too deep is false, like a function, so "not" makes it true.
    EXPECT_EQ(r.supported, text.starts_with("not")) << text.substr(0, 20);
    // Depth past the bound is not a parse error, so it must stay silent.
    EXPECT_TRUE(r.warnings.empty());
    // Reaching the end shows that the closing parentheses were skipped with the group and not left
    // for the caller.
    EXPECT_EQ(r.next.kind, css_lexer::kind::eof);
  }
  // Four levels are within the bound, and the groups leave no trace in the tree.
  EXPECT_EQ(parse_and_evaluate("((((color: red))))").tree, "test(color: red)");

  // The chain has 20,001 members and none is supported, so the "or" is false. Adding one supported
  // test at the very end turns it true, which shows that the last member is still read and
  // evaluated.
  std::string chain = "(foo: bar)";
  for (int i = 0; i < 20000; ++i) chain += " or (foo: bar)";
  EXPECT_FALSE(parse_and_evaluate(chain).supported);
  EXPECT_TRUE(parse_and_evaluate(chain + " or (color: red)").supported);
}

}  // namespace
}  // namespace zelvar::test
