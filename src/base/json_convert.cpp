/*
 * Each decoder asks the value for a pointer to one alternative and turns a null pointer into an
 * error result, so nothing is coerced: to_int refuses a float even when it is whole.
 */
#include "base/json_convert.h"

namespace zelvar::json_convert {

json::json from_string(std::string_view text) { return json::json(json::escape_string(text)); }

result<std::string> to_string(const json::json& v) {
  const json::esc_string* s = v.get_string();
  if (!s) return make_error("expected a string");
  return json::unescape_string(*s);
}

result<std::int64_t> to_int(const json::json& v) {
  const std::int64_t* i = v.get_int();
  if (!i) return make_error("expected an integer");
  return *i;
}

result<std::optional<std::int64_t>> to_maybe_int(const json::json& v) {
  // Null is tested first, since get_int gives a null pointer for it too.
  if (v.is_null()) return std::optional<std::int64_t>();
  const std::int64_t* i = v.get_int();
  if (!i) return make_error("expected an integer or null");
  return std::optional<std::int64_t>(*i);
}

result<bool> to_bool(const json::json& v) {
  const bool* b = v.get_bool();
  if (!b) return make_error("expected a boolean");
  return *b;
}

}  // namespace zelvar::json_convert
