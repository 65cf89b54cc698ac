/*
 * Converts the colour conversion setting between parsed CSS and text, and answers whether it
 * applies to an element. Reading walks a list of values with a position that moves past each part
 * it recognises, and succeeds only when the position ends at the list's end. Both directions share
 * one keyword table for the rendering intents.
 */
#include "image/color_conversion.h"

#include <array>
#include <string_view>

#include "css/props/tostring.h"

namespace zelvar::color_conversion {

namespace {

// Indexed by rendering_intent in both directions, so the order must match the enumerators; a
// change to one needs the same change in the other.
constexpr std::array<std::string_view, 7> intent_keywords = {
    "absolute-colorimetric", "relative-colorimetric", "relative-colorimetric-bpc", "perceptual",
    "perceptual-bpc",        "saturation",            "saturation-bpc",
};

void add_intent(std::string& text, const maybe_rendering_intent& intent) {
  if (const auto* i = std::get_if<rendering_intent>(&intent))
    text += " " + std::string(intent_keywords[static_cast<std::size_t>(*i)]);
}

const std::string* ident_text(const css::value& v) {
  const auto* i = v.get_if<css::values::ident>();
  return i ? &i->name : nullptr;
}

// The keyword's position is the enumerator's value: "perceptual" at index 3 becomes
// rendering_intent::perceptual.
std::optional<rendering_intent> parse_intent(const css::value& v) {
  const std::string* word = ident_text(v);
  if (!word) return std::nullopt;
  for (std::size_t i = 0; i < intent_keywords.size(); ++i)
    if (intent_keywords[i] == *word) return static_cast<rendering_intent>(i);
  return std::nullopt;
}

bool is_no_embed(const css::value& v) {
  const std::string* word = ident_text(v);
  return word && *word == "no-embed";
}

}  // namespace

std::string color_conversion_to_string(const color_conversion& c) {
  std::string text;
  if (const auto* f = std::get_if<color_conversion_full>(&c)) {
    text = "full";
    add_intent(text, f->intent);
  } else if (const auto* o = std::get_if<color_conversion_output_intent>(&c)) {
    text = "output-intent";
    add_intent(text, o->intent);
  } else if (const auto* t = std::get_if<color_conversion_target>(&c)) {
    text = css::tostring::value_text(css::values::url{t->profile});
    add_intent(text, t->intent);
    if (t->embed == maybe_embed_icc_profile::no_embed_icc_profile) text += " no-embed";
  } else {
    // Also the text of color_conversion_none_but_required_for_profile, so that choice does not
    // survive being written and parsed again.
    text = "none";
  }
  return text;
}

std::optional<color_conversion> parse_color_conversion(const css::value& v) {
  // Lets a lone value go through the same code as a list; it must live as long as items, which may
  // refer to it.
  const css::value_list single{v};
  const auto* list = v.get_if<css::values::values>();
  const css::value_list& items = list ? list->items : single;
  if (items.empty()) return std::nullopt;
  // Item 0 selects the form, so the optional parts start at 1.
  std::size_t next = 1;
  std::optional<color_conversion> result;
  const std::string* first = ident_text(items[0]);
  if (first && (*first == "full" || *first == "output-intent")) {
    maybe_rendering_intent intent = auto_intent{};
    if (next < items.size())
      if (auto i = parse_intent(items[next])) {
        intent = *i;
        ++next;
      }
    if (*first == "full")
      result = color_conversion_full{intent};
    else
      result = color_conversion_output_intent{intent};
  } else if (first && *first == "none") {
    result = color_conversion_none{};
  } else if (const auto* u = items[0].get_if<css::values::url>()) {
    color_conversion_target target{u->loc, auto_intent{}, maybe_embed_icc_profile::auto_embed_icc_profile};
    auto take_intent = [&] {
      if (next < items.size())
        if (auto i = parse_intent(items[next])) {
          target.intent = *i;
          ++next;
        }
    };
    auto take_no_embed = [&] {
      if (next < items.size() && is_no_embed(items[next])) {
        target.embed = maybe_embed_icc_profile::no_embed_icc_profile;
        ++next;
      }
    };
    // Each order is tried once, so neither part may be repeated. For a url followed by no-embed
    // and perceptual, next goes from 1 to 3, the list's size, and the value is accepted.
    if (next < items.size() && is_no_embed(items[next])) {
      take_no_embed();
      take_intent();
    } else {
      take_intent();
      take_no_embed();
    }
    result = target;
  } else {
    return std::nullopt;
  }
  // Leftover items reject the whole value: "none perceptual" leaves next at 1 of 2.
  if (next != items.size()) return std::nullopt;
  return result;
}

bool requires_conversion(const color_conversion& c) { return !std::holds_alternative<color_conversion_none>(c); }

bool conversion_applies(const color_conversion& c, element_conversion element) {
  if (std::holds_alternative<color_conversion_none>(c)) return false;
  // The profile's demand is tested before the element's wish, which therefore cannot override it.
  if (std::holds_alternative<color_conversion_none_but_required_for_profile>(c)) return true;
  return element != element_conversion::no_conversion;
}

}  // namespace zelvar::color_conversion
