#pragma once
// PDF values and their one serialiser. Every piece of PDF the system writes
// is built as an `object` and written by `write_direct_object`; dictionaries
// are ordered lists, written in the order built (nothing checks duplicate
// keys). Values are immutable once built and compare structurally: by
// alternative in declaration order, then by payload.
//
// Numbers are formatted without the locale (std::to_chars). Every real that
// reaches the file passes the implementation-limit check of the writer's
// mode; an exceeded limit is recorded, not raised. NaN and infinities are
// written as zero, since no reader parses their text. Literal strings escape
// backslash and parentheses, and write a carriage return as \r because
// readers turn a raw CR (and CR LF) into a line feed.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "geom/path.h"
#include "pdf/bulkio.h"

namespace zelvar::pdf {

// A PDF number: an integer, a real written with four decimals, or a real
// written with fifteen decimals and trailing zeros trimmed.
struct number {
  enum class kind : std::uint8_t { int_, float_, precise_float };
  kind k = kind::int_;
  std::int64_t i = 0;
  double f = 0;

  static number of_int(std::int64_t v) { return {kind::int_, v, 0}; }
  static number of_float(double v) { return {kind::float_, 0, v}; }
  static number of_precise(double v) { return {kind::precise_float, 0, v}; }
  bool is_int() const { return k == kind::int_; }
  friend bool operator==(const number& a, const number& b) {
    return a.k == b.k && (a.k == kind::int_ ? a.i == b.i : a.f == b.f);
  }
  friend std::partial_ordering operator<=>(const number& a, const number& b) {
    if (a.k != b.k) return a.k <=> b.k;
    if (a.k == kind::int_) return a.i <=> b.i;
    return a.f <=> b.f;
  }
};

struct ref {
  std::int64_t index = 0;
  friend auto operator<=>(const ref&, const ref&) = default;
};

// A name's text without the slash.
struct name {
  std::string text;
  friend auto operator<=>(const name&, const name&) = default;
};

struct null_value {
  friend auto operator<=>(const null_value&, const null_value&) = default;
};

// Byte strings order by length before their bytes.
struct byte_string_order {
  static std::strong_ordering compare(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a <=> b;
  }
};

// A literal string of bytes.
struct string_value {
  std::string bytes;
  friend bool operator==(const string_value&, const string_value&) = default;
  friend std::strong_ordering operator<=>(const string_value& a, const string_value& b) {
    return byte_string_order::compare(a.bytes, b.bytes);
  }
};
// A literal string of a text, normally printable ASCII.
struct ascii_string {
  std::string text;
  friend auto operator<=>(const ascii_string&, const ascii_string&) = default;
};
// A hexadecimal string of bytes.
struct hex_string {
  std::string bytes;
  friend bool operator==(const hex_string&, const hex_string&) = default;
  friend std::strong_ordering operator<=>(const hex_string& a, const hex_string& b) {
    return byte_string_order::compare(a.bytes, b.bytes);
  }
};

struct object;
using array = std::vector<object>;
using dict = std::vector<std::pair<name, object>>;

// The twelve alternatives, in declaration order: null, bool, int, float,
// number, string, ascii_string, hex, name, array, dict, ref.
struct object {
  using value_type = std::variant<null_value, bool, std::int64_t, double, number, string_value, ascii_string,
                                  hex_string, name, array, dict, ref>;
  value_type v;

  object() = default;
  object(null_value x) : v(x) {}
  object(number x) : v(x) {}
  object(string_value x) : v(std::move(x)) {}
  object(ascii_string x) : v(std::move(x)) {}
  object(hex_string x) : v(std::move(x)) {}
  object(name x) : v(std::move(x)) {}
  object(array x) : v(std::move(x)) {}
  object(dict x) : v(std::move(x)) {}
  object(ref x) : v(x) {}

  friend bool operator==(const object&, const object&) = default;
  friend std::partial_ordering operator<=>(const object& a, const object& b);
};

// Constructors for the alternatives without a type of their own.
inline object bool_obj(bool b) { object o; o.v = b; return o; }
inline object int_obj(std::int64_t n) { object o; o.v = n; return o; }
inline object float_obj(double x) { object o; o.v = x; return o; }
inline object name_obj(std::string_view s) { return name{std::string(s)}; }
inline object string_obj(std::string_view bytes) { return string_value{std::string(bytes)}; }
inline object ascii_obj(std::string_view text) { return ascii_string{std::string(text)}; }
inline object hex_obj(std::string_view bytes) { return hex_string{std::string(bytes)}; }

// The check mode for reals, carried in the writer state.
enum class implementation_limits : std::uint8_t {
  unchecked,
  check_implementation_limits_pdf_1_4,
  check_implementation_limits_pdf_32000_1,
  implementation_limit_exceeded,
};

// Checks x against the mode; an exceeding value switches the mode to
// implementation_limit_exceeded, after which nothing is checked.
void check_real(double x, implementation_limits& limits);

using buffer_t = bulkio::buffer::bulkio_buffer;

// One value in PDF syntax; reals at any depth pass the check.
void write_direct_object(buffer_t& b, const object& o, implementation_limits& limits);
void write_array_elements(buffer_t& b, const array& a, implementation_limits& limits);
void write_dict_entries(buffer_t& b, const dict& d, implementation_limits& limits);
// The same syntax for values without reals (no float alternative, numbers
// only of the int kind); a real raises a program error, so that every real in
// a file passes the check.
void write_direct_object_plain(buffer_t& b, const object& o);
void write_array_elements_plain(buffer_t& b, const array& a);
void write_dict_entries_plain(buffer_t& b, const dict& d);

// Number writers.
void write_int(buffer_t& b, std::int64_t n);
void write_real(buffer_t& b, double x, implementation_limits& limits);          // "%.4f"
void write_real_default(buffer_t& b, double x, implementation_limits& limits);  // |x| < 0.00005 as 0
void write_real_higher(buffer_t& b, double x, implementation_limits& limits);   // small values at 15 places
void write_number(buffer_t& b, const number& n, implementation_limits& limits);

// Name, string and byte writers.
// One character of a name; a surrogate raises "write_name_char: surrogate code point".
void write_name_char(buffer_t& b, char32_t c);
void write_name_text(buffer_t& b, std::string_view text);
void write_literal_string_byte(buffer_t& b, std::uint8_t byte);
void write_literal_string_bytes(buffer_t& b, std::string_view bytes);
void write_text(buffer_t& b, std::string_view text);
void write_byte(buffer_t& b, std::uint8_t byte);

// A document text as a PDF text string: printable ASCII as a literal string,
// anything else as UTF-16BE with a byte-order mark in hexadecimal.
object text_string(std::string_view text);
object string_from_text(std::string_view text);
// int when the double is integral (and in range), else float; -0.0 gives 0.
number number_from_float(double x);
double number_to_float(const number& n);
using geom::round_to_4_places;

// The text of a real in the two fixed formats (for writers that build their
// own text, such as the calculator functions); NaN and infinities give zero.
std::string format_fixed4(double x);
// "%.15f" with trailing zeros removed, at least one decimal kept.
std::string format_trimmed15(double x);

}  // namespace zelvar::pdf
