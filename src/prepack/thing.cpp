#include "prepack/thing.h"

namespace zelvar::prepack::thing {

things merge_text_things(things list) {
  things out;
  out.reserve(list.size());
  for (auto& t : list) {
    auto* text = std::get_if<thing_alt::text_thing>(&t);
    auto* last = out.empty() ? nullptr : std::get_if<thing_alt::text_thing>(&out.back());
    if (text != nullptr && last != nullptr) {
      last->value.tb.insert(last->value.tb.end(), text->value.tb.begin(), text->value.tb.end());
      continue;
    }
    out.push_back(std::move(t));
  }
  return out;
}

std::optional<prepack::span> thing_to_span(const thing& t) {
  // Expansion texts nest only as deep as a content value written in a style
  // sheet, never with the document.
  if (const auto* x = std::get_if<thing_alt::expansion_text_thing>(&t)) {
    if (x->content->empty()) return std::nullopt;
    std::vector<prepack::span> content;
    content.reserve(x->content->size());
    for (const auto& inner : *x->content) {
      auto s = thing_to_span(inner);
      if (!s) return std::nullopt;
      content.push_back(std::move(*s));
    }
    return prepack::span{span_alt::expansion_text_span{x->expansion_text, spans(std::move(content))}};
  }
  return std::visit(
      [](const auto& v) -> std::optional<prepack::span> {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, thing_alt::span_thing>) return v.value;
        else if constexpr (std::is_same_v<T, thing_alt::text_thing>) return prepack::span{span_alt::text{v.value}};
        else if constexpr (std::is_same_v<T, thing_alt::glyph_index_thing>)
          return prepack::span{span_alt::glyph_index{v.index}};
        else if constexpr (std::is_same_v<T, thing_alt::inline_block_thing> ||
                           std::is_same_v<T, thing_alt::inline_block_strippable_thing>)
          return prepack::span{span_alt::inline_block{v.block}};
        else
          return std::nullopt;
      },
      static_cast<const thing::variant&>(t));
}

}  // namespace zelvar::prepack::thing
