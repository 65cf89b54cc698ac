/*
 * Walks UTF-8 text one code point at a time and applies is_boundary to each neighbouring pair of
 * classes. Forward walks use decode_at, backward ones decode_before, and both treat malformed
 * bytes alike so that they agree on positions. Each public function first cuts the text at its
 * first NUL.
 */
#include "unicode/grapheme_clusters.h"

#include <unicode/utf8.h>

#include "unicode/grapheme_boundary.h"

namespace zelvar::grapheme_clusters {

namespace {

using grapheme_boundary::char_grapheme_class;
using grapheme_boundary::grapheme_class;
using grapheme_boundary::is_boundary;

struct step {
  grapheme_class cls;
  size_t length;
};

std::string_view until_nul(std::string_view text) {
  size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

// The code point starting at i (i < size).
step decode_at(std::string_view s, size_t i) {
  int32_t pos = static_cast<int32_t>(i);
  UChar32 c;
  U8_NEXT(s.data(), pos, static_cast<int32_t>(s.size()), c);
  // U8_NEXT may have moved over several bytes of a broken sequence; the length is fixed at 1 so
  // that each bad byte counts separately.
  if (c < 0) return {char_grapheme_class(0xFFFD), 1};
  return {char_grapheme_class(static_cast<char32_t>(c)), static_cast<size_t>(pos) - i};
}

// The code point ending at end (end > 0): its class and start.
std::pair<grapheme_class, size_t> decode_before(std::string_view s, size_t end) {
  // Steps back over at most three trail bytes, then decodes forward. The result counts only if it
  // ends exactly at end; otherwise the last byte stands alone as U+FFFD.
  size_t start = end - 1;
  auto is_trail = [&](size_t k) { return (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80; };
  while (start > 0 && end - start < 4 && is_trail(start)) --start;
  step st = decode_at(s, start);
  if (start + st.length == end && !(st.length == 1 && is_trail(start))) return {st.cls, start};
  return {char_grapheme_class(0xFFFD), end - 1};
}

}  // namespace

// The start p is taken as given: the character before it is not examined.
std::optional<size_t> move_clusters(std::string_view text, size_t p, long n) {
  std::string_view s = until_nul(text);
  if (n == 0) return p <= s.size() ? std::optional<size_t>(p) : std::nullopt;
  if (n > 0) {
    if (p >= s.size()) return std::nullopt;
    step st = decode_at(s, p);
    grapheme_class prev = st.cls;
    size_t q = p + st.length;
    long count = 0;
    while (q < s.size()) {
      step next = decode_at(s, q);
      if (is_boundary(prev, next.cls) && ++count == n) return q;
      prev = next.cls;
      q += next.length;
    }
    // The end of the text is the last boundary. In "ab" from 0, n = 2 counts one boundary at 1 and
    // returns 2; n = 3 gives nothing.
    if (n - count == 1) return s.size();
    return std::nullopt;
  }
  long want = -n;
  // A cluster has at least one byte, so more than p clusters cannot lie before p.
  if (p < 1 || p > s.size() || static_cast<size_t>(want) > p) return std::nullopt;
  auto [later, pos] = decode_before(s, p);
  long count = 0;
  while (pos > 0) {
    auto [before, start] = decode_before(s, pos);
    if (is_boundary(before, later) && ++count == want) return pos;
    later = before;
    pos = start;
  }
  // The start of the text closes the count in the same way.
  if (want - count == 1) return size_t{0};
  return std::nullopt;
}

size_t count_clusters(std::string_view text) {
  std::string_view s = until_nul(text);
  if (s.empty()) return 0;
  step st = decode_at(s, 0);
  grapheme_class prev = st.cls;
  // The first cluster has no boundary before it, so counting starts at 1.
  size_t count = 1;
  for (size_t q = st.length; q < s.size();) {
    step next = decode_at(s, q);
    if (is_boundary(prev, next.cls)) ++count;
    prev = next.cls;
    q += next.length;
  }
  return count;
}

std::vector<size_t> cluster_ends(std::string_view text, size_t from, size_t to) {
  std::vector<size_t> ends;
  // The ends are offsets into text, not relative to from.
  std::string_view s = until_nul(text.substr(0, std::min(to, text.size())));
  if (from >= s.size()) return ends;
  step st = decode_at(s, from);
  grapheme_class prev = st.cls;
  size_t q = from + st.length;
  while (q < s.size()) {
    step next = decode_at(s, q);
    if (is_boundary(prev, next.cls)) ends.push_back(q);
    prev = next.cls;
    q += next.length;
  }
  ends.push_back(s.size());
  return ends;
}

}  // namespace zelvar::grapheme_clusters
