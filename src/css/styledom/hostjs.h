#pragma once
// The script host a styled document hands on: scripts off, scripts that ran
// and are done with, or the live host whose registered functions generated
// content may still call. Kept apart from styling so that box preparation
// can name it without taking in the styling entry and what it includes.
#include <compare>
#include <memory>
#include <variant>

namespace zelvar::hostjs {
// The script host of a document; its record belongs to the script
// bindings.
struct host_js;
struct host_js_disabled {
  friend auto operator<=>(const host_js_disabled&, const host_js_disabled&) = default;
};
struct host_js_unused {
  friend auto operator<=>(const host_js_unused&, const host_js_unused&) = default;
};
struct host_js_used {
  std::shared_ptr<host_js> host;
  friend auto operator<=>(const host_js_used&, const host_js_used&) = default;
};
using opt_host_js = std::variant<host_js_disabled, host_js_unused, host_js_used>;
}  // namespace zelvar::hostjs
