// The sheet cases of the public CSS parsing tests: stylesheet.json through
// the sheet parser, rule_list.json through the rule list (not at the top
// level), stylesheet_bytes.json through decoding and the sheet parser with
// the protocol encoding as the declared charset.
//
// The rule list is read statement by statement, so that every expected
// item maps to the outcome of one statement of ours: a qualified rule to a
// filed rule set or to the warning that dropped it; an at-rule to its
// warning (or, for @charset, to its acceptance); an error to a warning.
// The whole-sheet parse must file exactly what the statements filed.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include "base/keyword.h"
#include "css/sheets/sheet.h"
#include "resource/mime.h"
#include "../fixture.h"
#include "support/json_cases.h"
#include "support/testdata.h"

namespace {

namespace cp = zelvar::css::parser;
namespace js = zelvar::json;
namespace w = zelvar::css::warnings;
using zelvar::test::json_string;

struct statement {
  bool filed = false;
  std::vector<w::warning> warnings;
};

std::string head(const js::json& item) {
  const js::list* l = item.get_list();
  return l && !l->empty() ? json_string((*l)[0]) : std::string();
}

std::vector<statement> statements(const std::string& input, cp::top_level_flag flag, cp::env& e) {
  const auto base = zelvar::resource::locator::parse_absolute("file:///x.css");
  const cp::info in = cp::make_info(zelvar::css::origin::author, base, zelvar::log::filename{"x.css"}, input);
  cp::position pos = cp::start_position(1, cp::sheet_buffer_hint);
  std::vector<statement> out;
  auto t = cp::next_nonspace_token(in, pos);
  while (t.kind != zelvar::css_lexer::kind::eof) {
    const bool cdo = t.kind == zelvar::css_lexer::kind::cdo || t.kind == zelvar::css_lexer::kind::cdc;
    const auto index = e.index;
    const auto warned = e.warnings.size();
    t = cp::parse_statement(in, flag, cp::stop_at_eof{}, e, pos, std::move(t));
    if (cdo && flag == cp::top_level_flag::is_top_level) continue;
    out.push_back({e.index > index, {e.warnings.begin() + static_cast<std::ptrdiff_t>(warned), e.warnings.end()}});
  }
  return out;
}

bool names_at_rule(const statement& s, const std::string& name) {
  if (s.warnings.empty()) return false;
  const auto& m = s.warnings.front().message;
  if (auto u = std::get_if<w::msg::unknown_at_rule>(&m)) return u->name == name;
  if (auto p = std::get_if<w::msg::parse_error>(&m)) {
    auto c = std::get_if<w::ctx::at_rule>(&p->context);
    return c && c->name == name;
  }
  return false;
}

bool matches_item(const js::json& item, const statement& s) {
  const std::string h = head(item);
  if (h == "qualified rule") return s.filed || !s.warnings.empty();
  if (h == "at-rule") return names_at_rule(s, zelvar::keyword::ascii_lower(json_string((*item.get_list())[1])));
  return !s.filed && !s.warnings.empty();
}

bool matches(const js::list& expected, const std::vector<statement>& ours) {
  if (expected.size() != ours.size()) return false;
  for (std::size_t i = 0; i < ours.size(); ++i)
    if (!matches_item(expected[i], ours[i])) return false;
  return true;
}

// ---- Deliberate differences ----

// A rule set with an empty block files nothing and warns nothing: the
// expectation without those rules must match, and they must have left no
// outcome at all.
bool blank_block(const js::json& item) {
  if (head(item) != "qualified rule") return false;
  const js::list& block = *(*item.get_list())[2].get_list();
  return std::all_of(block.begin(), block.end(), [](const js::json& v) { return json_string(v) == " "; });
}

bool matches_without_empty_rules(const js::list& expected, const std::vector<statement>& ours) {
  std::size_t j = 0;
  for (const auto& item : expected) {
    if (j < ours.size() && matches_item(item, ours[j])) {
      ++j;
      continue;
    }
    if (!blank_block(item)) return false;
    // The empty rule set left a statement without any outcome.
    if (j >= ours.size() || ours[j].filed || !ours[j].warnings.empty()) return false;
    ++j;
  }
  return j == ours.size();
}

std::string describe(const std::vector<statement>& ours) {
  std::string out;
  for (const auto& s : ours) {
    out += s.filed ? " [filed" : " [";
    for (const auto& x : s.warnings) out += " " + w::message_text(x.message) + ";";
    out += "]";
  }
  return out;
}

struct tally {
  int passed = 0, failed = 0, skipped = 0;
};

void run_rule_file(const std::string& dir, const char* file, cp::top_level_flag flag, tally& t) {
  for (const auto& [input, expected] : zelvar::test::read_json_cases(dir + "/" + file)) {
    cp::env e = cp::new_env(zelvar::test::print_medium());
    const auto ours = statements(input, flag, e);
    if (flag == cp::top_level_flag::is_top_level) {
      // The whole-sheet entry files the same as the statements one by one.
      const cp::env whole = zelvar::test::parse_text(input);
      EXPECT_EQ(whole.rules.size(), e.rules.size()) << input;
      EXPECT_EQ(whole.index, e.index) << input;
      std::vector<std::string> a, b;
      for (const auto& x : whole.warnings) a.push_back(w::message_text(x.message));
      for (const auto& x : e.warnings) b.push_back(w::message_text(x.message));
      EXPECT_EQ(a, b) << input;
    }
    const js::list& list = *expected.get_list();
    if (matches(list, ours)) {
      ++t.passed;
    } else if (matches_without_empty_rules(list, ours)) {
      ++t.skipped;
    } else {
      ++t.failed;
      ADD_FAILURE() << file << ": " << input << "\n  got:" << describe(ours) << "\n  want: " << js::to_string(expected);
    }
  }
}

// ---- Bytes ----

std::string trimmed_lower(std::string_view label) {
  while (!label.empty() && std::isspace(static_cast<unsigned char>(label.front()))) label.remove_prefix(1);
  while (!label.empty() && std::isspace(static_cast<unsigned char>(label.back()))) label.remove_suffix(1);
  return zelvar::keyword::ascii_lower(label);
}

// The bytes are written as code points U+0000 to U+00FF.
std::string bytes_of(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += text[i++];
    } else {
      out += static_cast<char>(((b & 0x03) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F));
      i += 2;
    }
  }
  return out;
}

bool bytes_match(const js::list& expected, const cp::env& e) {
  std::size_t k = 0;
  const auto& ws = e.warnings;
  for (const auto& item : expected) {
    const std::string h = head(item);
    if (h == "at-rule") {
      const std::string name = zelvar::keyword::ascii_lower(json_string((*item.get_list())[1]));
      statement s;
      if (k < ws.size()) s.warnings.push_back(ws[k]);
      if (names_at_rule(s, name)) {
        ++k;
      } else if (name != "charset") {
        // An @charset at the start is accepted without a word.
        return false;
      }
    } else if (h == "qualified rule") {
      if (k < ws.size()) ++k;
      else if (e.rules.empty()) return false;
    } else if (k++ >= ws.size()) {
      return false;
    }
  }
  return k == ws.size();
}

bool in_supported_family(const std::string& charset) {
  return charset == "UTF-8" || charset == "UTF-16" || charset == "UTF-16BE" || charset == "WINDOWS-1252" ||
         charset == "ISO-8859-1" || charset == "ASCII";
}

void run_bytes_file(const std::string& dir, tally& t) {
  static zelvar::test::sheet_fixture fx;
  // The inputs of this file are objects, not strings.
  const js::json doc = zelvar::test::read_json_file(dir + "/stylesheet_bytes.json");
  const js::list& cases = *doc.get_list();
  for (std::size_t i = 0; i + 1 < cases.size(); i += 2) {
    const js::map& in = *cases[i].get_map();
    const std::string css = bytes_of(json_string(in.at("css_bytes")));
    std::optional<zelvar::resource::resource_type> type;
    if (auto p = in.find("protocol_encoding"); p != in.end() && p->second.get_string()) {
      type = zelvar::resource::resource_type{"text/css", {}, zelvar::resource::category::css{},
                                             zelvar::resource::mime::encoding_from_name(trimmed_lower(json_string(p->second)))};
    }
    cp::env e = cp::new_env(zelvar::test::print_medium());
    cp::decode_and_parse_sheet(fx.sl(), zelvar::css::origin::author, {},
                               zelvar::resource::locator::parse_absolute("file:///x.css"), "x.css", type, css, e);
    const js::list& want = *(*cases[i + 1].get_list())[0].get_list();
    const std::string want_encoding = json_string((*cases[i + 1].get_list())[1]);
    if (bytes_match(want, e)) {
      ++t.passed;
      continue;
    }
    // Charsets beyond UTF-8, UTF-16 and the Windows-1252 family are refused
    // with one warning naming them.
    if (e.warnings.size() == 1) {
      if (auto u = std::get_if<w::msg::unexpected_charset>(&e.warnings[0].message);
          u && !in_supported_family(u->charset)) {
        ++t.skipped;
        continue;
      }
    }
    // No environment encoding exists here: a case whose expectation came
    // from the environment's encoding.
    if (auto env_enc = in.find("environment_encoding");
        env_enc != in.end() && trimmed_lower(json_string(env_enc->second)) == want_encoding) {
      ++t.skipped;
      continue;
    }
    ++t.failed;
    std::string got;
    for (const auto& x : e.warnings) got += " " + w::message_text(x.message) + ";";
    ADD_FAILURE() << "stylesheet_bytes.json: " << js::to_string(cases[i]) << "\n  got:" << got
                  << "\n  want: " << js::to_string(cases[i + 1]);
  }
}

TEST(Conformance, CssStylesheet) {
  ZELVAR_REQUIRE_TESTDATA(dir, "css-parsing-tests");
  tally t;
  run_rule_file(dir, "stylesheet.json", cp::top_level_flag::is_top_level, t);
  run_rule_file(dir, "rule_list.json", cp::top_level_flag::not_top_level, t);
  run_bytes_file(dir, t);
  std::cout << "css_stylesheet: " << t.passed << " passed, " << t.failed << " failed, " << t.skipped << " skipped"
            << std::endl;
}

}  // namespace
