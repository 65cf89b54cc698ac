// The style sheets that four Debian packages install, parsed by us and by
// an independent parser (python3-tinycss2, through real_sheets_rules.py).
// Every qualified rule it lists must match a rule set we filed (each of its
// selectors holding each declaration, importance compared) or a warning of
// ours at its line; a declaration may instead be dropped by a rule below.
// Rules inside @media and @supports blocks that are false for paged output
// are skipped, as we skip those blocks unread.
#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <set>

#include "../fixture.h"
#include "css/props/propnames.h"
#include "css/select/parse_selector.h"
#include "support/json_cases.h"
#include "support/testdata.h"

namespace {

namespace cp = zelvar::css::parser;
namespace js = zelvar::json;
using zelvar::test::json_string;

std::optional<std::string> run_oracle() {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen("/usr/bin/python3 " REAL_SHEETS_SCRIPT " 2>/dev/null", "r"), pclose);
  if (!pipe) return std::nullopt;
  std::string out;
  char buf[65536];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe.get())) > 0;) out.append(buf, n);
  if (pclose(pipe.release()) != 0) return std::nullopt;
  return out;
}

std::int64_t int_of(const js::json& j) { return j.get_int() ? *j.get_int() : 0; }

// Lines of ours that carry a warning, for one file.
std::set<std::int64_t> warned_lines(const cp::env& e, const std::string& file) {
  std::set<std::int64_t> out;
  for (const auto& w : e.warnings)
    if (auto fl = std::get_if<zelvar::log::file_line>(&w.warning_source);
        fl && zelvar::log::write_source_file(fl->source) == file)
      out.insert(fl->line);
  return out;
}

bool warned_between(const std::set<std::int64_t>& lines, std::int64_t first, std::int64_t last) {
  auto it = lines.lower_bound(first);
  return it != lines.end() && *it <= last;
}

// Whether every selector holds the declaration. Of two declarations with
// the same name and value only the stronger is kept, so an important one
// stands for a normal one.
bool filed(const cp::env& e, const zelvar::css::selector::selectors& sels, const zelvar::css::propnames::prop_name& p,
           bool important) {
  for (const auto& s : sels) {
    auto it = e.rules.find(s);
    if (it == e.rules.end()) return false;
    bool found = false;
    for (const auto& d : zelvar::css::selector::merged_declarations(it->second))
      if (d.prop_name == p && (d.important == important || d.important)) found = true;
    if (!found) return false;
  }
  return true;
}

// The selector parser's verdict on a prelude: dropped without a message.
bool vendor_suppressed(const std::string& prelude) {
  const auto base = zelvar::resource::locator::parse_absolute("about:blank");
  const cp::info in = cp::make_info(zelvar::css::origin::author, base, zelvar::log::filename{"x.css"}, prelude);
  cp::position pos = cp::start_position(1, cp::string_buffer_hint);
  auto r = cp::parse_selector_list(in, cp::stop_at_eof{}, cp::next_nonspace_token(in, pos), pos);
  return std::holds_alternative<cp::sw::selector_warning_suppressed>(r.warning);
}

// Whether each enclosing @media or @supports prelude holds, decided by our
// own parser on a one-rule probe sheet.
bool conditions_hold(const js::list& conditions) {
  for (const auto& c : conditions) {
    const js::list& kw = *c.get_list();
    const cp::env probe =
        zelvar::test::parse_text("@" + json_string(kw[0]) + " " + json_string(kw[1]) + " { x { color: red } }");
    if (probe.rules.empty()) return false;
  }
  return true;
}

TEST(Conformance, CssRealSheets) {
  const auto oracle = run_oracle();
  if (!oracle) GTEST_SKIP() << "the independent parser did not run (/usr/bin/python3 with python3-tinycss2 and the "
                               "four sheet packages are needed)";
  const js::parse_result doc = js::parse_string(*oracle);
  ASSERT_TRUE(doc.ok());
  zelvar::test::sheet_fixture fx;
  int passed = 0, failed = 0, skipped = 0;
  for (const auto& sheet : *doc->get_list()) {
    const js::map& m = *sheet.get_map();
    const std::string file = json_string(m.at("file"));
    cp::env e = cp::new_env(zelvar::test::print_medium());
    const std::string bytes = zelvar::test::read_file(file);
    cp::decode_and_parse_sheet(fx.sl(), zelvar::css::origin::author, {}, zelvar::test::file_locator(file), file,
                               std::nullopt, bytes, e);
    const auto lines = warned_lines(e, file);
    for (const auto& rule : *m.at("rules").get_list()) {
      const js::map& r = *rule.get_map();
      const std::int64_t line = int_of(r.at("line"));
      const std::string prelude = json_string(r.at("prelude"));
      // A rule of a block whose condition is false for paged output is
      // skipped unread; the rules of true blocks are checked like any other.
      if (!r.at("block_line").is_null() && !conditions_hold(*r.at("conditions").get_list())) {
        ++skipped;
        continue;
      }
      const auto sels = cp::parse_selector_string(prelude);
      const std::int64_t prelude_end = line + static_cast<std::int64_t>(std::count(prelude.begin(), prelude.end(), '\n')) + 1;
      if (!sels) {
        if (vendor_suppressed(prelude)) {
          // Vendor-prefixed pseudo-classes and pseudo-elements drop their
          // rule silently.
          ++skipped;
        } else if (warned_between(lines, line, prelude_end)) {
          ++passed;
        } else {
          ++failed;
          ADD_FAILURE() << file << ":" << line << " selector refused without a warning: " << prelude;
        }
        continue;
      }
      bool ok = true, by_rule = false;
      for (const auto& d : *r.at("decls").get_list()) {
        const js::list& dl = *d.get_list();
        const std::string name = json_string(dl[0]);
        const bool important = dl[1].get_bool() && *dl[1].get_bool();
        const std::int64_t dline = int_of(dl[2]);
        // Vendor names, hacks and ignored properties are dropped silently.
        if (zelvar::css::warnings::is_silent_unknown_name(name)) {
          by_rule = true;
          continue;
        }
        auto p = zelvar::css::propnames::string_to_prop_name(name);
        if (p && filed(e, *sels, *p, important)) continue;
        if (warned_between(lines, dline, dline + 1)) continue;
        ok = false;
        ADD_FAILURE() << file << ":" << dline << " declaration '" << name << "' of '" << prelude
                      << "' neither filed nor warned about";
      }
      if (!ok) ++failed;
      else if (by_rule) ++skipped;
      else ++passed;
    }
  }
  std::cout << "css_real_sheets: " << passed << " passed, " << failed << " failed, " << skipped << " skipped"
            << std::endl;
}

}  // namespace
