#include "prepack/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "base/abort.h"
#include "base/utf8.h"
#include "support/kept_log.h"
#include "unicode/bidi.h"
#include "xml/dom.h"

namespace zelvar::prepack::text {
namespace {

using css::text::white_space;

struct style_edit {
  std::function<void(css::style::misc_inh_props&)> inh;
  std::function<void(css::text::text_props&)> text;
  std::function<void(css::style::misc_uninh_props&)> uninh;
  std::function<void(css::style::style&)> whole;
};

css::style::style_ptr make_style(const style_edit& e, const css::style::style_ptr& base = css::style::initial_style()) {
  auto s = std::make_shared<css::style::style>(*base);
  auto mi = std::make_shared<css::style::misc_inh_props>(*s->misc_inh_props);
  if (e.inh) e.inh(*mi);
  s->misc_inh_props = mi;
  auto tx = std::make_shared<css::text::text_props>(*s->text);
  if (e.text) e.text(*tx);
  s->text = tx;
  auto mu = std::make_shared<css::style::misc_uninh_props>(*s->misc_uninh_props);
  if (e.uninh) e.uninh(*mu);
  s->misc_uninh_props = mu;
  if (e.whole) e.whole(*s);
  return s;
}

css::style::style_ptr ws_style(white_space ws) {
  return make_style({[ws](auto& m) { m.mi_white_space = ws; }, {}, {}, {}});
}
css::style::style_ptr rtl_style(css::box::unicode_bidi ub = css::box::unicode_bidi::normal,
                                const css::style::style_ptr& base = css::style::initial_style()) {
  return make_style({[](auto& m) { m.mi_direction = css::box::direction::rtl; }, {},
                     [ub](auto& m) { m.mu_unicode_bidi = ub; }, {}},
                    base);
}

span txt(std::string_view s) { return span_alt::text{textbuf::from_string(s)}; }
span nested(const css::style::style_ptr& s, std::vector<span> content) {
  nested_span n;
  n.span_content = spans(std::move(content));
  n.span_style = s;
  return n;
}
span expansion(std::vector<span> content) {
  span_alt::expansion_text_span x;
  x.expansion_text_content = spans(std::move(content));
  return x;
}
span inline_block(const css::style::style_ptr& s) {
  block b;
  b.block_style = s;
  return span_alt::inline_block{shared<block>(std::move(b))};
}

// A line of text for a span list: "t" text, ! and ~ after a piece ending at
// a hard or soft hyphen, separators by short names, [ ] a nested span
// (b2[ for a bidi span at level 2, 1[ for another span given level 1),
// X[ ] an expansion text, IB an inline block.
std::string dump(const spans& list) {
  std::string out;
  for (const span& s : *list) {
    if (!out.empty()) out += ' ';
    if (auto* n = std::get_if<nested_span>(&s)) {
      if (std::holds_alternative<element_origin_alt::bidi_span>(n->span_element_origin)) out += 'b';
      if (n->span_direction) out += std::to_string(*n->span_direction);
      out += "[" + dump(n->span_content) + "]";
    } else if (auto* x = std::get_if<span_alt::expansion_text_span>(&s)) {
      out += "X[" + dump(x->expansion_text_content) + "]";
    } else if (auto* t = std::get_if<span_alt::text>(&s)) {
      out += '"' + utf8::code_points_to_string(chars_of(*t)) + '"';
    } else if (auto* h = std::get_if<span_alt::text_with_hyphen>(&s)) {
      const auto& [piece, type] = *h;
      out += '"' + textbuf::to_string(piece.buf()) + '"' + (type == hyphen_type::hard ? "!" : "~");
    } else if (auto* sp = std::get_if<span_alt::sep>(&s)) {
      static const char* const names[] = {"nl", "ws", "nws", "pre", "zwsp", "wo", "cjk", "cl"};
      out += names[sp->value.index()];
      if (auto* c = std::get_if<separator_alt::charlike_space>(&sp->value)) out += "(" + codepoint::to_u_plus(c->ch) + ")";
    } else if (std::holds_alternative<span_alt::inline_block>(s)) {
      out += "IB";
    } else if (auto* f = std::get_if<span_alt::footnote>(&s)) {
      out += "FN{" + (f->call ? dump(spans(std::vector<span>{**f->call})) : std::string()) + "}";
    } else if (std::holds_alternative<span_alt::gen_content>(s)) {
      out += "GC";
    } else {
      out += "?";
    }
  }
  return out;
}

// The spans with the facts of every text known, as the element walk gives
// them.
std::vector<span> with_facts(std::vector<span> list) {
  for (span& s : list) {
    if (auto* t = std::get_if<span_alt::text>(&s)) t->value.set_facts(scan_text(t->value.chars()));
    else if (auto* n = std::get_if<nested_span>(&s)) n->span_content = spans(with_facts(*n->span_content));
  }
  return list;
}

struct text_fixture : ::testing::Test {
  test::kept_log log;
  resource::loader::loader loader = test::make_loader(log.handle);
  std::string run(const css::style::style_ptr& s, std::vector<span> input) {
    const spans in(std::move(input));
    std::string out = dump(text_to_spans(loader, log.handle, s, in));
    // Texts whose facts are known give the same spans as texts scanned anew.
    EXPECT_EQ(dump(text_to_spans(loader, log.handle, s, spans(with_facts(*in)))), out);
    // Spans given up, whose containers are moved, give what lent ones give.
    std::vector<span> own = with_facts(*in);
    EXPECT_EQ(dump(text_to_spans_given(loader, log.handle, s, own)), out);
    // Without bidi, the single walk gives what the two steps give one
    // after the other.
    if (css::style::direction(*s) == css::box::direction::ltr &&
        css::style::unicode_bidi(*s) != css::box::unicode_bidi::bidi_override &&
        std::none_of(in->begin(), in->end(), [](const span& x) { return needs_bidi(x); })) {
      const spans breaks = insert_break_opportunities(loader, log.handle, s, css::text::word_break::keep_all,
                                                      std::nullopt, in);
      EXPECT_EQ(dump(process_white_space(*s, true, breaks).second), out);
    }
    return out;
  }
};

using TextToSpans = text_fixture;

TEST_F(TextToSpans, WhiteSpaceByMode) {
  auto tab4 = make_style({[](auto& m) { m.mi_white_space = white_space::pre; }, [](auto& t) { t.tab_size = 4; }, {}, {}});
  auto huge_tab =
      make_style({[](auto& m) { m.mi_white_space = white_space::pre; }, [](auto& t) { t.tab_size = 1 << 30; }, {}, {}});
  struct row {
    css::style::style_ptr style;
    const char* text;
    const char* expected;
  };
  const row rows[] = {
      {ws_style(white_space::normal), "a  b", R"("a" ws "b")"},
      {ws_style(white_space::normal), "  a \n\t", R"("a" ws)"},
      {ws_style(white_space::nowrap), "a \n b", R"("a" nws "b")"},
      {ws_style(white_space::pre), "a\r\nb", R"("a" nl "b")"},
      {tab4, "a\tb", R"("a" pre pre pre pre "b")"},
      {ws_style(white_space::pre_wrap), "a  b", R"("a" wo pre pre wo "b")"},
      {ws_style(white_space::pre_wrap), "a \u200Bb ", R"("a" wo pre zwsp "b" wo pre wo)"},
      {ws_style(white_space::pre_line), "a  \n  b", R"("a" ws nl "b")"},
      {ws_style(white_space::normal), "a\u200Bb", R"("a" zwsp "b")"},
      {ws_style(white_space::pre), "a\u200Bb", R"("a" "b")"},
      {ws_style(white_space::pre), "a\u200Eb", R"("ab")"},
      // A right-to-left mark opens a run of its own even though it is then
      // removed.
      {ws_style(white_space::pre_wrap), "a\u200Fb", R"("a" b1[] "b")"},
      {ws_style(white_space::normal), "a\u2003b", R"("a" cl(U+2003) wo "b")"},
      {ws_style(white_space::normal), "a\u00A0b", R"("a" cl(U+00A0) "b")"},
      {ws_style(white_space::pre), "a\u2003b", R"("a" cl(U+2003) "b")"},
      {ws_style(white_space::normal), "a\u2007b", "\"a\u2007b\""},
      {ws_style(white_space::normal), "co-op hy\u00ADphen", R"("co-"! "op" ws "hy"~ "phen")"},
      {ws_style(white_space::pre), "co-op hy\u00ADphen", R"("co-op" pre "hyphen")"},
      {ws_style(white_space::normal), "a\r\nb", R"("a" ws "b")"},
      {ws_style(white_space::normal), "a\rb", R"("a" "b")"},
      // Words past U+00A0 or with a hyphen-minus after such a character.
      {ws_style(white_space::normal), "caf\u00E9-au na\u00EFve \u00ABx\u00BB",
       "\"caf\u00E9-\"! \"au\" ws \"na\u00EFve\" ws \"\u00ABx\u00BB\""},
      // A hyphen-minus seen before a space-like character that ends the word.
      {ws_style(white_space::normal), "co-op\u2002x", R"("co-"! "op" cl(U+2002) wo "x")"},
  };
  for (const row& r : rows) EXPECT_EQ(run(r.style, {txt(r.text)}), r.expected) << r.text;
  std::string tabs = run(huge_tab, {txt("\t")});
  EXPECT_EQ(tabs.size(), std::string("pre ").size() * 1000 - 1);
}

TEST_F(TextToSpans, CollapsingCrossesSpans) {
  auto normal = css::style::initial_style();
  auto flt = make_style({{}, {}, {}, [](auto& s) { s.float_placement = css::box::float_placement_left{}; }});
  auto no_hyphens = make_style({[](auto& m) { m.mi_hyphens = css::text::hyphens::none; }, {}, {}, {}});
  EXPECT_EQ(run(normal, {txt("a "), nested(normal, {txt(" b ")}), txt(" c")}), R"("a" ws ["b" ws] "c")");
  EXPECT_EQ(run(normal, {txt("a "), inline_block(normal), txt(" b")}), R"("a" ws IB ws "b")");
  EXPECT_EQ(run(normal, {txt("a "), inline_block(flt), txt(" b")}), R"("a" ws IB "b")");
  // A breakable space-like character ending a span allows a break after it.
  EXPECT_EQ(run(normal, {nested(normal, {txt("a\u2002")}), txt("b")}), R"(["a" cl(U+2002)] wo "b")");
  EXPECT_EQ(run(normal, {nested(normal, {txt("a\u00A0")}), txt("b")}), R"(["a" cl(U+00A0)] "b")");
  // So does one ending the text before, in the same list; a plain text
  // after it still collapses its own spaces and cuts its hyphenated words.
  EXPECT_EQ(run(normal, {txt("a\u2002"), txt("co-op  x\r\n")}), R"("a" cl(U+2002) wo "co-"! "op" ws "x" ws)");
  EXPECT_EQ(run(no_hyphens, {txt("hy\u00ADphen")}), R"("hyphen")");
}

TEST_F(TextToSpans, BreakOpportunities) {
  auto break_all = make_style({{}, [](auto& t) { t.word_break = css::text::word_break::break_all; }, {}, {}});
  auto keep_all = make_style({{}, [](auto& t) { t.word_break = css::text::word_break::keep_all; }, {}, {}});
  auto normal = css::style::initial_style();
  auto fractions = make_style({{}, {}, {}, [](auto& s) {
    auto fp = std::make_shared<css::fonts::font_props>(*s.font_props);
    css::fonts::numeric_set set;
    set.fractions = css::fonts::numeric_fractions::numeric_fractions_diagonal;
    fp->variant_numeric = set;
    s.font_props = fp;
  }});
  EXPECT_EQ(run(break_all, {txt("abc")}), R"("a" wo "b" wo "c")");
  EXPECT_EQ(run(normal, {txt("\u6F22\u5B57")}), "\"\u6F22\" cjk \"\u5B57\"");
  EXPECT_EQ(run(keep_all, {txt("\u6F22\u5B57")}), "\"\u6F22\u5B57\"");
  // The boundary between spans is tested too, under the mode before it.
  EXPECT_EQ(run(normal, {txt("\u6F22"), nested(normal, {txt("\u5B57")})}), "\"\u6F22\" [cjk \"\u5B57\"]");
  // A text with no East Asian character of its own still has its first
  // boundary tested, under the mode of the text before; one with such a
  // character further in is tested throughout.
  EXPECT_EQ(run(normal, {txt("\u6F22"), nested(normal, {txt("ab")})}), "\"\u6F22\" [cjk \"ab\"]");
  EXPECT_EQ(run(break_all, {txt("a"), nested(normal, {txt("bc")})}), R"("a" [wo "bc"])");
  EXPECT_EQ(run(normal, {txt("ab\u6F22\u5B57")}), "\"ab\" cjk \"\u6F22\" cjk \"\u5B57\"");
  EXPECT_EQ(run(normal, {txt("and/or 1/23 1/2")}), R"("and/" zwsp "or" ws "1/" zwsp "23" ws "1/2")");
  EXPECT_EQ(run(fractions, {txt("1/23 a/bc")}), R"("1/23" ws "a/" zwsp "bc")");
}

TEST_F(TextToSpans, Transform) {
  auto upper = make_style({{}, [](auto& t) { t.text_transform = css::text::text_transform::uppercase; }, {}, {}});
  auto cap = make_style({{}, [](auto& t) { t.text_transform = css::text::text_transform::capitalize; }, {}, {}});
  auto replace = make_style({{}, [](auto& t) { t.zelvar_text_replace = {{"ab", "x y"}}; }, {}, {}});
  EXPECT_EQ(run(upper, {txt("stra\u00DFe ab")}), R"("STRASSE" ws "AB")");
  EXPECT_EQ(run(cap, {txt("one (two)")}), R"x("One" ws "(Two)")x");
  // Replacement runs before white space is processed, within one span.
  EXPECT_EQ(run(replace, {txt("ab a"), txt("b")}), R"("x" ws "y" ws "a" "b")");
}

// Uppercase text is left as it is by an uppercase transform, but goes
// through the general loop rather than the one for untransformed ordinary
// text: the two must make the same items.
TEST_F(TextToSpans, OrdinaryTextLoopMatchesGeneralLoop) {
  auto upper = make_style({{}, [](auto& t) { t.text_transform = css::text::text_transform::uppercase; }, {}, {}});
  auto normal = css::style::initial_style();
  const std::vector<std::vector<span>> inputs = {
      {txt(" A  B \r\n")},
      {txt("\tCO-OP X")},
      {txt("A\rB")},
      // A plain word right after a breakable space-like character ending
      // the text before.
      {txt("A\u2002"), txt("B")},
      // Words read eight characters at a time: white space or a hyphen
      // inside a stride, words ending with the text or a stride, and
      // control characters, which stop a stride without ending a word.
      {txt("ABCDEFGH IJKLMNOPQ RSTUVWXYZ0123456 789ABCDEFGHIJK")},
      {txt("ABCDEFGHIJKLMNOP\tQRSTUVWXYZ01234\n56789ABCDEFGHIJKLMNOPQRS\rTUV")},
      {txt("ABCDEFG-HIJKLMNOP -ABCDEFGHIJ ABCDEFGHIJ- ABCDEFGHIJK-LMNOPQRSTUVW- X")},
      {txt("ABCDE FG-HIJKL MNOPQRSTUVWX-YZ ABCDEFGH-")},
      {txt("ABCDEFGHI\x01JKLMNOPQ\x1F RSTUVWX\x0B-YZ ABCDEFGHIJKLMNOP\x7F ABC")},
  };
  for (const auto& input : inputs) {
    const std::string general = run(upper, input);
    EXPECT_EQ(run(normal, input), general) << general;
  }
}

// A word with a character from U+00A0 up, no hyphen-minus, soft hyphen or
// directional mark is put as it stands; under an uppercase transform that
// leaves it alone, it goes through the word handling instead. Both must
// make the same items, under every white-space mode and with or without
// hyphenation, next to the words that do need the handling.
TEST_F(TextToSpans, UntouchedWordsMatchTheWordHandling) {
  const std::vector<std::string> texts = {
      "CAF\u00C9 \u00C9T\u00C9",  // accented Latin
      "\u05D0\u05D1\u05D2 \u0416\u0418\u0417\u041D\u042C \u03A3\u039F\u03A6\u0399\u0391",
      "\u00C9\u00ADT\u00C9 CO\u00AD-OP \u00C9-T\u00C9",  // soft hyphens and hyphen-minus
      "\u00C9\u200ET\u00C9 \u05D0\u200F\u05D1 A\u200EB",  // directional marks
      "\u00C9\u2002\u00C9\u200B\u00C9\u00A0\u00C9",  // space-like characters between words
      "\u00C9\tX  \u00C9\n\u00C9",
  };
  const white_space modes[] = {white_space::normal, white_space::pre, white_space::nowrap,
                               white_space::pre_wrap, white_space::pre_line};
  for (const white_space ws : modes) {
    for (const auto h : {css::text::hyphens::manual, css::text::hyphens::none}) {
      const auto set = [&](auto& m) {
        m.mi_white_space = ws;
        m.mi_hyphens = h;
      };
      const auto normal = make_style({set, {}, {}, {}});
      const auto upper =
          make_style({set, [](auto& t) { t.text_transform = css::text::text_transform::uppercase; }, {}, {}});
      for (const std::string& t : texts) {
        const std::string general = run(upper, {txt(t)});
        EXPECT_EQ(run(normal, {txt(t)}), general) << t << " " << static_cast<int>(ws) << " " << static_cast<int>(h);
      }
    }
  }
}

// The ordinary-text loop reads a word eight characters at a time. Texts lie
// side by side in one block, so a stride that read one character past its
// text would take in the next text's first character; and each place of a
// stride must tell white space, a control character and a hyphen-minus
// apart as the general loop does.
TEST_F(TextToSpans, OrdinaryTextStrides) {
  auto upper = make_style({{}, [](auto& t) { t.text_transform = css::text::text_transform::uppercase; }, {}, {}});
  auto normal = css::style::initial_style();
  // Texts cut out of a longer block of letters: each ends where its word
  // does, whatever the characters after it in the block.
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz";
  const span_text whole(textbuf::from_string(letters));
  for (std::uint32_t from = 0; from < 8; ++from) {
    for (std::uint32_t n = 1; n <= 44; ++n) {
      ASSERT_LT(from + n, letters.size());
      EXPECT_EQ(run(normal, {span_alt::text{span_text(whole.block(), from, n)}}),
                '"' + letters.substr(from, n) + '"')
          << from << "+" << n;
    }
  }
  // A word of each length up to two strides, a hyphen-minus at each of its
  // places or none, the character that stops it, and what follows that:
  // the same items as the general loop.
  const std::string stoppers[] = {" ", "\t", "\n", "\r", "\x01", "\x1F", "-"};
  const std::string afters[] = {"", "-", "\u0085", "\u009F-"};
  for (size_t length = 1; length <= 17; ++length) {
    for (size_t hyphen = 0; hyphen <= length; ++hyphen) {
      std::string word = letters.substr(0, length);
      if (hyphen < length) word[hyphen] = '-';
      for (const std::string& stopper : stoppers) {
        for (const std::string& after : afters) {
          const std::string text = word + stopper + after + "XYZ";
          const std::string general = run(upper, {txt(text)});
          EXPECT_EQ(run(normal, {txt(text)}), general) << length << " " << hyphen << " " << general;
        }
      }
    }
  }
}

TEST_F(TextToSpans, Bidi) {
  auto ltr = css::style::initial_style();
  auto rtl = rtl_style();
  auto rtl_override = rtl_style(css::box::unicode_bidi::bidi_override);
  auto embed_rtl = rtl_style(css::box::unicode_bidi::embed);
  struct row {
    css::style::style_ptr block;
    std::vector<span> input;
    const char* expected;
  };
  const row rows[] = {
      {rtl, {txt("abc")}, R"(b2["abc"])"},
      {rtl, {txt("\u05D0(\u05D1")}, "\"\u05D0)\u05D1\""},
      {ltr, {txt("a \u05D0\u05D1 c")}, "\"a\" ws b1[\"\u05D0\u05D1\"] ws \"c\""},
      // A plain left-to-right paragraph is left alone, embedding controls
      // in the text have no effect and disappear.
      {ltr, {txt("a(b)")}, R"x("a(b)")x"},
      {ltr, {txt("a\u202Eb\u202C")}, R"("ab")"},
      // Arabic-Indic digits resolve even without a right-to-left letter.
      {ltr, {txt("\u0663 \u0664")}, "b1[b2[\"\u0663\"] ws b2[\"\u0664\"]]"},
      {rtl_override, {txt("a(b")}, R"("a)b")"},
      // Under an override a control in the text still disappears, and the
      // characters on either side of it come out as one text.
      {rtl_override, {txt("a(\u202Cb)")}, R"("a)b(")"},
      // Digits and separators resolve one by one (a separator looks at its
      // single neighbours); after right-to-left letters the digits rise.
      {ltr, {txt("ab 1,2 \u05D0\u05D1 3.4")}, "\"ab\" ws \"1,2\" ws b1[\"\u05D0\u05D1\" ws b2[\"3.4\"]]"},
      // An embedding keeps its span and gives it the level.
      {ltr, {txt("a"), nested(embed_rtl, {txt("\u05D0\u05D1")})}, "\"a\" 1[b1[\"\u05D0\u05D1\"]]"},
      {ltr, {txt("a"), nested(embed_rtl, {txt("bc")})}, R"("a" 2["bc"])"},
      // An empty one stands as one right-to-left unit, raised a level, and
      // goes on whole; so does one that holds only controls.
      {ltr, {txt("a "), nested(embed_rtl, {}), txt(" b")}, R"("a" ws b1[[]] ws "b")"},
      {ltr, {txt("a "), nested(embed_rtl, {txt("\u202B")}), txt(" b")}, "\"a\" ws b1[[\"\u202B\"]] ws \"b\""},
      {ltr, {txt("a "), nested(ltr, {nested(embed_rtl, {})})}, R"("a" ws 1[b1[[]]])"},
      // A span cut by a change of level reappears once per piece.
      {ltr, {nested(ltr, {txt("a\u05D0")})}, "0[\"a\" b1[\"\u05D0\"]]"},
      {rtl, {txt("\u05D0 "), nested(ltr, {txt("ab \u05D1")})}, "\"\u05D0\" ws 2[b2[\"ab\"]] 1[ws \"\u05D1\"]"},
      // An expansion text embeds at its paragraph's direction, one level up;
      // each stretch of it gets a style of its own for the bidi spans
      // opened inside, and an embedding inside it goes one level further.
      {ltr,
       {txt("a "), expansion({txt("\u05D0\u05D1")}), txt(" b "),
        expansion({txt("\u05D2 c"), nested(embed_rtl, {txt("\u05D3 d")})})},
       "\"a\" ws X[b3[\"\u05D0\u05D1\"]] ws \"b\" ws X[b3[\"\u05D2\"] ws \"c\" 3[b3[\"\u05D3\" ws b4[\"d\"]]]]"},
      // One inside another: the outer one's style is still read after the
      // inner one's is made.
      {ltr, {expansion({txt("\u05D0 "), expansion({txt("\u05D1")}), txt(" \u05D2")})},
       "X[b3[\"\u05D0\"] ws X[b5[\"\u05D1\"]] ws b3[\"\u05D2\"]]"},
  };
  for (const row& r : rows) EXPECT_EQ(run(r.block, r.input), r.expected);
}

// Words point into the text spans they were cut from, or into blocks the
// paragraph's step fills; either way they stay whole once the input is gone.
TEST_F(TextToSpans, WordsOutliveTheirInput) {
  auto upper = make_style({{}, [](auto& t) { t.text_transform = css::text::text_transform::uppercase; }, {}, {}});
  struct row {
    css::style::style_ptr block;
    const char* text;
    const char* expected;
  };
  const row rows[] = {
      {css::style::initial_style(), "one two  three", R"("one" ws "two" ws "three" [ws "tail"])"},
      {upper, "one two", R"("ONE" ws "TWO" [ws "tail"])"},
      {css::style::initial_style(), "a\u200Eb cd", R"("ab" ws "cd" [ws "tail"])"},
      {rtl_style(), "\u05D0\u05D1 (x) \u05D2",
       "\"\u05D0\u05D1\" ws \")\" b2[\"x\"] \"(\" ws \"\u05D2\" 1[ws] 2[b2[\"tail\"]]"},
  };
  for (const row& r : rows) {
    spans out;
    {
      const spans in(std::vector<span>{txt(r.text), nested(css::style::initial_style(), {txt(" tail")})});
      out = text_to_spans(loader, log.handle, r.block, in);
    }
    EXPECT_EQ(dump(out), r.expected) << r.text;
  }
}

// Through bidi, words still point into the text they were cut from, at an
// odd level too when nothing in them has a mirrored form; words with a
// mirrored character, and a run the removal of an embedding control has cut
// in two, are copied.
TEST_F(TextToSpans, BidiWordsInPlaceOrCopied) {
  const span input = txt("ab \u05D0\u05D1 c\u202Ad \u05D2(\u05D3");
  const auto& block = std::get<span_alt::text>(input).value.block();
  const spans out = text_to_spans(loader, log.handle, css::style::initial_style(), spans(std::vector<span>{input}));
  ASSERT_EQ(dump(out), "\"ab\" ws b1[\"\u05D0\u05D1\"] ws \"cd\" ws b1[\"\u05D2)\u05D3\"]");
  const auto block_of = [](const span& s) { return std::get<span_alt::text>(s).value.block(); };
  EXPECT_EQ(block_of((*out)[0]), block);
  EXPECT_EQ(block_of(std::get<nested_span>((*out)[2]).span_content->front()), block);
  EXPECT_NE(block_of((*out)[4]), block);
  EXPECT_NE(block_of(std::get<nested_span>((*out)[6]).span_content->front()), block);
}

// A run at an odd level is copied with its characters mirrored only when
// one of its units is of class ON: no character of any other class has a
// mirrored form.
TEST(TextSpans, OnlyNeutralCharactersMirror) {
  size_t mirroring = 0;
  for (unicode c = 0; c <= 0x10FFFF; ++c) {
    if (c == 0xD800) c = 0xE000;
    if (zelvar::unicode::bidi::mirror_or_self(c) == c) continue;
    ++mirroring;
    ASSERT_EQ(zelvar::unicode::bidi::char_bidi_class(c), zelvar::unicode::bidi::bidi_class::on)
        << codepoint::to_u_plus(c);
  }
  EXPECT_GT(mirroring, 300u);  // brackets, quotation marks, mathematical operators
}

TEST(TextSpans, StoreKeepsEveryCopyWhole) {
  span_text_store store;
  store.expect(3);
  const std::u32string words[] = {U"ab", U"c", U"defgh", U"", U"ij"};
  std::vector<span_text> made;
  for (const auto& w : words) made.push_back(store.copy(w));
  for (size_t i = 0; i < made.size(); ++i) {
    EXPECT_EQ(made[i], span_text(textbuf::textbuf{unicodes(words[i].begin(), words[i].end())})) << i;
    EXPECT_EQ(made[i].empty(), words[i].empty());
  }
  // The first two share a block; the third did not fit in it.
  EXPECT_EQ(made[0].block(), made[1].block());
  EXPECT_NE(made[1].block(), made[2].block());
  // A piece shares its whole's block and compares by its characters.
  const span_text piece = piece_of(made[2], made[2].chars().subspan(1, 2));
  EXPECT_EQ(piece, span_text(textbuf::from_string("ef")));
  EXPECT_EQ(piece.block(), made[2].block());
  EXPECT_TRUE(lies_in(made[2], piece.chars()));
  EXPECT_FALSE(lies_in(made[0], piece.chars()));
  EXPECT_LT(made[0], made[1]);
  EXPECT_LT(span_text(textbuf::from_string("a")), made[0]);
}

// Texts filled in place share the store's blocks: each keeps what it wrote,
// room it was lent and did not use goes to the next, and a text longer than
// the least block gets a block of its own size.
TEST(TextSpans, StoreFillsTextsWhereTheyStay) {
  span_text_store store(8);
  const auto decoded = [&](std::string_view bytes) {
    return store.fill(bytes.size(), [&](char32_t* out) { return utf8::decode_into(bytes, out); });
  };
  const span_text a = decoded("ab");
  const span_text b = decoded("\xC3\xA9t\xC3\xA9");  // five bytes, three characters
  const span_text c = decoded("");
  const span_text d = decoded("0123456789");
  const span_text e = decoded("x");
  EXPECT_EQ(a, span_text(textbuf::from_string("ab")));
  EXPECT_EQ(b, span_text(textbuf::from_string("\xC3\xA9t\xC3\xA9")));
  EXPECT_TRUE(c.empty());
  EXPECT_EQ(d, span_text(textbuf::from_string("0123456789")));
  EXPECT_EQ(e, span_text(textbuf::from_string("x")));
  EXPECT_EQ(a.block(), b.block());
  EXPECT_EQ(b.chars().data(), a.chars().data() + a.size());
  EXPECT_NE(d.block(), a.block());
  EXPECT_NE(e.block(), d.block());
}

// Texts that follow one another in a block join into a range of it; any
// others are copied; empty texts count for nothing.
TEST(TextSpans, JoinedKeepsContiguousTextsInTheirBlock) {
  span_text_store store(64);
  const span_text ab = store.copy(std::u32string_view(U"ab"));
  const span_text cd = store.copy(std::u32string_view(U"cd"));
  const span_text own(textbuf::from_string("ef"));
  const auto same = [](const span_text& t) -> const span_text& { return t; };
  const std::vector<span_text> contiguous{ab, span_text{}, cd};
  const span_text abcd = joined(contiguous, same);
  EXPECT_EQ(abcd, span_text(textbuf::from_string("abcd")));
  EXPECT_EQ(abcd.block(), ab.block());
  const std::vector<span_text> apart{cd, ab, own};
  const span_text cdabef = joined(apart, same);
  EXPECT_EQ(cdabef, span_text(textbuf::from_string("cdabef")));
  EXPECT_NE(cdabef.block(), ab.block());
  EXPECT_TRUE(joined(std::vector<span_text>{span_text{}, span_text{}}, same).empty());
}

// Text without right-to-left letters, Arabic digits or embedding controls
// skips bidi resolution; the scan answers the common scripts without a
// lookup, so check it against the character data over the first blocks.
TEST(TextSpans, NeedsBidiFollowsTheCharacterClass) {
  using zelvar::unicode::bidi::bidi_class;
  for (unicode c = 1; c < 0x800; ++c) {
    bidi_class b = zelvar::unicode::bidi::char_bidi_class(c);
    bool expected = b == bidi_class::r || b == bidi_class::al || b == bidi_class::an ||
                    (b >= bidi_class::lre && b <= bidi_class::pdf);
    ASSERT_EQ(needs_bidi(span_alt::text{textbuf::textbuf{{c}}}), expected) << codepoint::to_u_plus(c);
  }
  EXPECT_TRUE(needs_bidi(txt("a\u202Bb")));
  // Known facts answer for a text below the Hebrew block without a scan.
  for (std::string_view t : {"abc", "a\u05D0", "\u0661", "\u202Bx"}) {
    span_alt::text known{textbuf::from_string(t)};
    known.value.set_facts(scan_text(known.value.chars()));
    EXPECT_EQ(needs_bidi(known), needs_bidi(txt(t))) << t;
  }
}

// One scan gives the highest character, the slashes and the items bound.
TEST(TextSpans, ScanTextFacts) {
  struct row {
    const char* text;
    char32_t highest;
    bool slash;
    std::uint32_t items;
  };
  const row rows[] = {
      {"", 0, false, 0},
      {"a", 'a', false, 1},
      {"ab cd", 'd', false, 3},
      {"  a\tb\n", 'b', false, 6},
      {"and/or", 'r', true, 1},
      {"a\\b", 'b', true, 1},
      {"a\u2003b\u200Bc", 0x200B, false, 5},
      {"a\u00A0b", 0xA0, false, 3},
      {"\xF0\x9D\x84\x9E", 0x1D11E, false, 1},
  };
  for (const row& r : rows) {
    const text_facts f = scan_text(textbuf::from_string(r.text).tb);
    EXPECT_EQ(f.highest, r.highest) << r.text;
    EXPECT_EQ(f.slash, r.slash) << r.text;
    EXPECT_EQ(f.items, r.items) << r.text;
  }
  span_text t(textbuf::from_string("ab/c"));
  EXPECT_FALSE(t.facts());
  t.set_facts(scan_text(t.chars()));
  ASSERT_TRUE(t.facts());
  EXPECT_EQ(t.facts()->highest, U'c');
  EXPECT_TRUE(t.facts()->slash);
  EXPECT_FALSE(piece_of(t, t.chars().subspan(1)).facts());
}

// Decoding and scanning at once gives what decoding and then scanning
// give: ASCII is taken sixteen bytes at a time and the rest one by one, so
// every ASCII byte is tried at each place of a block and in the rest, and
// texts cross the block boundaries with other characters, malformed bytes
// and a word ending at the edge.
TEST(TextSpans, DecodeAndScanIsDecodeThenScan) {
  std::vector<std::string> texts = {"",
                                    "a",
                                    "fifteen bytes..",
                                    "sixteen bytes...",
                                    "seventeen bytes..",
                                    "a word ending at the sixteenth b",
                                    // A character from U+0080 on among the bytes after the last
                                    // whole block of sixteen.
                                    "seventeen bytes..\xE2\x80\x83",
                                    "a block, then caf\xC3\xA9 x",
                                    "ends on a space ",
                                    "sixteen then cr\r\n\tand/or a\\b and more words over two blocks",
                                    "ascii for a while, then caf\xC3\xA9 and \xE2\x80\x83 on",
                                    "\xC3\xA9 first, then plain ASCII over a whole block or two",
                                    "a full block of ascii and a \xF0\x9D\x84\x9E then / slash",
                                    "malformed \xFF\xC3 bytes after ascii and \xE2\x80 cut off",
                                    // Two- and three-byte sequences, decoded in the byte loop.
                                    "\xD7\x90\xD7\x91 \xD0\x96\xCE\xA3 caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x94 x",
                                    "\xC3\xA9\xC2\xA0\xC2\x85\xE2\x80\x83\xE2\x80\x8B/\xE3\x81\x82\xEF\xBF\xBF\xE0\xA0\x80\xED\x9F\xBF",
                                    // The edges: U+07FF, U+E000 just past the surrogates, and a
                                    // bare continuation byte after a decoded character.
                                    "\xC3\xA9\xDF\xBF \xEE\x80\x80 \xC3\xA9\x80 x",
                                    // Every character, or every other one, ends a word.
                                    std::string(40, ' '),
                                    "a b c d e f g h i j k l m n o p q r s t ",
                                    " a b c d e f g h i j k l m n o p q r s t"};
  // Every length of a last part after whole blocks, in texts where every
  // character ends a word or follows one, so that a character counted twice
  // or left out changes the count.
  for (std::size_t n = 16; n < 48; ++n)
    for (const std::string pattern : {"a b c d e f g h i j k l m n o p q r s t u v w x y ",
                                      " a b c d e f g h i j k l m n o p q r s t u v w x y"})
      texts.push_back(pattern.substr(0, n));
  // Past 255 blocks of sixteen, where the per-lane piece counts of the
  // block loop must be emptied before they wrap: all white space, every
  // other character, and a single long word.
  for (const std::string unit : {" ", "a ", "x"}) {
    std::string t;
    while (t.size() < 16 * 300 + 5) t += unit;
    texts.push_back(t);
  }
  // Sequences the byte loop leaves to the general decoder, each met by the
  // loop after a character it decoded: overlong forms, surrogates, a
  // four-byte sequence, sequences cut short by the end or by a byte that
  // does not continue them.
  for (const std::string bad : {"\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF", "\xED\xA0\x80",
                                "\xED\xBF\xBF", "\xF0\x9D\x84\x9E", "\xC3" "A", "\xE2\x80" "A", "\xE2" "A\x80"}) {
    texts.push_back("\xC3\xA9 " + bad + " \xC3\xA9");
    texts.push_back("\xC3\xA9" + bad.substr(0, bad.size() - 1));
  }
  for (int c = 1; c < 0x80; ++c)
    for (std::size_t at : {0, 7, 15, 16, 17, 31, 35}) {
      std::string t(40, 'x');
      t[at] = static_cast<char>(c);
      texts.push_back(t);
    }
  for (const std::string& t : texts) {
    std::vector<unicode> expected(t.size() + 1), got(t.size() + 1);
    const std::size_t n = utf8::decode_into(t, expected.data());
    text_facts facts{};
    ASSERT_EQ(decode_and_scan(t, got.data(), facts), n) << t;
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + n, got.begin())) << t;
    const text_facts want = scan_text(std::span<const unicode>(expected.data(), n));
    EXPECT_EQ(facts.highest, want.highest) << t;
    EXPECT_EQ(facts.slash, want.slash) << t;
    EXPECT_EQ(facts.items, want.items) << t;
  }
}

TEST_F(TextToSpans, CounterTakesTheClassOfItsStyle) {
  counter_content_alt::footnote_counter footnote{css::counter_styles::decimal_style()};
  span_alt::gen_content gen;
  gen.value = gen_content_alt::counter{footnote};
  span counter = gen;
  // A decimal counter is a European number: level 2 inside right-to-left text.
  EXPECT_EQ(run(rtl_style(), {txt("\u05D0 "), counter}), "\"\u05D0\" ws b2[GC]");
}

// The form-control block of an input element whose type is given.
span input_block(const char* type, dom::document_ref& keep) {
  xml::document src{nullptr, std::nullopt, std::nullopt, {}, {},
                    xml::element{xmlname::xmlname_html_input, {{xmlname::xmlname_type, type}}}};
  keep = dom::new_document(doctype::doctype::html5, doctype::xmltype::xml, dom::default_doc_style_info(), nullptr, src);
  element_stuff stuff;
  stuff.element_info = element_info_alt::element{element_key{dom::document_element(keep)}};
  block b;
  b.block_content = bcontent_alt::form_control{};
  b.block_style = css::style::initial_style();
  b.block_element_origin = element_origin_alt::element_origin{shared<element_stuff>(std::move(stuff))};
  return span_alt::inline_block{shared<block>(std::move(b))};
}

TEST_F(TextToSpans, HiddenInputGoesBeforeTheSpaceBeforeIt) {
  auto normal = css::style::initial_style();
  dom::document_ref hidden_doc, text_doc;
  span hidden = input_block("HIDDEN", hidden_doc);
  span text_input = input_block("text", text_doc);
  EXPECT_EQ(run(normal, {txt("a "), hidden, txt(" b")}), R"("a" IB ws "b")");
  EXPECT_EQ(run(normal, {txt("a "), text_input, txt(" b")}), R"("a" ws IB ws "b")");
}

TEST_F(TextToSpans, FootnoteCallIsResolvedOnItsOwn) {
  auto ltr = css::style::initial_style();
  span_alt::footnote note;
  note.call = shared<span>(nested(ltr, {txt("\u05D0\u05D1")}));
  // The footnote is one neutral in the paragraph; its call gets its own
  // levels and keeps its text as it was.
  EXPECT_EQ(run(ltr, {txt("a "), note, txt(" b")}), "\"a\" ws FN{1[b1[\"\u05D0\u05D1\"]]} ws \"b\"");
  note.call = shared<span>(txt("x"));
  EXPECT_EQ(run(ltr, {txt("a "), note}), R"("a" ws FN{"x"})");
}

// A call's own text is text like any inline element's, under the call's
// white-space: its spaces collapse with those around it, a line feed is a
// space or a line break, a soft hyphen a break point; a breakable
// space-like character at its end lets the line break after the footnote.
TEST_F(TextToSpans, FootnoteCallTextIsSpacedAndBrokenByTheCallsStyle) {
  span counter = span_alt::gen_content{gen_content_alt::counter{
      counter_content_alt::footnote_counter{css::counter_styles::decimal_style()}}};
  const auto with_call = [](span call) {
    span_alt::footnote note;
    note.call = shared<span>(std::move(call));
    return span(note);
  };
  const auto normal = ws_style(white_space::normal);
  struct row {
    css::style::style_ptr call_style;
    std::vector<span> call;
    const char* expected;
  };
  const row rows[] = {
      {normal, {txt(" [\n"), counter, txt("] ")}, R"("a" ws FN{["[" ws GC "]" ws]} "b")"},
      {ws_style(white_space::pre_line), {txt("[\n"), counter}, R"("a" ws FN{["[" nl GC]} ws "b")"},
      {ws_style(white_space::pre), {txt(" x  y"), counter}, R"("a" ws FN{[pre "x" pre pre "y" GC]} ws "b")"},
      {normal, {txt("ab\u00ADcd"), counter}, R"("a" ws FN{["ab"~ "cd" GC]} ws "b")"},
      {normal, {counter, txt("\u2003")}, R"("a" ws FN{[GC cl(U+2003)]} wo ws "b")"},
  };
  for (const row& r : rows)
    EXPECT_EQ(run(normal, {txt("a "), with_call(nested(r.call_style, r.call)), txt(" b")}), r.expected) << r.expected;
}

TEST_F(TextToSpans, DeepNestingUsesNoStack) {
  // Far deeper than any stack would allow one call per level.
  auto s = css::style::initial_style();
  auto rtl = rtl_style(css::box::unicode_bidi::embed);
  span inner = txt("a \u05D0 b");
  for (int i = 0; i < 200000; ++i) inner = nested(i % 1000 == 0 ? rtl : s, {std::move(inner)});
  spans out = text_to_spans(loader, log.handle, s, spans(std::vector<span>{std::move(inner)}));
  int depth = 0;
  std::int64_t deepest = 0;
  const spans* list = &out;
  while (!(*list)->empty() && std::holds_alternative<nested_span>((*list)->front())) {
    const nested_span& n = std::get<nested_span>((*list)->front());
    deepest = std::max<std::int64_t>(deepest, n.span_direction.value_or(0));
    list = &n.span_content;
    ++depth;
  }
  EXPECT_GE(depth, 200000);
  // 200 embeddings, but levels stop at 125 (126 for a letter resolved
  // against an odd level).
  EXPECT_GE(deepest, 125);
  EXPECT_LE(deepest, 126);
}

TEST(TextSpans, CharlikeSpaceWidth) {
  auto w = charlike_space_width(0x2009);
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(w->first, space_width(space_width_alt::ems{0.2}));
  EXPECT_TRUE(w->second);
  EXPECT_FALSE(charlike_space_width(U'x').ok());
}

}  // namespace
}  // namespace zelvar::prepack::text
