#pragma once
// Text as a list of code points, for the text transformations of layout
// (upper and lower case, capitalisation).
#include <compare>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "unicode/codepoint.h"

namespace zelvar::textbuf {

using codepoint::unicode;
using codepoint::unicodes;

struct textbuf {
  unicodes tb;
  // Element by element, a proper prefix first.
  friend bool operator==(const textbuf&, const textbuf&) = default;
  friend std::strong_ordering operator<=>(const textbuf&, const textbuf&) = default;
};

using predicate = std::function<bool(unicode)>;

inline textbuf from_list(unicodes cps) { return textbuf{std::move(cps)}; }
inline const unicodes& to_list(const textbuf& t) { return t.tb; }
// Ill-formed bytes become one U+FFFD each.
textbuf from_string(std::string_view text);
// A code point above U+10FFFF is a broken invariant.
std::string to_string(const textbuf& t);
inline textbuf from_char(unicode c) { return textbuf{{c}}; }
inline textbuf empty() { return {}; }
inline bool is_empty(const textbuf& t) { return t.tb.empty(); }

textbuf cons(unicode c, const textbuf& t);
// The first code point and the rest; nothing for the empty buffer.
std::optional<std::pair<unicode, textbuf>> uncons(const textbuf& t);
textbuf append(const textbuf& a, const textbuf& b);
textbuf concat(std::span<const textbuf> parts);
textbuf join(const textbuf& separator, std::span<const textbuf> parts);

bool all(const predicate& p, const textbuf& t);
// The longest prefix whose code points all satisfy p, and the rest.
std::pair<textbuf, textbuf> span(const predicate& p, const textbuf& t);

// Every code point replaced by its full mapping (one may become three).
textbuf to_upper(const textbuf& t);
textbuf to_lower(const textbuf& t);
// The first code point replaced by its full title-case mapping.
textbuf capitalize(const textbuf& t);

}  // namespace zelvar::textbuf
