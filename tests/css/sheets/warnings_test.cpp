// Warning texts, the report with its summaries and switches, the silent
// names and the two lists of unimplemented properties.
#include <gtest/gtest.h>

#include "css/syntax/unsupported_props.h"
#include "css/syntax/warnings.h"
#include "fixture.h"

namespace zelvar::test {
namespace {

namespace w = css::warnings;
namespace msg = w::msg;
namespace ctx = w::ctx;
namespace lx = css_lexer;

TEST(WarningTexts, EveryShapeOfMessage) {
  // The wording depends on more than the type of the message. A closing bracket at the error reads
  // "unmatched", other tokens read "parse error", and a known rule such as namespace is
  // "discarded" where foo is "unknown". Quirks use the singular only for exactly one name, so an
  // empty list reads "quirks ''". Names are escaped as CSS identifiers: a dot gets a backslash,
  // and a control character becomes its hex code and a space, so byte 01 shows as "\1 ".
  const struct {
    w::warning_message m;
    const char* text;
  } cases[] = {
      {msg::parse_error{ctx::declaration{}, w::at_token{lx::make(lx::kind::close_paren)}}, "unmatched ')' in declaration"},
      {msg::parse_error{ctx::declaration{}, w::at_token{lx::make(lx::kind::semicolon)}}, "parse error in declaration at ';'"},
      {msg::parse_error{ctx::selector{}, w::after_token{lx::make(lx::kind::close_square)}}, "parse error in selector after ']'"},
      {msg::parse_error{ctx::selector{}, w::after_combinator{css::selector::combinator::combinator_child}},
       "parse error in selector after child combinator"},
      {msg::parse_error{ctx::at_rule{"media"}, w::no_location{}}, "parse error in '@media' rule"},
      {msg::parse_error{ctx::media_feature{"a.b"}, w::no_location{}}, "parse error in value for media feature a\\.b"},
      {msg::parse_error{ctx::page_region{"top"}, w::after_string{"x"}}, "parse error in page region '@top' after 'x'"},
      {msg::bad_argument{true, "nth", w::at_token{lx::make_text(lx::kind::ident, "n")}}, "bad argument to ':nth()' at 'n'"},
      {msg::missing_argument{false, "url"}, "missing argument to 'url()'"},
      {msg::unknown_at_rule{"namespace"}, "discarded '@namespace' rule"},
      {msg::unknown_at_rule{"foo"}, "unknown '@foo' rule"},
      {msg::unknown_quirks{{}}, "unknown quirks ''"},
      {msg::unknown_quirks{{"q"}}, "unknown quirk 'q'"},
      {msg::unknown_quirks{{"a", "b"}}, "unknown quirks 'a', 'b'"},
      {msg::unknown_property{"a.b"}, "unknown property 'a\\.b'"},
      {msg::unknown_property{"x\x01y"}, "unknown property 'x\\1 y'"},
      {msg::unsupported_function{"foo"}, "unsupported function 'foo()'"},
      {msg::version_number_range{5000},
       "version number 5000 does not look like either a major version number or a build date"},
      {msg::missing_property{"zelvar-color", css::propnames::prop_alternate_color},
       "missing 'zelvar-alternate-color' property in '@zelvar-color' rule"},
      {msg::bad_url_token{ctx::at_rule{"import"}}, "bad URL token in '@import' rule"},
      // Outside text inserted as is still shows no control characters.
      {msg::unexpected_mime_type{"text/x\nevil"}, "unexpected CSS MIME type 'text/x\\A evil'"},
      {msg::resource_error{"gone\x1b[31m"}, "gone\\1B [31m"},
  };
  for (const auto& c : cases) EXPECT_EQ(w::message_text(c.m), c.text);
}

w::warning at(std::string file, int line, w::warning_message m) {
  return {log::file_line{log::filename{std::move(file)}, line}, std::move(m)};
}

// Two sheets' warnings, in the order they arose.
w::warnings two_files() {
  // The order is mixed on purpose: b.css arises first, g comes before f, and grid occurs in both
  // files and once with no file. This lets the report show what it sorts and what it leaves in
  // order.
  return {
      at("b.css", 1, msg::unknown_property{"grid"}),
      at("a.css", 2, msg::bad_color_value{}),
      at("a.css", 3, msg::unsupported_function{"g"}),
      at("a.css", 4, msg::unknown_property{"foo"}),
      at("a.css", 5, msg::unsupported_function{"f"}),
      at("a.css", 6, msg::unknown_property{"grid"}),
      at("a.css", 7, msg::unknown_property{"gap"}),
      at("b.css", 8, msg::unknown_media_feature{"min-device-pixel-ratio"}),
      at("b.css", 9, msg::unsupported_attribute_flags{"s"}),
      at("b.css", 9, msg::resource_error{"not found"}),
      {log::internal{}, msg::unknown_property{"grid"}},
  };
}

TEST(WarningReport, GoldenLogWithSummariesAndSwitches) {
  // Single warnings come first, in the order they arose. The summaries follow, grouped by kind,
  // then by file, with the names sorted, so a.css lists gap before grid and f() before g(). The
  // grid warning from an internal source has no file to be summed up under, so it is written as an
  // ordinary unknown property and goes away with the switch for unknown names. The resource error
  // "not found" stays under each set of switches tried here.
  const std::vector<std::pair<std::set<log::verbosity_option>, std::vector<std::string>>> cases = {
      {{},
       {"a.css:2: bad color value", "a.css:4: unknown property 'foo'", "b.css:9: not found",
        "unknown property 'grid'", "a.css: unsupported properties: gap, grid", "b.css: unsupported properties: grid",
        "b.css: unsupported media features: min-device-pixel-ratio", "a.css: unsupported functions: f(), g()",
        "b.css: unsupported attribute flags: s"}},
      {{log::verbosity_option::no_warn_css_unsupported},
       {"a.css:2: bad color value", "a.css:4: unknown property 'foo'", "b.css:9: not found",
        "unknown property 'grid'"}},
      {{log::verbosity_option::no_warn_css_unknown}, {"a.css:2: bad color value", "b.css:9: not found",
                                                      "a.css: unsupported properties: gap, grid",
                                                      "b.css: unsupported properties: grid",
                                                      "b.css: unsupported media features: min-device-pixel-ratio",
                                                      "a.css: unsupported functions: f(), g()",
                                                      "b.css: unsupported attribute flags: s"}},
      {{log::verbosity_option::no_warn_css_other, log::verbosity_option::no_warn_css_unsupported},
       {"a.css:4: unknown property 'foo'", "b.css:9: not found", "unknown property 'grid'"}},
  };
  for (const auto& [options, expected] : cases) {
    // Each case gets its own log, so the lines read back belong to one set of switches only.
    kept_log log(options);
    w::report_warnings(log.handle, two_files());
    std::vector<std::string> got;
    for (auto& line : log.lines()) {
      // The buffered log writes "msg|wrn|<context>|<text>".
      ASSERT_TRUE(line.starts_with("msg|wrn|")) << line;
      // Drops the 8 characters of "msg|wrn|" that the check above has confirmed.
      line = line.substr(8);
      const auto bar = line.find('|');
      // Splits at the first bar only, so a bar in the message would stay part of it. "a.css:2|bad
      // color value" becomes "a.css:2: bad color value", and a line that starts with the bar has
      // no context and keeps just its text.
      got.push_back(bar == 0 ? line.substr(1) : line.substr(0, bar) + ": " + line.substr(bar + 1));
    }
    EXPECT_EQ(got, expected);
  }
  kept_log empty;
  w::report_warnings(empty.handle, {});
  // With no warnings not even an empty summary line is written.
  EXPECT_TRUE(empty.lines().empty());
}

TEST(WarningReport, SilentNames) {
  // A leading underscore or single hyphen marks a name as meant for another program, as do the
  // mso- and adobe- prefixes; zoom is silent as a whole name. A lone hyphen counts too.
  for (const char* yes : {"_zoom", "-webkit-user-drag", "-", "mso-ansi-language", "adobe-x", "zoom"})
    EXPECT_TRUE(w::is_silent_unknown_name(yes)) << yes;
  // Custom properties start with two hyphens and do not count as vendor names. The program's own
  // -zelvar- prefix is reported in any letter case, so a misspelt property of its own shows up.
  // The mso- prefix must be in lower case, and a byte above ASCII is no prefix.
  for (const char* no : {"--brand", "-zelvar-foo", "-ZELVAR-foo", "Mso-x", "foo", "\xff-x"})
    EXPECT_FALSE(w::is_silent_unknown_name(no)) << no;
  // keyframes is silent with or without a vendor prefix.
  for (const char* yes : {"keyframes", "-webkit-keyframes", "-moz-document"}) EXPECT_TRUE(w::is_silent_at_rule(yes));
  // A longer name that merely begins with a silent one is still reported, and so is the empty
  // name.
  for (const char* no : {"keyframes2", "viewport", ""}) EXPECT_FALSE(w::is_silent_at_rule(no));
}

TEST(UnsupportedProps, ExactMatchOnly) {
  // These names come from the list of unsupported properties and the next group from the list of
  // ignored ones; each list has its own lookup.
  for (const char* n : {"grid", "grid-template-areas", "margin-inline-start", "quotes", "alignment-baseline",
                        "transform-box"})
    EXPECT_TRUE(unsupported_props::is_unsupported_property(n)) << n;
  for (const char* n : {"animation", "scrollbar-3dlight-color", "outline", "zoom", "will-change", "alignment"})
    EXPECT_TRUE(unsupported_props::is_ignored_property(n)) << n;
  // Near misses that neither list may accept: other letter case, a name cut short or extended by
  // one letter, a trailing hyphen, a listed name with a suffix, and the empty name. A lookup that
  // compared only the beginning would let some of them through.
  for (const char* n : {"Grid", "ZOOM", "grid-", "animation-x", "", "gri", "zooms", "a"}) {
    EXPECT_FALSE(unsupported_props::is_unsupported_property(n)) << n;
    EXPECT_FALSE(unsupported_props::is_ignored_property(n)) << n;
  }
}

}  // namespace
}  // namespace zelvar::test
