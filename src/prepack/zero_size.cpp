/*
 * Checks a list of spans in two passes that apply the same test. The first looks at the top level
 * alone and allocates nothing; only if it passes does the second walk the nested content through
 * an explicit stack. One span that takes room settles the answer as false.
 */
#include "prepack/zero_size.h"

#include <vector>

#include "prepack/prepack.h"

namespace zelvar::prepack::zero_size {

namespace {

// Exactly zero: a value that is not a number is not.
bool zero(double v) { return v == 0.0; }

// An auto margin counts as zero; a margin that is neither auto nor a length counts as taking room.
bool zero_margin(const css::box::margin& m) {
  if (std::holds_alternative<css::box::margin_auto>(m)) return true;
  auto* len = std::get_if<css::box::margin_length>(&m);
  return len && zero(len->value);
}

bool zero_padding(const css::box::padding& p) {
  auto* len = std::get_if<css::box::padding_length>(&p);
  return len && zero(len->value);
}

// An origin that holds another alternative has no element record to ask, so it counts as having no
// annotation.
bool has_user_annot(const element_origin& o) {
  auto* e = std::get_if<element_origin_alt::element_origin>(&o);
  return e && static_cast<bool>(e->stuff->extras->user_annot);
}

// The nested span's own sides, not its content.
bool sides_take_no_room(const nested_span& n) {
  const css::style::style& s = *n.span_style;
  return zero(css::style::border_left_width(s)) && zero(css::style::border_right_width(s)) &&
         zero_padding(s.padding_left) && zero_padding(s.padding_right) && zero_margin(s.margin_left) &&
         zero_margin(s.margin_right) && zero_margin(css::style::margin_inside(s)) &&
         zero_margin(css::style::margin_outside(s)) && !has_user_annot(n.span_element_origin);
}

}  // namespace

bool all_zero_size(bool flex_container, std::span<const span> spans) {
  // Most lists fail on a span at the top: no list of pending spans is made.
  for (const span& s : spans) {
    if (auto* sp = std::get_if<span_alt::sep>(&s)) {
      if (flex_container && !std::holds_alternative<separator_alt::charlike_space>(sp->value)) continue;
      return false;
    }
    auto* n = std::get_if<nested_span>(&s);
    if (!n || !sides_take_no_room(*n)) return false;
  }
  // The top-level spans go in again although they have passed, because only popping them reaches
  // their children. The order of visits does not matter, since any failure ends the walk.
  std::vector<const span*> pending;
  pending.reserve(spans.size());
  for (const span& s : spans) pending.push_back(&s);
  while (!pending.empty()) {
    const span& s = *pending.back();
    pending.pop_back();
    if (auto* sp = std::get_if<span_alt::sep>(&s)) {
      // The flag holds at every depth, so separators inside nested spans are skipped too; a
      // charlike space still takes room.
      if (flex_container && !std::holds_alternative<separator_alt::charlike_space>(sp->value)) continue;
      return false;
    }
    auto* n = std::get_if<nested_span>(&s);
    if (!n || !sides_take_no_room(*n)) return false;
    // The stack holds pointers into the span contents, so those must not change during the walk.
    for (const span& c : *n->span_content) pending.push_back(&c);
  }
  return true;
}

bool is_zero_size(bool flex_container, const span& s) { return all_zero_size(flex_container, {&s, 1}); }

}  // namespace zelvar::prepack::zero_size
