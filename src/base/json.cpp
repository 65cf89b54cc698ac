#include "base/json.h"

#include "base/utf8.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace zelvar::json {

// ---- Comparison ----

namespace {

// Numeric order, with NaN (which the reader never makes, but code may) after
// every number, so the order stays total.
std::weak_ordering compare_doubles(double x, double y) {
  if (x < y) return std::weak_ordering::less;
  if (y < x) return std::weak_ordering::greater;
  if (x == y) return std::weak_ordering::equivalent;
  const bool xn = std::isnan(x), yn = std::isnan(y);
  if (xn && yn) return std::weak_ordering::equivalent;
  return xn ? std::weak_ordering::greater : std::weak_ordering::less;
}

}  // namespace

std::weak_ordering operator<=>(const json& a, const json& b) {
  if (&a == &b) return std::weak_ordering::equivalent;
  if (a.v_.index() != b.v_.index()) return a.v_.index() <=> b.v_.index();
  return std::visit(
      [&b](const auto& x) -> std::weak_ordering {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b.v_);
        if constexpr (std::is_same_v<T, double>) {
          return compare_doubles(x, y);
        } else if constexpr (std::is_same_v<T, map>) {
          return std::lexicographical_compare_three_way(
              x.begin(), x.end(), y.begin(), y.end(), [](const auto& p, const auto& q) -> std::weak_ordering {
                if (auto c = p.first <=> q.first; c != 0) return c;
                return p.second <=> q.second;
              });
        } else if constexpr (std::is_same_v<T, list>) {
          return std::lexicographical_compare_three_way(x.begin(), x.end(), y.begin(), y.end());
        } else {
          return x <=> y;
        }
      },
      a.v_);
}

// ---- UTF-8 ----

namespace {

constexpr char32_t replacement_char = 0xFFFD;
constexpr char32_t lead_first = 0xD800, lead_last = 0xDBFF;
constexpr char32_t trail_first = 0xDC00, trail_last = 0xDFFF;

bool is_lead(char32_t c) { return c >= lead_first && c <= lead_last; }
bool is_trail(char32_t c) { return c >= trail_first && c <= trail_last; }

// Bytes taken by the code point at i: a well-formed sequence whole, or the
// longest ill-formed prefix (at least one byte), which stands for one U+FFFD.
std::size_t utf8_step(std::string_view s, std::size_t i) {
  const unsigned char b = static_cast<unsigned char>(s[i]);
  std::size_t len;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 1;
  }
  std::size_t n = 1;
  for (; n < len && i + n < s.size(); ++n) {
    const unsigned char c = static_cast<unsigned char>(s[i + n]);
    if (n == 1 ? (c < lo || c > hi) : (c < 0x80 || c > 0xBF)) break;
  }
  return n;
}

int hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The C library's conversion, pinned to the C locale so that a program-wide
// locale with a decimal comma cannot change what a number means.
double c_strtod(std::string_view text, std::size_t* used) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const std::string z(text);
  char* end = nullptr;
  const double d = strtod_l(z.c_str(), &end, c_locale);
  *used = static_cast<std::size_t>(end - z.c_str());
  return d;
}

}  // namespace

// ---- Strings ----

esc_string escape_string(std::string_view plain) {
  std::size_t len = 0;
  for (char ch : plain) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\' || c == 8 || c == 9 || c == 10 || c == 12 || c == 13) {
      len += 2;
    } else if (c < 0x20) {
      len += 6;
    } else {
      len += 1;
    }
  }
  if (len == plain.size()) return esc_string{std::string(plain)};
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(len);
  for (char ch : plain) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case 8: out += "\\b"; break;
      case 9: out += "\\t"; break;
      case 10: out += "\\n"; break;
      case 12: out += "\\f"; break;
      case 13: out += "\\r"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  return esc_string{std::move(out)};
}

namespace {

// The code point of the four hexadecimal digits at i, or none; *digits tells
// how many hexadecimal digits were there (up to four).
std::optional<char32_t> hex4_at(std::string_view s, std::size_t i, std::size_t* digits) {
  char32_t v = 0;
  std::size_t n = 0;
  for (; n < 4 && i + n < s.size(); ++n) {
    const int h = hex_value(static_cast<unsigned char>(s[i + n]));
    if (h < 0) break;
    v = v * 16 + static_cast<char32_t>(h);
  }
  if (digits) *digits = n;
  if (n < 4) return std::nullopt;
  return v;
}

}  // namespace

std::string unescape_string(std::string_view s) {
  std::size_t i = s.find('\\');
  if (i == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  std::size_t stretch = 0;
  // A backslash byte never occurs inside a multi-byte sequence, so finding
  // escapes byte by byte walks the text exactly as a UTF-8 walk would; the
  // stretches between escapes are copied unchanged.
  while (i != std::string_view::npos) {
    out.append(s, stretch, i - stretch);
    if (i + 1 >= s.size()) {
      utf8::append_encoded(out, replacement_char);
      i += 1;
    } else {
      const char e = s[i + 1];
      char simple = 0;
      switch (e) {
        case '"': simple = '"'; break;
        case '\\': simple = '\\'; break;
        case '/': simple = '/'; break;
        case 'b': simple = '\b'; break;
        case 'f': simple = '\f'; break;
        case 'n': simple = '\n'; break;
        case 'r': simple = '\r'; break;
        case 't': simple = '\t'; break;
        default: break;
      }
      if (simple) {
        out += simple;
        i += 2;
      } else if (e == 'u') {
        std::size_t digits = 0;
        const auto c = hex4_at(s, i + 2, &digits);
        if (!c) {
          utf8::append_encoded(out, replacement_char);
          i += 2 + digits;
        } else if (is_lead(*c)) {
          std::optional<char32_t> t;
          if (i + 7 < s.size() && s[i + 6] == '\\' && s[i + 7] == 'u') t = hex4_at(s, i + 8, nullptr);
          if (t && is_trail(*t)) {
            utf8::append_encoded(out, 0x10000 + ((*c - lead_first) << 10) + (*t - trail_first));
            i += 12;
          } else {
            utf8::append_encoded(out, replacement_char);
            i += 6;
          }
        } else {
          // A lone trail surrogate cannot be written as UTF-8 either.
          utf8::append_encoded(out, *c == 0 || is_trail(*c) ? replacement_char : *c);
          i += 6;
        }
      } else {
        utf8::append_encoded(out, replacement_char);
        i += 1 + utf8_step(s, i + 1);
      }
    }
    stretch = i;
    i = s.find('\\', i);
  }
  out.append(s, stretch);
  return out;
}

// ---- Reading ----

std::size_t skip_space(const source& src, std::size_t pos) {
  const std::string_view t = src.text;
  while (pos < t.size() && (t[pos] == ' ' || t[pos] == '\t' || t[pos] == '\r' || t[pos] == '\n')) ++pos;
  return pos;
}

namespace {

// Nesting beyond this is refused: the reader keeps its own stack, but writing,
// comparing, copying and freeing walk values recursively, and hostile input
// must not be able to exhaust the stack there.
constexpr std::size_t max_depth = 1000;

constexpr std::string_view msg_invalid_character = "invalid character";
constexpr std::string_view msg_invalid_escape = "invalid escape sequence";
constexpr std::string_view msg_null_character = "null character not allowed";
constexpr std::string_view msg_unexpected_trail = "unexpected trail surrogate code point";
constexpr std::string_view msg_expected_trail = "expected trail surrogate code point";
constexpr std::string_view msg_duplicate_field = "duplicate field name";

constexpr int end_of_text = -1;

// A list or map whose closing bracket has not been read yet.
struct open_container {
  bool is_map;
  list items;
  map members;
  std::string key;  // of the member whose value is being read
};

class reader {
 public:
  explicit reader(source& src) : src_(src), t_(src.text) {}

  // Reads one value and the white space after it. Nesting is kept on an
  // explicit stack rather than the call stack, so the depth of the input
  // costs heap, not stack.
  std::optional<json> value(std::size_t& pos) {
    std::vector<open_container> open;
    std::size_t p = pos;
    for (;;) {
      std::optional<json> v;
      const int c = peek(p);
      if (c == '[' || c == '{') {
        if (open.size() >= max_depth) return std::nullopt;
        const bool is_map = c == '{';
        p = skip(p + 1);
        if (peek(p) == (is_map ? '}' : ']')) {
          v = is_map ? json(map{}) : json(list{});
          p = skip(p + 1);
        } else {
          open.push_back(open_container{is_map, {}, {}, {}});
          if (is_map && !member_key(p, open.back())) return std::nullopt;
          continue;
        }
      } else {
        v = scalar(p);
        if (!v) return std::nullopt;
        p = skip(p);
      }
      // A value is complete: hand it to the innermost open container, and
      // close every container that ends right after it.
      for (;;) {
        if (open.empty()) {
          pos = p;
          return v;
        }
        open_container& top = open.back();
        if (top.is_map) {
          top.members.emplace(std::move(top.key), std::move(*v));
        } else {
          top.items.push_back(std::move(*v));
        }
        const int next = peek(p);
        if (next == ',') {
          p = skip(p + 1);
          if (top.is_map && !member_key(p, top)) return std::nullopt;
          break;
        }
        if (next != (top.is_map ? '}' : ']')) return std::nullopt;
        v = top.is_map ? json(std::move(top.members)) : json(std::move(top.items));
        open.pop_back();
        p = skip(p + 1);
      }
    }
  }

  // Examines the byte at p: its value, or end_of_text.
  int peek(std::size_t p) {
    if (p > src_.errors.furthest) src_.errors.furthest = p;
    return p < t_.size() ? static_cast<unsigned char>(t_[p]) : end_of_text;
  }

  std::size_t skip(std::size_t p) { return src_.skip(src_, p); }

 private:
  void fail(std::string_view message, std::size_t p) {
    src_.errors.message = message;
    src_.errors.message_pos = p;
    src_.errors.furthest = p;
  }

  static bool is_digit(int c) { return c >= '0' && c <= '9'; }

  bool keyword(std::size_t& pos, std::string_view word) {
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (peek(pos + i) != static_cast<unsigned char>(word[i])) return false;
    }
    const int next = peek(pos + word.size());
    if (next >= 'a' && next <= 'z') return false;
    pos += word.size();
    return true;
  }

  std::optional<json> number(std::size_t& pos) {
    std::size_t p = pos;
    if (peek(p) == '-') ++p;
    const int first = peek(p);
    if (first == '0') {
      ++p;
    } else if (is_digit(first)) {
      while (is_digit(peek(p))) ++p;
    } else {
      return std::nullopt;
    }
    bool integral = true;
    if (peek(p) == '.' && is_digit(peek(p + 1))) {
      p += 2;
      while (is_digit(peek(p))) ++p;
      integral = false;
    }
    if (const int e = peek(p); e == 'e' || e == 'E') {
      std::size_t q = p + 1;
      if (const int sign = peek(q); sign == '+' || sign == '-') ++q;
      if (is_digit(peek(q))) {
        p = q + 1;
        while (is_digit(peek(p))) ++p;
        integral = false;
      }
    }
    const std::string_view text = t_.substr(pos, p - pos);
    if (integral) {
      std::int64_t i = 0;
      const auto r = std::from_chars(text.data(), text.data() + text.size(), i);
      if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
      pos = p;
      return json(i);
    }
    std::size_t used = 0;
    const double d = c_strtod(text, &used);
    if (used != text.size() || !std::isfinite(d)) return std::nullopt;
    pos = p;
    return json(d);
  }

  // A string literal at pos (its opening quote); raw gets the text between
  // the quotes.
  bool string(std::size_t& pos, std::string_view& raw) {
    std::size_t p = pos + 1;
    for (;;) {
      const int c = peek(p);
      if (c == end_of_text) return false;
      if (c == '"') break;
      if (c < 0x20) {
        fail(msg_invalid_character, p);
        return false;
      }
      if (c != '\\') {
        ++p;
        continue;
      }
      switch (peek(p + 1)) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
          p += 2;
          continue;
        case 'u': break;
        case end_of_text: return false;
        default:
          fail(msg_invalid_escape, p);
          return false;
      }
      const auto cp = hex4(p + 2);
      if (!cp) return false;
      if (*cp == 0) {
        fail(msg_null_character, p);
        return false;
      }
      if (is_trail(*cp)) {
        fail(msg_unexpected_trail, p);
        return false;
      }
      if (is_lead(*cp)) {
        std::optional<char32_t> trail;
        if (peek(p + 6) == '\\' && peek(p + 7) == 'u') trail = hex4(p + 8);
        if (!trail || !is_trail(*trail)) {
          fail(msg_expected_trail, p);
          return false;
        }
        p += 12;
      } else {
        p += 6;
      }
    }
    raw = t_.substr(pos + 1, p - pos - 1);
    pos = p + 1;
    return true;
  }

  std::optional<char32_t> hex4(std::size_t p) {
    char32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const int h = hex_value(peek(p + i));
      if (h < 0) return std::nullopt;
      v = v * 16 + static_cast<char32_t>(h);
    }
    return v;
  }

  std::optional<json> scalar(std::size_t& pos) {
    switch (peek(pos)) {
      case 'n': return keyword(pos, "null") ? std::optional<json>(json()) : std::nullopt;
      case 't': return keyword(pos, "true") ? std::optional<json>(json(true)) : std::nullopt;
      case 'f': return keyword(pos, "false") ? std::optional<json>(json(false)) : std::nullopt;
      case '"': {
        std::string_view raw;
        if (!string(pos, raw)) return std::nullopt;
        return json(esc_string{std::string(raw)});
      }
      default: return number(pos);
    }
  }

  // The key of a map member and its colon, up to the start of the value.
  bool member_key(std::size_t& p, open_container& m) {
    if (peek(p) != '"') return false;
    const std::size_t key_pos = p;
    std::string_view raw;
    if (!string(p, raw)) return false;
    m.key = unescape_string(raw);
    if (m.members.contains(m.key)) {
      fail(msg_duplicate_field, key_pos);
      return false;
    }
    p = skip(p);
    if (peek(p) != ':') return false;
    p = skip(p + 1);
    return true;
  }

  source& src_;
  std::string_view t_;
};

}  // namespace

std::optional<json> read_value(source& src, std::size_t& pos) {
  reader r(src);
  return r.value(pos);
}

std::optional<json> read_whole_value(source& src, std::size_t pos) {
  reader r(src);
  std::size_t p = r.skip(pos);
  auto v = r.value(p);
  if (!v || r.peek(p) != end_of_text) return std::nullopt;
  return v;
}

parse_result parse_string(std::string_view text) {
  source src(text);
  if (auto v = read_whole_value(src, 0)) return parse_result(std::move(*v));
  const error_record& e = src.errors;
  parse_error err;
  std::size_t pos = e.furthest;
  if (e.message && e.message_pos >= e.furthest) {
    err.message = std::string(*e.message);
    pos = e.message_pos;
  }
  pos = std::min(pos, text.size());
  const std::string_view before = text.substr(0, pos);
  const std::size_t last_lf = before.rfind('\n');
  err.line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  err.column = 1 + (last_lf == std::string_view::npos ? pos : pos - last_lf - 1);
  return parse_result(std::move(err));
}

// ---- Writing ----

namespace {

void write_float(std::string& out, double d) {
  // JSON has no token for NaN or the infinities, and the reader would refuse
  // any stand-in number; null is the one sound spelling.
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  char buf[64];
  std::size_t n = 0;
  for (int precision = 15; precision <= 17; ++precision) {
    const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, precision);
    n = static_cast<std::size_t>(r.ptr - buf);
    std::size_t used = 0;
    if (c_strtod(std::string_view(buf, n), &used) == d) break;
  }
  const std::string_view text(buf, n);
  out += text;
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void write_scalar(std::string& out, const json& v) {
  std::visit(
      [&out](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, null>) {
          out += "null";
        } else if constexpr (std::is_same_v<T, bool>) {
          out += x ? "true" : "false";
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          char buf[24];
          const auto r = std::to_chars(buf, buf + sizeof buf, x);
          out.append(buf, r.ptr);
        } else if constexpr (std::is_same_v<T, double>) {
          write_float(out, x);
        } else if constexpr (std::is_same_v<T, esc_string>) {
          out += '"';
          out += x.text;
          out += '"';
        }
      },
      v.value());
}

void write_key(std::string& out, const std::string& key) {
  out += '"';
  out += escape_string(key).text;
  out += "\":";
}

void write_compact(std::string& out, const json& v) {
  if (const list* l = v.get_list()) {
    out += '[';
    for (std::size_t i = 0; i < l->size(); ++i) {
      if (i) out += ',';
      write_compact(out, (*l)[i]);
    }
    out += ']';
  } else if (const map* m = v.get_map()) {
    out += '{';
    bool first = true;
    for (const auto& [key, item] : *m) {
      if (!first) out += ',';
      first = false;
      write_key(out, key);
      write_compact(out, item);
    }
    out += '}';
  } else {
    write_scalar(out, v);
  }
}

void write_indented(std::string& out, std::string_view unit, std::string_view indent, const json& v) {
  const list* l = v.get_list();
  const map* m = v.get_map();
  if ((l && l->empty()) || (m && m->empty())) {
    out += l ? "[]" : "{}";
    return;
  }
  if (!l && !m) {
    write_scalar(out, v);
    return;
  }
  std::string inner(indent);
  inner += unit;
  out += l ? "[\n" : "{\n";
  out += inner;
  if (l) {
    for (std::size_t i = 0; i < l->size(); ++i) {
      if (i) {
        out += ",\n";
        out += inner;
      }
      write_indented(out, unit, inner, (*l)[i]);
    }
  } else {
    bool first = true;
    for (const auto& [key, item] : *m) {
      if (!first) {
        out += ",\n";
        out += inner;
      }
      first = false;
      write_key(out, key);
      out += ' ';
      write_indented(out, unit, inner, item);
    }
  }
  out += '\n';
  out += indent;
  out += l ? ']' : '}';
}

}  // namespace

std::string to_string(const json& value) {
  std::string out;
  write_compact(out, value);
  return out;
}

std::string to_indented_string(std::string_view unit, std::string_view indent, const json& value) {
  std::string out;
  write_indented(out, unit, indent, value);
  return out;
}

std::string to_pretty_string(std::string_view unit, const json& value) {
  return to_indented_string(unit, "", value);
}

}  // namespace zelvar::json
