// The reader of one @font-face rule: its descriptors, each later one that
// parses replacing an earlier one, into a face; or the warnings that say
// why the rule gives none. A descriptor that does not parse is skipped
// without a word, as browsers do, so one bad line does not lose the face.
#include "css/props/fonts.h"

namespace zelvar::css::fonts {

namespace {

std::optional<std::string> one_family(const value& v) {
  auto f = parse_font_family(v);
  if (!f) return std::nullopt;
  const auto* names = std::get_if<spec_font_family::computed>(&f->v);
  if (!names || names->value.size() != 1) return std::nullopt;
  return names->value.front();
}

std::optional<font_weight> absolute_weight(const value& v) {
  auto w = parse_font_weight(v);
  if (!w) return std::nullopt;
  const auto* c = std::get_if<spec_font_weight::computed>(&w->v);
  if (!c) return std::nullopt;
  return c->value;
}

std::optional<font_stretch> absolute_stretch(const value& v) {
  auto s = parse_font_stretch(v);
  if (!s) return std::nullopt;
  const auto* c = std::get_if<spec_font_stretch::computed>(&s->v);
  if (!c) return std::nullopt;
  return c->value;
}

std::optional<font_lang> read_lang(const value& v) {
  if (const auto* id = v.get_if<values::ident>()) {
    if (id->name == "auto") return font_lang(font_lang_auto{});
    auto tag = language_tag::from_string(id->name);
    if (!tag) return std::nullopt;
    return font_lang(font_lang_set{{std::move(*tag)}});
  }
  const auto* l = box::list_items(v);
  if (!l) return std::nullopt;
  auto tags = parse_font_lang_list(*l);
  if (!tags) return std::nullopt;
  return font_lang(font_lang_set{std::move(*tags)});
}

// The sources of one "src"; nothing when the declaration leaves them as
// they were (a list that starts with a comma or holds two in a row).
std::optional<std::vector<font_src>> read_sources(const value& v) {
  if (auto one = parse_font_src(v)) return std::vector<font_src>{std::move(*one)};
  const auto* l = box::list_items(v);
  if (!l) return std::vector<font_src>{};
  std::vector<font_src> out;
  value_list group;
  auto close_group = [&] {
    const value entry = group.size() == 1 ? group.front() : value(values::values{std::move(group)});
    if (auto s = parse_font_src(entry)) out.push_back(std::move(*s));
    group.clear();
  };
  for (std::size_t i = 0; i < l->size(); ++i) {
    if ((*l)[i].is<values::comma>()) {
      if (group.empty()) return std::nullopt;
      close_group();
    } else {
      group.push_back((*l)[i]);
    }
  }
  if (!group.empty()) close_group();
  return out;
}

}  // namespace

font_face_or_warnings parse_font_face(const log::log_context& context, const declarations& decls) {
  font_face face;
  bool src_seen = false;
  for (const declaration& d : decls) {
    const value& v = d.value;
    switch (d.prop_name.id()) {
      case propnames::prop_font_family:
        if (auto f = one_family(v)) face.family = std::move(*f);
        break;
      case propnames::prop_font_style:
        if (auto s = parse_font_style(v)) face.style = *s;
        break;
      case propnames::prop_font_weight:
        if (auto w = absolute_weight(v)) face.weight = *w;
        break;
      case propnames::prop_font_stretch:
        if (auto s = absolute_stretch(v)) face.width = *s;
        break;
      case propnames::prop_font_variant:
      case propnames::prop_font_variant_caps:
        if (auto c = parse_font_variant_caps(v)) face.variant_caps = *c;
        break;
      case propnames::prop_unicode_range:
        if (auto r = parse_unicode_ranges(v)) face.unicode_range = std::move(*r);
        break;
      case propnames::prop_zelvar_font_lang:
        if (auto l = read_lang(v)) face.lang = std::move(*l);
        break;
      case propnames::prop_src:
        src_seen = true;
        if (auto s = read_sources(v)) face.src = std::move(*s);
        break;
      default:
        break;
    }
  }
  warnings::warnings out;
  if (face.family.empty())
    out.push_back(warnings::warning{context, warnings::msg::missing_property{"font-face", propnames::prop_font_family}});
  if (!src_seen)
    out.push_back(warnings::warning{context, warnings::msg::missing_property{"font-face", propnames::prop_src}});
  if (!out.empty()) return out;
  return face;
}

}  // namespace zelvar::css::fonts
