#pragma once
// Counting and reading helpers shared by the Unicode conformance harnesses.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unicode/utf8.h>

namespace zelvar::test {

// With ZELVAR_CONFORMANCE_VERBOSE set, failures and skip reasons go to
// standard error.
struct unicode_tally {
  int passed = 0, failed = 0, skipped = 0;
  std::map<std::string, int> skip_counts;
  bool verbose = std::getenv("ZELVAR_CONFORMANCE_VERBOSE") != nullptr;

  void skip(const std::string& reason) {
    ++skipped;
    ++skip_counts[reason];
  }
  void fail(const std::string& what) {
    ++failed;
    if (verbose && failed <= 50) std::cerr << "FAIL " << what << "\n";
  }
  void report(const char* suite) const {
    if (verbose)
      for (const auto& [reason, count] : skip_counts) std::cerr << "skipped " << count << ": " << reason << "\n";
    std::cout << suite << ": " << passed << " passed, " << failed << " failed, " << skipped << " skipped"
              << std::endl;
  }
};

inline std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) out.push_back(part);
  if (!s.empty() && s.back() == sep) out.emplace_back();
  return out;
}

inline std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

inline void append_utf8(std::string& out, uint32_t c) {
  char buf[4];
  int32_t n = 0;
  U8_APPEND_UNSAFE(buf, n, static_cast<UChar32>(c));
  out.append(buf, static_cast<size_t>(n));
}

}  // namespace zelvar::test
