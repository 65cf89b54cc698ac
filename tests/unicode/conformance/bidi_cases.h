#pragma once
// Reading the fields of the UAX #9 case files, and the bracket-pair test
// that the bidi harnesses use to recognise cases rule N0 decides.
#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "unicode/bidi.h"

namespace zelvar::test {

// One level per character, nothing for "x" (a character the algorithm
// removes).
inline std::vector<std::optional<int>> parse_levels(const std::string& text) {
  std::vector<std::optional<int>> out;
  std::istringstream in(text);
  std::string tok;
  while (in >> tok) out.push_back(tok == "x" ? std::nullopt : std::optional<int>(std::stoi(tok)));
  return out;
}

inline std::vector<int> parse_ints(const std::string& text) {
  std::vector<int> out;
  std::istringstream in(text);
  int v;
  while (in >> v) out.push_back(v);
  return out;
}

inline std::vector<uint32_t> parse_code_points(const std::string& text) {
  std::vector<uint32_t> out;
  std::istringstream in(text);
  std::string tok;
  while (in >> tok) out.push_back(static_cast<uint32_t>(std::stoul(tok, nullptr, 16)));
  return out;
}

// Whether a character is an opening or closing bracket of class ON that the
// algorithm may pair, and its canonical closing partner.
inline bool is_bracket(uint32_t cp) {
  auto c = static_cast<UChar32>(cp);
  return unicode::bidi::char_bidi_class(cp) == unicode::bidi::bidi_class::on &&
         u_getIntPropertyValue(c, UCHAR_BIDI_PAIRED_BRACKET_TYPE) != U_BPT_NONE;
}

// The positions of brackets that the algorithm pairs (opening and closing
// brackets of class ON that match, at most 63 open).
inline std::vector<size_t> paired_brackets(const std::vector<uint32_t>& cps) {
  auto canonical = [](UChar32 c) -> UChar32 { return c == 0x2329 ? 0x3008 : c == 0x232A ? 0x3009 : c; };
  std::vector<std::pair<UChar32, size_t>> open;
  std::vector<size_t> paired;
  for (size_t i = 0; i < cps.size(); ++i) {
    auto c = static_cast<UChar32>(cps[i]);
    if (!is_bracket(cps[i])) continue;
    int type = u_getIntPropertyValue(c, UCHAR_BIDI_PAIRED_BRACKET_TYPE);
    if (type == U_BPT_OPEN) {
      if (open.size() == 63) break;
      open.push_back({canonical(u_getBidiPairedBracket(c)), i});
    } else {
      auto it = std::find_if(open.rbegin(), open.rend(), [&](const auto& o) { return o.first == canonical(c); });
      if (it == open.rend()) continue;
      paired.push_back(it->second);
      paired.push_back(i);
      open.erase(std::next(it).base(), open.end());
    }
  }
  std::sort(paired.begin(), paired.end());
  return paired;
}

// What an embedding or override character opens: its direction and
// whether it overrides; nothing for every other class.
struct embedding {
  bool rtl = false;
  bool overrides = false;
};
inline std::optional<embedding> embedding_of(unicode::bidi::bidi_class c) {
  using bc = unicode::bidi::bidi_class;
  switch (c) {
    case bc::lre: return embedding{false, false};
    case bc::rle: return embedding{true, false};
    case bc::lro: return embedding{false, true};
    case bc::rlo: return embedding{true, true};
    default: return std::nullopt;
  }
}

// Calls f(line number, line) for every line of a case file that holds
// something once its comment is cut off.
template <class F>
void for_each_case_line(const std::string& text, F f) {
  std::istringstream in(text);
  std::string line;
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    std::string_view body(line);
    body = body.substr(0, body.find('#'));
    size_t a = body.find_first_not_of(" \t\r\n");
    if (a == std::string_view::npos) continue;
    body = body.substr(a, body.find_last_not_of(" \t\r\n") - a + 1);
    f(line_number, std::string(body));
  }
}

inline bool has_bracket_pair(const std::vector<uint32_t>& cps) { return !paired_brackets(cps).empty(); }

}  // namespace zelvar::test
