// The declaration cases of the public CSS parsing tests through the
// declaration-block parser. Every expected item maps to one outcome of
// ours, in order: a declaration to an accepted declaration of that name
// (importance compared) or to a warning naming it; an error or an at-rule
// to a warning. Values are not compared: the data's property names are
// unknown to any property table, so their values are never read here.
#include <gtest/gtest.h>

#include <deque>
#include <iostream>

#include "css/props/propnames.h"
#include "css/sheets/sheet.h"
#include "support/json_cases.h"
#include "support/testdata.h"

namespace {

namespace cp = zelvar::css::parser;
namespace js = zelvar::json;
namespace w = zelvar::css::warnings;
using zelvar::test::json_string;

struct outcome {
  std::deque<zelvar::css::declaration> decls;
  std::deque<w::warning> warnings;
  bool empty() const { return decls.empty() && warnings.empty(); }
};

outcome parse(const std::string& input) {
  const auto base = zelvar::resource::locator::parse_absolute("file:///x.css");
  const cp::info in = cp::make_info(zelvar::css::origin::author, base, zelvar::log::filename{"x.css"}, input);
  cp::position pos = cp::start_position(1, cp::string_buffer_hint);
  zelvar::css::index index = 0;
  zelvar::css::declarations decls;
  w::warnings warns;
  cp::parse_declaration_block(in, cp::stop_at_eof{}, index, decls, warns, pos, cp::next_nonspace_token(in, pos));
  return {{decls.begin(), decls.end()}, {warns.begin(), warns.end()}};
}

bool names(const w::warning& x, const std::string& name) {
  const auto& m = x.message;
  if (auto p = std::get_if<w::msg::unknown_property>(&m)) return p->name == name;
  if (auto p = std::get_if<w::msg::missing_value>(&m)) return p->property == name;
  if (auto p = std::get_if<w::msg::missing_colon>(&m)) return p->property == name;
  if (auto p = std::get_if<w::msg::parse_error>(&m)) {
    auto c = std::get_if<w::ctx::property_value>(&p->context);
    return c && c->name == name;
  }
  return false;
}

std::string item_head(const js::json& item) {
  const js::list* l = item.get_list();
  return l && !l->empty() ? json_string((*l)[0]) : std::string();
}

// Whether one expected item is met by the next outcome; consumes it.
bool take(const js::json& item, outcome& o) {
  const js::list& l = *item.get_list();
  if (item_head(item) == "declaration") {
    const std::string name = json_string(l[1]);
    const bool important = l[3].get_bool() && *l[3].get_bool();
    if (!o.decls.empty() && zelvar::css::propnames::prop_name_to_string(o.decls.front().prop_name) == name) {
      const bool ok = o.decls.front().important == important;
      o.decls.pop_front();
      return ok;
    }
    if (!o.warnings.empty() && names(o.warnings.front(), name)) {
      o.warnings.pop_front();
      return true;
    }
    return false;
  }
  if (item_head(item) == "error" && json_string(l[1]) == "empty") return o.empty();
  if (o.warnings.empty()) return false;
  o.warnings.pop_front();
  return true;
}

bool matches(const js::list& expected, outcome o, bool whole) {
  for (const auto& item : expected)
    if (!take(item, o)) return false;
  return !whole || o.empty();
}

// ---- Deliberate differences, each checked against the difference ----

// An at-rule is no declaration: its recovery skips to the next ";", so the
// declarations written after an at-rule's block up to that ";" are dropped
// with it. Without those declarations the expectation must match.
js::list without_swallowed(const js::list& expected) {
  js::list out;
  bool swallowing = false;
  for (const auto& item : expected) {
    const std::string head = item_head(item);
    if (head == "at-rule") {
      const js::list& l = *item.get_list();
      swallowing = !l[3].is_null();
      out.push_back(item);
    } else if (!(swallowing && head == "declaration")) {
      out.push_back(item);
    }
  }
  return out;
}

// An empty item between semicolons is skipped without a warning.
bool only_semicolons(const std::string& input) {
  bool comment = false, any = false;
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (comment) {
      if (input.compare(i, 2, "*/") == 0) comment = false, ++i;
    } else if (input.compare(i, 2, "/*") == 0) {
      comment = true, ++i;
    } else if (input[i] == ';') {
      any = true;
    } else if (!std::isspace(static_cast<unsigned char>(input[i]))) {
      return false;
    }
  }
  return any;
}

TEST(Conformance, CssDeclarations) {
  ZELVAR_REQUIRE_TESTDATA(dir, "css-parsing-tests");
  int passed = 0, failed = 0, skipped = 0;
  for (const char* file : {"declaration_list.json", "one_declaration.json"}) {
    const bool one = std::string_view(file) == "one_declaration.json";
    for (const auto& [input, expected] : zelvar::test::read_json_cases(dir + "/" + file)) {
      const js::list expected_list = one ? js::list{expected} : *expected.get_list();
      const outcome ours = parse(input);
      // "Parse a declaration" reads one: what follows it is no concern.
      if (matches(expected_list, ours, !one)) {
        ++passed;
      } else if (matches(without_swallowed(expected_list), ours, !one) ||
                 (one && item_head(expected) == "error" && ours.empty() && only_semicolons(input))) {
        ++skipped;
      } else {
        ++failed;
        std::string got;
        for (const auto& d : ours.decls)
          got += " decl:" + std::string(zelvar::css::propnames::prop_name_to_string(d.prop_name));
        for (const auto& x : ours.warnings) got += " warn:" + w::message_text(x.message);
        ADD_FAILURE() << file << ": " << input << "\n  got:" << got << "\n  want: " << js::to_string(expected);
      }
    }
  }
  std::cout << "css_declarations: " << passed << " passed, " << failed << " failed, " << skipped << " skipped"
            << std::endl;
}

}  // namespace
