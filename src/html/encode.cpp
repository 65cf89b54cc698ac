/*
 * Converts a whole HTML document of unknown encoding to UTF-8 and reports when the input could be
 * used as it was. memory_to_utf8 first asks sniff_charset for a label, taken from a byte order
 * mark or from a meta element read with prescan_get_attribute and get_charset_from_content. UTF-8
 * input goes to sanitize_utf8, which copies only if it meets an ill-formed sequence; other input
 * goes through iconv in convert_to_utf8. Without a label, looks_like_utf8 decides between UTF-8
 * and cp1252. The functions share no state and pass positions and results by reference.
 */
#include "html/encode.h"

#include "html/misc.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>

namespace zelvar::html {

namespace {

inline bool is_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c; }
inline bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Only the input is folded, so word must be given in lower case. pos must not exceed in.size(), or
// the unsigned subtraction wraps and the length check passes.
bool starts_ci(std::string_view in, std::size_t pos, std::string_view word) {
  if (in.size() - pos < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (lower(in[pos + i]) != word[i]) return false;
  return true;
}

constexpr const char* replacement = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at i, or 0 when it is ill formed;
// `bad` receives how many bytes form the maximal ill-formed prefix.
std::size_t utf8_sequence(std::string_view s, std::size_t i, std::size_t& bad) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  bad = 1;
  if (c < 0x80) return 1;
  std::size_t need;
  // The second byte has a narrower range after four lead bytes: E0 and F0 raise the lower bound to
  // shut out overlong forms, ED lowers the upper bound to shut out surrogates, and F4 lowers it to
  // stop at U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) need = 1;
  else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) {
      bad = k;
      return 0;
    }
    unsigned char d = b(i + k);
    unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (d < l || d > h) {
      // The byte at k is not counted, as it may start a sequence of its own: E2 82 41 gives bad =
      // 2, so the caller writes one replacement and still reads 41 as "A".
      bad = k;
      return 0;
    }
  }
  return need + 1;
}

}  // namespace

// input must not view the storage of out, because out is overwritten while input is still being
// read.
bool sanitize_utf8(std::string_view input, std::string& out) {
  std::size_t i = 0, n = input.size();
  // Skip the well-formed prefix without copying. Markup is mostly ASCII, so
  // eight bytes are tested at a time while none has its top bit set.
  while (i < n) {
    if (n - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, input.data() + i, 8);
      if ((word & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    if (static_cast<unsigned char>(input[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t bad;
    std::size_t len = utf8_sequence(input, i, bad);
    if (!len) break;
    i += len;
  }
  if (i == n) return false;
  out.assign(input.substr(0, i));
  while (i < n) {
    std::size_t bad;
    std::size_t len = utf8_sequence(input, i, bad);
    if (len) {
      out.append(input.substr(i, len));
      i += len;
    } else {
      out += replacement;
      i += bad;
    }
  }
  return true;
}

// Names come back in lower case and values keep their case, which is why sniff_charset compares
// names exactly and values with ascii_iequal. A closing ">" is not consumed. If pos equals the
// input size after the call, the input ran out. A returned name has at least one character, so a
// loop over the attributes moves forward.
std::optional<prescan_attribute> prescan_get_attribute(std::string_view in, std::size_t& pos) {
  const std::size_t n = in.size();
  while (pos < n && (is_space(in[pos]) || in[pos] == '/')) ++pos;
  if (pos >= n || in[pos] == '>') return std::nullopt;
  prescan_attribute attr;
  // The name; a "=" at its very start belongs to it.
  if (in[pos] == '=') {
    attr.name += '=';
    ++pos;
  }
  while (pos < n) {
    char c = in[pos];
    if (c == '=' && !attr.name.empty()) break;
    if (is_space(c) || c == '/' || c == '>') break;
    attr.name += lower(c);
    ++pos;
  }
  if (pos >= n) return attr;
  while (pos < n && is_space(in[pos])) ++pos;
  if (pos >= n || in[pos] != '=') return attr;
  ++pos;
  while (pos < n && is_space(in[pos])) ++pos;
  if (pos >= n) return attr;
  char c = in[pos];
  if (c == '"' || c == '\'') {
    ++pos;
    while (pos < n && in[pos] != c) attr.value += in[pos++];
    if (pos < n) ++pos;
    return attr;
  }
  if (c == '>') return attr;
  while (pos < n && !is_space(in[pos]) && in[pos] != '>') attr.value += in[pos++];
  return attr;
}

// Takes "koi8-r" out of "text/html; charset=koi8-r". An unquoted value ends at whitespace or a
// semicolon; an opening quote without its partner gives nothing.
std::optional<std::string> get_charset_from_content(std::string_view v) {
  std::size_t pos = 0;
  while (true) {
    std::size_t at = std::string_view::npos;
    for (std::size_t i = pos; i + 7 <= v.size(); ++i)
      if (starts_ci(v, i, "charset")) {
        at = i;
        break;
      }
    if (at == std::string_view::npos || at + 7 >= v.size()) return std::nullopt;
    pos = at + 7;
    while (pos < v.size() && is_space(v[pos])) ++pos;
    // Without "=" the word was plain text and the search goes on from here: "charset charset=x"
    // still gives "x".
    if (pos < v.size() && v[pos] == '=') break;
  }
  ++pos;
  while (pos < v.size() && is_space(v[pos])) ++pos;
  if (pos >= v.size()) return std::nullopt;
  char c = v[pos];
  if (c == '"' || c == '\'') {
    std::size_t end = v.find(c, pos + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(v.substr(pos + 1, end - pos - 1));
  }
  std::size_t end = pos;
  while (end < v.size() && !is_space(v[end]) && v[end] != ';') ++end;
  return std::string(v.substr(pos, end - pos));
}

// Scans the whole input, not just a first block, until a usable declaration turns up. A byte order
// mark is tested first and so wins over a meta element.
std::optional<std::string> sniff_charset(std::string_view in) {
  const std::size_t n = in.size();
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(in[i]); };
  if (n >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) return std::string("utf-16le");
  if (n >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) return std::string("utf-16be");
  if (n >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) return std::string("utf-8");

  std::size_t pos = 0;
  while (pos < n) {
    if (in[pos] != '<') {
      ++pos;
      continue;
    }
    std::size_t left = n - pos;
    if (left >= 5 && in.substr(pos, 4) == "<!--") {
      // The dashes of the opening count, so "<!-->" is a whole comment.
      std::size_t end = in.find("-->", pos + 2);
      pos = end == std::string_view::npos ? n : end + 3;
      continue;
    }
    if (left >= 7 && starts_ci(in, pos + 1, "meta") &&
        (is_space(in[pos + 5]) || in[pos + 5] == '/')) {
      pos += 6;
      std::set<std::string> seen;
      bool got_pragma = false, need_pragma = false;
      std::optional<std::string> charset;
      bool cut_off = false;
      while (auto attr = prescan_get_attribute(in, pos)) {
        // An attribute that runs into the end of the input is incomplete:
        // the element never closed, so it declares nothing.
        if (pos >= n) {
          cut_off = true;
          break;
        }
        if (!seen.insert(attr->name).second) continue;
        if (attr->name == "http-equiv") {
          if (ascii_iequal(attr->value, "content-type")) got_pragma = true;
        } else if (attr->name == "content") {
          if (!charset) {
            if (auto cs = get_charset_from_content(attr->value)) {
              charset = cs;
              // A charset from content counts only beside an http-equiv of content-type. That
              // attribute may come before or after this one, so the check waits until the whole
              // tag is read.
              need_pragma = true;
            }
          }
        } else if (attr->name == "charset") {
          if (!charset) {
            charset = attr->value;
            need_pragma = false;
          }
        }
      }
      if (cut_off || !charset || (need_pragma && !got_pragma)) continue;
      // A document whose meta element this byte scan could read is not
      // UTF-16, whatever it claims; reading it as UTF-16 would garble all of it.
      if (ascii_iequal(*charset, "utf-16") || ascii_iequal(*charset, "utf-16le") || ascii_iequal(*charset, "utf-16be"))
        return std::string("utf-8");
      return charset;
    }
    // Other tags are read attribute by attribute, so that a meta element written inside a quoted
    // title value is not taken for a declaration.
    if (left >= 3 && (is_alpha(in[pos + 1]) || (in[pos + 1] == '/' && is_alpha(in[pos + 2])))) {
      while (pos < n && !is_space(in[pos]) && in[pos] != '>') ++pos;
      while (prescan_get_attribute(in, pos)) {
        if (pos >= n) break;
      }
      continue;
    }
    if (left >= 2 && (in[pos + 1] == '!' || in[pos + 1] == '/' || in[pos + 1] == '?')) {
      std::size_t end = in.find('>', pos + 1);
      pos = end == std::string_view::npos ? n : end + 1;
      continue;
    }
    ++pos;
  }
  return std::nullopt;
}

// Judges by the first non-ASCII sequence alone; memory_to_utf8 then runs sanitize_utf8, which
// replaces whatever is ill formed further on. Pure ASCII and empty input count as UTF-8.
bool looks_like_utf8(std::string_view in) {
  std::size_t i = 0;
  while (i < in.size() && static_cast<unsigned char>(in[i]) < 0x80) ++i;
  if (i == in.size()) return true;
  unsigned char c = static_cast<unsigned char>(in[i]);
  std::size_t follow;
  if ((c & 0xE0) == 0xC0) follow = 1;
  else if ((c & 0xF0) == 0xE0) follow = 2;
  else if ((c & 0xF8) == 0xF0) follow = 3;
  else return false;
  if (in.size() - i - 1 < follow) return false;
  for (std::size_t k = 1; k <= follow; ++k)
    if ((static_cast<unsigned char>(in[i + k]) & 0xC0) != 0x80) return false;
  return true;
}

bool convert_to_utf8(std::string_view input, const std::string& label, std::string& out) {
  iconv_t cd = iconv_open("UTF-8", label.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // iconv_open signals failure with -1 and not with null, so the guard takes over only after that
  // test. It closes the descriptor on both ways out below.
  std::unique_ptr<void, int (*)(iconv_t)> guard(cd, iconv_close);
  out.assign(input.size() * 2 + 16, '\0');
  char* in_ptr = const_cast<char*>(input.data());
  std::size_t in_left = input.size();
  std::size_t written = 0;
  while (in_left > 0) {
    char* out_ptr = out.data() + written;
    std::size_t out_left = out.size() - written;
    std::size_t r = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    written = out.size() - out_left;
    if (r != static_cast<std::size_t>(-1)) break;
    // iconv has already moved in_ptr and in_left past what it converted, so the next round carries
    // on from there with a larger buffer.
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    if (out.size() - written < 3) out.resize(out.size() * 2);
    out.replace(written, 3, replacement);
    written += 3;
    if (errno == EINVAL) break;  // the input ends inside a sequence
    ++in_ptr;
    --in_left;
  }
  // Flush any shift state.
  for (;;) {
    char* out_ptr = out.data() + written;
    std::size_t out_left = out.size() - written;
    std::size_t r = iconv(cd, nullptr, nullptr, &out_ptr, &out_left);
    written = out.size() - out_left;
    if (r == static_cast<std::size_t>(-1) && errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    break;
  }
  out.resize(written);
  return true;
}

utf8_buffer memory_to_utf8(std::string_view input) {
  utf8_buffer result;
  auto sanitize = [&] {
    result.ok = true;
    result.same = !sanitize_utf8(input, result.text);
  };
  auto label = sniff_charset(input);
  if (label && ascii_iequal(*label, "utf-8")) {
    sanitize();
    return result;
  }
  // A label that iconv does not know falls through to cp1252, even if the bytes look like UTF-8.
  if (label) {
    if (convert_to_utf8(input, *label, result.text)) {
      result.ok = true;
      return result;
    }
  } else if (looks_like_utf8(input)) {
    sanitize();
    return result;
  }
  // ok ends up false only when iconv cannot open cp1252, since undecodable bytes are replaced and
  // do not make the conversion fail.
  result.ok = convert_to_utf8(input, "cp1252", result.text);
  return result;
}

}  // namespace zelvar::html
