#include <gtest/gtest.h>

#include <string>

#include "css/syntax/parser.h"

namespace zelvar::css::parser {
namespace {

using css_lexer::kind;

// One parse over a text: the info and the position after the first token.
struct reader {
  std::string text;
  info in;
  position pos;
  css_lexer::token current;

  explicit reader(std::string t)
      : text(std::move(t)),
        in(make_info(css::origin::author, resource::locator::parse_absolute("http://example.com/a.css"),
                     log::filename{"a.css"}, text)),
        pos(start_position(1, string_buffer_hint)),
        current(read_token(in, pos)) {}

  css_lexer::token next() { return next_nonspace_token(in, pos); }
};

const stop_at eof_stop = stop_at_eof{};
const stop_at expr_stop = stop_at_expr{};
const stop_at decl_block = stop_at_close_brace{in_block_type::in_decl_block};
const stop_at simple_block = stop_at_close_brace{in_block_type::in_simple_block};
const stop_at paren = stop_at_close_paren{};
const stop_at square = stop_at_close_sqbracket{};

TEST(StopTokens, EachConditionStopsOnlyOnItsOwnClosers) {
  struct row {
    kind k;
    bool eof, expr, decl, simple, par, sq;
  };
  const row rows[] = {
      {kind::eof, true, true, true, true, true, true},
      {kind::semicolon, true, false, true, false, false, false},
      {kind::close_brace, false, false, true, true, false, false},
      {kind::close_paren, false, true, false, false, true, false},
      {kind::close_square, false, false, false, false, false, true},
      {kind::star, false, true, false, false, false, false},
      {kind::slash, false, true, false, false, false, false},
      {kind::space, false, true, false, false, false, false},
      {kind::plus, false, false, false, false, false, false},
      {kind::comma, false, false, false, false, false, false},
  };
  for (const row& r : rows) {
    css_lexer::token t = css_lexer::make(r.k);
    SCOPED_TRACE(static_cast<int>(r.k));
    EXPECT_EQ(is_stop_token(t, eof_stop), r.eof);
    EXPECT_EQ(is_stop_token(t, expr_stop), r.expr);
    EXPECT_EQ(is_stop_token(t, decl_block), r.decl);
    EXPECT_EQ(is_stop_token(t, simple_block), r.simple);
    EXPECT_EQ(is_stop_token(t, paren), r.par);
    EXPECT_EQ(is_stop_token(t, square), r.sq);
  }
  // Tokens with arguments never stop, even when they look like a closer.
  EXPECT_FALSE(is_stop_token(css_lexer::make_delim(U')'), paren));
}

TEST(ClosingToken, OnlyBracketsHaveOne) {
  EXPECT_EQ(closing_token(css_lexer::make(kind::open_square))->kind, kind::close_square);
  EXPECT_EQ(closing_token(css_lexer::make(kind::open_brace))->kind, kind::close_brace);
  EXPECT_EQ(closing_token(css_lexer::make(kind::open_paren))->kind, kind::close_paren);
  EXPECT_FALSE(closing_token(css_lexer::make_text(kind::function, "f")));
  EXPECT_FALSE(closing_token(css_lexer::make(kind::close_paren)));
}

TEST(Info, DefaultsAndNamespaceFlag) {
  reader r("x");
  EXPECT_EQ(r.in.namespaces, default_namespaces());
  EXPECT_TRUE(std::holds_alternative<selector::ns::any>(r.in.namespaces.ns_default));
  EXPECT_TRUE(r.in.namespaces.ns_prefix_map.empty());
  EXPECT_TRUE(r.in.default_ns_on_subject);
  info off = with_default_ns_on_subject(r.in, false);
  EXPECT_FALSE(off.default_ns_on_subject);
  EXPECT_EQ(with_default_ns_on_subject(r.in, true), r.in);
}

TEST(SkipToClose, NestedClosersDoNotCount) {
  {
    reader r("a { b } c } d");
    skip_to_close(r.in, r.pos, kind::close_brace);
    EXPECT_EQ(r.next(), css_lexer::make_text(kind::ident, "d"));
  }
  {
    reader r("x f(}) } e");  // the function swallows its own "}"
    skip_to_close(r.in, r.pos, kind::close_brace);
    EXPECT_EQ(r.next(), css_lexer::make_text(kind::ident, "e"));
  }
  {
    reader r("a b c");
    skip_to_close(r.in, r.pos, kind::close_brace);
    EXPECT_EQ(r.next().kind, kind::eof);
  }
}

TEST(SkipToClose, HostileNestingIsSkippedWithoutRecursion) {
  reader r("x" + std::string(200000, '(') + std::string(100000, '[') + "}");
  skip_to_close(r.in, r.pos, kind::close_brace);
  EXPECT_EQ(r.next().kind, kind::eof);
}

TEST(SkipBlockIfOpen, SkipsTheWholeBlockOrJustTheToken) {
  reader r("[a (b] c)] d");
  skip_block_if_open(r.in, r.pos, r.current);
  EXPECT_EQ(r.next(), css_lexer::make_text(kind::ident, "d"));
  reader plain("a b");
  skip_block_if_open(plain.in, plain.pos, plain.current);
  EXPECT_EQ(plain.next(), css_lexer::make_text(kind::ident, "b"));
}

TEST(SkipAtRule, EndsAfterSemicolonOrBlock) {
  struct row {
    const char* text;
    stop_at stop;
    css_lexer::token want;
  };
  const row rows[] = {
      {"foo bar; x", eof_stop, css_lexer::make_text(kind::ident, "x")},
      {"foo { a; b } x", eof_stop, css_lexer::make_text(kind::ident, "x")},
      {"foo f(;) [;] (;); x", eof_stop, css_lexer::make_text(kind::ident, "x")},
      {"foo } x", decl_block, css_lexer::make(kind::close_brace)},
      {"foo } bar; x", eof_stop, css_lexer::make_text(kind::ident, "x")},  // a stray "}" at the top level
      {"foo bar", eof_stop, css_lexer::make(kind::eof)},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.text);
    reader r(c.text);
    EXPECT_EQ(skip_at_rule(r.in, r.pos, c.stop, r.current), c.want);
  }
}

TEST(SkipDeclaration, StopsAtTheNextStopTokenUnconsumed) {
  {
    reader r("a (b; c) d; e");
    EXPECT_EQ(skip_declaration(r.in, r.pos, decl_block, r.current).kind, kind::semicolon);
    EXPECT_EQ(r.next(), css_lexer::make_text(kind::ident, "e"));
  }
  {
    reader r("(b; c) d; e");  // the current token opens the block
    EXPECT_EQ(skip_declaration(r.in, r.pos, decl_block, r.current).kind, kind::semicolon);
    EXPECT_EQ(r.next(), css_lexer::make_text(kind::ident, "e"));
  }
  {
    reader r("; e");
    auto before = r.pos.ofs;
    EXPECT_EQ(skip_declaration(r.in, r.pos, decl_block, r.current).kind, kind::semicolon);
    EXPECT_EQ(r.pos.ofs, before);
  }
  {
    reader r("a {b; c} ; d } e");  // inside a simple block ";" does not stop
    EXPECT_EQ(skip_declaration(r.in, r.pos, simple_block, r.current).kind, kind::close_brace);
    EXPECT_EQ(r.next(), css_lexer::make_text(kind::ident, "e"));
  }
}

TEST(SkipToStopToken, ReadsPastBlocksToTheStop) {
  reader r("a [ ) ] ) b");
  EXPECT_EQ(skip_to_stop_token(r.in, r.pos, paren).kind, kind::close_paren);
  EXPECT_EQ(r.next(), css_lexer::make_text(kind::ident, "b"));
}

TEST(Position, LinesAreCountedFromTheStart) {
  reader r("a\n\nb");
  EXPECT_EQ(r.pos.ln, 1);
  r.next();
  EXPECT_EQ(r.pos.ln, 3);
}

}  // namespace
}  // namespace zelvar::css::parser
