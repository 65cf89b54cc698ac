#pragma once
// The font context of one job: every face the job knows (a cell per distinct
// face, loaded at most once), the family map built from @font-face rules and
// the installed fonts, the resolved font requests, and the fonts text has
// used, each numbered for the PDF from one counter that starts at 1.
//
// The context is a small value whose members are shared cells: copies see
// the same faces, counters and used fonts. copy_for_image gives an SVG
// image a context of its own request cache and family map (starting from
// the state after the default sheet), so rules registered there do not
// reach the job's family map. Everything belongs to the job's thread and
// takes no lock.
//
// A face cell only moves forward: unloaded -> unused (loaded, no glyph used
// yet), used (a glyph of it was used) or unloadable (the load failed);
// unused -> used. A used font is never dropped before the job ends.
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"
#include "css/props/fonts.h"
#include "fonts/font_data.h"
#include "fonts/fonts.h"
#include "fonts/glyph_cache.h"
#include "fonts/shaping/gsub.h"
#include "fonts/subsetting.h"
#include "fonts/system/font_desc.h"
#include "fonts/system/font_system.h"
#include "fonts/system/freetype.h"
#include "image/images.h"
#include "log/log.h"
#include "resource/loader.h"
#include "unicode/language_tag.h"

namespace zelvar::fonts {

// A font in use: its PDF number, the graphemes made for its glyphs, the
// image store of its colour and bitmap glyphs, whether form fields show
// variable text with it, and the PDF fonts made from it once its glyphs are
// split for output. The record is the cell glyphs refer to; its caches and
// subfonts change in place on the job's thread.
struct used_font {
  font_id id = 0;
  std::shared_ptr<font_data::font_data> data;
  mutable glyph_cache::glyph_cache glyphs;
  mutable images::images images = images::init_images({});
  mutable bool used_for_variable_text = false;
  mutable std::vector<subfont> subfonts;  // empty until output splits the font
  // Where each glyph sits among the subfonts, by glyph index: the subfont's
  // position plus one (0 for none) and the glyph's position in it. Built
  // when the subfonts are stored, so that painting and writing find a
  // glyph's subfont and code without searching for every glyph shown; an
  // entry is checked against the subfonts before it is trusted.
  struct glyph_place {
    std::uint16_t subfont = 0;
    std::uint16_t position = 0;
  };
  mutable std::vector<glyph_place> glyph_places;
};

struct face_used {
  font_ref ref;
};
struct face_unused {
  std::shared_ptr<font_data::font_data> data;
};
struct face_unloadable {};
struct face_unloaded {
  font_system::font_handle handle;
};
using font_cache_item = std::variant<face_used, face_unused, face_unloadable, face_unloaded>;
// One cell per distinct face, shared by every rule and request naming it.
using font_cache_ref = std::shared_ptr<font_cache_item>;

// ---- The family map ----

struct font_filter {
  std::optional<unicode_range::unicode_range> unicode_range;
  css::fonts::font_lang lang = css::fonts::font_lang_auto{};
};
struct system_font_family {
  std::string name;
};
struct redirect {
  std::string name;
};
using font_source = std::variant<font_cache_ref, system_font_family, redirect>;

struct family_rule {
  font_filter filter;
  std::vector<font_source> sources;
};
// One descriptor of a family with the rules that gave it, newest first.
struct family_entry {
  font_desc::font_desc0 desc;
  std::vector<family_rule> rules;
};
// Newest descriptor first.
using font_family_records = std::vector<family_entry>;
using family_map = std::map<std::string, font_family_records>;

// ---- Match lists ----

struct match_key {
  font_desc::font_desc0 desc;
  std::optional<unicode_range::unicode_range> unicode_range;
};
struct font_face_match;
struct match_entry {
  match_key key;
  std::vector<font_face_match> matches;
};
using match_list = std::vector<match_entry>;
// A face cell, or a redirect's own match list.
struct font_face_match {
  std::variant<font_cache_ref, match_list> m;
};

// A glyph found for one character in one face.
struct raw_glyph {
  font_ref font;
  glyphery::gsub::raw_glyph glyph;
};

using lang_value = std::optional<language_tag::language_tag>;

struct font_req {
  css::fonts::font_props props;  // as requested, before the default family
  std::uint32_t lang_tag = 0;    // OpenType language system, "DFLT" when none
  match_list matches;
  // The first-font look-up of each code point already done.
  mutable unicache::unicache<raw_glyph> glyph_cache;
};
using font_req_ref = std::shared_ptr<const font_req>;

// ---- The text cache ----

// A shaped run as the text cache keys it: the face of its first character,
// the request by identity, its code points and the shaping switches.
struct map_glyphs_cache_key {
  font_id font = 0;
  const font_req* request = nullptr;
  std::u32string unicodes;
  bool vertical = false;
  std::uint32_t script = 0;
  css::fonts::feature_list features;
  css::fonts::ligatures_set ligatures;
  css::fonts::numeric_set numeric;
  bool kerning = true;
  friend bool operator==(const map_glyphs_cache_key&, const map_glyphs_cache_key&) = default;
};
struct map_glyphs_cache_entry {
  map_glyphs_cache_key key;
  std::vector<std::vector<grapheme>> value;  // one list per face sub-run
};
inline constexpr std::size_t map_glyphs_cache_slots = 32768;
// The slots, and the graphemes their entries hold. A run that would take the
// held graphemes past the bound is shaped and handed on but not kept: texts
// too long for the shaped-text memo come here, and a document of long
// unbreakable words once kept one copy of nearly every one of them (8 KB a
// 200-letter word) beside the copy its line holds, until layout ended.
struct text_cache_store {
  static constexpr std::size_t max_graphemes = 1 << 17;
  std::vector<std::unique_ptr<map_glyphs_cache_entry>> slots;
  std::size_t graphemes = 0;
};

// ---- The context ----

struct use_system_fonts {
  font_system::font_system list;
};
struct dont_use_system_fonts {};
using system_fonts = std::variant<use_system_fonts, dont_use_system_fonts>;

struct fonts_state;

// The resolved requests by properties and language. The order is the
// key pair's own, and a look-up takes the caller's properties and language
// by reference: a request found again copies neither.
struct font_req_order {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return std::tie(a.first, a.second) < std::tie(b.first, b.second);
  }
};
using font_req_map = std::map<std::pair<css::fonts::font_props, lang_value>, font_req_ref, font_req_order>;
// The map with the entry found or added last (null once cleared): the
// spans of a paragraph ask for one request many times in a row, and an
// equality test is cheaper than a walk down the tree.
// Not copied (a copy's last would point into this map), and emptied only
// through clear().
struct font_req_table {
  font_req_table() = default;
  font_req_table(const font_req_table&) = delete;
  font_req_table& operator=(const font_req_table&) = delete;
  font_req_map map;
  const font_req_map::value_type* last = nullptr;
  void clear() {
    map.clear();
    last = nullptr;
  }
};

struct fonts {
  log::log log;
  resource::loader::loader loader;
  std::shared_ptr<fonts_state> state;
  std::shared_ptr<font_req_table> requests;
  std::shared_ptr<family_map> families;
  std::shared_ptr<const family_map> initial_families;
};

// The FreeType failure passes on unchanged; the job does not start.
result<fonts> new_fonts(const log::log& g, const resource::loader::loader& loader, system_fonts system);
const system_fonts& system_fonts_of(const fonts& f);

// The text cache's slots, made on first use. A slot holds its entry out of
// line, so the empty slots of a small document cost a pointer each.
text_cache_store& text_cache(const fonts& f);
void clear_text_cache(const fonts& f);

void set_artificial_fonts(const fonts& f, bool allowed);
bool artificial_fonts(const fonts& f);
fonts copy_for_image(const fonts& f);
std::vector<font_ref> used_fonts_in_order(const fonts& f);
const freetype::freetype& freetype_library(const fonts& f);
font_id next_font_id(const fonts& f);
// How many fontconfig calls and cache bytes the job spent, for benchmarks.
long fontconfig_calls(const fonts& f);
std::size_t cache_bytes(const fonts& f);

font_ref add_used_font(const fonts& f, font_id id, std::shared_ptr<font_data::font_data> data);
// How many messages the context logged as it loaded a face or first used
// one, or first resolved a request (with the scans of the families it
// names). Each face does either once in a job, and a face loaded or used
// stays so; each request and family is resolved once between resets,
// which come only between layout passes. What is logged depends on the
// request, the font-face rules and the installed fonts alone, never on who
// asks or from which page: work that logged only these would log nothing
// done again, wherever in the pass it is done.
std::uint64_t first_use_messages(const fonts& f);
void mark_used_for_variable_text(const font_ref& r);
std::string used_font_name(const font_ref& r);

result<std::shared_ptr<font_data::font_data>> load_font_handle(const fonts& f, const font_system::font_handle& h);
std::shared_ptr<font_data::font_data> load_font_handle_logged(const fonts& f, const font_system::font_handle& h);
// A font file's bytes, or the loader's description of the failure.
result<bytes::bytes> load_font_bytes(const log::log& g, const resource::loader::loader& loader,
                                     const resource::locator::locator& loc);
// The cell of a face, made unloaded on first sight.
font_cache_ref face_cell(const fonts& f, const font_system::font_handle& h);

// The used fonts as the subsetter and the PDF writer take them, in order of
// first use, each with the glyphs drawn with it (and their images), its
// font file and CFF facts, and the subfonts made so far.
std::vector<used_font_record> used_font_records(const fonts& f);
// Keeps the subfonts the subsetter made in the used fonts of the records'
// ids, where the subfont accessors read them.
void store_subfonts(const fonts& f, const std::vector<used_font_record>& records);

// ---- Used fonts and their subfonts ----

int used_font_units_per_em(const font_ref& r);
const font_info::font_info& used_font_info(const font_ref& r);
images::images& used_font_images(const font_ref& r);
// True when form fields do not show variable text with the font.
bool used_font_variable_text_flag(const font_ref& r);
inline font_id font_id_number(font_id id) { return id; }

// An unknown id raises "get_used_font_glyph_format: unknown font outlines".
glyph_format get_used_font_glyph_format(const font_ref& r, font_id id);
std::optional<glyph_format> find_used_font_glyph_format(const font_ref& r, font_id id);
// True for the SVG and bitmap formats; an unknown id raises as above.
bool subfont_is_image_format(const font_ref& r, font_id id);
// An unknown id or a subfont without encoding raises
// "get_used_font_encoding: unknown font encoding".
font_pdf_encoding get_used_font_encoding(const font_ref& r, font_id id);
std::optional<font_pdf_encoding> find_subfont_encoding(const font_ref& r, font_id id);
// The first subfont holding the glyph; none raises "attempt to get font id
// of unused glyph".
font_id get_glyph_font_id(const font_ref& r, std::uint32_t glyph);
std::optional<font_id> find_glyph_font_id(const std::vector<subfont>& subfonts, std::uint32_t glyph);
// The glyph's record in the first subfont holding it, with that subfont;
// nulls when none holds it.
struct subfont_glyph {
  const subfont* font = nullptr;
  const used_glyph* glyph = nullptr;
};
subfont_glyph find_subfont_glyph(const used_font& f, std::uint32_t glyph);
// The subfont's graphemes in glyph index order.
std::vector<grapheme> subfont_glyphs(const font_ref& r, font_id id);
// The subset program when there is one, else the font's bytes for the
// subfont's format; an unknown id raises as get_used_font_glyph_format.
std::optional<bytes::bytes> get_subfont_bytes(const log::log& g, const font_ref& r, font_id id);
std::optional<std::pair<std::shared_ptr<const std::vector<uint8_t>>, size_t>> find_subfont_subset(const font_ref& r,
                                                                                                  font_id id);
// An unknown id raises "unreachable".
void set_subfont_subset(const font_ref& r, font_id id,
                        std::optional<std::pair<std::shared_ptr<const std::vector<uint8_t>>, size_t>> subset);
void set_subfont_encoding(const font_ref& r, font_id id, std::optional<font_pdf_encoding> encoding);
std::vector<font_id> subfont_ids(const font_ref& r);
subfont new_subfont(font_id id, glyph_format format, std::vector<used_glyph> glyphs);
subfont new_empty_subfont(font_id id, glyph_format format);

// Releases every loaded face and the FreeType library at job end.
void free_fonts(fonts& f);

namespace font_request {

void add_font_face_rule(const fonts& f, const css::fonts::font_face& rule);
void add_font_face_rules(const fonts& f, const std::vector<css::fonts::font_face>& rules);
// The context with the family map frozen as its initial state.
fonts finish_font_faces(const fonts& f);
// Back to the initial family map, with every request made anew.
void reset_font_faces(const fonts& f);
// How many times the context's faces were reset or freed: a keeper of its
// requests (font_req_memo in para_items.cpp) drops them when this moves.
std::uint64_t font_resets(const fonts& f);
const font_family_records& family_records(const fonts& f, const std::string& family);

match_list resolve_families(const fonts& f, const css::fonts::font_props& props, const lang_value& lang,
                            const std::vector<std::string>& chain);
font_req_ref get_font_req(const fonts& f, const css::fonts::font_props& props, const lang_value& lang);
// The face index a url() fragment names: n - 1 for a fragment n >= 1, else 0.
int face_index_of_fragment(const resource::locator::locator& loc);

}  // namespace font_request

css::fonts::font_family add_default_family(const css::fonts::font_family& families);

// ---- Matching one code point ----

struct map_ok {
  raw_glyph glyph;
};
struct map_no_glyph {};
struct map_no_font {};
using map_glyph_res = std::variant<map_ok, map_no_glyph, map_no_font>;

// The code point carries its variation flags (bits 21-25).
map_glyph_res map_code_point(const fonts& f, const css::fonts::font_props& props, const match_list& matches,
                             bool fallback, std::uint32_t c);
std::pair<bool, bool> synthetic_style(const fonts& f, const css::fonts::font_props& props,
                                      const font_desc::font_desc0& desc, const used_font& font);

}  // namespace zelvar::fonts
