#pragma once
// Helpers shared by the html5lib conformance harnesses.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace zelvar::test {

// Whether the text holds a numeric character reference to a control
// character or noncharacter (after the windows-1252 mapping of 0x80 to 0x9F):
// the parser leaves such references as written.
inline bool has_refused_numeric_reference(const std::string& data) {
  static const std::set<unsigned> mapped = {0x80, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
                                            0x8A, 0x8B, 0x8C, 0x8E, 0x91, 0x92, 0x93, 0x94, 0x95,
                                            0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9E, 0x9F};
  static const std::regex ref("&#([xX][0-9a-fA-F]+|[0-9]+)");
  for (std::sregex_iterator it(data.begin(), data.end(), ref), end; it != end; ++it) {
    std::string digits = (*it)[1].str();
    bool hex = digits[0] == 'x' || digits[0] == 'X';
    unsigned long long v = 0;
    for (std::size_t i = hex ? 1 : 0; i < digits.size() && v <= 0x10FFFF; ++i) {
      char d = digits[i];
      int value = std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : std::tolower(d) - 'a' + 10;
      v = v * (hex ? 16 : 10) + static_cast<unsigned>(value);
    }
    if (v > 0x10FFFF || mapped.count(static_cast<unsigned>(v))) continue;
    if ((v >= 1 && v <= 8) || v == 0x0B || (v >= 0x0E && v <= 0x1F) || (v >= 0x7F && v <= 0x9F) ||
        (v >= 0xFDD0 && v <= 0xFDEF) || (v & 0xFFFE) == 0xFFFE)
      return true;
  }
  return false;
}

// The case files under dir with the given extension, in name order.
inline std::vector<std::filesystem::path> case_files(const std::string& dir, const std::string& extension) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
    if (entry.is_regular_file() && (extension.empty() || entry.path().extension() == extension))
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The counts of one suite and its one summary line. With the environment
// variable ZELVAR_CONFORMANCE_VERBOSE set, failures and skip reasons are
// described on standard error.
struct tally {
  int passed = 0, failed = 0, skipped = 0;
  std::map<std::string, int> skip_counts;
  bool verbose = std::getenv("ZELVAR_CONFORMANCE_VERBOSE") != nullptr;

  void skip(const std::string& reason, int count = 1) {
    skipped += count;
    skip_counts[reason] += count;
  }
  void report(const char* suite) const {
    if (verbose)
      for (const auto& [reason, count] : skip_counts) std::cerr << "skipped " << count << ": " << reason << "\n";
    std::cout << suite << ": " << passed << " passed, " << failed << " failed, " << skipped << " skipped"
              << std::endl;
  }
};

// The reason of the first rule that explains why actual differs from
// expected: rewrites first (they combine, as a case may differ by more than
// one choice), then rules that recognise the case; nullptr when none does.
template <class Rule, class Result, class Case, class Applies>
const char* explain(const std::vector<Rule>& rules, const Result& expected, const Result& actual, const Case& c,
                    Applies applies) {
  Result e = expected, a = actual;
  for (const auto& r : rules) {
    if (!r.normalise) continue;
    e = r.normalise(e, c);
    a = r.normalise(a, c);
    if (a == e) return r.reason;
  }
  for (const auto& r : rules)
    if (r.applies && applies(r)) return r.reason;
  return nullptr;
}

}  // namespace zelvar::test
