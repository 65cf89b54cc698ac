/*
 * Parses CSS value texts and checks three things: the values read, the token that stopped the
 * reading, and the warning, if there was one. The parse struct runs the list parser once in its
 * constructor and keeps the position, while the small builder functions spell out the expected
 * values. Tests of bad input put more text after the faulty part, then call next_nonspace_token
 * with the kept position to see that recovery ended just behind the semicolon. The last tests
 * cover token conversion, attr types, stray tokens, parse_value_string and nesting depth.
 */
#include <gtest/gtest.h>

#include <string>

#include "css/syntax/parse_values.h"

namespace zelvar::css::parser {
namespace {

using css_lexer::kind;
namespace loc = resource::locator;

// Built on the first call and then shared by all tests. Relative addresses resolve against it, so
// the folder "styles" shows up in expected results.
const loc::locator& base() {
  static const loc::locator b = loc::parse_absolute("http://example.com/styles/site.css");
  return b;
}

// One value-list call over a text; the position is kept so that a test can
// look at what follows the stop token.
struct parse {
  // The order of these members matters, as they are initialised in the order of declaration: the
  // input info is made from the text, and the parser call behind the last member needs both the
  // info and the position.
  std::string text;
  info in;
  position pos;
  values_result r;

  parse(std::string t, stop_at stop = stop_at_eof{}, values_context ctx = values_context::toplevel)
      : text(std::move(t)),
        in(make_info(css::origin::author, base(), log::filename{"site.css"}, text)),
        pos(start_position(1, string_buffer_hint)),
        r(parse_value_list(in, stop, ctx, pos)) {}

  // Looks at the warning alone. A value with "!important" is still ok, and the stop token has to
  // be checked separately.
  bool ok() const { return std::holds_alternative<no_values_warning>(r.warning); }
  template <class W>
  const W* warning() const {
    // Null when another kind of warning is held, so callers assert the pointer before reading
    // through it. It points into this object and is valid only as long as the object lives.
    return std::get_if<W>(&r.warning);
  }
};

value ident(const char* s) { return values::ident{s}; }
value str(const char* s) { return values::string{s}; }
value num(std::int64_t n) { return values::number{n}; }
value dim(std::int64_t n, const char* unit) { return values::dimension{n, unit}; }
value pct(std::int64_t n) { return values::percent{n}; }
// For kinds that are fully described by their kind. An at token also needs its name and a delim
// its character, so those are written out where they are used.
value_token tok(vt::kind k) { return value_token{k, {}, 0}; }
// The list is given in reverse reading order: the last token read comes first.
value run(std::vector<value_token> newest_first) { return values::tokens{std::move(newest_first)}; }
value block(simple_block_type t, value_list items) { return values::simple_block{t, std::move(items)}; }
value fn(const char* name, value_list args) { return values::function{name, std::move(args)}; }
calc_expr leaf(value v) { return calc_expr{calc_value{boxed<value>(std::move(v))}}; }
calc_expr op(calc_op o, calc_expr l, calc_expr r) {
  // Both operands are boxed, because an expression cannot directly contain members of its own
  // type.
  return calc_expr{calc_apply{o, boxed<calc_expr>(std::move(l)), boxed<calc_expr>(std::move(r))}};
}
value calc(calc_expr e) { return values::calc{std::move(e)}; }
value var(const char* name, std::optional<value> fallback = std::nullopt) {
  // No fallback and an empty fallback are different values: passing an empty list still gives a
  // var with a fallback.
  if (fallback) return values::var{var_name{name}, boxed<value>(*fallback)};
  return values::var{var_name{name}, std::nullopt};
}

TEST(Hashes, ThreeFourSixAndEightDigits) {
  struct row {
    const char* text;
    std::uint32_t rgba;
  };
  const row rows[] = {{"#abc", 0xAABBCCFF}, {"#ABCD", 0xAABBCCDD}, {"#a1b2c3", 0xA1B2C3FF},
                      {"#a1b2c3d4", 0xA1B2C3D4}, {"#000", 0x000000FF}, {"#FfFfFf00", 0xFFFFFF00}};
  for (const row& c : rows) {
    SCOPED_TRACE(c.text);
    parse p(c.text);
    ASSERT_TRUE(p.ok());
    // Short forms double each digit and a missing alpha becomes FF, so "#abc" is 0xAABBCCFF; in
    // "#ABCD" the fourth digit gives the alpha DD. The rows include names and digit-first hashes,
    // which the lexer reports as two different kinds.
    EXPECT_EQ(p.r.items, value_list{values::hexcolor{c.rgba}});
  }
}

TEST(Hashes, OtherLengthsAndNonHexDigitsAreBadColours) {
  // In UTF-8 the last text has six bytes after the mark, so a check of the byte length alone would
  // accept it; its bytes also have to be refused as digits.
  for (const char* text : {"#abcde", "#abg", "#ab", "#a1b2c3d4e", "#ééé"}) {
    SCOPED_TRACE(text);
    parse p(std::string(text) + "  x; y", stop_at_close_brace{in_block_type::in_decl_block});
    auto w = p.warning<values_bad_color>();
    ASSERT_TRUE(w);
    // The warning holds the text without the "#". No value is kept, and the "x" behind the bad
    // colour is skipped up to the semicolon.
    EXPECT_EQ(w->hash, std::string(text).substr(1));
    EXPECT_TRUE(p.r.items.empty());
    EXPECT_EQ(p.r.stop.kind, kind::semicolon);
  }
  // A single digit is doubled, f to 0xFF, and a character that is no hex digit gives an empty
  // result instead of a number.
  EXPECT_EQ(expand_hex_digit('f', 0), 255u);
  EXPECT_FALSE(expand_hex_digit('g', 0));
}

TEST(Numbers, UnitsAndPercentagesJoinOnlyWithoutSpace) {
  struct row {
    const char* text;
    value_list want;
  };
  // The lexer delivers the number and its unit as two tokens, and the parser joins them only when
  // they touch. Units are lower-cased. A "%" set apart has no value of its own and becomes a raw
  // token, while slash and comma each have one.
  const row rows[] = {
      {"10px", {dim(10, "px")}},
      {"10PX", {dim(10, "px")}},
      {"10 px", {num(10), ident("px")}},
      {"50%", {pct(50)}},
      {"50 %", {num(50), run({tok(vt::kind::percent)})}},
      {"1 2", {num(1), num(2)}},
      {"3/4", {num(3), values::slash{}, num(4)}},
      {"1,2", {num(1), values::comma{}, num(2)}},
      {"-2.5em", {values::dimension{-2.5, "em"}}},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.text);
    parse p(c.text);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.r.items, c.want);
  }
  // The token after a number is handed back to the loop, and may stop it.
  parse p("10;", stop_at_close_brace{in_block_type::in_decl_block});
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p.r.items, value_list{num(10)});
  EXPECT_EQ(p.r.stop.kind, kind::semicolon);
}

TEST(RawTokens, RunsKeepNewestFirstAndTheirWhiteSpace) {
  parse p("  a = b");
  ASSERT_TRUE(p.ok());
  // The blank before "=" leaves no trace, but the one after it belongs to the run. Reading gives
  // "=" and then the blank, so the stored order is blank, "=".
  EXPECT_EQ(p.r.items, (value_list{ident("a"), run({tok(vt::kind::space), tok(vt::kind::equals)}), ident("b")}));
  parse q("a + - b");
  ASSERT_TRUE(q.ok());
  // Neighbouring raw tokens gather in one run with the blanks between them; the order read was
  // plus, blank, minus, blank.
  EXPECT_EQ(q.r.items, (value_list{ident("a"), run({tok(vt::kind::space), tok(vt::kind::minus),
                                                    tok(vt::kind::space), tok(vt::kind::plus)}),
                                   ident("b")}));
  parse at("@foo");
  ASSERT_TRUE(at.ok());
  // The token keeps its name without the "@".
  EXPECT_EQ(at.r.items, value_list{run({value_token{vt::kind::at, "foo", 0}})});
}

TEST(Important, SuffixForms) {
  const stop_at decl = stop_at_close_brace{in_block_type::in_decl_block};
  // Blanks on either side of "!", the case of the word and the way the value ends, by semicolon or
  // by end of input, make no difference. The suffix itself leaves no item in the list.
  for (const char* text : {"red !important", "red ! IMPORTANT ", "red!important;"}) {
    SCOPED_TRACE(text);
    parse p(text, decl);
    ASSERT_TRUE(p.ok());
    EXPECT_TRUE(p.r.important);
    EXPECT_EQ(p.r.items, value_list{ident("red")});
  }
  {
    parse p("red !important x; y", decl);
    auto w = p.warning<values_parse_error>();
    ASSERT_TRUE(w);
    // Nothing but the end of the value may follow the suffix, so the extra name is the token
    // reported. The flag is not set when the value fails.
    EXPECT_EQ(w->location, warnings::warning_location{warnings::at_token{css_lexer::make_text(kind::ident, "x")}});
    EXPECT_FALSE(p.r.important);
    EXPECT_EQ(p.r.stop.kind, kind::semicolon);
  }
  {
    parse p("red !ie; y", decl);
    // This suffix gets its own silent warning rather than a parse error, yet the value is dropped
    // and skipped in the same way.
    EXPECT_TRUE(p.warning<values_warning_suppressed>());
    EXPECT_EQ(p.r.stop.kind, kind::semicolon);
  }
  // For an unknown or missing word the location is the place after "!" and not the token found
  // there, so one expected value fits all three texts, also the one that ends right after the
  // mark.
  const warnings::warning_location after_bang = warnings::after_token{css_lexer::make(kind::bang)};
  for (const char* text : {"red !foo", "red !", "red ! 1"}) {
    SCOPED_TRACE(text);
    parse p(text, decl);
    auto w = p.warning<values_parse_error>();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->location, after_bang);
  }
}

TEST(Nesting, BangAndSemicolonAreRawTokensInside) {
  parse p("f(a ! b) [a;b] {a;b}");
  ASSERT_TRUE(p.ok());
  EXPECT_FALSE(p.r.important);
  // The function wraps its several items in one values argument, since no comma divides them,
  // whereas blocks hold their items directly. Inside either, "!" and ";" join the raw runs and the
  // flag stays off.
  EXPECT_EQ(p.r.items,
            (value_list{fn("f", {values::values{{ident("a"), run({tok(vt::kind::space), tok(vt::kind::bang)}),
                                                 ident("b")}}}),
                        block(simple_block_type::square, {ident("a"), run({tok(vt::kind::semicolon)}), ident("b")}),
                        block(simple_block_type::brace, {ident("a"), run({tok(vt::kind::semicolon)}), ident("b")})}));
  // At the top level a ";" that does not stop the value is an error.
  parse q("a ; b", stop_at_close_paren{});
  auto w = q.warning<values_parse_error>();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->location, warnings::warning_location{warnings::at_token{css_lexer::make(kind::semicolon)}});
}

TEST(Blocks, NestedUnclosedAndStray) {
  parse p("(a [b {c}]) f(x, y z)");
  ASSERT_TRUE(p.ok());
  // Commas split the arguments of f: "x" stands alone as it is, while "y z" is wrapped because
  // that argument has two items.
  EXPECT_EQ(p.r.items,
            (value_list{block(simple_block_type::paren,
                              {ident("a"), block(simple_block_type::square,
                                                 {ident("b"), block(simple_block_type::brace, {ident("c")})})}),
                        fn("f", {ident("x"), values::values{{ident("y"), ident("z")}}})}));
  // The end of the input closes open blocks without a warning, and the block keeps what it has
  // read so far.
  parse open("(a b");
  ASSERT_TRUE(open.ok());
  EXPECT_EQ(open.r.items, value_list{block(simple_block_type::paren, {ident("a"), ident("b")})});
  EXPECT_EQ(open.r.stop.kind, kind::eof);

  parse stray("a ) b; c", stop_at_close_brace{in_block_type::in_decl_block});
  auto w = stray.warning<values_parse_error>();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->location, warnings::warning_location{warnings::at_token{css_lexer::make(kind::close_paren)}});
  // The line is the one the position was started with in the parse struct, and no newline comes
  // before the fault.
  EXPECT_EQ(w->context, (log::file_line{log::filename{"site.css"}, 1}));
  EXPECT_EQ(stray.r.stop.kind, kind::semicolon);
}

TEST(Blocks, AWarningInsideSkipsTheRestOfTheOuterValue) {
  // The bad colour lies inside a block, so recovery has to leave that block and then pass over "b"
  // to reach the semicolon. Stopping at the inner parenthesis would make the rest look like a new
  // declaration.
  parse p("a (#zz) b; c", stop_at_close_brace{in_block_type::in_decl_block});
  EXPECT_TRUE(p.warning<values_bad_color>());
  EXPECT_EQ(p.r.stop.kind, kind::semicolon);
  EXPECT_EQ(next_nonspace_token(p.in, p.pos), css_lexer::make_text(kind::ident, "c"));
  // The same through two functions: both the "x" in the inner one and the "y" behind the outer one
  // are skipped.
  parse f("g(h(#zz) x) y; c", stop_at_close_brace{in_block_type::in_decl_block});
  EXPECT_TRUE(f.warning<values_bad_color>());
  EXPECT_EQ(f.r.stop.kind, kind::semicolon);
  EXPECT_EQ(next_nonspace_token(f.in, f.pos), css_lexer::make_text(kind::ident, "c"));
}

TEST(Urls, TokenAndQuotedFormsResolveAgainstTheBase) {
  const value want = values::url{loc::resolve(base(), "x.png")};
  // The first form reaches the parser as one url token, the others as a function with a string
  // argument; all must give the same value, whatever the case of the name.
  for (const char* text : {"url(x.png)", "url('x.png')", "URL( \"x.png\" )"}) {
    SCOPED_TRACE(text);
    parse p(text);
    ASSERT_TRUE(p.ok());
    ASSERT_EQ(p.r.items.size(), 1u);
    EXPECT_EQ(p.r.items[0], want);
    // Resolving replaces the last part of the base path, "site.css", and keeps the folder.
    EXPECT_EQ(loc::url_string(p.r.items[0].get_if<values::url>()->loc), "http://example.com/styles/x.png");
  }
  parse two("url('a', 'b')");
  ASSERT_TRUE(two.ok());
  // With two arguments it is no address any more but an ordinary function whose strings stay
  // unresolved.
  EXPECT_EQ(two.r.items, value_list{fn("url", {str("a"), str("b")})});
}

TEST(Functions, VendorAndExpressionAreDropped) {
  const stop_at decl = stop_at_close_brace{in_block_type::in_decl_block};
  // The nested parentheses check that skipping counts pairs: ending at the first ")" would leave
  // part of the function behind.
  parse vendor("-abc-gradient(x, (y)) z; next", decl);
  EXPECT_TRUE(vendor.warning<values_warning_suppressed>());
  EXPECT_EQ(vendor.r.stop.kind, kind::semicolon);
  parse expr("expression(a(b)); next", decl);
  // Unlike a vendor function, this one is reported together with its name. Both leave the position
  // behind the semicolon.
  auto w = expr.warning<values_unsupported_function>();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->name, "expression");
  EXPECT_EQ(expr.r.stop.kind, kind::semicolon);
  EXPECT_EQ(next_nonspace_token(expr.in, expr.pos), css_lexer::make_text(kind::ident, "next"));
}

TEST(Functions, BadTokensHaveNoRule) {
  // These end at the end of the input, so a closing bracket or brace matches nothing that is open.
  // The last text fails earlier, in the lexer, which hands over a bad URL token.
  for (const char* text : {"a ]", "a }", "url(a b)"}) {
    SCOPED_TRACE(text);
    parse p(text);
    EXPECT_TRUE(p.warning<values_parse_error>()) << text;
  }
  // "}" is an ordinary closer only under a brace stop condition.
  parse p("a } b", stop_at_close_brace{in_block_type::in_decl_block});
  ASSERT_TRUE(p.ok());
  // The "b" is not read: the value ends at the brace, which is reported as the stop token without
  // a warning.
  EXPECT_EQ(p.r.stop.kind, kind::close_brace);
}

// ---- attr() ----

TEST(Attr, Forms) {
  const auto title = xmlname::make_name("title");
  const auto w = xmlname::make_name("data-w");
  struct row {
    const char* text;
    css::attr want;
  };
  // Without a second argument the type stays unset, but a fallback on its own makes it a string.
  // After a comma, a word that names a type is taken as the type ("url", "length"), and any other
  // word is the fallback ("red"). A length named by the keyword has no unit. For a prefix that is
  // not declared, the prefix text itself serves as the namespace.
  const row rows[] = {
      {"attr(title)", css::attr{title, std::nullopt, std::nullopt}},
      {"attr( 'title' )", css::attr{title, std::nullopt, std::nullopt}},
      {"ATTR(data-w px, 0)", css::attr{w, attr_types::length{units::unit::px{}}, boxed<value>(num(0))}},
      {"attr(data-w PX)", css::attr{w, attr_types::length{units::unit::px{}}, std::nullopt}},
      {"attr(data-w %)", css::attr{w, attr_types::percent{}, std::nullopt}},
      {"attr(data-w, red)", css::attr{w, attr_types::string{}, boxed<value>(ident("red"))}},
      {"attr(data-w, url)", css::attr{w, attr_types::url{}, std::nullopt}},
      {"attr(data-w deg,1deg)", css::attr{w, attr_types::angle{units::angle_unit::deg}, boxed<value>(dim(1, "deg"))}},
      {"attr(data-w, length, 2px)", css::attr{w, attr_types::length{std::nullopt}, boxed<value>(dim(2, "px"))}},
      {"attr(p|href)", css::attr{xmlname::make_ns_name(xmlname::uri_to_xmlns("p"), "href"), std::nullopt,
                                 std::nullopt}},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.text);
    parse p(c.text);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.r.items, value_list{c.want});
  }
}

TEST(Attr, DeclaredPrefixUsesItsNamespace) {
  std::string text = "attr(s|href)";
  // Set up by hand because the parse struct starts parsing in its constructor, whereas the prefix
  // has to be in the map before parsing begins.
  info in = make_info(css::origin::author, base(), log::filename{"x"}, text);
  in.namespaces.ns_prefix_map["s"] = selector::ns::xmlns{xmlname::xmlns_svg};
  position pos = start_position(1, string_buffer_hint);
  values_result r = parse_value_list(in, stop_at_eof{}, values_context::toplevel, pos);
  ASSERT_TRUE(std::holds_alternative<no_values_warning>(r.warning));
  // The declared namespace replaces the one that would otherwise be made from the prefix text.
  const value want = css::attr{xmlname::make_ns_name(xmlname::xmlns_svg, "href"), std::nullopt, std::nullopt};
  EXPECT_EQ(r.items, value_list{want});
}

TEST(Attr, BadArguments) {
  using L = warnings::warning_location;
  struct row {
    const char* text;
    L where;
  };
  // Each text is followed by more of the declaration, which the recovery
  // must skip; texts cut off by the end of input are read as they stand.
  const row rows[] = {
      {"attr(1)", warnings::at_token{css_lexer::make_number(std::int64_t{1}, "1")}},
      {"attr(p|1)", warnings::after_token{css_lexer::make(kind::pipe)}},
      {"attr(x y)", warnings::at_token{css_lexer::make_text(kind::ident, "y")}},
      {"attr(x px y)", warnings::at_token{css_lexer::make_text(kind::ident, "y")}},
      {"attr(x, a b)", warnings::no_location{}},
      {"attr(x, a !important)", warnings::no_location{}},
      {"attr(x, a ] b)", warnings::at_token{css_lexer::make(kind::close_square)}},  // the fallback's parse error
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.text);
    // The added "z" shows that the rest of the declaration is dropped even where the fault was
    // found at the closing parenthesis.
    parse p(std::string(c.text) + " z; next", stop_at_close_brace{in_block_type::in_decl_block});
    auto w = p.warning<values_bad_argument>();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->function, "attr");
    EXPECT_EQ(w->location, c.where);
    EXPECT_TRUE(p.r.items.empty());
    EXPECT_EQ(p.r.stop.kind, kind::semicolon);
    EXPECT_EQ(next_nonspace_token(p.in, p.pos), css_lexer::make_text(kind::ident, "next"));
  }
  // Unlike blocks, var and calc, this function needs its closing parenthesis: the end of the input
  // is itself the fault reported.
  for (const char* text : {"attr(x, a", "attr(x"}) {
    SCOPED_TRACE(text);
    parse p(text);
    auto w = p.warning<values_bad_argument>();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->location, L{warnings::at_token{css_lexer::make(kind::eof)}});
  }
  // A fallback warning other than a parse error passes unchanged.
  parse p("attr(x, #zz)");
  // This differs from var, where the same bad colour in the fallback turns into a bad argument
  // without a location.
  EXPECT_TRUE(p.warning<values_bad_color>());
}

// ---- var() ----

TEST(Var, FormsAndFallbacks) {
  struct row {
    const char* text;
    value want;
  };
  // All that follows the first comma is one fallback, further commas included. A single value
  // stands as it is; several, or none, are wrapped in a list. "var(--a, )" thus has an empty
  // fallback. A missing parenthesis at the end of the input is accepted, and so is a name without
  // leading dashes.
  const row rows[] = {
      {"var(--a)", var("--a")},
      {"var( --a )", var("--a")},
      {"var(--a", var("--a")},
      {"var(--a, 1px 2px)", var("--a", values::values{{dim(1, "px"), dim(2, "px")}})},
      {"var(--a,red)", var("--a", ident("red"))},
      {"var(--a, )", var("--a", values::values{})},
      {"var(--a, 1, 2)", var("--a", values::values{{num(1), values::comma{}, num(2)}})},
      {"var(x)", var("x")},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.text);
    parse p(c.text);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.r.items, value_list{c.want});
  }
}

TEST(Var, BadArguments) {
  using L = warnings::warning_location;
  struct row {
    const char* text;
    L where;
  };
  // The comma directly before the parenthesis is refused, although a blank between the two makes
  // an empty fallback. Faults inside a fallback are reported without a location, whatever kind of
  // warning they began as.
  const row rows[] = {
      {"var(1)", warnings::at_token{css_lexer::make_number(std::int64_t{1}, "1")}},
      {"var(--a b)", warnings::at_token{css_lexer::make_text(kind::ident, "b")}},
      {"var(--a,)", warnings::no_location{}},
      {"var(--a, #zz)", warnings::no_location{}},
      {"var(--a, x !important)", warnings::no_location{}},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.text);
    parse p(std::string(c.text) + " b; next", stop_at_close_brace{in_block_type::in_decl_block});
    auto w = p.warning<values_bad_argument>();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->function, "var");
    EXPECT_EQ(w->location, c.where);
    EXPECT_EQ(p.r.stop.kind, kind::semicolon);
    EXPECT_EQ(next_nonspace_token(p.in, p.pos), css_lexer::make_text(kind::ident, "next"));
  }
}

// ---- calc() ----

TEST(Calc, TreesAndPrecedence) {
  // These leaves are shared between rows; op takes its operands by value, so each use builds its
  // tree from a copy.
  const calc_expr px1 = leaf(dim(1, "px")), px2 = leaf(dim(2, "px")), three = leaf(num(3));
  struct row {
    const char* text;
    calc_expr want;
  };
  // Operators of equal rank group to the left: 8px - 2px - 1px is (8 - 2) - 1, which is 5, where
  // grouping to the right would give 7. Parentheses shape the tree but add no node, while an inner
  // calc stays a leaf of its own.
  const row rows[] = {
      {"calc(1px + 2px * 3)", op(calc_op::calc_add, px1, op(calc_op::calc_mul, px2, three))},
      {"calc(8px - 2px - 1px)",
       op(calc_op::calc_sub, op(calc_op::calc_sub, leaf(dim(8, "px")), px2), px1)},
      {"calc(2px*3)", op(calc_op::calc_mul, px2, three)},
      {"calc(2px * 3 / 3)", op(calc_op::calc_div, op(calc_op::calc_mul, px2, three), three)},
      {"calc((1px + 2px) * 3)", op(calc_op::calc_mul, op(calc_op::calc_add, px1, px2), three)},
      {"calc( 1px )", px1},
      {"calc(1px", px1},
      {"CALC(var(--x) + 1px)", op(calc_op::calc_add, leaf(var("--x")), px1)},
      {"calc(1px + calc(2px))", op(calc_op::calc_add, px1, leaf(calc(px2)))},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.text);
    parse p(c.text);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.r.items, value_list{calc(c.want)});
  }
}

TEST(Calc, RejectedForms) {
  // Plus and minus need white space on both sides. In "1px +2px" the lexer has already made the
  // sign part of the number, so no operator is left between the operands. An asterisk needs no
  // blanks, as "2px*3" in the accepted forms shows.
  for (const char* text : {"calc(1px+ 2px)", "calc(1px +2px)", "calc(1px+2px)", "calc(1px 2px)", "calc()",
                           "calc(1px, 2px)", "calc(-(1px))", "calc(1px (2px))", "calc(1px +)", "calc(* 2)",
                           "calc((1px 2px) + 3px)"}) {
    SCOPED_TRACE(text);
    parse p(std::string(text) + " x; next", stop_at_close_brace{in_block_type::in_decl_block});
    auto w = p.warning<values_bad_argument>();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->function, "calc");
    // Whatever the fault and however deep it lies, the report names only the function and gives no
    // place.
    EXPECT_EQ(w->location, warnings::warning_location{warnings::no_location{}});
    EXPECT_EQ(p.r.stop.kind, kind::semicolon);
    EXPECT_EQ(next_nonspace_token(p.in, p.pos), css_lexer::make_text(kind::ident, "next"));
  }
}

// ---- Tokens and types ----

TEST(ValueTokens, RoundTripAndRefusals) {
  // Counts through the enumeration from zero, so it relies on delim being the last kind and on
  // there being no gaps; a kind added after delim would not be covered. Only at and delim carry
  // extra data, which has to survive the round trip too.
  for (int k = 0; k <= static_cast<int>(vt::kind::delim); ++k) {
    value_token t{static_cast<vt::kind>(k), k == static_cast<int>(vt::kind::at) ? "page" : "",
                  k == static_cast<int>(vt::kind::delim) ? U'?' : 0};
    auto back = token_to_value_token(value_token_to_token(t));
    ASSERT_TRUE(back) << k;
    EXPECT_EQ(*back, t) << k;
  }
  // These kinds either become values of their own or open, close, divide or end something, so they
  // must not turn into raw tokens; the conversion answers with an empty optional.
  for (kind k : {kind::eof, kind::slash, kind::comma, kind::open_square, kind::close_square, kind::open_brace,
                 kind::close_brace, kind::open_paren, kind::close_paren, kind::bad_url, kind::bad_string,
                 kind::ident, kind::string, kind::function, kind::hash, kind::url}) {
    EXPECT_FALSE(token_to_value_token(css_lexer::make(k))) << static_cast<int>(k);
  }
}

bool same_type(const std::optional<attr_type>& got, const attr_type& want) {
  // An empty result counts as different, which also keeps the dereference valid. A negative check
  // through this function therefore does not show that something was parsed.
  return got && unify_attr_type(*got, want);
}

TEST(AttrTypes, NamesUnitsAndCase) {
  EXPECT_TRUE(same_type(parse_attr_type_name("px"), attr_types::length{units::unit::px{}}));
  EXPECT_TRUE(same_type(parse_attr_type_name("pvmin"),
                        attr_types::length{units::unit::page{units::viewport_rel_unit::vmin}}));
  EXPECT_TRUE(same_type(parse_attr_type_name("length"), attr_types::length{std::nullopt}));
  EXPECT_TRUE(same_type(parse_attr_type_name("deg"), attr_types::angle{units::angle_unit::deg}));
  EXPECT_TRUE(same_type(parse_attr_type_name("font-family"), attr_types::font_family{}));
  EXPECT_FALSE(same_type(parse_attr_type_name("px"), attr_types::length{std::nullopt}));
  // The lookup by name expects lower case. Folding the case happens one step earlier, in
  // parse_attr_type, which accepts the same "PX" from a token below.
  EXPECT_FALSE(parse_attr_type_name("PX"));
  // The keyword lookup does not know units, though the lookup by name above covers both.
  EXPECT_FALSE(attr_type_keyword("px"));
  EXPECT_TRUE(same_type(parse_attr_type(css_lexer::make_text(kind::ident, "PX")),
                        attr_types::length{units::unit::px{}}));
  EXPECT_TRUE(same_type(parse_attr_type(css_lexer::make(kind::percent)), attr_types::percent{}));
}

// ---- Stray tokens ----

TEST(StrayTokens, FilterToleratesLegacySyntax) {
  parse p("progid:a.b(opacity=50)");
  ASSERT_TRUE(p.ok());
  value v = values_to_value(p.r.items);
  // The same value is judged differently by property name: filter lets the colon and "=" pass,
  // while for width the colon, the first stray token in the text, is returned.
  EXPECT_FALSE(find_stray_token("filter", v));
  EXPECT_EQ(find_stray_token("width", v), css_lexer::make(kind::colon));
  parse q("calc(1px + f(a | b))");
  ASSERT_TRUE(q.ok());
  // The tolerance for filter has limits: a bar is still found, here two levels down, inside a
  // function within calc.
  EXPECT_EQ(find_stray_token("filter", q.r.items[0]), css_lexer::make(kind::pipe));
  parse r("var(--x, a ~ b) attr(x, f(@y))");
  ASSERT_TRUE(r.ok());
  // The search also enters fallbacks, both that of var and, below, a function inside that of attr.
  // A value without raw tokens gives an empty result.
  EXPECT_EQ(find_stray_token("width", r.r.items[0]), css_lexer::make(kind::tilde));
  EXPECT_EQ(find_stray_token("width", r.r.items[1]), css_lexer::make_text(kind::at, "y"));
  EXPECT_FALSE(find_stray_token("width", ident("a")));
}

// ---- parse_value_string ----

TEST(ParseValueString, AcceptsOneOrSeveralValues) {
  // A single item is returned as it is, and several are wrapped in a list, as the next check
  // shows.
  EXPECT_EQ(parse_value_string(base(), "12px"), std::optional<value>(dim(12, "px")));
  EXPECT_EQ(parse_value_string(base(), " red  blue "),
            std::optional<value>(values::values{{ident("red"), ident("blue")}}));
  // Within braces the semicolon is an ordinary raw token, whereas the same text without them is
  // refused in the next test.
  EXPECT_EQ(parse_value_string(base(), "{a; b}"),
            std::optional<value>(block(simple_block_type::brace,
                                       {ident("a"), run({tok(vt::kind::space), tok(vt::kind::semicolon)}),
                                        ident("b")})));
  EXPECT_EQ(parse_value_string(base(), "A4 landscape"),
            std::optional<value>(values::values{{ident("A4"), ident("landscape")}}));
  EXPECT_EQ(parse_value_string(base(), "1in 2cm"),
            std::optional<value>(values::values{{dim(1, "in"), dim(2, "cm")}}));
  EXPECT_EQ(parse_value_string(base(), "#ff000080"), std::optional<value>(values::hexcolor{0xFF000080}));
}

TEST(ParseValueString, RejectsWarningsImportantStopsAndEmptyText) {
  // The function has no channel for warnings, so every kind of them, the suppressed ones included,
  // ends as an empty result. Text after a stop token is refused too, even a lone trailing
  // semicolon, and so is text that contains no value at all.
  for (const char* text : {"", "   ", "12px !important", "red;", "a; b", "#zz", "-x-f(1)", "expression(1)",
                           "red !ie", "a ) b", "calc(1px+2px)", "a ]", "/* only a comment */"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_value_string(base(), text));
  }
}

TEST(Depth, HostileNestingIsBoundedNotFatal) {
  // Deep enough that a recursion without a limit, one call per level, could exhaust the stack.
  const int n = 100000;
  for (const std::string& text :
       {std::string(n, '('), std::string(n, '['), std::string(n, '{'), "calc(" + std::string(n, '('),
        [&] {
          std::string s;
          for (int i = 0; i < n; ++i) s += "f(";
          return s;
        }(),
        [&] {
          std::string s;
          for (int i = 0; i < n; ++i) s += "var(--a,";
          return s;
        }(),
        [&] {
          // This text is flat, but its tree is not: additions group to the left, so each further
          // term adds a level, and a limit that counted only brackets would miss it.
          std::string s = "calc(1px";
          for (int i = 0; i < n; ++i) s += " + 1px";
          return s + ")";
        }()}) {
    EXPECT_FALSE(parse_value_string(base(), text)) << text.substr(0, 20);
    // The second run makes recovery pass over the same text. Which of the two warnings comes out
    // depends on the construct, so either is accepted.
    parse p(text + " ; next", stop_at_close_brace{in_block_type::in_decl_block});
    EXPECT_TRUE(p.warning<values_parse_error>() || p.warning<values_bad_argument>()) << text.substr(0, 20);
  }
}

TEST(Depth, ReasonableNestingIsRead) {
  // The limit itself is still allowed: exactly this many blocks around "a" are read, and the extra
  // pair added below is what tips it over.
  const int n = max_nesting_depth;
  std::string text = std::string(n, '(') + "a" + std::string(n, ')');
  auto v = parse_value_string(base(), text);
  ASSERT_TRUE(v);
  // One level deeper is refused, at the opening token that goes too deep.
  std::string deeper = "(" + text + ")";
  parse p(deeper);
  auto w = p.warning<values_parse_error>();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->location, warnings::warning_location{warnings::at_token{css_lexer::make(kind::open_paren)}});
  // After the refusal the remaining text is skipped to its end, since this stop condition knows no
  // earlier place to halt.
  EXPECT_EQ(p.r.stop.kind, kind::eof);
}

}  // namespace
}  // namespace zelvar::css::parser
