#pragma once
// The system's JSON value, its strict reader with positioned errors, and the
// compact and indented writers.
//
// Strings keep their escaped form as it stood between the quotes, so reading
// costs nothing for strings nobody looks into; unescape_string decodes on
// demand. Map keys, in contrast, are plain text, so that two spellings of one
// key are the same key.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zelvar::json {

// The text of a string literal between its quotes, escapes left as written.
struct esc_string {
  std::string text;
  friend bool operator==(const esc_string&, const esc_string&) = default;
  friend std::strong_ordering operator<=>(const esc_string&, const esc_string&) = default;
};

class json;
using list = std::vector<json>;
// Ordered by the bytes of the key, which is also the order the writers use.
using map = std::map<std::string, json, std::less<>>;

struct null {
  friend bool operator==(null, null) = default;
  friend std::strong_ordering operator<=>(null, null) = default;
};

// An immutable JSON value. The alternatives, in the order that comparison
// ranks them: null, bool, int, float, string, list, map.
class json {
 public:
  using value_type = std::variant<null, bool, std::int64_t, double, esc_string, list, map>;

  json() = default;
  json(null) {}
  json(std::nullptr_t) {}
  json(bool b) : v_(b) {}
  json(int i) : v_(std::int64_t{i}) {}
  json(long i) : v_(std::int64_t{i}) {}
  json(long long i) : v_(std::int64_t{i}) {}
  json(double d) : v_(d) {}
  json(esc_string s) : v_(std::move(s)) {}
  json(list l) : v_(std::move(l)) {}
  json(map m) : v_(std::move(m)) {}
  // A plain text must say whether it is escaped (esc_string) or not
  // (escape_string); without this a literal would silently become a bool.
  json(const char*) = delete;

  const value_type& value() const { return v_; }

  bool is_null() const { return std::holds_alternative<null>(v_); }
  const bool* get_bool() const { return std::get_if<bool>(&v_); }
  const std::int64_t* get_int() const { return std::get_if<std::int64_t>(&v_); }
  const double* get_float() const { return std::get_if<double>(&v_); }
  const esc_string* get_string() const { return std::get_if<esc_string>(&v_); }
  const list* get_list() const { return std::get_if<list>(&v_); }
  const map* get_map() const { return std::get_if<map>(&v_); }

  // Alternative first, then contents: false before true, numbers by value,
  // strings by the bytes of their escaped text, lists and maps element by
  // element. A total order, so any value can be a map key.
  friend std::weak_ordering operator<=>(const json& a, const json& b);
  friend bool operator==(const json& a, const json& b) { return (a <=> b) == 0; }

 private:
  value_type v_;
};

// ---- Reading ----

struct source;
using space_skipper = std::size_t (*)(const source&, std::size_t);

// Where reading got to and what went wrong, for the positioned error report.
struct error_record {
  std::size_t furthest = 0;                  // the furthest byte that reading examined
  std::optional<std::string_view> message;  // the last message recorded, a fixed text
  std::size_t message_pos = 0;              // where that message arose
};

// Gives the position after any white space (space, tab, CR, LF) from pos.
std::size_t skip_space(const source& src, std::size_t pos);

struct source {
  explicit source(std::string_view t) : text(t) {}
  std::string_view text;
  space_skipper skip = skip_space;
  error_record errors;
};

// Reads one value at pos, with the white space after it; on success pos is
// moved past both. Failure leaves its trace in src.errors.
std::optional<json> read_value(source& src, std::size_t& pos);

// Skips white space, reads one value, and succeeds only when that value (with
// its trailing white space) ends exactly at the end of the text.
std::optional<json> read_whole_value(source& src, std::size_t pos);

struct parse_error {
  std::optional<std::string> message;  // absent when the failure has no message
  std::size_t line = 1;                // from 1; lines end at LF
  std::size_t column = 1;              // 1-based byte offset within the line
  friend bool operator==(const parse_error&, const parse_error&) = default;
};

class [[nodiscard]] parse_result {
 public:
  parse_result(json v) : value_(std::move(v)) {}
  parse_result(parse_error e) : error_(std::move(e)) {}
  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  // The value; only meaningful when ok().
  const json& value() const& { return *value_; }
  json&& value() && { return std::move(*value_); }
  const json& operator*() const& { return *value_; }
  const json* operator->() const { return &*value_; }
  // The error; only meaningful when !ok().
  const parse_error& err() const { return error_; }

 private:
  std::optional<json> value_;
  parse_error error_;
};

// Parses the whole text as one JSON value.
parse_result parse_string(std::string_view text);

// ---- Writing ----

std::string to_string(const json& value);
// Multi-line form: nested items on lines of their own, each level indented by
// one more unit, starting from the indentation given.
std::string to_indented_string(std::string_view unit, std::string_view indent, const json& value);
std::string to_pretty_string(std::string_view unit, const json& value);

// ---- Strings ----

esc_string escape_string(std::string_view plain);
std::string unescape_string(std::string_view escaped);
inline std::string unescape_string(const esc_string& s) { return unescape_string(s.text); }

}  // namespace zelvar::json
