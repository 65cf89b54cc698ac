#include "fonts/font_context.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "base/abort.h"
#include "base/keyword.h"
#include "fonts/fontcode/bridge.h"
#include "fonts/fontcode/font_source.h"
#include "fonts/fontcode/system_source.h"
#include "fonts/shaping/ot_lang.h"
#include "fonts/text_memo.h"
#include "log/message_count.h"
#include "resource/urlspec.h"

namespace zelvar::fonts {

namespace {

// A used font's cached graphemes point back at the font itself, so the
// record would keep itself, its face and its shaping tables alive for ever.
void release_used_fonts(std::vector<font_ref>& used) {
  for (const font_ref& r : used) r.font->glyphs = {};
  used.clear();
}

}  // namespace

struct fonts_state {
  freetype::freetype library;
  system_fonts system;
  std::map<font_system::font_handle, font_cache_ref> handles;
  std::vector<font_ref> used;  // in order of first use
  font_id next_id = 1;
  bool artificial = true;
  text_cache_store text_cache;
  shaped_text_memo text_memo;
  std::uint64_t resets = 0;  // reset_font_faces and free_fonts
  std::uint64_t first_use_messages = 0;  // see first_use_messages()
  // A context dropped without free_fonts still lets its used fonts go.
  ~fonts_state() { release_used_fonts(used); }
};

text_cache_store& text_cache(const fonts& f) {
  auto& store = f.state->text_cache;
  if (store.slots.empty()) store.slots.resize(map_glyphs_cache_slots);
  return store;
}

void clear_text_cache(const fonts& f) {
  f.state->text_cache.slots.clear();
  f.state->text_cache.graphemes = 0;
  f.state->text_memo.clear();
}

shaped_text_memo& text_memo(const fonts& f) { return f.state->text_memo; }

namespace {

// Puts an entry's allocation at the start of a cache line. A hit reads the
// control block's count, the entry's request, sizes and kept width, the
// array's bounds (the measurer asks its size) and the text: from a line's
// start those are two lines for a text of up to 12 code points (13 to 16
// reach into a third), where an allocation at any 16-byte place often took
// three, and a hit waits for each of them (line breaking leaves them cold
// between two measures of the same word).
// It costs memory: the 144 bytes of control block and entry take 192 from
// a line's start. Placed anywhere, the book's hits miss the first-level
// cache more often (simulated read misses in font_measurer::map: 1.21 M
// here, 1.34 M with the fields in this order, 1.53 M with the text ahead of
// the array), for a saving of only 0.8 M of the book's 4,586 M
// instructions.
// The line's start is found in a plain allocation a line longer, the
// allocation's own address kept in the word before the entry: the
// library's aligned allocation split a larger block and gave back its ends
// at every new text (some 440 instructions, a third of them freeing the
// ends), and the gap it left before most entries was usable by small
// allocations only (about 240 bytes of heap an entry; this way 224).
template <class T>
struct line_start_allocator {
  using value_type = T;
  static constexpr std::size_t line = 64;
  // The word before the line's start always lies in the allocation: a
  // plain allocation's address is a multiple of 16, so the start is found
  // at least 16 bytes in and at most a line in.
  static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= 2 * sizeof(void*) && alignof(T) <= line);
  line_start_allocator() = default;
  template <class U>
  line_start_allocator(const line_start_allocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    void* raw = ::operator new(n * sizeof(T) + line);
    const auto at = (reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*) + line - 1) & ~std::uintptr_t{line - 1};
    void* p = reinterpret_cast<void*>(at);
    std::memcpy(static_cast<char*>(p) - sizeof(void*), &raw, sizeof raw);
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    void* raw;
    std::memcpy(&raw, reinterpret_cast<char*>(p) - sizeof(void*), sizeof raw);
    ::operator delete(raw, n * sizeof(T) + line);
  }
  template <class U>
  bool operator==(const line_start_allocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace

const shaped_text_memo::entry_ref& shaped_text_memo::add(const font_req_ref& request, bool vertical,
                                                         std::u32string_view text, std::uint64_t hash,
                                                         std::vector<grapheme> graphemes) {
  if (!request || text.size() > max_text) abort::abort("shaped_text_memo: a text it may not keep");
  if (size_ - held_.entries >= std::max(max_entries, held_.entries) ||
      graphemes_ - held_.graphemes + graphemes.size() > std::max(max_graphemes, held_.graphemes) ||
      (text.size() > short_text && chars_.size() - held_.chars + text.size() > std::max(max_chars, held_.chars)))
    shed();
  if (2 * (size_ + 1) > table_.size()) {
    // Grown by doubling, the entries placed again by their own hashes.
    std::vector<slot> old = std::exchange(table_, std::vector<slot>(std::max(min_table, 2 * table_.size())));
    mask_ = table_.size() - 1;
    for (slot& s : old)
      if (s.e) free_slot(s.hash) = std::move(s);
  }
  ++size_;
  graphemes_ += graphemes.size();
  auto e = std::allocate_shared<entry>(line_start_allocator<entry>{});
  e->request = request;
  e->text_size = static_cast<std::uint16_t>(text.size());
  e->vertical = vertical;
  e->graphemes = std::move(graphemes);
  if (text.size() <= short_text) {
    std::copy(text.begin(), text.end(), e->text);
  } else {
    e->text_at = static_cast<std::uint32_t>(chars_.size());
    chars_.append(text);
  }
  slot& s = free_slot(hash);
  s.hash = hash;
  s.e = std::move(e);
  return s.e;
}

shaped_text_memo::slot& shaped_text_memo::free_slot(std::uint64_t hash) {
  const std::size_t mask = table_.size() - 1;
  std::size_t i = hash & mask;
  while (table_[i].e) i = (i + 1) & mask;
  return table_[i];
}

// The memory goes too: a context emptied between documents holds nothing.
// (Assigning {} would pick the initializer-list assignment, which keeps the
// capacity.)
void shaped_text_memo::clear() {
  table_ = decltype(table_)();
  mask_ = 0;
  size_ = 0;
  chars_ = decltype(chars_)();
  graphemes_ = 0;
  held_ = {};
  generation_ = next_generation();
}

// An entry that a box still shares stays: dropping it would free nothing,
// and its text, met again while the box lives, would be shaped again into a
// second array beside the first. A walk over a paragraph longer than the
// bounds holds every word it evaluated, and a memo emptied under it shaped
// each word again at every page's walk (hundreds of emptyings, millions of
// texts shaped, each array held twice or more). Only what the memo alone
// holds counts against the bounds from here on, and the bounds grow to what
// it keeps: the next shedding comes after at least as many texts again,
// so looking over the kept ones costs little beside shaping the new ones.
void shaped_text_memo::shed() {
  std::vector<slot> kept;
  for (slot& s : table_)
    if (s.e && s.e.use_count() > 1) kept.push_back(std::move(s));
  kept_counts counts{kept.size(), 0, 0};
  std::u32string long_texts;
  for (slot& s : kept) {
    entry& e = *s.e;
    if (e.text_size > short_text) {
      const std::uint32_t at = static_cast<std::uint32_t>(long_texts.size());
      long_texts.append(chars_, e.text_at, e.text_size);
      e.text_at = at;
    }
    counts.graphemes += e.graphemes.size();
  }
  counts.chars = long_texts.size();
  clear();
  held_ = counts;
  size_ = counts.entries;
  graphemes_ = counts.graphemes;
  chars_ = std::move(long_texts);
  if (kept.empty()) return;
  table_ = std::vector<slot>(std::max(min_table, std::bit_ceil(2 * (kept.size() + 1))));
  mask_ = table_.size() - 1;
  for (slot& s : kept) free_slot(s.hash) = std::move(s);
}

// Jobs on several threads draw from it: only the order matters.
std::uint64_t shaped_text_memo::next_generation() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

result<fonts> new_fonts(const log::log& g, const resource::loader::loader& loader, system_fonts system) {
  auto lib = freetype::init_freetype();
  if (!lib) return lib.err();
  auto state = std::make_shared<fonts_state>();
  state->library = std::move(*lib);
  state->system = std::move(system);
  fonts f{g,
          loader,
          std::move(state),
          std::make_shared<font_req_table>(),
          std::make_shared<family_map>(),
          std::make_shared<const family_map>()};
  return f;
}

const system_fonts& system_fonts_of(const fonts& f) { return f.state->system; }
void set_artificial_fonts(const fonts& f, bool allowed) { f.state->artificial = allowed; }
bool artificial_fonts(const fonts& f) { return f.state->artificial; }

fonts copy_for_image(const fonts& f) {
  fonts copy = f;
  copy.requests = std::make_shared<font_req_table>();
  copy.families = std::make_shared<family_map>(*f.initial_families);
  return copy;
}

std::vector<font_ref> used_fonts_in_order(const fonts& f) { return f.state->used; }
const freetype::freetype& freetype_library(const fonts& f) { return f.state->library; }
font_id next_font_id(const fonts& f) { return f.state->next_id++; }

long fontconfig_calls(const fonts& f) {
  if (const auto* s = std::get_if<use_system_fonts>(&f.state->system)) return s->list->fontconfig_calls();
  return 0;
}

std::size_t cache_bytes(const fonts& f) {
  std::size_t n = 0;
  for (const auto& [key, req] : f.requests->map) n += req->glyph_cache.bytes();
  for (const font_ref& r : f.state->used) n += r.font->glyphs.bytes() + font_data::unicache_bytes(*r.font->data);
  return n;
}

font_ref add_used_font(const fonts& f, font_id id, std::shared_ptr<font_data::font_data> data) {
  auto u = std::make_shared<used_font>();
  u->id = id;
  u->data = std::move(data);
  font_ref r{u};
  f.state->used.push_back(r);
  const std::uint64_t before = log::messages_logged();
  log::info(f.log, "used font: " + used_font_name(r));
  f.state->first_use_messages += log::messages_logged() - before;
  return r;
}

void mark_used_for_variable_text(const font_ref& r) { r.font->used_for_variable_text = true; }

std::uint64_t first_use_messages(const fonts& f) { return f.state ? f.state->first_use_messages : 0; }

std::string used_font_name(const font_ref& r) { return font_info::full_name(r.font->data->info()); }

result<bytes::bytes> load_font_bytes(const log::log& g, const resource::loader::loader& loader,
                                     const resource::locator::locator& loc) {
  auto r = resource::loader::load_bytes(g, loader, resource::loader::resource_description::font, loc);
  if (const auto* e = std::get_if<resource::loader::load_error>(&r)) {
    auto d = resource::loader::describe_origin(resource::locator::display_string(loc), e->message, e->actual_path);
    return make_error(d.context + ": " + d.message);
  }
  return std::get<bytes::bytes>(std::move(r));
}

namespace {

result<std::shared_ptr<font_data::font_data>> open_face(const log::log& g, const bytes::bytes& file, int index) {
  auto source = fontcode::font_tables_new(file.span(), static_cast<std::uint32_t>(index));
  if (!source) return make_error("unable to read font file");
  return font_data::load_font_data(g, std::move(source));
}

}  // namespace

result<std::shared_ptr<font_data::font_data>> load_font_handle(const fonts& f, const font_system::font_handle& h) {
  if (const auto* s = std::get_if<font_system::system_font>(&h)) {
    const auto* system = std::get_if<use_system_fonts>(&f.state->system);
    if (!system) abort::abort("cannot load system font without font system");
    auto source = fontcode::system_font_source_new(system->list->library(), s->handle);
    if (!source) return make_error("unable to load system font");
    return font_data::load_font_data(f.log, std::move(*source));
  }
  const auto& local = std::get<font_system::local_font>(h);
  auto file = load_font_bytes(f.log, f.loader, local.loc);
  if (!file) return file.err();
  return open_face(f.log, *file, local.index);
}

std::shared_ptr<font_data::font_data> load_font_handle_logged(const fonts& f, const font_system::font_handle& h) {
  const std::uint64_t before = log::messages_logged();
  auto r = load_font_handle(f, h);
  if (!r) {
    if (const auto* local = std::get_if<font_system::local_font>(&h))
      log::warning(f.log, log::file{log::filename{resource::locator::display_string(local->loc)}}, r.message());
    else
      log::warning(f.log, log::internal{}, r.message());
  }
  f.state->first_use_messages += log::messages_logged() - before;
  return r ? *r : nullptr;
}

font_cache_ref face_cell(const fonts& f, const font_system::font_handle& h) {
  auto [it, added] = f.state->handles.try_emplace(h);
  if (added) it->second = std::make_shared<font_cache_item>(face_unloaded{h});
  return it->second;
}

std::vector<used_font_record> used_font_records(const fonts& f) {
  std::vector<used_font_record> out;
  for (const font_ref& r : f.state->used) {
    auto& data = *r.font->data;
    const auto& info = data.info();
    used_font_record rec;
    rec.id = r.font->id;
    rec.display_name = font_info::full_name(info);
    rec.format = info.glyph_format;
    rec.used_for_variable_text = r.font->used_for_variable_text;
    rec.embedding = info.embedding;
    rec.cff_facts = font_data::get_cff_font(f.log, data);
    rec.tables = data.impl().shared_source();
    // A CFF font embeds its "CFF " table, read from the tables; every other
    // format embeds or draws from the whole file, which the font keeps.
    if (info.glyph_format != glyph_format::cff_outlines)
      rec.file_bytes = lazy_font_file([g = f.log, font = r.font->data, format = info.glyph_format] {
        auto file = font_data::font_bytes_for_format(g, *font, format);
        return file ? std::make_shared<const std::vector<std::uint8_t>>(file->data(), file->data() + file->length())
                    : lazy_font_file::bytes_ptr();
      });
    for (const grapheme& g : r.font->glyphs.to_list()) {
      const shaped_glyph& s = *g.base_glyph;
      used_glyph u;
      u.index = static_cast<std::uint16_t>(s.glyph.index);
      u.origin = s.origin;
      u.advance = s.advance;
      if (s.image) u.image = *s.image;
      u.new_index = u.index;
      rec.glyphs.push_back(std::move(u));
    }
    rec.subfonts = r.font->subfonts;
    out.push_back(std::move(rec));
  }
  return out;
}

namespace {

// The glyph places of a font's subfonts; the first subfont holding a glyph
// keeps it. Places that do not fit the record's fields are left out and
// found by searching.
void place_glyphs(const used_font& f) {
  std::vector<used_font::glyph_place> places;
  for (std::size_t si = 0; si < f.subfonts.size() && si < UINT16_MAX; ++si) {
    const auto& gs = f.subfonts[si].glyphs;
    for (std::size_t gi = 0; gi < gs.size() && gi <= UINT16_MAX; ++gi) {
      const std::uint16_t index = gs[gi].index;
      if (index >= places.size()) places.resize(std::size_t(index) + 1);
      if (places[index].subfont == 0)
        places[index] = {static_cast<std::uint16_t>(si + 1), static_cast<std::uint16_t>(gi)};
    }
  }
  f.glyph_places = std::move(places);
}

}  // namespace

void store_subfonts(const fonts& f, const std::vector<used_font_record>& records) {
  for (const used_font_record& rec : records)
    for (const font_ref& r : f.state->used)
      if (r.font->id == rec.id) {
        r.font->subfonts = rec.subfonts;
        place_glyphs(*r.font);
      }
}

// ---- Used fonts and their subfonts ----

namespace {

subfont* find_subfont(const font_ref& r, font_id id) {
  for (subfont& s : r.font->subfonts)
    if (s.id == id) return &s;
  return nullptr;
}

const subfont& known_subfont(const font_ref& r, font_id id) {
  const subfont* s = find_subfont(r, id);
  if (!s) abort::abort("get_used_font_glyph_format: unknown font outlines");
  return *s;
}

subfont& changed_subfont(const font_ref& r, font_id id) {
  subfont* s = find_subfont(r, id);
  if (!s) abort::abort("unreachable");
  return *s;
}

}  // namespace

int used_font_units_per_em(const font_ref& r) { return r.font->data->info().units_per_em; }
const font_info::font_info& used_font_info(const font_ref& r) { return r.font->data->info(); }
images::images& used_font_images(const font_ref& r) { return r.font->images; }
bool used_font_variable_text_flag(const font_ref& r) { return !r.font->used_for_variable_text; }

glyph_format get_used_font_glyph_format(const font_ref& r, font_id id) { return known_subfont(r, id).format; }

std::optional<glyph_format> find_used_font_glyph_format(const font_ref& r, font_id id) {
  if (const subfont* s = find_subfont(r, id)) return s->format;
  return std::nullopt;
}

bool subfont_is_image_format(const font_ref& r, font_id id) {
  glyph_format f = get_used_font_glyph_format(r, id);
  return f == glyph_format::svg_outlines || f == glyph_format::bitmap_images;
}

font_pdf_encoding get_used_font_encoding(const font_ref& r, font_id id) {
  const subfont* s = find_subfont(r, id);
  if (!s || !s->encoding) abort::abort("get_used_font_encoding: unknown font encoding");
  return *s->encoding;
}

std::optional<font_pdf_encoding> find_subfont_encoding(const font_ref& r, font_id id) {
  if (const subfont* s = find_subfont(r, id)) return s->encoding;
  return std::nullopt;
}

namespace {

// Subsetting keeps each subfont's glyphs in increasing index order, so a
// binary search finds them; a list put together in another order is still
// searched whole.
subfont_glyph search_subfonts(const std::vector<subfont>& subfonts, std::uint32_t glyph) {
  for (const subfont& s : subfonts) {
    auto it = std::lower_bound(s.glyphs.begin(), s.glyphs.end(), glyph,
                               [](const used_glyph& g, std::uint32_t i) { return g.index < i; });
    if (it != s.glyphs.end() && it->index == glyph) return {&s, &*it};
  }
  for (const subfont& s : subfonts)
    for (const used_glyph& g : s.glyphs)
      if (g.index == glyph) return {&s, &g};
  return {};
}

}  // namespace

std::optional<font_id> find_glyph_font_id(const std::vector<subfont>& subfonts, std::uint32_t glyph) {
  if (const subfont_glyph found = search_subfonts(subfonts, glyph); found.font) return found.font->id;
  return std::nullopt;
}

subfont_glyph find_subfont_glyph(const used_font& f, std::uint32_t glyph) {
  if (glyph < f.glyph_places.size()) {
    const used_font::glyph_place p = f.glyph_places[glyph];
    if (p.subfont != 0 && p.subfont <= f.subfonts.size()) {
      const subfont& s = f.subfonts[p.subfont - 1];
      if (p.position < s.glyphs.size() && s.glyphs[p.position].index == glyph) return {&s, &s.glyphs[p.position]};
    }
  }
  // Subfonts changed since they were placed (or never placed): search.
  return search_subfonts(f.subfonts, glyph);
}

font_id get_glyph_font_id(const font_ref& r, std::uint32_t glyph) {
  const subfont_glyph found = find_subfont_glyph(*r.font, glyph);
  if (!found.font) abort::abort("attempt to get font id of unused glyph");
  return found.font->id;
}

std::vector<grapheme> subfont_glyphs(const font_ref& r, font_id id) {
  const subfont& s = known_subfont(r, id);
  std::vector<grapheme> out;
  for (const used_glyph& g : s.glyphs)
    if (const grapheme* cached = r.font->glyphs.lookup(g.index)) out.push_back(*cached);
  return out;
}

std::optional<bytes::bytes> get_subfont_bytes(const log::log& g, const font_ref& r, font_id id) {
  const subfont& s = known_subfont(r, id);
  if (s.subset) return fontcode::collector_bytes(*s.subset->first);
  return font_data::font_bytes_for_format(g, *r.font->data, s.format);
}

std::optional<std::pair<std::shared_ptr<const std::vector<uint8_t>>, size_t>> find_subfont_subset(const font_ref& r,
                                                                                                  font_id id) {
  if (const subfont* s = find_subfont(r, id)) return s->subset;
  return std::nullopt;
}

void set_subfont_subset(const font_ref& r, font_id id,
                        std::optional<std::pair<std::shared_ptr<const std::vector<uint8_t>>, size_t>> subset) {
  changed_subfont(r, id).subset = std::move(subset);
}

void set_subfont_encoding(const font_ref& r, font_id id, std::optional<font_pdf_encoding> encoding) {
  changed_subfont(r, id).encoding = std::move(encoding);
}

std::vector<font_id> subfont_ids(const font_ref& r) {
  std::vector<font_id> out;
  for (const subfont& s : r.font->subfonts) out.push_back(s.id);
  return out;
}

subfont new_subfont(font_id id, glyph_format format, std::vector<used_glyph> glyphs) {
  subfont s;
  s.id = id;
  s.format = format;
  s.glyphs = std::move(glyphs);
  return s;
}

subfont new_empty_subfont(font_id id, glyph_format format) { return new_subfont(id, format, {}); }

void free_fonts(fonts& f) {
  if (!f.state) return;
  ++f.state->resets;
  // Every holder of font data goes first: installed faces read through the
  // font list's FreeType library, which must outlive them.
  f.requests->clear();
  f.families->clear();
  clear_text_cache(f);
  for (auto& [handle, cell] : f.state->handles) *cell = face_unloadable{};
  release_used_fonts(f.state->used);
  freetype::done_freetype(f.state->library);
}

// ---- The family map ----

namespace font_request {

int face_index_of_fragment(const resource::locator::locator& loc) {
  const auto& frag = resource::locator::fragment(loc);
  if (!frag) return 0;
  auto decoded = urlspec::percent_decode(*frag);
  if (!decoded) return 0;
  const std::string& text = *decoded;
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  int n = std::stoi(text);
  return n >= 1 ? n - 1 : 0;
}

namespace {

font_source make_font_source(const fonts& f, const css::fonts::font_src& src) {
  if (const auto* u = std::get_if<css::fonts::src::url>(&src.v)) {
    font_system::local_font h{resource::locator::without_fragment(u->loc), face_index_of_fragment(u->loc)};
    return face_cell(f, h);
  }
  if (const auto* l = std::get_if<css::fonts::src::local>(&src.v)) return system_font_family{l->name};
  return redirect{std::get<css::fonts::src::zelvar_lookup>(src.v).name};
}

void add_to_family_map(family_map& map, const std::string& family, const font_desc::font_desc0& desc,
                       family_rule rule) {
  auto& records = map[keyword::ascii_lower(family)];
  auto same = std::find_if(records.begin(), records.end(), [&](const family_entry& e) { return e.desc == desc; });
  family_entry entry{desc, {}};
  if (same != records.end()) {
    entry = std::move(*same);
    records.erase(same);
  }
  entry.rules.insert(entry.rules.begin(), std::move(rule));
  records.insert(records.begin(), std::move(entry));
}

}  // namespace

void add_font_face_rule(const fonts& f, const css::fonts::font_face& rule) {
  auto d = font_desc::from_font_face(rule);
  family_rule r{{d.unicode_range, d.lang}, {}};
  for (const auto& src : rule.src) r.sources.push_back(make_font_source(f, src));
  add_to_family_map(*f.families, d.family, d.desc0, std::move(r));
}

void add_font_face_rules(const fonts& f, const std::vector<css::fonts::font_face>& rules) {
  for (const auto& r : rules) add_font_face_rule(f, r);
}

fonts finish_font_faces(const fonts& f) {
  fonts out = f;
  out.initial_families = std::make_shared<const family_map>(*f.families);
  return out;
}

void reset_font_faces(const fonts& f) {
  *f.families = *f.initial_families;
  f.requests->clear();
  if (f.state) ++f.state->resets;
}

std::uint64_t font_resets(const fonts& f) { return f.state ? f.state->resets : 0; }

const font_family_records& family_records(const fonts& f, const std::string& family) {
  std::string key = keyword::ascii_lower(family);
  if (auto it = f.families->find(key); it != f.families->end()) return it->second;
  font_family_records records;
  if (const auto* s = std::get_if<use_system_fonts>(&f.state->system)) {
    for (auto& [desc, handle] : font_system::find_family_faces(f.log, s->list, family)) {
      family_rule rule{{desc.unicode_range, desc.lang}, {face_cell(f, handle)}};
      records.push_back({desc.desc0, {std::move(rule)}});
    }
  }
  // Stored even when empty: a family reaches fontconfig once per job.
  return f.families->emplace(key, std::move(records)).first->second;
}

// ---- Matching a request's families ----

namespace {

bool admits(const css::fonts::font_lang& filter, const lang_value& lang) {
  if (std::holds_alternative<css::fonts::font_lang_auto>(filter.v)) return true;
  if (!lang) return false;
  const auto& tags = std::get<css::fonts::font_lang_set>(filter.v).tags;
  return std::find(tags.begin(), tags.end(), *lang) != tags.end();
}

struct contribution {
  match_key key;
  std::vector<font_source> sources;
};

// The admitted rules of the family's best descriptor for the request.
void add_best(const font_family_records& records, const css::fonts::font_props& props, const lang_value& lang,
              bool system_only, std::vector<contribution>& out) {
  const family_entry* best = nullptr;
  font_desc::font_desc_quality best_q;
  for (const family_entry& e : records) {
    if (system_only && e.desc.origin != font_desc::font_desc_origin::font_desc_origin_system_font) continue;
    bool any = std::any_of(e.rules.begin(), e.rules.end(), [&](const family_rule& r) { return admits(r.filter.lang, lang); });
    if (!any) continue;
    auto q = font_desc::quality(e.desc, props);
    if (!best || q < best_q) {
      best = &e;
      best_q = q;
    }
  }
  if (!best) return;
  for (const family_rule& r : best->rules)
    if (admits(r.filter.lang, lang)) out.push_back({{best->desc, r.filter.unicode_range}, r.sources});
}

void family_contribution(const font_family_records& records, const css::fonts::font_props& props,
                         const lang_value& lang, bool system_only, std::vector<contribution>& out) {
  add_best(records, props, lang, system_only, out);
  // An italic face falls back to the same family's upright face (made
  // italic synthetically) before the next family is tried.
  if (props.style == css::fonts::font_style::italic) {
    auto upright = props;
    upright.style = css::fonts::font_style::normal;
    add_best(records, upright, lang, system_only, out);
  }
}

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

match_list to_matches(const fonts& f, const css::fonts::font_props& props, const lang_value& lang,
                      const std::vector<std::string>& chain, std::vector<contribution> parts);

std::vector<font_face_match> source_matches(const fonts& f, const css::fonts::font_props& props,
                                            const lang_value& lang, const std::vector<std::string>& chain,
                                            const std::vector<font_source>& sources) {
  std::vector<font_face_match> out;
  for (const font_source& s : sources) {
    if (const auto* cell = std::get_if<font_cache_ref>(&s)) {
      out.push_back({*cell});
    } else if (const auto* local = std::get_if<system_font_family>(&s)) {
      std::vector<contribution> parts;
      family_contribution(family_records(f, local->name), props, lang, true, parts);
      out.push_back({to_matches(f, props, lang, chain, std::move(parts))});
    } else {
      const std::string& name = std::get<redirect>(s).name;
      if (std::find(chain.begin(), chain.end(), name) != chain.end()) {
        log::warning(f.log, log::internal{}, "cyclic @font-face redirect to " + quoted(name));
        out.push_back({match_list{}});
        continue;
      }
      std::vector<std::string> longer = chain;
      longer.insert(longer.begin(), name);
      css::fonts::font_props one = props;
      one.family = {name};
      out.push_back({resolve_families(f, one, lang, longer)});
    }
  }
  return out;
}

match_list to_matches(const fonts& f, const css::fonts::font_props& props, const lang_value& lang,
                      const std::vector<std::string>& chain, std::vector<contribution> parts) {
  match_list out;
  for (auto& p : parts) out.push_back({std::move(p.key), source_matches(f, props, lang, chain, p.sources)});
  return out;
}

}  // namespace

match_list resolve_families(const fonts& f, const css::fonts::font_props& props, const lang_value& lang,
                            const std::vector<std::string>& chain) {
  std::vector<contribution> parts;
  for (const std::string& family : props.family) {
    // A copy: looking up later families may grow the map.
    font_family_records records = family_records(f, family);
    family_contribution(records, props, lang, false, parts);
  }
  return to_matches(f, props, lang, chain, std::move(parts));
}

namespace {

std::string request_text(const css::fonts::font_props& p) {
  std::string s;
  if (p.weight.value == 700) s += "bold ";
  else if (p.weight.value != 400) s += std::to_string(p.weight.value) + " ";
  if (p.style == css::fonts::font_style::italic) s += "italic ";
  else if (p.style == css::fonts::font_style::oblique) s += "oblique ";
  static const char* const stretches[] = {"ultra-condensed ", "extra-condensed ", "condensed ", "semi-condensed ", "",
                                          "semi-expanded ",   "expanded ",        "extra-expanded ", "ultra-expanded "};
  s += stretches[static_cast<int>(p.stretch)];
  if (p.variant_caps == css::fonts::font_variant_caps::small_caps) s += "small-caps ";
  else if (p.variant_caps == css::fonts::font_variant_caps::all_small_caps) s += "all-small-caps ";
  for (std::size_t i = 0; i < p.family.size(); ++i) s += (i ? ", " : "") + p.family[i];
  return s;
}

constexpr std::uint32_t dflt_tag = 0x44464C54;  // "DFLT"

}  // namespace

font_req_ref get_font_req(const fonts& f, const css::fonts::font_props& props, const lang_value& lang) {
  font_req_table& table = *f.requests;
  if (table.last && table.last->first.first == props && table.last->first.second == lang) return table.last->second;
  const std::pair<const css::fonts::font_props&, const lang_value&> probe{props, lang};
  if (auto it = table.map.find(probe); it != table.map.end()) {
    table.last = &*it;
    return it->second;
  }
  const std::uint64_t before = log::messages_logged();
  if (f.log.log_verbosity.base == log::verbosity_base::debug) log::debug(f.log, "font request: " + request_text(props));
  css::fonts::font_props extended = props;
  extended.family = add_default_family(props.family);
  auto req = std::make_shared<font_req>();
  req->props = props;
  req->matches = resolve_families(f, extended, lang, {});
  f.state->first_use_messages += log::messages_logged() - before;
  req->lang_tag = dflt_tag;
  if (lang)
    if (auto t = shaping::ot_lang::ot_language_system(lang->text())) req->lang_tag = *t;
  table.last = &*table.map.emplace(std::make_pair(props, lang), req).first;
  return req;
}

}  // namespace font_request

css::fonts::font_family add_default_family(const css::fonts::font_family& families) {
  for (const auto& name : families)
    if (name == "serif" || name == "zelvar-no-fallback") return families;
  auto out = families;
  out.push_back("serif");
  return out;
}

std::pair<bool, bool> synthetic_style(const fonts& f, const css::fonts::font_props& props,
                                      const font_desc::font_desc0& desc, const used_font& font) {
  if (!f.state->artificial) return {false, false};
  const auto& info = font.data->info();
  bool italic = props.style == css::fonts::font_style::italic && desc.style == css::fonts::font_style::normal &&
                !info.is_italic;
  bool bold = props.weight.value >= 600 && desc.weight < 600 && info.truetype_weight < 600;
  return {bold, italic};
}

}  // namespace zelvar::fonts
