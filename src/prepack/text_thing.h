#pragma once
// Generated text that only layout can know (named strings, page and target
// counters, footnote numbers, script functions), kept as text things until
// the paginator evaluates them line by line.
#include <compare>
#include <concepts>
#include <memory>
#include <type_traits>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/textbuf.h"
#include "css/props/content.h"
#include "css/props/counter_styles.h"
#include "prepack/shared.h"
#include "prepack/targets.h"
#include "prepack/recent_map.h"

namespace zelvar::js::eval {
struct js_object;  // a function registered by the document's scripts
}

namespace zelvar::prepack {

struct text_thing;
using text_things = std::vector<text_thing>;
// Named strings and their values, most recently set first: the plain list
// that page values keep.
using text_values = std::vector<std::pair<std::string, text_things>>;
// The named strings set so far at an element, most recently set first,
// kept in every element record: shared, with O(log n) updates.
using set_strings = recent_map<text_things>;

enum class target_counter_context : std::uint8_t { element_content_context, page_content_context };

namespace counter_content_alt {
struct pages_counter {
  css::counter_styles::counter_style style;
  ZELVAR_PREPACK_ORDER(pages_counter)
};
struct page_context_counter {
  std::string name{};
  css::counter_styles::counter_style style;
  ZELVAR_PREPACK_ORDER(page_context_counter)
};
struct target_counter {
  targets::target_name target_name{};
  std::string target_counter_name{};
  css::counter_styles::counter_style target_counter_type;
  std::optional<std::string> target_counter_join{};  // absent: one level only
  prepack::target_counter_context target_counter_context = target_counter_context::element_content_context;
  ZELVAR_PREPACK_ORDER(target_counter)
};
struct footnote_counter {
  css::counter_styles::counter_style style;
  ZELVAR_PREPACK_ORDER(footnote_counter)
};
}  // namespace counter_content_alt
using counter_content =
    std::variant<counter_content_alt::pages_counter, counter_content_alt::page_context_counter,
                 counter_content_alt::target_counter, counter_content_alt::footnote_counter>;

// A counter's content held behind a shared pointer. A target counter is
// large (a target name, a counter style, a join string), and it would set
// the size of every span, each word and each space among them; boxed, a
// generated-text span is no larger than a nested one. It reads as the
// counter_content it holds, is made from one or any of its alternatives,
// and compares by value.
class counter_content_box {
 public:
  template <class U>
    requires(!std::same_as<std::remove_cvref_t<U>, counter_content_box> && std::constructible_from<counter_content, U &&>)
  counter_content_box(U&& v) : p_(std::make_shared<const counter_content>(std::forward<U>(v))) {}

  // Moving copies the pointer, so that no box is ever empty.
  counter_content_box(const counter_content_box&) = default;
  counter_content_box& operator=(const counter_content_box&) = default;

  const counter_content& get() const { return *p_; }
  operator const counter_content&() const { return get(); }

  friend bool operator==(const counter_content_box& a, const counter_content_box& b) {
    return a.p_ == b.p_ || a.get() == b.get();
  }
  friend std::weak_ordering operator<=>(const counter_content_box& a, const counter_content_box& b) {
    if (a.p_ == b.p_) return std::weak_ordering::equivalent;
    return std::compare_weak_order_fallback(a.get(), b.get());
  }

 private:
  std::shared_ptr<const counter_content> p_;
};

namespace gen_content_alt {
struct string {
  std::string name{};
  css::content::page_policy policy = css::content::page_policy::page_policy_first;
  ZELVAR_PREPACK_ORDER(string)
};
struct counter {
  counter_content_box content;
  ZELVAR_PREPACK_ORDER(counter)
};
}  // namespace gen_content_alt
using gen_content = std::variant<gen_content_alt::string, gen_content_alt::counter>;

struct script_func {
  opaque<js::eval::js_object> script_func_object{};
  list_of<text_things> script_func_args{};  // each argument a list of text things
  ZELVAR_PREPACK_ORDER(script_func)
};

enum class script_func_context : std::uint8_t {
  script_func_context_footnote_call,
  script_func_context_not_footnote_call,
};

namespace text_thing_alt {
struct text {
  textbuf::textbuf value{};
  ZELVAR_PREPACK_ORDER(text)
};
struct gen_content {
  prepack::gen_content value{};
  ZELVAR_PREPACK_ORDER(gen_content)
};
struct script_func {
  prepack::script_func value{};
  ZELVAR_PREPACK_ORDER(script_func)
};
}  // namespace text_thing_alt

struct text_thing : std::variant<text_thing_alt::text, text_thing_alt::gen_content, text_thing_alt::script_func> {
  using variant::variant;
};

}  // namespace zelvar::prepack
