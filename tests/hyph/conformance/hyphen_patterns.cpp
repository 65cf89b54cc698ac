// The pattern matcher against pyphen over whole word lists: English words
// with the en-us patterns, German words with the de patterns. The oracle's
// answers are written beforehand by pyphen_oracle.py (a CTest fixture).
//
// Deliberate exclusion, checked against the difference it names: a word
// holding a combining mark or a format character, where the matcher folds
// the mark into its letter and drops the format character. Such a word is
// skipped only when the matcher agrees with pyphen's answer for the folded
// word; any other difference is a failure.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "hyph/apply_case.h"
#include "hyph/hyphen_parser.h"
#include "support/testdata.h"

namespace {

using namespace zelvar;

std::vector<size_t> parse_breaks(const std::string& field) {
  std::vector<size_t> out;
  std::stringstream s(field);
  std::string item;
  while (std::getline(s, item, ','))
    if (!item.empty() && item != "none") out.push_back(std::stoul(item));
  return out;
}

std::string join(const std::vector<size_t>& v) {
  std::string s;
  for (size_t x : v) s += (s.empty() ? "" : ",") + std::to_string(x);
  return s;
}

struct tally {
  long passed = 0, failed = 0, skipped = 0;
  std::map<std::string, long> skip_counts;
  void skip(const std::string& reason) {
    ++skipped;
    ++skip_counts[reason];
  }
};

void run_language(const std::string& patterns, const std::string& answers, tally& t) {
  std::ifstream oracle(answers);
  if (!oracle) {
    std::cout << "hyphen_patterns: no oracle answers " << answers
              << " (install python3-pyphen, the word list and the hyphen package)\n";
    t.skip("oracle answers absent");
    return;
  }
  auto trie = hyphen_parser::parse_patterns(test::read_file(patterns));
  bool verbose = std::getenv("ZELVAR_CONFORMANCE_VERBOSE") != nullptr;
  std::string line;
  while (std::getline(oracle, line)) {
    std::stringstream fields(line);
    std::string word, expected, folded;
    std::getline(fields, word, '\t');
    std::getline(fields, expected, '\t');
    std::getline(fields, folded, '\t');
    auto actual = apply_case::pattern_hyphen_points(trie, utf8::string_to_list(word));
    if (actual == parse_breaks(expected)) {
      ++t.passed;
    } else if (!folded.empty() && actual == parse_breaks(folded)) {
      t.skip("combining marks are folded and format characters dropped before matching");
    } else {
      ++t.failed;
      if (verbose || t.failed <= 20)
        std::cerr << "FAIL " << word << ": expected [" << expected << "] got [" << join(actual) << "]\n";
    }
  }
}

TEST(conformance, hyphen_patterns) {
  tally t;
  run_language(ZELVAR_HYPH_PREFIX "/en-us.pat", ZELVAR_ORACLE_DIR "/pyphen-en-us.txt", t);
  run_language(ZELVAR_HYPH_PREFIX "/de.pat", ZELVAR_ORACLE_DIR "/pyphen-de.txt", t);
  for (const auto& [reason, n] : t.skip_counts) std::cout << "  skipped " << n << ": " << reason << "\n";
  std::cout << "hyphen_patterns: " << t.passed << " passed, " << t.failed << " failed, " << t.skipped
            << " skipped\n";
  EXPECT_EQ(t.failed, 0);
}

}  // namespace
