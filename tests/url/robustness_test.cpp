// Random and mutated inputs through the URL and data: URL parsers: every
// input must give a result or an error, never an exception or a crash.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "resource/dataurl.h"
#include "resource/urlspec.h"

namespace us = zelvar::urlspec;
namespace du = zelvar::dataurl;

namespace {

// Drives the URL and data: parsers with generated input and checks only that nothing throws;
// results are discarded. The test draws from one generator, takes a fresh random string or an
// edited seed, and passes it to exercise with one shared list of bases. The seeds are mostly
// well-formed, so a few edits get past the first parser states.
const std::vector<std::string> seeds = {
    "http://u:p@h:8080/a/b?q#f", "file:///C:/dir/../x", "file://host/share", "c:/dir/a.html",
    "../../x/./y", "//h/p", "data:text/plain;base64,aGk=", "data:,a%20b", "mailto:x?y#z",
    "http://[::ffff:1.2.3.4]/", "http://0x7f.1/", "foo://%zz/", "\\\\server\\share", "?q#f",
    "http://a@b@h/", "gopher://h:70/", "file:c|/x", "sc:\xC3\xA9#\xE2\x82",
};

// Characters that steer the state machine, plus bytes that are not ASCII.
const std::string alphabet = "/\\:@[]%.?#|aZ09 \t\n\x01\x7F\x80\xC3\xA9\xED\xF0\x2e" "eE2xX=;+,-";

// Makes one to four edits. The position may equal the length, which lets an insertion append;
// erasing or overwriting there does nothing, so a string can come back unchanged.
std::string mutate(std::string s, std::mt19937& rng) {
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < edits; ++i) {
    const std::size_t pos = s.empty() ? 0 : rng() % (s.size() + 1);
    const char ch = alphabet[rng() % alphabet.size()];
    switch (rng() % 3) {
      case 0: s.insert(pos, 1, ch); break;
      case 1: if (pos < s.size()) s.erase(pos, 1); break;
      default: if (pos < s.size()) s[pos] = ch; break;
    }
  }
  return s;
}

// Gives 0 to 39 bytes, about half of them from the steering alphabet.
std::string random_bytes(std::mt19937& rng) {
  std::string s(rng() % 40, '\0');
  for (char& ch : s) ch = (rng() % 2) ? alphabet[rng() % alphabet.size()] : static_cast<char>(rng() % 256);
  return s;
}

// The parse results are dereferenced unchecked, so these literals must stay parseable.
std::vector<us::maybe_base_url> bases() {
  std::vector<us::maybe_base_url> out = {us::no_base{}, us::no_base_parse_relative_url{}};
  for (const char* b : {"http://h/a/b", "file:///C:/x/y", "file://host/p", "mailto:x"}) {
    out.push_back(us::have_base{*us::parse_url(b, us::no_base{})});
  }
  // A relative URL used as a base must not upset the parser either.
  out.push_back(us::have_base{*us::parse_url("../a/b", us::no_base_parse_relative_url{})});
  return out;
}

// Reparses the serialised text too. An exception ends the remaining calls for that input.
void exercise(const std::string& input, const std::vector<us::maybe_base_url>& all_bases) {
  try {
    for (const auto& base : all_bases) {
      auto u = us::parse_url(input, base);
      if (!u) continue;
      const std::string text = us::serialise_url(us::serialise_url_option::include_fragment, *u);
      (void)us::parse_url(text, base);
      (void)us::url_path_string(*u);
    }
    (void)du::parse_data_url(input);
    (void)du::parse_data_url("data:;base64," + input);
    (void)us::has_url_scheme(input);
    (void)us::host_parser(true, input);
    (void)us::host_parser(false, input);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "exception \"" << e.what() << "\" for input of " << input.size() << " bytes: " << input;
  }
}

}  // namespace

TEST(Robustness, RandomAndMutatedInputsNeverThrow) {
  // The fixed seed repeats the same inputs on each run, so a failure can be reproduced.
  std::mt19937 rng(20261216);
  const auto all_bases = bases();
  for (int i = 0; i < 4000; ++i) {
    const std::string input = (i % 4 == 0) ? random_bytes(rng) : mutate(seeds[rng() % seeds.size()], rng);
    exercise(input, all_bases);
  }
}
