// Selector text to the model, or to the exact warning and its line.
#include <gtest/gtest.h>

#include <string>

#include "css/select/match.h"
#include "css/select/parse_selector.h"
#include "dump.h"
#include "tree.h"

namespace zelvar::css {
namespace {

// Table-driven checks feed selector text through one helper, which runs the list parser and
// flattens the outcome to a string: a dumped list, a warning prefixed by its line, or the word
// "suppressed". Rows pair input with that string, so a single comparison covers both accepted and
// refused input. The dump prints later-written parts first: the last selector of a list leads, and
// the subject of a chain comes before its ancestors and siblings. The final tests bypass the
// tables to probe nesting limits, the script-facing string entry point and chains of about 100000
// compounds.
constexpr const char* svg_uri = "http://www.w3.org/2000/svg";

// A context with the prefix svg bound, and optionally a default namespace.
std::string parse(std::string_view text, const char* default_ns = nullptr) {
  parser::info in = parser::make_info(origin::author, resource::locator::parse_absolute("http://x.org/t.css"),
                                      log::filename{"t.css"}, text);
  // Prefixes must be bound before the parse call, because they are resolved while parsing:
  // "svg|rect" yields the full URI, whereas the unbound "x|p" becomes a warning.
  in.namespaces.ns_prefix_map["svg"] = selector::ns::xmlns{xmlname::uri_to_xmlns(svg_uri)};
  if (default_ns) in.namespaces.ns_default = selector::ns::xmlns{xmlname::uri_to_xmlns(default_ns)};
  parser::position pos = parser::start_position(1, parser::string_buffer_hint);
  // The list parser takes the first token from its caller and goes on from pos, so leading
  // whitespace is already skipped here.
  auto t = parser::next_nonspace_token(in, pos);
  auto r = parser::parse_selector_list(in, parser::stop_at_close_brace{}, t, pos);
  // A suppressed warning carries no text to print, so it gets a fixed word that keeps it distinct
  // from both a parsed list and a reported warning.
  if (std::holds_alternative<parser::sw::selector_warning_suppressed>(r.warning)) return "suppressed";
  if (auto w = std::get_if<parser::sw::selector_warning>(&r.warning)) {
    const auto& fl = std::get<log::file_line>(w->warning.warning_source);
    return std::to_string(fl.line) + ": " + warnings::message_text(w->warning.message);
  }
  // A token left over after a successful parse is appended, so "a b { x }" gives "b <anc a @'{'"
  // and shows exactly where the parser handed control back. Empty input gives an empty list with
  // no warning, hence an empty string.
  return test::dump(r.list) + (r.next.kind == css_lexer::kind::eof ? "" : " @" + css_lexer::token_to_string(r.next));
}

// Both pointers refer to string literals in the tables. The text is read up to its first NUL, so a
// row cannot test an embedded NUL.
struct row {
  const char* text;
  const char* expected;
};

void run(const std::vector<row>& rows, const char* default_ns = nullptr) {
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed
  // selector tells which row failed.
  for (const auto& r : rows) EXPECT_EQ(parse(r.text, default_ns), r.expected) << "selector: " << r.text;
}

// Simple selectors are regrouped by kind as well as reversed within a kind: "a#i[x].c:root" dumps
// class, pseudo-class, attribute, then id, and "P.b.a" dumps as "P.a.b". When adding a row, write
// the expected text in that order, not in source order.
TEST(selector_parser, type_class_id_and_combinators) {
  // With no default namespace, a bare "p" matches in any namespace and prints without a prefix,
  // while "|p" keeps its bar because it asks for no namespace. One bad selector, as in "a, , b",
  // discards the whole list.
  run({
      {"*", "*"},
      {"*|*", "*"},
      {"|p", "|p"},
      {"svg|rect", "{http://www.w3.org/2000/svg}rect"},
      {"svg|*", "{http://www.w3.org/2000/svg}*"},
      {"x|p", "1: namespace prefix 'x' has not been declared"},
      {"svg| rect", "1: parse error in selector after '|'"},
      {"svg|.a", "1: parse error in selector at '.'"},
      {"P.b.a", "P.a.b"},
      {".\xC3\xA9", "*.\xC3\xA9"},
      {"p .x", "*.x <anc p"},
      {". x", "1: parse error in selector after '.'"},
      {".1", "1: parse error in selector at '.1'"},
      {"#x", "*#x"},
      {"#1", "1: parse error in selector at '#1'"},
      {"a > > b", "1: parse error in selector at '>'"},
      {"a >", "1: parse error in selector after child combinator"},
      {"a ~", "1: parse error in selector after following-sibling combinator"},
      {"> a", "1: parse error in selector at '>'"},
      {"a >> b", "b <anc a"},
      {"a b > c + d ~ e", "e <prevs d <prev c <parent b <anc a"},
      {"a#i[x].c:root", "a.c:root[|x]#i"},
      {"a,b , c", "c | b | a"},
      {"a, ", "1: parse error in selector after ','"},
      {"a, , b", "1: parse error in selector at ','"},
      {"a b { x }", "b <anc a @'{'"},
      {"", ""},
      {"a,\n\nb > ", "3: parse error in selector after child combinator"},
      {"a,\n > b", "2: parse error in selector at '>'"},
      {"a !", "1: parse error in selector at '!'"},
  });
}

// A default namespace applies to compounds without a type selector too, so ".a" gains it. Inside
// :not() the subject compound is exempt when it names no type: in ":not(.a .b)" the .b stays
// unrestricted, but its ancestor .a takes the default. Writing "*|p" opts out.
TEST(selector_parser, default_namespace) {
  const char* x = "http://x.org/ns";
  run({
          {".a", "{http://x.org/ns}*.a"},
          {":not(.a)", "{http://x.org/ns}*:negated_class(a)"},
          {":not(.a .b)", "{http://x.org/ns}*:not_any(*.b <anc {http://x.org/ns}*.a)"},
          {"p", "{http://x.org/ns}p"},
          {"*|p", "p"},
      },
      x);
}

// An unprefixed attribute name means no namespace, shown as "|a", and "*|a" means any. An empty
// value turns ^= and ~= into a selector that can't match, dumped as ":false", but stays meaningful
// for = and |=. The i flag stores the value in lower case, so 'B' becomes "b".
TEST(selector_parser, attribute_selectors) {
  run({
      {"[ a = 'v' ]", "*[|a=\"v\"]"},
      {"[a]", "*[|a]"},
      {"[svg|a]", "*[{http://www.w3.org/2000/svg}a]"},
      {"[*|a^=v]", "*[a^=\"v\"]"},
      {"[|a$=v]", "*[|a$=\"v\"]"},
      {"[a|=v][b~=w][c*=x]", "*[|c*=\"x\"][|b~=\"w\"][|a|=\"v\"]"},
      {"[a=1]", "1: parse error in attribute selector at '1'"},
      {"[a='']", "*[|a=\"\"]"},
      {"[a|='']", "*[|a|=\"\"]"},
      {"[a^='']", "*:false"},
      {"[a~=\"\"]", "*:false"},
      {"[a='B' i]", "*[|a=\"b\" i]"},
      {"[a=B I]", "*[|a=\"b\" i]"},
      {"[a=b s]", "*[|a=\"b\" s]"},
      {"[a*=b s]", "*[|a*=\"b\"]"},
      {"[a=b x]", "1: unsupported attribute flags 'x'"},
      {"[a=b i s]", "1: parse error in attribute selector after 's'"},
      {"[]", "1: missing attribute in attribute selector"},
      {"[", "1: missing attribute in attribute selector"},
      {"[a b]", "1: parse error in attribute selector after 'b'"},
      {"[a=b", "1: parse error in attribute selector after EOF token"},
      {"[a (x]) ] p", "1: parse error in attribute selector at 'x'"},
      {"[a=b (x]) ] p", "1: parse error in attribute selector at 'x'"},
      {"[x|a] b", "1: namespace prefix 'x' has not been declared"},
  });
}

// A :not() with one simple selector gets a compact negated form, while a compound, a chain or a
// list falls back to not_any: ".a" gives negated_class, "p.a" gives not_any. Unknown names
// starting with a hyphen are suppressed instead of reported.
TEST(selector_parser, pseudo_classes) {
  // Arguments of :has() are relative to the element: "p" with no leading combinator means
  // descendant, and ":scope + p" reduces to the same form as "+ p". A nested :scope is accepted
  // only when the argument opens with an explicit combinator.
  run({
      {":HOVER", "*:false"},
      {":first-child:last-of-type", "*:no_sib(next_of_type):no_sib(prev)"},
      {":link:visited", "*:visited:link"},
      {":link(self)", "*:self"},
      {":link(VISITED)", "*:visited"},
      {":link(x)", "1: bad argument to ':link()' at 'x'"},
      {":lang(En-US)", "*:lang(en-us)"},
      {":lang('en')", "1: bad argument to ':lang()' at '\"en\"'"},
      {":lang()", "1: missing argument to ':lang()'"},
      {":lang(en, fr)", "1: bad argument to ':lang()' at ','"},
      {":contains('Ab')", "*:contains(\"Ab\")"},
      {":contains(ab)", "1: bad argument to ':contains()' at 'ab'"},
      {":not(.a)", "*:negated_class(a)"},
      {":not(p)", "*:negated_type(p)"},
      {":not([x])", "*:negated([|x])"},
      {":not(:root)", "*:negated(:root)"},
      {":not(p.a)", "*:not_any(p.a)"},
      {":not(.a.b)", "*:not_any(*.b.a)"},
      {":not(p, #a)", "*:not_any(*#a, p)"},
      {":not(a, b)", "*:not_any(b, a)"},
      {":not()", "1: missing argument to ':not()'"},
      {":not(::before)", "1: argument to ':not()' contains pseudo-element"},
      {":matches(p, .a)", "*:matches(*.a, p)"},
      {":is(a)", "1: unknown pseudo-class ':is()'"},
      {":foo", "1: unknown pseudo-class ':foo'"},
      {":-moz-foo", "suppressed"},
      {"::-webkit-foo", "suppressed"},
      {":-x-y(a)", "suppressed"},
      {": a", "1: parse error in selector after ':'"},
      {":.a", "1: parse error in selector at '.'"},
      {":not(a] b) c", "1: unmatched ']' in selector"},
      {":lang(en b) c", "1: bad argument to ':lang()' at 'b'"},
      {":has(> p, + q)", "*:has(* >next q, * >child p)"},
      {":has(>> p)", "*:has(* >desc p)"},
      {":has(p)", "*:has(* >desc p)"},
      {":has(> .a .b)", "*:has(* >child *.a >desc *.b)"},
      {":has(:scope + p)", "*:has(* >next p)"},
      {":has(:matches(:scope .x))", "1: irregular use of ':scope' pseudo-class"},
      {":has(> :matches(:scope .x))", "*:has(* >child *:matches(*.x <anc *:scope))"},
      {":has(::before)", "1: argument to ':has()' contains pseudo-element"},
      {":has()", "1: missing argument to ':has()'"},
  });
}

// Some pseudo-elements, such as before and first-line, also work with one colon, but marker needs
// two. Another pseudo-element may follow one, while a pseudo-class, class or combinator may not.
TEST(selector_parser, pseudo_elements) {
  run({
      {"p::before", "p::before"},
      {":before", "*::before"},
      {":first-line", "*::first-line"},
      {":marker", "1: missing ':' for pseudo-element '::marker'"},
      {"::hover", "1: extra ':' for pseudo-class ':hover'"},
      {"::foo", "1: unknown pseudo-element '::foo'"},
      {"::before::marker", "*::before::marker"},
      {"::before:after", "*::before::after"},
      {"::before:hover", "1: pseudo-element '::before' not at end of selector"},
      {"::before > a", "1: pseudo-element '::before' not at end of selector"},
      {"::before.a", "1: parse error in selector at '.'"},
      {"::before ,a", "a | *::before"},
      {":: a", "1: parse error in selector after '::'"},
  });
}

// The dump shows the step and then the offset of An+B, so "-n+3" is -1 and 3, which selects
// positions 3, 2 and 1. A plain number has step 0, "odd" is 2 and 1, and "even" is 2 and 0.
TEST(selector_parser, nth_arguments) {
  // Limits depend on how the number is written: a plain integer clamps to 2147483647, but digits
  // joined to "n-" keep 64-bit range and are refused beyond it. An "of" list switches from
  // counting all siblings to counting selected ones, and the of-type forms reject it.
  run({
      {":nth-child(2n+1)", "*:nth(prev 2 1)"},
      {":nth-child( 2n + 1 )", "*:nth(prev 2 1)"},
      {":nth-child(-n+3)", "*:nth(prev -1 3)"},
      {":nth-child(n-1)", "*:nth(prev 1 -1)"},
      {":nth-child(-n-1)", "*:nth(prev -1 -1)"},
      {":nth-child(+n)", "*:nth(prev 1 0)"},
      {":nth-child(-2n)", "*:nth(prev -2 0)"},
      {":nth-child(3)", "*:nth(prev 0 3)"},
      {":nth-child(2n- 1)", "*:nth(prev 2 -1)"},
      {":nth-child(n -1)", "*:nth(prev 1 -1)"},
      {":nth-child(odd)", "*:nth(prev 2 1)"},
      {":nth-last-of-type(even)", "*:nth(next_of_type 2 0)"},
      {":nth-child(n-0)", "*:nth(prev 1 0)"},
      {":nth-child(n - 0)", "*:nth(prev 1 0)"},
      {":nth-child(n +1)", "*:nth(prev 1 1)"},
      {":nth-child(n+ 1)", "*:nth(prev 1 1)"},
      {":nth-child(99999999999)", "*:nth(prev 0 2147483647)"},
      {":nth-child(n-9223372036854775807)", "*:nth(prev 1 -9223372036854775807)"},
      {":nth-child(n-9223372036854775808)", "1: bad argument to ':nth-child()'"},
      {":nth-child()", "1: missing argument to ':nth-child()'"},
      {":nth-child( )", "1: missing argument to ':nth-child()'"},
      {":nth-child(+ n)", "1: bad argument to ':nth-child()'"},
      {":nth-child(- n)", "1: bad argument to ':nth-child()'"},
      {":nth-child(N)", "1: bad argument to ':nth-child()'"},
      {":nth-child(ODD)", "1: bad argument to ':nth-child()'"},
      {":nth-child(2.5)", "1: bad argument to ':nth-child()'"},
      {":nth-child(2px)", "1: bad argument to ':nth-child()'"},
      {":nth-child(n- 0)", "1: bad argument to ':nth-child()'"},
      {":nth-child(n 1)", "1: bad argument to ':nth-child()'"},
      {":nth-child(2 n)", "1: bad argument to ':nth-child()' at 'n'"},
      {":nth-child(odd of p)", "*:nth(prev_selected 2 1 of p)"},
      {":nth-last-child(1 of .a, #b)", "*:nth(next_selected 0 1 of *#b, *.a)"},
      {":nth-child(1 of p, q)", "*:nth(prev_selected 0 1 of q, p)"},
      {":nth-of-type(2 of p)", "1: parse error in pseudo class at 'of'"},
      {":nth-child(2 of)", "1: parse error in pseudo class at 'of'"},
      {":nth-child(2 of p::before)", "1: argument to ':nth-child()' contains pseudo-element"},
      {":nth-child(2n+1) a", "a <anc *:nth(prev 2 1)"},
  });
}

TEST(selector_parser, nesting_is_bounded) {
  std::string deep;
  for (int i = 0; i < 40; ++i) deep += ":not(";
  deep += "a";
  for (int i = 0; i < 40; ++i) deep += ")";
  // Forty levels exceed the limit, and the failure also drops the valid "b" after the comma.
  EXPECT_EQ(parse(deep + ", b"), "1: parse error in pseudo class at 'not('");
  std::string ok;
  // Exactly max_nesting levels must still parse, which pins the limit as inclusive.
  for (int i = 0; i < parser::max_nesting; ++i) ok += ":matches(";
  ok += "a";
  for (int i = 0; i < parser::max_nesting; ++i) ok += ")";
  EXPECT_EQ(parse(ok).find("1:"), std::string::npos);
  // :has() inside a :has() argument, at any depth, is refused.
  EXPECT_EQ(parse(":has(:has(a))"), "1: parse error in pseudo class at 'has('");
  EXPECT_EQ(parse(":has(:not(:has(a)))"), "1: parse error in pseudo class at 'has('");
  // The ban on nesting ends with the argument, so two :has() in separate compounds are fine.
  EXPECT_EQ(parse(":has(a) :has(b)"), "*:has(* >desc b) <anc *:has(* >desc a)");
  // Thousands of unclosed parentheses recover without recursion.
  EXPECT_EQ(parse(":not(" + std::string(100000, '(') + ") a").substr(0, 2), "1:");
}

TEST(selector_parser, script_strings) {
  EXPECT_TRUE(parser::parse_selector_string("div "));
  EXPECT_FALSE(parser::parse_selector_string("div)"));
  // Unlike the list parser, the string entry point refuses empty text, and it also fails on any
  // leftover token such as ")" or "{".
  EXPECT_FALSE(parser::parse_selector_string(""));
  EXPECT_FALSE(parser::parse_selector_string(":-moz-x"));
  EXPECT_FALSE(parser::parse_selector_string("a {"));
  auto l = parser::parse_selector_string("  a, b");
  ASSERT_TRUE(l);
  EXPECT_EQ(test::dump(*l), "b | a");
}

TEST(selector_parser, very_long_chains) {
  std::string text;
  // The pattern repeats as "b > a a ", giving 100000 type selectors before the final c, hence the
  // size and specificity of 100001.
  for (int i = 0; i < 100000; ++i) text += i % 3 ? "a " : "b > ";
  text += "c";
  auto l = parser::parse_selector_string(text);
  ASSERT_TRUE(l);
  const auto& s = l->front();
  EXPECT_EQ(s.s0.chain.size(), 100001u);
  EXPECT_EQ(selector::specificity(s), (specific{0, 0, 100001}));
  // Copying and comparing must also cope with this length, and a single altered link must make the
  // copies differ.
  auto copy = s;
  EXPECT_EQ(copy, s);
  copy.s0.chain.back().type = selector::ts::universal{selector::ns::any{}};
  EXPECT_NE(copy <=> s, std::weak_ordering::equivalent);
  // Matching walks the chain in a loop too.
  const auto d = test::make_tree("<b><a><a><c/></a></a></b>", false);
  const auto elements = test::all_elements(d);
  EXPECT_FALSE(styledom::match::matches(s, elements.back()));
  std::string chain;
  for (int i = 0; i < 50000; ++i) chain += "* ";
  // Here c would need 50000 ancestors, far more than the b, a, a above it, so the match must fail.
  EXPECT_FALSE(styledom::match::matches(parser::parse_selector_string(chain + "c")->front(), elements.back()));
}

}  // namespace
}  // namespace zelvar::css
