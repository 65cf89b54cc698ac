// Loading sheets from disk: the import chain and its bounds, MIME types,
// and the encoding settled on the bytes.
#include <gtest/gtest.h>

#include "css/props/tostring.h"
#include "css/select/parse_selector.h"
#include "fixture.h"
#include "resource/mime.h"

namespace zelvar::test {
namespace {

namespace cp = css::parser;
using lines = std::vector<std::string>;

struct loaded {
  cp::env env = cp::new_env(print_medium());
  lines warnings;
};

// Each call makes and frees its own fixture, so no loader is shared between the loads of one test.
// The warnings are kept as bare texts, without a line or file; a test that needs the source reads
// env.warnings.
loaded load(const std::string& path) {
  sheet_fixture fx;
  loaded out;
  cp::parse_sheet_once(fx.sl(), css::origin::author, {}, file_locator(path), out.env);
  for (const auto& w : out.env.warnings) out.warnings.push_back(css::warnings::message_text(w.message));
  return out;
}

TEST(SheetLoading, ImportChains) {
  scratch_dir dir;
  dir.write("self.css", "@import 'self.css'; p { color: red }");
  // The sheet names itself as an import. The inner import adds neither a declaration nor a
  // warning, so only the one declaration of p is numbered.
  auto r = load(dir.path / "self.css");
  EXPECT_EQ(r.warnings, lines{});
  EXPECT_EQ(r.env.index, 1);

  dir.write("b.css", "b { color: red }");
  dir.write("c.css", "c { color: red }");
  dir.write("s1.css", "@import 'c.css';");
  // The @charset statement between the imports does not end the run of imports, and s1.css is
  // reached both as url() and as a string. The index is the next number to be given: b takes 0 and
  // 1, c takes 2 and 3, a takes 4, which leaves 5.
  dir.write("twice.css", "@import 'b.css'; @charset 'x'; @import url(\"b.css\"); @import url(s1.css); "
                         "@import 's1.css'; a { color: red }");
  r = load(dir.path / "twice.css");
  EXPECT_EQ(r.warnings, lines{});
  // b twice, c once through each sibling, then a: imports come first.
  EXPECT_EQ(r.env.index, 5);
  const auto& a = r.env.rules.at(cp::parse_selector_string("a")->front());
  EXPECT_EQ(css::selector::merged_declarations(a).front().index, 4);

  dir.write("missing.css", "@import 'nowhere.css'; p { color: red }");
  r = load(dir.path / "missing.css");
  ASSERT_EQ(r.warnings.size(), 1u);
  // A whole-file warning under the name of the sheet that failed.
  const auto* f = std::get_if<log::file>(&r.env.warnings[0].warning_source);
  // The source must be the kind without a line; the pointer is null for a file_line, and the next
  // check reads through it.
  ASSERT_TRUE(f);
  EXPECT_NE(log::write_source_file(f->source).find("nowhere.css"), std::string::npos);

  // The type in a data URL decides: text/html is refused with a warning, while the text/css import
  // after it still loads and supplies the one declaration.
  dir.write("html.css", "@import 'data:text/html,<p>x</p>'; @import 'data:text/css,q{color:red}';");
  r = load(dir.path / "html.css");
  EXPECT_EQ(r.warnings, (lines{"unexpected CSS MIME type 'text/html'"}));
  EXPECT_EQ(r.env.index, 1);
}

TEST(SheetLoading, ImportFanOutIsBounded) {
  // Each level imports the next twice: 2^20 loads without a bound.
  scratch_dir dir;
  for (int i = 0; i < 20; ++i) {
    const std::string next = "l" + std::to_string(i + 1) + ".css";
    dir.write("l" + std::to_string(i) + ".css",
              "@import '" + next + "'; @import '" + next + "'; p" + std::to_string(i) + " { color: red }");
  }
  dir.write("l20.css", "q { color: red }");
  auto r = load(dir.path / "l0.css");
  // Every sheet holds one declaration, so the index counts the sheets that were read. The extra 1
  // is for l0.css, which is loaded directly and not imported.
  EXPECT_LE(r.env.index, cp::max_imported_sheets + 1);
  ASSERT_FALSE(r.warnings.empty());
  EXPECT_NE(r.warnings.back().find("too many nested or repeated imports"), std::string::npos);
}

// The bytes are handed over directly, so the URL only names the sheet. A declared charset arrives
// as the parameter of a text/css type; without one no type is passed at all.
cp::env decode(std::string_view bytes, std::optional<std::string> declared = std::nullopt) {
  static sheet_fixture fx;
  cp::env e = cp::new_env(print_medium());
  std::optional<resource::resource_type> type;
  if (declared) type = resource::mime::parse_mime_type("text/css; charset=" + *declared);
  cp::decode_and_parse_sheet(fx.sl(), css::origin::author, {}, resource::locator::parse_absolute("file:///x.css"),
                             "x.css", type, bytes, e);
  return e;
}

// The value of `content` in the rule for `p`, or the warnings.
std::string content_of(const cp::env& e) {
  // Warnings come first, so a case that expects content also shows that decoding and parsing
  // raised none.
  if (!e.warnings.empty()) return css::warnings::message_text(e.warnings.front().message);
  if (e.rules.empty()) return "(nothing)";
  return css::tostring::value_text(css::selector::merged_declarations(e.rules.begin()->second).front().value);
}

// Keeps the NUL bytes inside a literal, where building a string from a plain pointer would stop at
// the first. It needs the literal itself, since sizeof must see the array; the 1 taken off is the
// closing NUL.
#define BYTES(s) std::string(s, sizeof(s) - 1)

TEST(SheetLoading, Charsets) {
  // The cases rank the sources of the encoding: a byte order mark or a declared charset wins over
  // the @charset rule, and UTF-8 is used when nothing applies. The rule counts only in its exact
  // form, so a second space, single quotes, capitals or a space before the semicolon leave the
  // bytes as UTF-8. Byte 80 under iso-8859-1 reads as the euro sign, a rule naming utf-16 is read
  // as UTF-8, and a NUL becomes U+FFFD.
  const struct {
    std::string bytes;
    std::optional<std::string> declared;
    const char* content;
  } cases[] = {
      {"p { content: '\xc3\xa9' }", std::nullopt, "\"\xc3\xa9\""},
      {"@charset \"iso-8859-1\"; p { content: '\xe9\x80' }", std::nullopt, "\"\xc3\xa9\xe2\x82\xac\""},
      {"@charset \"ISO-8859-1\"; p { content: '\xc3\xa9' }", "utf-8", "\"\xc3\xa9\""},
      {"@charset \"utf-16\"; p { content: '\xc3\xa9' }", std::nullopt, "\"\xc3\xa9\""},
      {"@charset \"FOO\"; p { content: 'x' }", std::nullopt, "unexpected CSS charset 'foo'"},
      {"\xef\xbb\xbf@charset \"foo\"; p { content: 'x' }", std::nullopt, "\"x\""},
      {"@charset  \"iso-8859-1\"; p { content: '\xc3\xa9' }", std::nullopt, "\"\xc3\xa9\""},
      {"@charset 'iso-8859-1'; p { content: '\xc3\xa9' }", std::nullopt, "\"\xc3\xa9\""},
      {"@CHARSET \"iso-8859-1\"; p { content: '\xc3\xa9' }", std::nullopt, "\"\xc3\xa9\""},
      {"@charset \"iso-8859-1\" ; p { content: '\xc3\xa9' }", std::nullopt, "\"\xc3\xa9\""},
      {BYTES("\xff\xfep\0{\0c\0o\0n\0t\0e\0n\0t\0:\0'\0\xe9\0'\0}\0"), std::nullopt, "\"\xc3\xa9\""},
      {BYTES("p { content: 'a\0b' }"), std::nullopt, "\"a\xef\xbf\xbd" "b\""},
      {"p { content: 'x' }", "klingon", "unexpected CSS charset 'klingon'"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_of(decode(c.bytes, c.declared)), c.content) << c.bytes;
  // The opening takes 10 bytes and the closing quote and semicolon take 2, so 1013 letters make
  // 1025 bytes and 1012 make 1024. The whole rule has to fit in the first 1024 bytes.
  EXPECT_EQ(cp::charset_rule_encoding("@charset \"" + std::string(1013, 'a') + "\";"), std::nullopt);
  EXPECT_TRUE(cp::charset_rule_encoding("@charset \"" + std::string(1012, 'a') + "\";"));
}

}  // namespace
}  // namespace zelvar::test
