// Compares the named page sizes with the paper table of libpaper, through
// its paperconf command (Debian libpaper-utils). Every name paperconf lists
// is looked up here by rule: the same name in lower case, the name with
// "us-" in front, and "archA".."archE" as "arch-a".."arch-e". paperconf
// prints six significant digits, so its point reading is compared within
// half a unit of the last digit printed, and its millimetre reading (exact
// for every size of the table) within 0.001 pt.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/keyword.h"
#include "css/props/page.h"

namespace {

namespace pg = zelvar::css::page;
constexpr const char* paperconf = "/usr/bin/paperconf";

std::optional<std::string> run(const std::string& args) {
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen((std::string(paperconf) + " " + args).c_str(), "r"), pclose);
  if (!p) return std::nullopt;
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
  return out;
}

// The names this formatter may know a paperconf name by, in rule order.
std::vector<std::string> candidates(const std::string& name) {
  const std::string lower = zelvar::keyword::ascii_lower(name);
  std::vector<std::string> out{lower, "us-" + lower};
  if (lower.size() == 5 && lower.starts_with("arch")) out.push_back("arch-" + lower.substr(4));
  return out;
}

// Two numbers of a "-s" line, with the units the reading ends in dropped.
std::optional<std::pair<std::string, std::string>> two_numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;)
    if (w != "mm") words.push_back(w);
  if (words.size() != 2) return std::nullopt;
  return std::pair{words[0], words[1]};
}

// Half a unit of the last significant digit of a printed number.
double half_last_digit(const std::string& printed) {
  const auto dot = printed.find('.');
  const int decimals = dot == std::string::npos ? 0 : static_cast<int>(printed.size() - dot - 1);
  return 0.5 * std::pow(10.0, -decimals);
}

TEST(Conformance, PaperSizes) {
  if (!std::filesystem::exists(paperconf))
    GTEST_SKIP() << paperconf << " not found (install libpaper-utils)";
  const auto names = run("-a");
  ASSERT_TRUE(names);
  int passed = 0, failed = 0, skipped = 0;
  std::map<std::string, int> by_reason;
  std::istringstream list(*names);
  for (std::string name; std::getline(list, name);) {
    if (name.empty()) continue;
    std::optional<pg::paper> ours;
    std::string as;
    for (const auto& c : candidates(name)) {
      if ((ours = pg::named_page_size(c))) {
        as = c;
        break;
      }
    }
    if (!ours) {
      // The rule: none of the candidate names is a size here.
      ++skipped;
      ++by_reason["no named size of that name here"];
      continue;
    }
    const auto pt = two_numbers(run("-p " + name + " -s").value_or(""));
    const auto mm = two_numbers(run("-p " + name + " -s -m").value_or(""));
    bool ok = pt && mm;
    if (ok) {
      const double w_pt = std::stod(pt->first), h_pt = std::stod(pt->second);
      const double w_mm = std::stod(mm->first) * 72 / 25.4, h_mm = std::stod(mm->second) * 72 / 25.4;
      ok = std::fabs(ours->paper_width - w_pt) <= half_last_digit(pt->first) &&
           std::fabs(ours->paper_height - h_pt) <= half_last_digit(pt->second) &&
           std::fabs(ours->paper_width - w_mm) <= 0.001 && std::fabs(ours->paper_height - h_mm) <= 0.001;
    }
    if (ok) {
      ++passed;
    } else {
      ++failed;
      ADD_FAILURE() << name << " (here " << as << "): " << ours->paper_width << " x " << ours->paper_height
                    << ", paperconf " << (pt ? pt->first + " x " + pt->second : "?") << " pt, "
                    << (mm ? mm->first + " x " + mm->second : "?") << " mm";
    }
  }
  std::cout << "paper_sizes: " << passed << " passed, " << failed << " failed, " << skipped << " skipped\n";
  for (const auto& [reason, n] : by_reason) std::cout << "  skipped " << n << ": " << reason << "\n";
  EXPECT_GT(passed, 30);
}

}  // namespace
