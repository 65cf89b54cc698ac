/*
 * Orders PDF values and writes them as text into a buffer. The public writers enter one recursive
 * template, which walks arrays and dictionaries and hands numbers, names and strings to the
 * functions further down. A limits state travels by reference through the ordinary writers and
 * records whether a real went out of range; the plain writers carry none and refuse reals. The end
 * of the file converts between program values and objects.
 */
#include "pdf/object.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "base/abort.h"
#include "base/utf8.h"
#include "pdf/fixed4.h"

namespace zelvar::pdf {

// Values of different kinds are ordered by their place in the variant, so an integer never equals
// a double here even if both are 1. Dictionaries compare entry by entry in stored order: the same
// entries in another order are a different value.
std::partial_ordering operator<=>(const object& a, const object& b) {
  if (a.v.index() != b.v.index()) return a.v.index() <=> b.v.index();
  return std::visit(
      [&](const auto& x) -> std::partial_ordering {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b.v);
        if constexpr (std::is_same_v<T, array>) {
          return std::lexicographical_compare_three_way(x.begin(), x.end(), y.begin(), y.end());
        } else if constexpr (std::is_same_v<T, dict>) {
          return std::lexicographical_compare_three_way(
              x.begin(), x.end(), y.begin(), y.end(), [](const auto& p, const auto& q) -> std::partial_ordering {
                if (auto c = p.first <=> q.first; c != 0) return c;
                return p.second <=> q.second;
              });
        } else {
          return x <=> y;
        }
      },
      a.v);
}

// The state is both input and result. Once exceeded it matches no checking case and stays so,
// which lets a caller look at it once after many writes. With the 1.4 check 32767 passes and 32768
// sets it. A NaN fails both comparisons and leaves it unchanged.
void check_real(double x, implementation_limits& limits) {
  switch (limits) {
    case implementation_limits::check_implementation_limits_pdf_1_4:
      if (x < -32767 || x > 32767) limits = implementation_limits::implementation_limit_exceeded;
      break;
    case implementation_limits::check_implementation_limits_pdf_32000_1:
      if (x < -3.403e38 || x > 3.403e38) limits = implementation_limits::implementation_limit_exceeded;
      break;
    default: break;
  }
}

namespace {

void put(buffer_t& b, char c) { b.write_byte(static_cast<std::uint8_t>(c)); }

// The pair for n starts at 2 * n, so n must be below 100.
constexpr char two_digits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace

// Most coordinates are small: for them the digits come from one integer
// rounding, unless the scaled value lies so near a tie that the product's
// own rounding could decide it; everything else goes to the exact
// conversion of the standard library.
std::size_t fixed4(double x, char* tmp) {
  // A NaN or an infinity fails the test of size and is written as 0 by the
  // exact conversion, without a test of its own on the way of every number.
  const double a = std::fabs(x * 10000);
  if (a < 8589934592.0) {
    // Truncation is the floor of a non-negative value, without a call. The
    // signed conversions are one instruction each way, the unsigned ones a
    // branch and several; under 2^33 the two agree.
    const auto whole = static_cast<std::int64_t>(a);
    const double frac = a - static_cast<double>(whole);
    // For 1.23456 the scaled value is about 12345.6: whole is 12345, frac about 0.6, r becomes
    // 12346 and the text is 1.2346. A value such as 0.00005 scales to about 0.5 and is left to the
    // exact conversion below.
    if (std::fabs(frac - 0.5) > 1e-5) {
      const auto r = static_cast<std::uint64_t>(whole) + (frac > 0.5 ? 1 : 0);
      // Two digits at a time, straight to their places: content streams
      // are mostly these numbers. The integer part has at most 6 digits,
      // the scaled value being under 2^33.
      const auto ip = static_cast<unsigned>(r / 10000);
      const auto fp = static_cast<unsigned>(r % 10000);
      char* p = tmp;
      // The sign bit is tested rather than x < 0, so a negative value that rounds to zero gives
      // -0.0000, as the exact conversion does too.
      if (std::signbit(x)) *p++ = '-';
      auto two = [&p](unsigned n) {
        std::memcpy(p, two_digits + 2 * n, 2);
        p += 2;
      };
      if (ip < 100) {
        if (ip < 10)
          *p++ = static_cast<char>('0' + ip);
        else
          two(ip);
      } else if (ip < 10000) {
        // The remainder from the quotient, not divided again: split by
        // the branch between them, the two were each worked out anew.
        const unsigned high = ip / 100, low = ip - high * 100;
        if (high < 10)
          *p++ = static_cast<char>('0' + high);
        else
          two(high);
        two(low);
      } else {
        // 123456 splits into 12 and 3456, then 34 and 56. Only the leading group may drop its
        // zero; the later ones need both digits.
        const unsigned high = ip / 10000, low = ip % 10000;
        if (high < 10)
          *p++ = static_cast<char>('0' + high);
        else
          two(high);
        two(low / 100);
        two(low % 100);
      }
      *p++ = '.';
      // The decimals keep their leading zeros: an fp of 5 is written as 00 and 05.
      two(fp / 100);
      two(fp % 100);
      return static_cast<std::size_t>(p - tmp);
    }
  }
  if (!std::isfinite(x)) x = 0;
  // The largest double has 309 integer digits; with sign, point and four decimals that is 315
  // characters, within fixed4_room.
  auto r = std::to_chars(tmp, tmp + fixed4_room, x, std::chars_format::fixed, 4);
  return static_cast<std::size_t>(r.ptr - tmp);
}

namespace {

void write_fixed4(buffer_t& b, double x) {
  char tmp[fixed4_room];
  b.write_string(std::string_view(tmp, fixed4(x, tmp)));
}

// Fifteen decimals with trailing zeros cut, at most 14 of them, so one decimal remains: 2 gives
// 2.0 and 0.125 stays 0.125. The buffer must hold 326 characters for the largest doubles, or the
// conversion fails.
std::size_t trimmed15(double x, char* tmp, std::size_t size) {
  if (!std::isfinite(x)) x = 0;
  auto r = std::to_chars(tmp, tmp + size, x, std::chars_format::fixed, 15);
  std::size_t n = static_cast<std::size_t>(r.ptr - tmp);
  for (int k = 0; k < 14 && n > 0 && tmp[n - 1] == '0'; ++k) --n;
  return n;
}

void write_trimmed15(buffer_t& b, double x) {
  char tmp[420];
  b.write_string(std::string_view(tmp, trimmed15(x, tmp, sizeof tmp)));
}

// Declared ahead because values and containers call each other. With Plain set, limits is null and
// is passed down but never dereferenced; any new branch that uses it must sit in the other case.
template <bool Plain>
void write_value(buffer_t& b, const object& o, implementation_limits* limits);

template <bool Plain>
void write_elements(buffer_t& b, const array& a, implementation_limits* limits) {
  bool first = true;
  for (const object& e : a) {
    if (!first) put(b, ' ');
    first = false;
    write_value<Plain>(b, e, limits);
  }
}

// Entries go out in stored order, one to a line and without the enclosing brackets, so that
// callers can add entries of their own around them. Duplicate keys are not filtered.
template <bool Plain>
void write_entries(buffer_t& b, const dict& d, implementation_limits* limits) {
  bool first = true;
  for (const auto& [key, value] : d) {
    if (!first) put(b, '\n');
    first = false;
    put(b, '/');
    write_name_text(b, key.text);
    put(b, ' ');
    write_value<Plain>(b, value, limits);
  }
}

[[noreturn]] void plain_real() { abort::abort("write_direct_object_plain: real number"); }

template <bool Plain>
void write_value(buffer_t& b, const object& o, implementation_limits* limits) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, null_value>) {
          b.write_string("null");
        } else if constexpr (std::is_same_v<T, bool>) {
          b.write_string(x ? "true" : "false");
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          write_int(b, x);
        } else if constexpr (std::is_same_v<T, double>) {
          if constexpr (Plain) plain_real();
          else write_real(b, x, *limits);
        } else if constexpr (std::is_same_v<T, number>) {
          if constexpr (Plain) {
            // A number holding an integer needs no range check and is allowed in plain output;
            // either real kind aborts.
            if (!x.is_int()) plain_real();
            write_int(b, x.i);
          } else {
            write_number(b, x, *limits);
          }
        } else if constexpr (std::is_same_v<T, string_value>) {
          put(b, '(');
          write_literal_string_bytes(b, x.bytes);
          put(b, ')');
        } else if constexpr (std::is_same_v<T, ascii_string>) {
          put(b, '(');
          write_literal_string_bytes(b, x.text);
          put(b, ')');
        } else if constexpr (std::is_same_v<T, hex_string>) {
          put(b, '<');
          b.write_hex(x.bytes);
          put(b, '>');
        } else if constexpr (std::is_same_v<T, name>) {
          put(b, '/');
          write_name_text(b, x.text);
        } else if constexpr (std::is_same_v<T, array>) {
          put(b, '[');
          write_elements<Plain>(b, x, limits);
          put(b, ']');
        } else if constexpr (std::is_same_v<T, dict>) {
          b.write_string("<<");
          write_entries<Plain>(b, x, limits);
          b.write_string(">>");
        } else {
          // The remaining alternative is a reference. The generation is written as 0, so index 12
          // gives 12 0 R.
          write_int(b, x.index);
          b.write_string(" 0 R");
        }
      },
      o.v);
}

}  // namespace

// An exceeded limit does not stop the output: the value is still written and only the state
// changes, so the caller has to look at it afterwards.
void write_direct_object(buffer_t& b, const object& o, implementation_limits& limits) {
  write_value<false>(b, o, &limits);
}
void write_array_elements(buffer_t& b, const array& a, implementation_limits& limits) {
  write_elements<false>(b, a, &limits);
}
void write_dict_entries(buffer_t& b, const dict& d, implementation_limits& limits) {
  write_entries<false>(b, d, &limits);
}
void write_direct_object_plain(buffer_t& b, const object& o) { write_value<true>(b, o, nullptr); }
void write_array_elements_plain(buffer_t& b, const array& a) { write_elements<true>(b, a, nullptr); }
void write_dict_entries_plain(buffer_t& b, const dict& d) { write_entries<true>(b, d, nullptr); }

void write_int(buffer_t& b, std::int64_t n) {
  // The longest value, the most negative one, takes 20 characters.
  char tmp[24];
  auto r = std::to_chars(tmp, tmp + sizeof tmp, n);
  b.write_string(std::string_view(tmp, static_cast<std::size_t>(r.ptr - tmp)));
}

void write_real(buffer_t& b, double x, implementation_limits& limits) {
  check_real(x, limits);
  write_fixed4(b, x);
}

void write_real_default(buffer_t& b, double x, implementation_limits& limits) {
  // Anything that would round to zero is made a true zero first, so -0.00001 gives 0.0000 and not
  // -0.0000.
  if (std::fabs(x) < 0.00005) x = 0;
  check_real(x, limits);
  write_fixed4(b, x);
}

// Keeps small values that four decimals would lose: 0.00125 comes out as 0.00125 and not rounded.
// From 0.01 up the usual four decimals are used.
void write_real_higher(buffer_t& b, double x, implementation_limits& limits) {
  check_real(x, limits);
  // This also catches negative zero and writes it without its sign.
  if (x == 0) {
    write_fixed4(b, 0.0);
  } else if (std::fabs(x) < 0.01) {
    // Below 5e-16 fifteen decimals show only zeros, so a plain zero is passed to avoid a stray
    // minus sign.
    write_trimmed15(b, std::fabs(x) < 5e-16 ? 0.0 : x);
  } else {
    write_fixed4(b, x);
  }
}

void write_number(buffer_t& b, const number& n, implementation_limits& limits) {
  switch (n.k) {
    case number::kind::int_: write_int(b, n.i); return;
    case number::kind::float_: write_real(b, n.f, limits); return;
    // Precise reals keep up to fifteen decimals whatever their size, but go through the same range
    // check.
    case number::kind::precise_float:
      check_real(n.f, limits);
      write_trimmed15(b, n.f);
      return;
  }
}

std::string format_fixed4(double x) {
  char tmp[fixed4_room];
  return std::string(tmp, fixed4(x, tmp));
}

std::string format_trimmed15(double x) {
  char tmp[420];
  return std::string(tmp, trimmed15(x, tmp, sizeof tmp));
}

// Characters outside visible ASCII are escaped byte by byte in UTF-8: a space becomes #20, and
// U+00E9 becomes two escapes, for the bytes C3 and A9. Values past 0x10FFFF turn into the
// replacement character, while a surrogate aborts.
void write_name_char(buffer_t& b, char32_t c) {
  if (c >= 0xD800 && c <= 0xDFFF) abort::abort("write_name_char: surrogate code point");
  if (c <= 32 || c > 126) {
    std::string enc;
    utf8::append_encoded(enc, c > 0x10FFFF ? utf8::replacement_character : c);
    for (char u : enc) {
      put(b, '#');
      b.write_hex(std::string_view(&u, 1));
    }
    return;
  }
  switch (c) {
    // These delimit tokens in PDF syntax, and # starts an escape, so unescaped they would end or
    // change the name. plain_name_byte must reject the same set, or write_name_text would copy
    // them through.
    case '#': case '%': case '(': case ')': case '/': case '<': case '>': case '[': case ']': case '{': case '}': {
      const char ch = static_cast<char>(c);
      put(b, '#');
      b.write_hex(std::string_view(&ch, 1));
      return;
    }
    default: put(b, static_cast<char>(c));
  }
}

namespace {

// A byte that stands for itself in a name.
bool plain_name_byte(unsigned char c) {
  if (c <= 32 || c > 126) return false;
  switch (c) {
    case '#': case '%': case '(': case ')': case '/': case '<': case '>': case '[': case ']': case '{': case '}':
      return false;
    default: return true;
  }
}

}  // namespace

void write_name_text(buffer_t& b, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Names are mostly plain letters: a stretch of them is written at once.
    std::size_t j = i;
    while (j < text.size() && plain_name_byte(static_cast<unsigned char>(text[j]))) ++j;
    if (j > i) {
      b.write_string(text.substr(i, j - i));
      i = j;
      continue;
    }
    auto byte = static_cast<unsigned char>(text[i]);
    // A zero byte cannot be part of a PDF name, so the text ends here and what follows is dropped.
    if (byte == 0) return;
    if (byte < 0x80) {
      write_name_char(b, byte);
      ++i;
      continue;
    }
    auto d = utf8::decode_one(text.substr(i));
    if (d) {
      write_name_char(b, d->c);
      i += d->length;
    } else {
      // A byte that does not decode becomes one replacement character and the scan moves on by
      // one, so bad input cannot stall the loop.
      write_name_char(b, utf8::replacement_character);
      ++i;
    }
  }
}

// The table literal_escapes (content.h), which text_batch writes shown
// strings by, holds the same escapes, and the batch bounds a string's room
// by them: a change here is a change there.
void write_literal_string_byte(buffer_t& b, std::uint8_t byte) {
  if (byte == '\\' || byte == '(' || byte == ')') {
    put(b, '\\');
  } else if (byte == '\r') {
    b.write_string("\\r");
    return;
  }
  b.write_byte(byte);
}

// Copies the stretches between special bytes whole: a(b goes out as a, then \( and then b. A raw
// carriage return has to be escaped because readers take it for a line feed.
void write_literal_string_bytes(buffer_t& b, std::string_view bytes) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c != '\\' && c != '(' && c != ')' && c != '\r') continue;
    b.write_string(bytes.substr(from, i - from));
    write_literal_string_byte(b, static_cast<std::uint8_t>(c));
    from = i + 1;
  }
  b.write_string(bytes.substr(from));
}

void write_text(buffer_t& b, std::string_view text) { b.write_string(text); }
void write_byte(buffer_t& b, std::uint8_t byte) { b.write_byte(byte); }

// Visible ASCII, the empty string included, stays a literal; one other character, even a line
// feed, switches the whole text to UTF-16 with its FE FF mark, in hexadecimal.
object text_string(std::string_view text) {
  auto cps = utf8::string_to_list(text);
  bool ascii = true;
  for (auto c : cps)
    if (c < 32 || c > 126) {
      ascii = false;
      break;
    }
  if (ascii) return ascii_string{std::string(text)};
  std::string out = "\xFE\xFF";
  auto unit = [&](unsigned u) {
    out += static_cast<char>(u >> 8);
    out += static_cast<char>(u & 0xFF);
  };
  for (auto c : cps) {
    if (c > 0xFFFF) {
      // 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 offset in the same step: U+1F600
      // gives D83D and DE00.
      unit(0xD7C0 + (c >> 10));
      unit(0xDC00 + (c & 0x3FF));
    } else {
      unit(c);
    }
  }
  return hex_string{std::move(out)};
}

object string_from_text(std::string_view text) { return string_value{std::string(text)}; }

number number_from_float(double x) {
  // Beyond ±2^63 the conversion is undefined; such values stay reals.
  if (std::isfinite(x) && x >= -9.2233720368547758e18 && x < 9.2233720368547758e18) {
    // Only a value that survives the round trip becomes an integer: 3.0 gives 3, 2.5 stays a real,
    // and negative zero becomes plain 0.
    auto n = static_cast<std::int64_t>(x);
    if (static_cast<double>(n) == x) return number::of_int(n);
  }
  return number::of_float(x);
}

// Integers beyond 2^53 in size may be rounded here.
double number_to_float(const number& n) { return n.is_int() ? static_cast<double>(n.i) : n.f; }

}  // namespace zelvar::pdf
