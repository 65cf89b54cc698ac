#pragma once
// Conversions between JSON values and program values, for the decoders and
// encoders of the system's own JSON files. A failed conversion is an error
// result; decoders stop at the first one and word the failure themselves.
#include "base/json.h"
#include "base/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace zelvar::json_convert {

// A member about to go into a map: key (plain text) and value.
using member = std::pair<std::string, json::json>;

namespace detail {
template <class R> struct result_value;
template <class T> struct result_value<result<T>> { using type = T; };
// The T of result<T> that a converter F gives for a JSON value.
template <class F> using converted = typename result_value<std::invoke_result_t<F&, const json::json&>>::type;
}  // namespace detail

// ---- Program values to JSON ----

// A JSON string holding the text, escaped.
json::json from_string(std::string_view text);

// Adds key and converted value to m when the value is present.
template <class T, class F>
void put_maybe_field(json::map& m, std::string key, const std::optional<T>& value, F convert) {
  if (value) m.insert_or_assign(std::move(key), convert(*value));
}

// One member when the switch is on, none otherwise.
template <class T, class F>
std::vector<member> field_if(bool on, std::string key, const T& value, F convert) {
  if (!on) return {};
  return {member(std::move(key), convert(value))};
}

// One member when the value is present, none otherwise.
template <class T, class F>
std::vector<member> maybe_field(std::string key, const std::optional<T>& value, F convert) {
  if (!value) return {};
  return {member(std::move(key), convert(*value))};
}

// ---- JSON to program values ----

// The decoded text of a string.
result<std::string> to_string(const json::json& v);
result<std::int64_t> to_int(const json::json& v);
// Null is absent, an integer present.
result<std::optional<std::int64_t>> to_maybe_int(const json::json& v);
result<bool> to_bool(const json::json& v);

// Each element of a list, converted; fails on a non-list or on any element.
template <class F>
result<std::vector<detail::converted<F>>> to_list(const json::json& v, F convert) {
  const json::list* l = v.get_list();
  if (!l) return make_error("expected a list");
  std::vector<detail::converted<F>> out;
  out.reserve(l->size());
  for (const json::json& item : *l) {
    auto r = convert(item);
    if (!r.ok()) return r.err();
    out.push_back(std::move(r).value());
  }
  return out;
}

// A list element by element; any other value as a one-element list.
template <class F>
result<std::vector<detail::converted<F>>> to_list_or_single(const json::json& v, F convert) {
  if (v.get_list()) return to_list(v, convert);
  auto r = convert(v);
  if (!r.ok()) return r.err();
  std::vector<detail::converted<F>> out;
  out.push_back(std::move(r).value());
  return out;
}

// The member must be present and convert.
template <class F>
result<detail::converted<F>> required_field(const json::map& m, std::string_view key, F convert) {
  const auto it = m.find(key);
  if (it == m.end()) return make_error("missing member \"" + std::string(key) + "\"");
  return convert(it->second);
}

// Absent when the key is missing; fails when present and not convertible.
template <class F>
result<std::optional<detail::converted<F>>> optional_field(const json::map& m, std::string_view key, F convert) {
  const auto it = m.find(key);
  if (it == m.end()) return std::optional<detail::converted<F>>();
  auto r = convert(it->second);
  if (!r.ok()) return r.err();
  return std::optional<detail::converted<F>>(std::move(r).value());
}

// The converted member, or the default when the key is missing; fails when
// present and not convertible.
template <class F>
result<detail::converted<F>> field_or_default(const json::map& m, std::string_view key, F convert,
                                              detail::converted<F> fallback) {
  const auto it = m.find(key);
  if (it == m.end()) return fallback;
  return convert(it->second);
}

}  // namespace zelvar::json_convert
