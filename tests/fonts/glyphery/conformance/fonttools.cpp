// conformance.fonttools: every listed font read by fontTools and by the font
// library, fact by fact (see fonttools_dump.py for the facts). Deliberate
// differences are skipped by the rules in explain(), each checked against the
// very difference it names.
#include <gtest/gtest.h>

#include <future>
#include <regex>

#include "font_dump.h"
#include "harness.h"

namespace zelvar::glyphery::conformance {
namespace {

using facts = std::map<std::string, std::string>;  // "<face> <kind> <key>" -> value

facts parse(const std::vector<std::string>& lines, std::map<std::string, std::set<std::string>>* records = nullptr) {
  facts f;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::string face, kind, key;
    in >> face >> kind >> key;
    std::string value;
    std::getline(in, value);
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    if (kind == "namerec") {
      if (records) (*records)[face + " " + key].insert(value);
      continue;
    }
    f[face + " " + kind + " " + key] = value;
  }
  return f;
}

std::vector<std::string> split(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> v;
  for (std::string t; in >> t;) v.push_back(t);
  return v;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) v.push_back(l);
  return v;
}

// The reason a difference is deliberate, or nullptr.
const char* explain(const std::string& key, const std::string& theirs, const std::string& ours, const facts& our_facts,
                    const std::map<std::string, std::set<std::string>>& records) {
  auto k = split(key);
  const std::string& face = k[0];
  const std::string& kind = k[1];
  if (kind == "name") {
    // Our scores may pick another record of the same name id; the text we
    // give must then be one of that id's records as fontTools decodes them.
    auto it = records.find(face + " " + k[2]);
    if (it != records.end() && it->second.count(ours)) return "name records are chosen by their score";
  }
  if (kind == "os2") {
    auto len = our_facts.find(face + " os2len -");
    auto a = split(theirs), b = split(ours);
    if (len != our_facts.end() && std::stoul(len->second) <= 77 && a.size() == b.size()) {
      bool only_tail = true;
      for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && (i < 4 || i > 8 || b[i] != "-")) only_tail = false;
      if (only_tail) return "the OS/2 version-0 tail is read by table length";
    }
  }
  if (kind == "cmap") {
    // Variation-sequence subtables (format 14) are not a format this reader takes.
    auto a = split(theirs);
    if (a.size() == 3 && a[2] == "14" && ours == a[0] + " " + a[1] + " error unexpected data version")
      return "cmap format 14 subtables are not read";
  }
  if (kind == "map" && theirs == "<absent>" && ours == "0")
    return "a code mapped to glyph 0 is a mapping here; fontTools leaves it out";
  if (kind == "pn") {
    static const std::regex unique("#[0-9]+$");
    if (std::regex_replace(theirs, unique, "") == ours && theirs != ours)
      return "fontTools renames duplicate glyph names to make them unique";
  }
  return nullptr;
}

void compare(const std::string& path, const std::string& oracle_text, tally& t) {
  std::map<std::string, std::set<std::string>> records;
  facts theirs = parse(lines_of(oracle_text), &records);
  auto our_lines = dump_font(read_bytes(path));
  facts ours = parse(our_lines);
  // Errors of a whole file or face; those of one fact show in its comparison.
  for (const auto& line : our_lines) {
    auto w = split(line);
    if ((w.size() > 0 && w[0] == "error") || (w.size() > 1 && w[1] == "error")) t.fail(path + ": " + line, "error");
  }
  for (const auto& [key, value] : theirs) {
    auto it = ours.find(key);
    std::string mine = it == ours.end() ? "<absent>" : it->second;
    if (mine == value) {
      ++t.passed;
    } else if (const char* reason = explain(key, value, mine, ours, records)) {
      t.skip(reason);
    } else {
      t.fail(path + ": " + key + ": fontTools " + value.substr(0, 200) + ", ours " + mine.substr(0, 200),
             split(key)[1]);
    }
  }
  for (const auto& [key, value] : ours) {
    if (theirs.count(key) || key.find(" os2len ") != std::string::npos || split(key)[1] == "error") continue;
    if (const char* reason = explain(key, "<absent>", value, ours, records))
      t.skip(reason);
    else
      t.fail(path + ": " + key + ": only ours: " + value.substr(0, 200), "only ours " + split(key)[1]);
  }
}

TEST(conformance, fonttools) {
  tally t;
  if (!have_python_module("fontTools")) GTEST_SKIP() << "python3-fonttools is not installed (/usr/bin/python3)";
  std::string script = source_dir() + "/tests/fonts/glyphery/fonttools_dump.py";
  std::vector<std::pair<std::string, std::future<std::pair<bool, std::string>>>> jobs;
  for (const auto& path : font_list()) {
    if (!std::filesystem::exists(path)) {
      std::cerr << "font not installed, skipped: " << path << "\n";
      t.skip("font package not installed");
      continue;
    }
    jobs.emplace_back(path, std::async(std::launch::async, [script, path] {
      bool ok = false;
      std::string out = run("/usr/bin/python3 " + quote(script) + " " + quote(path), ok);
      return std::make_pair(ok, out);
    }));
    // Four oracles at a time: the machine is shared.
    if (jobs.size() % 4 == 0) jobs[jobs.size() - 4].second.wait();
  }
  for (auto& [path, job] : jobs) {
    auto [ok, text] = job.get();
    if (!ok) {
      t.fail(path + ": fontTools failed to read it");
      continue;
    }
    compare(path, text, t);
  }
  t.report("fonttools");
  EXPECT_EQ(t.failed, 0);
}

}  // namespace
}  // namespace zelvar::glyphery::conformance
