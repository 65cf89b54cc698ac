/*
 * Works on whole code points, with UTF-8 only at the two conversions. The operations leave their
 * arguments alone and build new buffers, so each costs a copy of the text it returns. The case
 * functions take their mappings from the Unicode tables and may change the length.
 */
#include "base/textbuf.h"

#include <algorithm>

#include "unicode/unicode_case.h"
#include "unicode/unicode_props.h"
#include "base/utf8.h"

namespace zelvar::textbuf {

namespace {

textbuf map_each(const textbuf& t, unicodes (*mapping)(unicode)) {
  textbuf out;
  // Only a first estimate, since a mapping may yield several code points.
  out.tb.reserve(t.tb.size());
  for (unicode c : t.tb) {
    unicodes mapped = mapping(c);
    out.tb.insert(out.tb.end(), mapped.begin(), mapped.end());
  }
  return out;
}

}  // namespace

textbuf from_string(std::string_view text) { return textbuf{utf8::string_to_list(text)}; }

std::string to_string(const textbuf& t) { return utf8::code_points_to_string(t.tb); }

textbuf cons(unicode c, const textbuf& t) {
  textbuf out;
  out.tb.reserve(t.tb.size() + 1);
  out.tb.push_back(c);
  out.tb.insert(out.tb.end(), t.tb.begin(), t.tb.end());
  return out;
}

std::optional<std::pair<unicode, textbuf>> uncons(const textbuf& t) {
  if (t.tb.empty()) return std::nullopt;
  // Copies the whole remainder, so draining a buffer this way takes quadratic time.
  return std::pair{t.tb.front(), textbuf{unicodes(t.tb.begin() + 1, t.tb.end())}};
}

textbuf append(const textbuf& a, const textbuf& b) {
  const textbuf parts[] = {a, b};
  return concat(parts);
}

textbuf concat(std::span<const textbuf> parts) {
  textbuf out;
  for (const auto& p : parts) out.tb.insert(out.tb.end(), p.tb.begin(), p.tb.end());
  return out;
}

textbuf join(const textbuf& separator, std::span<const textbuf> parts) {
  textbuf out;
  for (size_t i = 0; i < parts.size(); ++i) {
    // Empty parts keep their separators: "a", "" and "b" joined by "-" give "a--b".
    if (i > 0) out.tb.insert(out.tb.end(), separator.tb.begin(), separator.tb.end());
    out.tb.insert(out.tb.end(), parts[i].tb.begin(), parts[i].tb.end());
  }
  return out;
}

// True for an empty buffer.
bool all(const predicate& p, const textbuf& t) { return std::all_of(t.tb.begin(), t.tb.end(), p); }

std::pair<textbuf, textbuf> span(const predicate& p, const textbuf& t) {
  // Stops at the first failure; later code points that satisfy p stay in the second half.
  auto split = std::find_if_not(t.tb.begin(), t.tb.end(), p);
  return {textbuf{unicodes(t.tb.begin(), split)}, textbuf{unicodes(split, t.tb.end())}};
}

textbuf to_upper(const textbuf& t) { return map_each(t, unicode_case::to_upper); }
textbuf to_lower(const textbuf& t) { return map_each(t, unicode_case::to_lower); }

textbuf capitalize(const textbuf& t) {
  if (t.tb.empty()) return t;
  auto title = unicode_props::to_title(codepoint::to_int(t.tb.front()));
  // A leading 0 means there is no title-case mapping, and the text is returned unchanged.
  if (title[0] == 0) return t;
  textbuf out;
  for (uint32_t c : title) {
    // Zeros pad the shorter mappings and must not enter the text.
    if (c != 0) out.tb.push_back(codepoint::from_int(c));
  }
  // The rest keeps its case: "hELLO" becomes "HELLO".
  out.tb.insert(out.tb.end(), t.tb.begin() + 1, t.tb.end());
  return out;
}

}  // namespace zelvar::textbuf
