#pragma once
// Generated text: the items of "content", "string-set", "zelvar-tooltip"
// and bookmark labels turned into text things. What is known while boxes
// are prepared becomes text at once; what depends on pagination (page and
// footnote counters, target counters, named strings inside running content,
// script calls with such arguments) stays a deferred thing that layout
// evaluates page by page through eval_gen_content. The per-page lookups of
// named strings and running elements sit here too.
//
// Counter texts stay within the counter-text bound of the counter styles,
// counters() included: its levels are joined from the innermost out while
// the text fits, and levels beyond that are left off.
//
// Script functions reach the script host through a hook the script bindings
// install; until they do, a document whose host is live cannot call them
// and the call is reported as not built yet.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/textbuf.h"
#include "css/props/content.h"
#include "css/styledom/hostjs.h"
#include "prepack/prepack.h"
#include "prepack/running_values.h"
#include "prepack/targets.h"
#include "prepack/text_thing.h"

namespace zelvar::log {
struct log;
}
namespace zelvar::resource::loader {
struct loader;
}

namespace zelvar::prepack::generated {

// Where a value is evaluated: at an element or pseudo-element while boxes
// are prepared, or in a page margin box.
struct element_content_context {
  element_info element{};
  // Inside running content and named flows: named strings wait for the page.
  bool deferred = false;
  set_strings values{};  // the named strings set so far, most recent first
  ZELVAR_PREPACK_ORDER(element_content_context)
};
struct page_content_context {
  resource::locator::locator base{};  // of the page's document
  style_ref page_style{};
  prepack::page_values values{};
  counter_scopes scopes{};
  ZELVAR_PREPACK_ORDER(page_content_context)
};
using content_context = std::variant<element_content_context, page_content_context>;

// A block of a named flow, and whether its out-of-flow content is still in.
struct flagged_block {
  bool not_yet_stripped = true;
  block value{};
  ZELVAR_PREPACK_ORDER(flagged_block)
};
using flagged_blocks = std::vector<flagged_block>;
using pages_total = std::int64_t;

// What evaluation reads besides the item.
struct eval_env {
  const resource::loader::loader& loader;
  const log::log& log;
  const hostjs::opt_host_js& host;
  const targets::document_table& docs;
};

text_things eval_text_contents(const eval_env& env, const content_context& context,
                               const std::vector<css::content::text_content>& items);
text_things eval_text_content(const eval_env& env, const content_context& context,
                              const css::content::text_content& item);
// counter() when separator is absent, counters() otherwise.
text_things eval_counter(const content_context& context, const std::string& name,
                         const css::counter_styles::counter_style& style, css::content::page_policy policy,
                         const std::optional<std::string>& separator);

// The value of a name by page policy: `entry` holds each name's value when
// the page starts, `on_page` the values set on the page, most recent first.
template <class V>
std::optional<V> page_value_by_policy(const recent_map<V>& entry,
                                      const std::vector<std::pair<std::string, std::vector<V>>>& on_page,
                                      std::string_view name, css::content::page_policy policy) {
  auto entry_value = [&]() -> std::optional<V> {
    if (const V* v = entry.find(name)) return *v;
    return std::nullopt;
  };
  const std::vector<V>* here = nullptr;
  for (const auto& [n, vs] : on_page)
    if (n == name && !vs.empty()) {
      here = &vs;
      break;
    }
  switch (policy) {
    case css::content::page_policy::page_policy_first:
      return here ? std::optional<V>(here->back()) : entry_value();
    case css::content::page_policy::page_policy_first_except:
      return here ? std::nullopt : entry_value();
    case css::content::page_policy::page_policy_last:
      return here ? std::optional<V>(here->front()) : entry_value();
    case css::content::page_policy::page_policy_start:
      return entry_value();
  }
  return std::nullopt;
}

// What layout knows of the page on which a deferred item is shown.
struct page_env {
  const targets::document_table& docs;
  const prepack::page_values& values;
  const std::vector<std::pair<std::string, std::int64_t>>& page_counters;
  const targets::target_page_nums& target_pages;
  pages_total total = 0;
  std::optional<std::int64_t> footnote{};
};

struct gen_content_result {
  std::optional<textbuf::textbuf> text{};
  // The text depends on page numbering: a change of page numbers calls for
  // another layout pass.
  bool depends_on_pages = false;
};
gen_content_result eval_gen_content(const page_env& env, const gen_content& item);

// Texts as they stand, deferred items evaluated for the page, script
// functions contributing nothing.
textbuf::textbuf text_things_to_text(const page_env& env, const text_things& things);

// A named flow's block for a page, and the two tables afterwards (a block
// shown with its out-of-flow content is stored stripped of it).
using entry_flows = std::vector<std::pair<std::string, flagged_block>>;
using page_flows = std::vector<std::pair<std::string, flagged_blocks>>;
struct running_result {
  std::optional<block> value{};
  entry_flows entry{};
  page_flows on_page{};
};
running_result running_element(entry_flows entry, page_flows on_page, std::string_view name,
                               css::content::page_policy policy);

// What generated content needs of the script host. A function object is
// opaque here; the bindings make the handle and supply its order.
struct script_host_hook {
  // The function registered under the name with Zelvar.addScriptFunc.
  std::function<std::optional<opaque<js::eval::js_object>>(hostjs::host_js&, const std::string&)> find;
  // Calls the function with the global object as this value. Nothing when
  // it threw (the host has reported that); else the result as a string of
  // UTF-16 code units.
  std::function<std::optional<std::u16string>(hostjs::host_js&, const opaque<js::eval::js_object>&,
                                              const std::vector<std::u16string>&)>
      call;
};
// Installed once by the script bindings, before any job runs.
void install_script_host_hook(script_host_hook hook);

// A script argument: characters above U+FFFF as surrogate pairs, anything
// that is no character as U+FFFD.
std::u16string to_script_string(const textbuf::textbuf& t);
// A script result as text: nothing for a string holding a NUL code unit or
// a lone surrogate.
std::optional<textbuf::textbuf> from_script_string(const std::u16string& s);

}  // namespace zelvar::prepack::generated
