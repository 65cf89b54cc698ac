// fuzz-libs: zelvar_pdf
// Any bytes written as a PDF name, literal string, text string or real must
// read back, through a small independent tokeniser, as exactly one token
// holding the same bytes (after the documented repairs: a name stops at a
// NUL byte, and invalid UTF-8 in names and text strings becomes U+FFFD).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "pdf/object.h"

namespace {

using namespace zelvar;

bool is_white(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
// strchr also matches the terminating zero of its list, so NUL has to be excluded by hand.
bool is_delim(char c) { return std::strchr("()<>[]{}/%", c) != nullptr && c != '\0'; }

// Gives -1 for anything but a hex digit, which the callers test before they combine two digits.
int hexval(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A name token covering the whole text, decoded.
std::optional<std::string> read_name(std::string_view t) {
  if (t.empty() || t[0] != '/') return std::nullopt;
  std::string out;
  for (std::size_t i = 1; i < t.size(); ++i) {
    char c = t[i];
    // Only printable ASCII from 33 to 126 may stand unescaped. The cast makes bytes from 128 up
    // compare as large numbers even where char is signed.
    if (is_white(c) || is_delim(c) || static_cast<unsigned char>(c) > 126 || c < 33) return std::nullopt;
    if (c == '#') {
      // Both digits must be present. For #20 they are 2 and 0, giving 2 * 16 + 0 = 32, a space;
      // the loop then steps past them.
      if (i + 2 >= t.size()) return std::nullopt;
      int h = hexval(t[i + 1]), l = hexval(t[i + 2]);
      if (h < 0 || l < 0) return std::nullopt;
      out += static_cast<char>(h * 16 + l);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// A literal string covering the whole text, decoded as a reader does
// (a raw CR or CR LF would be read as one LF).
std::optional<std::string> read_literal(std::string_view t) {
  if (t.size() < 2 || t[0] != '(') return std::nullopt;
  std::string out;
  // The opening parenthesis is already counted. For (a(b)c) the depth goes 1, 2, 1, 0 and the
  // result is a(b)c, with the inner pair kept as data.
  int depth = 1;
  for (std::size_t i = 1; i < t.size(); ++i) {
    char c = t[i];
    if (c == '\\') {
      if (++i >= t.size()) return std::nullopt;
      char e = t[i];
      switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case '(': case ')': case '\\': out += e; break;
        default: return std::nullopt;  // the writer uses no other escape
      }
      continue;
    }
    // Turning a raw CR into LF makes the comparison with the input fail if the writer leaves a CR
    // unescaped.
    if (c == '\r') {
      out += '\n';
      if (i + 1 < t.size() && t[i + 1] == '\n') ++i;
      continue;
    }
    if (c == '(') ++depth;
    // The depth drops only on a closing parenthesis. The one that brings it to 0 must be the last
    // character, so trailing bytes are refused.
    if (c == ')' && --depth == 0) return i + 1 == t.size() ? std::optional<std::string>(out) : std::nullopt;
    out += c;
  }
  return std::nullopt;
}

std::optional<std::string> read_hex(std::string_view t) {
  // An even total length, brackets included, means an even number of digits.
  if (t.size() < 2 || t.front() != '<' || t.back() != '>' || t.size() % 2) return std::nullopt;
  std::string out;
  for (std::size_t i = 1; i + 1 < t.size(); i += 2) {
    int h = hexval(t[i]), l = hexval(t[i + 1]);
    if (h < 0 || l < 0) return std::nullopt;
    out += static_cast<char>(h * 16 + l);
  }
  return out;
}

std::string written(const pdf::object& o) {
  bulkio::buffer::bulkio_buffer b(nullptr, 64);
  pdf::implementation_limits lim = pdf::implementation_limits::unchecked;
  pdf::write_direct_object(b, o, lim);
  // Copies the bytes out, because the view points into a buffer that ends with this function.
  return std::string(b.view());
}

std::string repaired_text(std::string_view bytes) {
  // Decodes and encodes again, so the expected text has the same replacements as the text read
  // back.
  return utf8::from_code_points_replacing(utf8::string_to_list(bytes));
}

std::string utf16be_to_utf8(std::string_view s) {
  std::u32string cps;
  for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
    char32_t u = static_cast<unsigned char>(s[i]) << 8 | static_cast<unsigned char>(s[i + 1]);
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < s.size()) {
      char32_t lo = static_cast<unsigned char>(s[i + 2]) << 8 | static_cast<unsigned char>(s[i + 3]);
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
      i += 2;
    }
    cps.push_back(u);
  }
  return utf8::from_code_points_replacing(std::vector<char32_t>(cps.begin(), cps.end()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);

  // Without a NUL, find returns npos and substr keeps the whole input. The writer below still gets
  // the full bytes, so it has to do the cutting itself.
  std::string_view name_bytes = in.substr(0, in.find('\0'));
  auto name = read_name(written(pdf::name_obj(in)));
  if (!name || *name != repaired_text(name_bytes)) std::abort();

  auto lit = read_literal(written(pdf::string_obj(in)));
  // Literal strings get no repair, so the comparison is with the raw input.
  if (!lit || *lit != in) std::abort();

  std::string text = written(pdf::text_string(in));
  // The first character tells which form the writer chose. The literal form must hold the input
  // unchanged; the hex form must begin with the byte order mark FE FF and is compared as repaired
  // text.
  if (text[0] == '(') {
    auto t = read_literal(text);
    if (!t || *t != in) std::abort();
  } else {
    auto h = read_hex(text);
    if (!h || h->substr(0, 2) != "\xFE\xFF" || utf16be_to_utf8(h->substr(2)) != repaired_text(in)) std::abort();
  }

  if (size >= 8) {
    double x;
    // Copied because data need not be aligned for a double; any bit pattern can result, NaN and
    // infinities included.
    std::memcpy(&x, data, 8);
    std::string r = written(pdf::float_obj(x));
    std::size_t i = r[0] == '-' ? 1 : 0;
    std::size_t dot = r.find('.');
    // Requires at least one digit, a point and exactly four decimals, with no exponent. In -0.5000
    // the point is at 2 and the size is 7, so 7 - 2 = 5 counts the point and its four digits.
    if (dot == std::string::npos || dot == i || r.size() - dot != 5 ||
        r.find_first_not_of("0123456789", i) != dot || r.find_first_not_of("0123456789", dot + 1) != std::string::npos)
      std::abort();
    double back = std::strtod(r.c_str(), nullptr);
    // Values that are not finite are expected to be written as zero.
    double expect = std::isfinite(x) ? x : 0.0;
    // Half a unit of the fourth decimal allows for rounding; the relative part allows for the
    // precision of a double when the value is large.
    if (std::fabs(back - expect) > 0.00005 + std::fabs(expect) * 1e-15) std::abort();
  }
  return 0;
}
