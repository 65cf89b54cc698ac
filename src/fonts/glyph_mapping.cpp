#include "fonts/glyph_mapping.h"

#include "base/abort.h"
#include "fonts/glyph_cp1252.h"
#include "fonts/glyphs.h"
#include "fonts/shaping/shape_run.h"
#include "unicode/blocks.h"
#include "unicode/script.h"
#include "base/utf8.h"

namespace zelvar::fonts {

namespace {

constexpr std::uint32_t code_point_bits = 0x1FFFFF;
constexpr char32_t fallback_glyph = 0x2BD1;

std::optional<glyphery::gsub::variation_selector> selector_of(int n) {
  using vs = glyphery::gsub::variation_selector;
  switch (n) {
    case 1: return vs::vs01;
    case 2: return vs::vs02;
    case 3: return vs::vs03;
    case 15: return vs::vs15;
    case 16: return vs::vs16;
    default: return std::nullopt;
  }
}

font_ref make_used(const fonts& f, font_cache_item& cell, std::shared_ptr<font_data::font_data> data) {
  font_ref ref = add_used_font(f, next_font_id(f), std::move(data));
  cell = face_used{ref};
  return ref;
}

map_ok found_glyph(const fonts& f, const css::fonts::font_props& props, const font_desc::font_desc0& desc,
                   const font_ref& ref, font_data::index_vs found, std::uint32_t c) {
  raw_glyph r;
  r.font = ref;
  char32_t plain = c & code_point_bits;
  r.glyph.unicodes = std::u32string(1, plain);
  r.glyph.glyph_index = font_data::index_vs_glyph(found);
  r.glyph.origin = glyphery::gsub::glyph_origin::from_char(plain);
  r.glyph.variation = selector_of(font_data::index_vs_selector(found));
  std::tie(r.glyph.fake_bold, r.glyph.fake_italic) = synthetic_style(f, props, desc, *ref.font);
  return map_ok{std::move(r)};
}

void warn_no_fonts_at_all(const log::log_context& ctx, const log::log& g) {
  log::log_message(g, log::level::warning, ctx,
                   "Ensure fonts are available on the system or load them via a @font-face rule.");
  log::log_message(g, log::level::warning, ctx, "For more information see:");
  log::log_message(g, log::level::warning, ctx, font_help_address);
  abort::abort("Unable to find any available fonts.");
}

}  // namespace

map_glyph_res map_code_point(const fonts& f, const css::fonts::font_props& props, const match_list& matches,
                             bool fallback, std::uint32_t c) {
  bool consulted = false;
  const char32_t plain = c & code_point_bits;
  const bool presentation = !fallback;
  for (const match_entry& entry : matches) {
    if (entry.key.unicode_range && !unicode_range::contains(plain, *entry.key.unicode_range)) continue;
    for (const font_face_match& m : entry.matches) {
      if (const auto* nested = std::get_if<match_list>(&m.m)) {
        auto r = map_code_point(f, props, *nested, entry.key.desc.fallback, c);
        if (std::holds_alternative<map_ok>(r)) return r;
        if (std::holds_alternative<map_no_glyph>(r)) {
          consulted = true;
          break;
        }
        continue;
      }
      font_cache_item& cell = *std::get<font_cache_ref>(m.m);
      if (std::holds_alternative<face_unloadable>(cell)) continue;
      if (const auto* used = std::get_if<face_used>(&cell)) {
        font_ref ref = used->ref;
        if (auto g = font_data::lookup_glyph(*ref.font->data, c, presentation))
          return found_glyph(f, props, entry.key.desc, ref, *g, c);
        consulted = true;
        break;
      }
      std::shared_ptr<font_data::font_data> data;
      if (const auto* unused = std::get_if<face_unused>(&cell)) {
        data = unused->data;
      } else {
        data = load_font_handle_logged(f, std::get<face_unloaded>(cell).handle);
        if (!data) {
          cell = face_unloadable{};
          continue;
        }
        cell = face_unused{data};
      }
      if (auto g = font_data::lookup_glyph(*data, c, presentation))
        return found_glyph(f, props, entry.key.desc, make_used(f, cell, data), *g, c);
      consulted = true;
      break;
    }
  }
  if (consulted) return map_no_glyph{};
  return map_no_font{};
}

std::optional<std::string> script_name(char32_t c) {
  using unicode::script::script;
  script s = unicode::script::char_script(c);
  switch (s) {
    case script::hang: return "Korean";
    case script::hani: return "CJK";
    case script::hira:
    case script::kana: return "Japanese";
    case script::zyyy:
    case script::zinh:
    case script::zzzz: {
      if (auto b = unicode::blocks::block_name(c)) return std::string(*b);
      return std::nullopt;
    }
    default: return unicode::script::script_name(s);
  }
}

namespace glyph_mapping {

void warn_no_font(const log::log_context& ctx, const log::log& g, char32_t c, char32_t substitute) {
  std::string text = "no font for ";
  if (auto w = script_name(c)) text += *w + " ";
  text += "character " + codepoint::to_u_plus(c) + ", fallback to " + codepoint::to_u_plus(substitute);
  if (substitute == fallback_glyph || substitute < 0x80) text += " " + utf8::char_to_string(substitute);
  log::log_message(g, log::level::warning, ctx, text);
}

namespace {

map_glyph_res map_one(const fonts& f, const css::fonts::font_props& props, const match_list& matches,
                      std::uint32_t c) {
  if ((c & code_point_bits) == codepoint::zero_width_non_joiner) {
    // A non-joiner takes the space's glyph and keeps its own character.
    auto r = map_code_point(f, props, matches, false, codepoint::space);
    if (auto* ok = std::get_if<map_ok>(&r)) {
      ok->glyph.glyph.unicodes = std::u32string(1, codepoint::zero_width_non_joiner);
      ok->glyph.glyph.origin = glyphery::gsub::glyph_origin::from_char(codepoint::zero_width_non_joiner);
      ok->glyph.glyph.fake_bold = ok->glyph.glyph.fake_italic = false;
    }
    return r;
  }
  return map_code_point(f, props, matches, false, c);
}

std::optional<raw_glyph> over_fallback_family(const fonts& f, const css::fonts::font_props& props, char32_t c) {
  css::fonts::font_props fallback = props;
  fallback.family = {"Zelvar Fallback"};
  font_req_ref req = font_request::get_font_req(f, fallback, std::nullopt);
  auto r = map_code_point(f, req->props, req->matches, false, c);
  if (auto* ok = std::get_if<map_ok>(&r)) return ok->glyph;
  return std::nullopt;
}

}  // namespace

raw_glyph map_char_raw(const log::log_context& ctx, const fonts& f, const css::fonts::font_props& props,
                       const match_list& matches, std::uint32_t c) {
  auto r = map_one(f, props, matches, c);
  if (auto* ok = std::get_if<map_ok>(&r)) return ok->glyph;
  // An emoji form no face has is tried in text form before any warning.
  if (auto text = codepoint::text_presentation(c)) {
    r = map_one(f, props, matches, *text);
    if (auto* ok = std::get_if<map_ok>(&r)) return ok->glyph;
  }
  if (std::holds_alternative<map_no_font>(r)) warn_no_fonts_at_all(ctx, f.log);

  const char32_t plain = c & code_point_bits;
  if (auto s = glyph_cp1252::substitute_char(plain)) {
    warn_no_font(ctx, f.log, plain, *s);
    auto sub = map_code_point(f, props, matches, false, *s);
    if (auto* ok = std::get_if<map_ok>(&sub)) return ok->glyph;
  } else if (plain == 0x2713) {
    if (auto g = over_fallback_family(f, props, plain)) return *g;
  }
  warn_no_font(ctx, f.log, plain, fallback_glyph);
  log::note_failure(f.log, log::fail_type::missing_glyphs_fail);
  if (auto g = over_fallback_family(f, props, fallback_glyph)) return *g;
  warn_no_fonts_at_all(ctx, f.log);
  abort::abort("Unable to find any available fonts.");
}

raw_glyph cached_raw_glyph(const log::log_context& ctx, const fonts& f, const font_req& req, std::uint32_t c) {
  if (const raw_glyph* hit = req.glyph_cache.lookup(c)) return *hit;
  raw_glyph r = map_char_raw(ctx, f, req.props, req.matches, c);
  req.glyph_cache.insert(c, r);
  return r;
}

std::vector<grapheme> map_char(const log::log_context& ctx, const fonts& f, const font_req& req, bool vertical,
                               std::uint32_t c) {
  (void)vertical;
  const char32_t plain = c & code_point_bits;
  if (plain == 0xAD) return {};
  raw_glyph r = cached_raw_glyph(ctx, f, req, plain);
  used_font_graphemes source(r.font);
  return {shaping::gpos::read_glyph_infos(source, r.glyph)};
}

void use_for_variable_text(const fonts& f, const font_req& req, bool vertical, std::uint32_t c) {
  (void)vertical;
  auto r = map_code_point(f, req.props, req.matches, false, c);
  auto* ok = std::get_if<map_ok>(&r);
  if (!ok) return;
  used_font_graphemes source(ok->glyph.font);
  (void)shaping::gpos::read_glyph_infos(source, ok->glyph.glyph);
  mark_used_for_variable_text(ok->glyph.font);
}

}  // namespace glyph_mapping

std::optional<grapheme> glyph_by_index(const fonts& f, const font_req& req, std::uint32_t index) {
  if (req.matches.empty() || req.matches.front().matches.empty()) return std::nullopt;
  const auto* cellp = std::get_if<font_cache_ref>(&req.matches.front().matches.front().m);
  if (!cellp || index > 0xFFFF) return std::nullopt;
  font_cache_item& cell = **cellp;
  std::shared_ptr<font_data::font_data> data;
  if (const auto* used = std::get_if<face_used>(&cell)) data = used->ref.font->data;
  else if (const auto* unused = std::get_if<face_unused>(&cell)) data = unused->data;
  else if (const auto* unloaded = std::get_if<face_unloaded>(&cell)) {
    data = load_font_handle_logged(f, unloaded->handle);
    if (!data) {
      cell = face_unloadable{};
      return std::nullopt;
    }
    cell = face_unused{data};
  } else {
    return std::nullopt;
  }
  // The index is tested before a face becomes a used font: an index the
  // face does not have must neither number a PDF font nor reach its cache.
  if (!font_data::glyph_index_valid(*data, static_cast<std::uint16_t>(index))) return std::nullopt;
  font_ref ref = std::holds_alternative<face_used>(cell) ? std::get<face_used>(cell).ref : make_used(f, cell, data);
  return glyph_cache_grapheme(ref, static_cast<std::uint16_t>(index));
}

}  // namespace zelvar::fonts
