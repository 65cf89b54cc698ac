#include "base/utf8.h"

#include <algorithm>

#include "base/abort.h"

namespace zelvar::utf8 {

namespace {

constexpr std::string_view replacement_bytes = "\xEF\xBF\xBD";

bool is_continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// Continuation bytes a lead byte C0-FD asks for.
int needed_continuations(uint8_t lead) {
  if (lead < 0xE0) return 1;
  if (lead < 0xF0) return 2;
  if (lead < 0xF8) return 3;
  if (lead < 0xFC) return 4;
  return 5;
}

void check_range(unicode c) {
  if (c > 0x10FFFF) abort::abort("utf8: code point above U+10FFFF: " + codepoint::to_u_plus(c));
}

}  // namespace

// The two- and three-byte rules here are repeated in the prepack text
// decoder's fast loop (decode_and_scan): a change to what is refused must
// be made in both.
std::optional<decoded> decode_one(std::string_view s) {
  if (s.empty()) return std::nullopt;
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  uint8_t b = p[0];
  if (b < 0x80) return decoded{b, 1};
  size_t n = 0;
  unicode c = 0;
  unicode least = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 1, c = b & 0x1F, least = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 2, c = b & 0x0F, least = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 3, c = b & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (s.size() <= n) return std::nullopt;
  for (size_t i = 1; i <= n; ++i) {
    if (!is_continuation(p[i])) return std::nullopt;
    c = (c << 6) | (p[i] & 0x3F);
  }
  if (c < least || c > 0x10FFFF || codepoint::is_surrogate(c)) return std::nullopt;
  return decoded{c, n + 1};
}

std::optional<std::string> sanitize(std::string_view input) {
  const auto* p = reinterpret_cast<const uint8_t*>(input.data());
  const size_t n = input.size();
  std::optional<std::string> out;
  size_t kept_from = 0;  // start of the run of kept bytes not yet copied
  size_t i = 0;
  while (i < n) {
    uint8_t b = p[i];
    size_t take = 1;
    bool keep = false;
    if (b < 0x80) {
      keep = true;
    } else if (b >= 0xC0 && b <= 0xFD) {
      int need = needed_continuations(b);
      int k = 0;
      while (k < need && i + 1 + static_cast<size_t>(k) < n && is_continuation(p[i + 1 + k])) ++k;
      take = static_cast<size_t>(k) + 1;
      // A complete sequence stays only when it is the shortest form of a
      // scalar value; a truncated one, whatever stopped it, costs one U+FFFD
      // and the byte that stopped it is looked at afresh.
      keep = k == need && decode_one(input.substr(i, take)).has_value();
    }
    if (!keep) {
      if (!out) {
        out.emplace();
        out->reserve(n + 16);
      }
      out->append(input.substr(kept_from, i - kept_from));
      out->append(replacement_bytes);
      kept_from = i + take;
    }
    i += take;
  }
  if (out) out->append(input.substr(kept_from));
  return out;
}

std::string sanitize_bytes(const bytes::bytes& b) {
  std::string_view raw = b.view();
  auto repaired = sanitize(raw);
  std::string text = repaired ? std::move(*repaired) : std::string(raw);
  size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return text;
}

bool is_valid(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    if (static_cast<uint8_t>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    auto d = decode_one(text.substr(i));
    if (!d) return false;
    i += d->length;
  }
  return true;
}

unicodes string_to_list(std::string_view text) { return decode_to_list(text, {}); }

unicodes decode_to_list(std::string_view buffer, unicodes rest) {
  unicodes out(buffer.size() + rest.size());
  const size_t n = decode_into(buffer, out.data());
  std::copy(rest.begin(), rest.end(), out.begin() + static_cast<std::ptrdiff_t>(n));
  out.resize(n + rest.size());
  return out;
}

size_t decode_into(std::string_view buffer, unicode* out) {
  // A forward decode gives the same list as walking back from the end: well-
  // formed sequences cannot overlap, so both find the same ones.
  const auto* p = reinterpret_cast<const uint8_t*>(buffer.data());
  unicode* const start = out;
  size_t i = 0;
  while (i < buffer.size()) {
    // Document text is mostly ASCII, whose bytes are their code points: a
    // run of it is widened at once.
    size_t ascii_end = i;
    while (ascii_end < buffer.size() && p[ascii_end] < 0x80) ++ascii_end;
    out = std::copy(p + i, p + ascii_end, out);
    i = ascii_end;
    if (i == buffer.size()) break;
    auto d = decode_one(buffer.substr(i));
    if (d) {
      *out++ = d->c;
      i += d->length;
    } else {
      *out++ = replacement_character;
      ++i;
    }
  }
  return static_cast<size_t>(out - start);
}

void append_encoded(std::string& out, unicode c) {
  uint32_t v = c;
  if (v < 0x80) {
    out.push_back(static_cast<char>(v));
  } else if (v < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (v >> 6)));
    out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
  } else if (v < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (v >> 12)));
    out.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | ((v >> 18) & 0x07)));
    out.push_back(static_cast<char>(0x80 | ((v >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
  }
}

result<std::string> from_code_points(std::span<const unicode> cps) {
  std::string out;
  for (unicode c : cps) {
    check_range(c);
    if (codepoint::is_invalid_char(c)) return make_error("invalid code point " + codepoint::to_u_plus(c));
    append_encoded(out, c);
  }
  return out;
}

std::string from_code_points_replacing(std::span<const unicode> cps) {
  std::string out;
  for (unicode c : cps) {
    check_range(c);
    append_encoded(out, codepoint::is_invalid_char(c) ? replacement_character : c);
  }
  return out;
}

std::string char_or_replacement(unicode c) { return from_code_points_replacing({&c, 1}); }

std::string code_points_to_string(std::span<const unicode> cps) {
  std::string out;
  out.reserve(cps.size());
  for (unicode c : cps) {
    check_range(c);
    append_encoded(out, c);
  }
  return out;
}

std::string char_to_string(unicode c) { return code_points_to_string({&c, 1}); }

std::vector<uint8_t> encode_char(unicode c) {
  std::string s;
  append_encoded(s, c);
  return std::vector<uint8_t>(s.begin(), s.end());
}

std::vector<uint8_t> encode_code_points(std::span<const unicode> cps) {
  std::string s;
  for (unicode c : cps) append_encoded(s, c);
  return std::vector<uint8_t>(s.begin(), s.end());
}

std::string bom_string() { return "\xEF\xBB\xBF"; }

}  // namespace zelvar::utf8
