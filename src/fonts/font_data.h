#pragma once
// A loaded face: the bridge's font object with the face's font information
// and the caches filled on first use: the whole font file, the parsed CFF
// table, scaled metrics per size and code point look-ups. Opening a face
// also decides whether it may be used: every used font ends up embedded in
// the PDF, so a face whose licence forbids embedding is refused.
//
// Font data belongs to the job's thread, like the font context that holds
// it; its cells are plain mutable members. Caches only fill: nothing is
// evicted, and a failed CFF parse is kept as "no CFF" and never retried.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <variant>

#include "base/bytes.h"
#include "base/result.h"
#include "fonts/cff_facts.h"
#include "fonts/font_data_impl.h"
#include "fonts/font_info.h"
#include "fonts/font_metrics.h"
#include "fonts/fontcode/font_source.h"
#include "fonts/glyph_cache.h"
#include "log/log.h"

namespace zelvar::font_data {

// Bits 0-15 a glyph index, bits 16-20 the selector the face honoured
// (VS1, VS2, VS3, VS15, VS16).
using index_vs = uint32_t;
index_vs make_index_vs(uint16_t glyph, int selector);
uint16_t index_vs_glyph(index_vs v);
int index_vs_selector(index_vs v);

// A code point with its variation flags: bits 0-20 the code point, bits
// 21-25 the selector that follows it (VS1, VS2, VS3, VS15, VS16).
using unicode = uint32_t;
// The selector kind the bridge takes for the flags: 1, 2, 3, 15, 16 or 0.
int selector_of_flags(unicode c);

struct cff_cache {
  bytes::bytes cff_table;
  cff::cff_font cff_font;
};

class font_data {
 public:
  font_data(font_info::font_info info, font_data_impl::font_data_impl impl)
      : info_(std::move(info)), impl_(std::move(impl)) {}
  font_data(const font_data&) = delete;
  font_data& operator=(const font_data&) = delete;

  const font_info::font_info& info() const { return info_; }
  fontcode::font_object& impl() const { return *impl_; }
  const font_data_impl::font_data_impl& impl_handle() const { return impl_; }

 private:
  friend std::optional<index_vs> lookup_glyph(font_data& f, unicode c, bool presentation);
  friend std::optional<bytes::bytes> font_bytes_for_format(const log::log& g, font_data& f,
                                                           font_info::glyph_format format);
  friend std::optional<cff::cff_font> get_cff_font(const log::log& g, font_data& f);
  friend std::optional<cff::cff_font> loaded_cff_font(const font_data& f);
  friend font_metrics::font_metrics_scaled get_metrics_scaled(font_data& f, float size);
  friend size_t unicache_size(const font_data& f);
  friend size_t unicache_bytes(const font_data& f);
  void load_cff(const log::log& g);

  font_info::font_info info_;
  std::optional<bytes::bytes> font_bytes_;
  // Look-ups that found a glyph, for code points up to U+2FFFF without
  // selector flags; others ask the bridge each time.
  unicache::unicache<index_vs> unicache_;
  std::map<float, font_metrics::font_metrics_scaled> size_cache_;
  font_data_impl::font_data_impl impl_;
  // Empty while not loaded; then the cache, or nothing for no usable CFF.
  std::optional<std::optional<cff_cache>> cff_;
};

// Opens a face from its source (consumed): the font object, the font
// information and the embedding permission. Errors name the face.
result<std::shared_ptr<font_data>> load_font_data(const log::log& g, std::unique_ptr<fontcode::font_source> source);

inline const font_info::font_info& get_font_info(const font_data& f) { return f.info(); }
inline fontcode::font_object& get_font_data_impl(const font_data& f) { return f.impl(); }

// The glyph of a code point with flags; none when the face has none. Lone
// surrogates and values past U+10FFFF are looked up as U+FFFD.
std::optional<index_vs> lookup_glyph(font_data& f, unicode c, bool presentation);
uint16_t glyph_hori_advance(const font_data& f, uint16_t glyph);
// None when the face has no vertical metrics.
std::optional<int> glyph_vert_advance(const font_data& f, uint16_t glyph);
bool glyph_index_valid(const font_data& f, uint16_t glyph);

// What the PDF writer embeds: the raw "CFF " table for CFF outlines (when it
// exists and parses), else the whole font file.
std::optional<bytes::bytes> font_bytes_for_format(const log::log& g, font_data& f, font_info::glyph_format format);
// The CFF facts of a CFF-outline face, loaded on first use; other faces
// read nothing.
std::optional<cff::cff_font> get_cff_font(const log::log& g, font_data& f);
// The CFF facts when already loaded; never loads.
std::optional<cff::cff_font> loaded_cff_font(const font_data& f);

// Scaled metrics at a size, cached per exact size.
font_metrics::font_metrics_scaled get_metrics_scaled(font_data& f, float size);
font_metrics::font_metrics_scaled compute_metrics_scaled(const font_data& f, float size);
font_metrics::font_bbox_scaled get_bbox_scaled(const font_data& f, float size);

// Entries and bytes of the code point cache, for tests and benchmarks.
size_t unicache_size(const font_data& f);
size_t unicache_bytes(const font_data& f);

}  // namespace zelvar::font_data
