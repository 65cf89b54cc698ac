// Media queries: the parser's trees and warnings, and their evaluation
// against the paged medium.
#include <gtest/gtest.h>

#include <sstream>

#include "css/media/params.h"
#include "css/media/query.h"
#include "css/syntax/parse_values.h"
#include "resource/locator.h"
#include "reader.h"

namespace zelvar::test {
namespace {

namespace md = css::media;
using lines = std::vector<std::string>;

// Streams whichever alternative the number holds, with the stream's default six significant
// digits. A floating 8.0 would print as 8, just like an integer, so the printed trees cannot show
// that difference; the evaluation rows for color: 8 and color: 8.0 do.
std::string number_text(const number::number& n) {
  std::ostringstream out;
  std::visit([&](auto x) { out << x; }, n);
  return out.str();
}

// Prints a value as the expected trees spell it. A bad value stays in the tree with its warning
// inside: parsing (aspect-ratio: 16/0) reports nothing, and evaluating it gives the warning
// "invalid ratio".
std::string value_text(const md::media_value& v) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        // The chain is resolved at compile time. Its last branch takes any remaining type and
        // reads a warning member, so a new alternative without one does not compile until it gets
        // a branch.
        if constexpr (std::is_same_v<T, md::mv::media_number>) return number_text(x.n);
        else if constexpr (std::is_same_v<T, md::mv::media_dimension>) return number_text(x.n) + x.unit;
        else if constexpr (std::is_same_v<T, md::mv::media_ident>) return x.name;
        else if constexpr (std::is_same_v<T, md::mv::media_ratio>) {
          std::ostringstream out;
          out << "ratio " << x.ratio;
          return out.str();
        } else return "bad<" + css::warnings::message_text(x.warning.message) + ">";
      },
      v);
}

std::string op_text(md::media_op op) {
  switch (op) {
    case md::media_op::media_op_lt:
      return "<";
    case md::media_op::media_op_leq:
      return "<=";
    case md::media_op::media_op_gt:
      return ">";
    case md::media_op::media_op_geq:
      return ">=";
  }
  // The switch has no default, which lets a compiler warn when an operator is added without a
  // case. A value outside the four prints as a question mark and fails the row.
  return "?";
}

std::string condition_text(const md::media_condition& c) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, md::mc::mc_list>) {
          const bool conj = x.connective == md::media_connective::media_and;
          // An empty list stands for a constant: with "and" it is true, with "or" it is false. So
          // a plain print, which has no condition, prints as "print true", and (-foo-ratio: 2)
          // prints as "all false".
          if (x.operands.empty()) return conj ? "true" : "false";
          std::string out = conj ? "and(" : "or(";
          for (std::size_t i = 0; i < x.operands.size(); ++i)
            out += (i ? ", " : "") + condition_text(x.operands[i]);
          return out + ")";
        } else if constexpr (std::is_same_v<T, md::mc::mc_not>) {
          return "not(" + condition_text(*x.operand) + ")";
        } else if constexpr (std::is_same_v<T, md::mc::mc_feature>) {
          const std::string name(md::feature_css_name(x.feature));
          if (auto p = std::get_if<md::ft::feature_test_plain>(&x.test)) return "(" + name + ": " + value_text(p->value) + ")";
          if (std::holds_alternative<md::ft::feature_test_boolean>(x.test)) return "(" + name + ")";
          std::string out = "(";
          // Each bound is printed with the feature on the left, whichever side it was written on:
          // (100px <= width <= 200px) gives width >= 100px, width <= 200px. A size above 1 means
          // that something follows the opening parenthesis, so a comma is due.
          for (const auto& [op, v] : std::get<md::ft::feature_test_range>(x.test).bounds)
            out += (out.size() > 1 ? ", " : "") + name + " " + op_text(op) + " " + value_text(v);
          return out + ")";
        } else if constexpr (std::is_same_v<T, md::mc::mc_general_enclosed>) {
          return "enclosed";
        } else {
          return "invalid<" + css::warnings::message_text(x.warning.message) + ">";
        }
      },
      c.v);
}

// The query's own negation is separate from a not() inside the condition: NOT print gives "not
// print true", while (not (color)) gives "all not((color))". A query without a type prints as all,
// and only leaves no trace. A query that could not be read becomes "not all true", which matches
// nothing.
std::string query_text(const md::media_query& q) {
  return (q.mq_negated ? "not " : "") + q.mq_type + " " + condition_text(q.mq_condition);
}

struct parsed {
  md::media_queries queries;
  lines texts;
  css::warnings::warnings warns;
  // The token at which the parser stopped, eof or the terminator it hands back.
  css_lexer::token next;
};

parsed parse(const std::string& text) {
  css_reader r(text);
  parsed out;
  auto l = md::query::parse_media_query_list(r.in, css::parser::stop_at_eof{}, out.warns, r.pos, r.first());
  out.queries = std::move(l.queries);
  out.next = std::move(l.next);
  for (const auto& q : out.queries) out.texts.push_back(query_text(q));
  return out;
}

// Errors show up in two ways. Some replace the whole query by "not all" and warn at once, as for
// print foo. Others leave an invalid node in the tree and warn during evaluation, as for "or"
// after screen and (color). A name starting with a hyphen, such as -foo-ratio, is plain false
// without a warning, unlike an unknown name. The not before foo(x) disappears from the tree
// because the enclosed form fails to match with or without it. A parenthesis still open at the end
// of the input counts as closed.
TEST(MediaQueryParser, TreesAndWarnings) {
  const struct {
    const char* text;
    lines queries;
    lines warnings;  // query-level, made while parsing
  } cases[] = {
      {"", {}, {}},
      {"print, screen", {"print true", "screen true"}, {}},
      {"print,, screen", {"print true", "all invalid<missing media condition>", "screen true"}, {}},
      {"print,", {"print true", "all invalid<missing media condition>"}, {}},
      {"SCREEN AND (COLOR)", {"screen (color)"}, {}},
      {"NOT print", {"not print true"}, {}},
      {"only screen and not (color)", {"screen not((color))"}, {}},
      {"not (color) and (monochrome)", {"not all true"}, {"1: parse error in media query at 'and'"}},
      {"screen and (color) or (monochrome)", {"screen invalid<parse error in media query at 'or'>"}, {}},
      {"(color) and (monochrome) or (grid)",
       {"all and((color), invalid<parse error in media query at 'or'>)"}, {}},
      {"(color) or (monochrome) or (grid)", {"all or((color), (monochrome), (grid))"}, {}},
      {"and", {"not all true"}, {"1: invalid media type 'and'"}},
      {"not AND (color)", {"not all true"}, {"1: invalid media type 'AND'"}},
      {"only", {"not all true"}, {"1: parse error in media query after 'only'"}},
      {"only (color)", {"not all true"}, {"1: parse error in media query at '('"}},
      {"print foo, screen", {"not all true", "screen true"}, {"1: parse error in media query at 'foo'"}},
      {"not foo(x)", {"all enclosed"}, {}},
      {"print and foo(bar)", {"print enclosed"}, {}},
      {"(width: 100px)", {"all (width: 100px)"}, {}},
      {"(min-width: 100px)", {"all (width >= 100px)"}, {}},
      {"(100px <= width <= 200px)", {"all (width >= 100px, width <= 200px)"}, {}},
      {"(100px < width > 200px)", {"all invalid<conflicting bounds for media feature 'width'>"}, {}},
      {"(infinite > resolution)", {"all (resolution < infinite)"}, {}},
      {"(resolution < infinite)", {"all (resolution < infinite)"}, {}},
      {"(100px > width)", {"all (width < 100px)"}, {}},
      {"(width = 100px)", {"all invalid<parse error in media query at '='>"}, {}},
      {"(width 100px)", {"all invalid<parse error in media query at '100'>"}, {}},
      {"(width: 100 px)", {"all (width: bad<parse error in media query at 'px'>)"}, {}},
      {"(width: 100px 200px)", {"all invalid<parse error in media query at '200'>"}, {}},
      {"(aspect-ratio: 16/9)", {"all (aspect-ratio: ratio 1.77778)"}, {}},
      {"(aspect-ratio: 16 / 9)", {"all (aspect-ratio: ratio 1.77778)"}, {}},
      {"(aspect-ratio: 16/0)", {"all (aspect-ratio: bad<invalid ratio>)"}, {}},
      {"(aspect-ratio: 1.5/1)", {"all (aspect-ratio: bad<invalid ratio>)"}, {}},
      {"(aspect-ratio: 16/)", {"all (aspect-ratio: bad<parse error in media query after '/'>)"}, {}},
      {"(min-width)", {"all invalid<prefixed media feature 'min-width' in invalid context>"}, {}},
      {"(min-orientation: portrait)", {"all invalid<unknown media feature 'min-orientation'>"}, {}},
      {"(max-min-width: 1px)", {"all invalid<unknown media feature 'max-min-width'>"}, {}},
      {"(-foo-ratio: 2)", {"all false"}, {}},
      {"(min--foo-ratio: 2)", {"all false"}, {}},
      {"(device-pixel-ratio: 2)", {"all invalid<unknown media feature 'device-pixel-ratio'>"}, {}},
      {"(width:)", {"all (width: bad<missing value for media feature 'width'>)"}, {}},
      {"(width: <)", {"all invalid<parse error in media query at '<'>"}, {}},
      {"(width <)", {"all invalid<parse error in media query after '<'>"}, {}},
      {"(orientation > 1)", {"all (orientation > 1)"}, {}},
      {"(5)", {"all invalid<parse error in media query at '5'>"}, {}},
      {"(color", {"all (color)"}, {}},
      {"((color) and (grid))", {"all and((color), (grid))"}, {}},
      {"(not (color))", {"all not((color))"}, {}},
      {"not", {"not all true"}, {"1: parse error in media query after 'not'"}},
      {"print and", {"print invalid<missing media condition>"}, {}},
  };
  for (const auto& c : cases) {
    const parsed p = parse(c.text);
    EXPECT_EQ(p.texts, c.queries) << c.text;
    EXPECT_EQ(warning_lines(p.warns), c.warnings) << c.text;
    // Reaching eof matters for the broken rows: recovery has to skip to the comma and go on, so
    // that print foo, screen still yields the second query.
    EXPECT_EQ(p.next.kind, css_lexer::kind::eof) << c.text;
  }
}

// The terminator that ends a list is handed back to the caller.
TEST(MediaQueryParser, HandsBackTheTerminator) {
  EXPECT_EQ(parse("print { p {} }").next.kind, css_lexer::kind::open_brace);
  EXPECT_EQ(parse("print and (color) ;").next.kind, css_lexer::kind::semicolon);
  // A query that cannot be read must not swallow the brace, or the block that follows would be
  // lost.
  EXPECT_EQ(parse("foo bar baz { }").next.kind, css_lexer::kind::open_brace);
  // The semicolon stands inside nested parentheses, so it does not end the list; the brace after
  // them does.
  EXPECT_EQ(parse("(width: (1px; 2px)) {").next.kind, css_lexer::kind::open_brace);
}

struct evaluated {
  bool matches;
  lines warnings;  // parse and evaluation warnings, in order
};

evaluated evaluate(const std::string& text, const md::media_params& params) {
  parsed p = parse(text);
  // Evaluation adds to the warnings that the parser left in p.warns, so they are turned into lines
  // only after it has run.
  const bool m = md::evaluate_media_queries(log::filename{"t.css"}, params, p.queries, p.warns);
  return {m, warning_lines(p.warns)};
}

// The default page is 612 by 792 pt with a body of 504 by 684 pt. The width is therefore 504pt =
// 7in = 672px, and 42em at 12pt; the device sizes use the page, so 8.5in is 612pt and 17/22 is
// 612/792. Equality allows a small tolerance and ordering does not: 504.000001pt equals the width,
// but width >= 504.000001pt is false.
TEST(MediaQueryEvaluation, AgainstThePagedMedium) {
  const auto print = md::make_media_params("print", {}, false).value();
  const auto scripted = md::make_media_params("print", {}, true).value();
  const auto screen = md::default_media_params("screen", false);
  const struct {
    const char* text;
    const md::media_params& params;
    // One matching query is enough, and an empty list matches. A faulty or enclosed test is not
    // made true by "not": not screen and (foo-bar) stays false. A plain false one is: not all and
    // (-foo-ratio: 2) is true. Evaluation does not stop at the first failing operand, so (width:
    // 5) and (colour) in one query both leave a warning.
    bool matches;
    lines warnings;
  } cases[] = {
      {"", print, true, {}},
      {"all", print, true, {}},
      {"not all", print, false, {}},
      {"print", print, true, {}},
      {"screen", print, false, {}},
      {"not screen", print, true, {}},
      {"PRINT", print, true, {}},
      {"(width: 504pt)", print, true, {}},
      {"(width: 7in)", print, true, {}},
      {"(width: 672px)", print, true, {}},
      {"(width: 42em)", print, true, {}},
      {"(min-width: 504pt) and (max-width: 504pt)", print, true, {}},
      {"(width < 504pt)", print, false, {}},
      {"(width: 504.000001pt)", print, true, {}},
      {"(width >= 504.000001pt)", print, false, {}},
      {"(device-width: 8.5in)", print, true, {}},
      {"(300pt < height < 700pt)", print, true, {}},
      {"(height: 50vh)", print, false, {}},
      {"(device-height: 100pvh)", print, true, {}},
      {"(width: 0)", print, false, {}},
      {"(width: 100)", print, false, {"1: bad value for media feature 'width'"}},
      {"(width: -1pt)", print, false, {"1: bad value for media feature 'width'"}},
      {"(width: 5deg)", print, false, {"1: bad value for media feature 'width'"}},
      {"(orientation: portrait)", print, true, {}},
      {"(orientation: landscape)", print, false, {}},
      {"(orientation: sideways)", print, false, {"1: bad value for media feature 'orientation'"}},
      {"(aspect-ratio: 504/684)", print, true, {}},
      {"(device-aspect-ratio: 17/22)", print, true, {}},
      {"(16/9 < aspect-ratio)", print, false, {}},
      {"(min-aspect-ratio: 1/2)", print, true, {}},
      {"(aspect-ratio: 1)", print, false, {"1: bad value for media feature 'aspect-ratio'"}},
      {"(aspect-ratio: 16/0)", print, false, {"1: invalid ratio"}},
      {"(min-resolution: 300dpi)", print, true, {}},
      {"(max-resolution: 300dpi)", print, false, {}},
      {"(resolution: 300dpi)", print, false, {}},
      {"(resolution: infinite)", print, true, {}},
      {"(resolution <= infinite)", print, true, {}},
      {"(resolution < infinite)", print, false, {}},
      {"(resolution: 2x)", print, false, {"1: bad value for media feature 'resolution'"}},
      {"(color)", print, true, {}},
      {"(color: 13)", print, true, {}},
      {"(color: 8)", print, false, {}},
      {"(min-color: 8)", print, true, {}},
      {"(color: 8.0)", print, false, {"1: bad value for media feature 'color'"}},
      {"(monochrome)", print, false, {}},
      {"(monochrome: 0)", print, true, {}},
      {"(color-index)", print, false, {}},
      {"(color-index: 0)", print, true, {}},
      {"(grid: 0)", print, true, {}},
      {"(grid: 1)", print, false, {}},
      {"(grid: 0.0)", print, false, {"1: bad value for media feature 'grid'"}},
      {"(grid)", print, false, {}},
      {"(scan: progressive)", print, false, {}},
      {"(scan: progressive)", screen, true, {}},
      {"(scan)", screen, true, {}},
      {"(scan: interlace)", screen, false, {}},
      {"(scripting: initial-only)", print, false, {}},
      {"(scripting: initial-only)", scripted, true, {}},
      {"(scripting: none)", print, true, {}},
      {"(scripting: none)", scripted, false, {}},
      {"(scripting: enabled)", scripted, false, {}},
      {"(scripting)", scripted, true, {}},
      {"(color-gamut: rec2020)", print, true, {}},
      {"(color-gamut: cmyk)", print, false, {"1: bad value for media feature 'color-gamut'"}},
      {"(hover: hover)", print, false, {}},
      {"(hover: none)", print, true, {}},
      {"(any-pointer)", print, false, {}},
      {"(overflow-block: paged)", print, true, {}},
      {"(update)", print, false, {}},
      {"(orientation > 1)", print, false, {"1: discrete media feature 'orientation' in range context"}},
      {"print and foo(bar)", print, false, {}},
      {"not print and foo(bar)", print, false, {}},
      {"not screen and (foo-bar)", print, false, {"1: unknown media feature 'foo-bar'"}},
      {"(-foo-ratio: 2)", print, false, {}},
      {"not all and (-foo-ratio: 2)", print, true, {}},
      {"(color) and (width: 5)\n and (colour)", print, false,
       {"1: bad value for media feature 'width'", "2: unknown media feature 'colour'"}},
      {"(colour), print", print, true, {"1: unknown media feature 'colour'"}},
      {"(a), (b)", print, false, {"1: unknown media feature 'a'", "1: unknown media feature 'b'"}},
      {"(width: 1pt) or (color)", print, true, {}},
      {"not (width: 1pt)", print, true, {}},
  };
  for (const auto& c : cases) {
    const evaluated e = evaluate(c.text, c.params);
    EXPECT_EQ(e.matches, c.matches) << c.text;
    EXPECT_EQ(e.warnings, c.warnings) << c.text;
  }
}

// A body or trim box without height leaves the ratio undefined: every test
// of it is false, with no warning, and no NaN reaches a comparison.
TEST(MediaQueryEvaluation, ZeroHeightMakesRatiosFalse) {
  md::media_params flat = md::default_media_params("print", false);
  // The order is page width, page height, body width, body height. With both heights at 0 the
  // ratios would be 612/0 and 504/0, so device-aspect-ratio and aspect-ratio are both undefined.
  flat.media_page_size_info = {612, 0, 504, 0};
  for (const char* text : {"(aspect-ratio: 1/1)", "(min-aspect-ratio: 1/1)", "(max-aspect-ratio: 1/1)",
                           "(device-aspect-ratio: 1/1)", "(1/1 < device-aspect-ratio)", "(min-device-aspect-ratio: 1/1)",
                           "(max-device-aspect-ratio: 1/1)"}) {
    const evaluated e = evaluate(text, flat);
    EXPECT_FALSE(e.matches) << text;
    EXPECT_TRUE(e.warnings.empty()) << text;
  }
  // The undefined ratio gives a plain false and not an error, so negating the query makes it
  // match.
  EXPECT_TRUE(evaluate("not all and (max-aspect-ratio: 1/1)", flat).matches);
  EXPECT_TRUE(evaluate("(aspect-ratio)", flat).matches);
  // The kind of the value is still checked: 1 is a number and not a ratio, and it is reported even
  // though no ratio could be compared.
  EXPECT_EQ(evaluate("(aspect-ratio: 1)", flat).warnings, (lines{"1: bad value for media feature 'aspect-ratio'"}));
}

// A prefix is taken off at most once and is accepted on range features alone, so min-min-width and
// min-orientation are not found. The lookup is exact about case: Width fails here, although the
// parser accepts (COLOR), so lower case has to be made before the lookup.
TEST(MediaFeatureNames, ExactLookupWithoutRetry) {
  using fp = md::feature_prefix;
  using fn = md::feature_name;
  const struct {
    const char* name;
    std::optional<std::pair<fp, fn>> found;
  } cases[] = {
      {"width", std::pair{fp::feature_plain, fn::feature_width}},
      {"min-width", std::pair{fp::feature_min, fn::feature_width}},
      {"max-device-aspect-ratio", std::pair{fp::feature_max, fn::feature_device_aspect_ratio}},
      {"any-hover", std::pair{fp::feature_plain, fn::feature_any_hover}},
      {"min-orientation", std::nullopt},
      {"min-min-width", std::nullopt},
      {"max-any-hover", std::nullopt},
      {"Width", std::nullopt},
      {"min-", std::nullopt},
      {"widths", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(md::lookup_feature_name(c.name), c.found) << c.name;
}

TEST(MediaParams, DefaultPageAndPageDeclarations) {
  const auto p = md::make_media_params("print", {}, true);
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->media_type, "print");
  EXPECT_TRUE(css::unify_page_size_info(p->media_page_size_info, {612, 792, 504, 684}));
  EXPECT_EQ(p->media_font_size, 12);
  EXPECT_TRUE(p->media_has_color);
  EXPECT_EQ(p->media_component_bits, 13);
  EXPECT_TRUE(p->media_use_javascript);

  // The job's page declarations make the first page: its paper is the trim
  // box, less the page box's margins the body.
  const auto base = resource::locator::parse_absolute("about:blank");
  // Both parse results are dereferenced unchecked, so the texts given to this helper must be valid
  // for the property.
  auto decl = [&](css::propnames::prop_id id, const char* text, double weight) {
    auto typed = css::page::parse_page_declaration(id, *css::parser::parse_value_string(base, text));
    return css::pdecls::pdeclaration<css::page::page_property>{*typed, weight};
  };
  const css::pdecls::pdeclarations<css::page::page_property> page{
      decl(css::propnames::prop_size, "400pt 300pt", 1), decl(css::propnames::prop_margin, "10pt 20pt", 2)};
  const auto with_page = md::make_media_params("print", page, false);
  ASSERT_TRUE(with_page.ok());
  // The margin 10pt 20pt means 10 above and below and 20 at the sides, so the body is 400 - 2*20 =
  // 360 wide and 300 - 2*10 = 280 high.
  EXPECT_TRUE(css::unify_page_size_info(with_page->media_page_size_info, {400, 300, 360, 280}));
  EXPECT_EQ(with_page->media_font_size, 12);
  EXPECT_FALSE(with_page->media_use_javascript);
}

// Nesting past the bound is a parse error at the "(" that goes too deep;
// the rest is skipped without recursion, whatever the depth.
TEST(MediaQueryParser, DeepNestingIsBounded) {
  const std::size_t n = 100000;
  const std::string open(n, '('), close(n, ')');
  // The four texts cover closed nesting, nesting left open to the end, deep nesting between two
  // good queries, and deep nesting under not.
  for (const std::string& text : {open + "color" + close, open, "print and " + open + "color" + close + ", print",
                                  "not " + open + "color" + close}) {
    const parsed p = parse(text);
    md::media_params params = md::default_media_params("print", false);
    // The error may sit in the tree and be reported by evaluation alone, so the warnings are
    // copied from the const result and evaluation adds to the copy before they are checked.
    css::warnings::warnings warns = p.warns;
    md::evaluate_media_queries(log::filename{"t.css"}, params, p.queries, warns);
    ASSERT_FALSE(warns.empty());
    EXPECT_EQ(warning_lines(warns).back(), "1: parse error in media query at '('");
    EXPECT_EQ(p.next.kind, css_lexer::kind::eof);
  }
  // Within the bound the nesting is read as written.
  EXPECT_EQ(parse("((((color))))").texts, (lines{"all (color)"}));
}

TEST(MediaQueryParser, LongListsAndChains) {
  std::string list, chain = "(color)";
  for (int i = 0; i < 20000; ++i) {
    list += "print, ";
    chain += " and (color)";
  }
  EXPECT_EQ(parse(list + "print").queries.size(), 20001u);
  parsed p = parse(chain);
  ASSERT_EQ(p.queries.size(), 1u);
  // Operands of a chain lie side by side in one list, the first (color) plus 20000 more. The tree
  // stays flat, so neither evaluating nor destroying it needs a recursion as deep as the chain is
  // long.
  EXPECT_EQ(std::get<md::mc::mc_list>(p.queries[0].mq_condition.v).operands.size(), 20001u);
  EXPECT_TRUE(
      md::evaluate_media_queries(log::filename{"t.css"}, md::default_media_params("print", false), p.queries, p.warns));
}

}  // namespace
}  // namespace zelvar::test
