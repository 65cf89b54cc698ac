#pragma once
// Preparing every used font of a job for output: its glyphs split into
// subfonts (one PDF font each: outline glyphs in one, image glyphs in Type 3
// fonts of at most 255), each subfont's PDF encoding and the code of each
// glyph in it, and the subset font program embedded in place of the whole
// font, with the glyphs renumbered.
//
// This module works on used_font_record, the least of a used font that
// these decisions read and write: the font context hands the records over
// (used_font_records) and takes the subfonts back (store_subfonts). Records
// are mutable and belong to the one thread that prepares the job's output.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "fonts/cff_facts.h"
#include "fonts/embedding.h"
#include "fonts/fonts.h"
#include "fonts/glyph_image.h"
#include "log/log.h"

namespace zelvar::glyphery {
class table_source;
}

namespace zelvar::fonts {

enum class glyph_format : uint8_t { ttf_outlines = 1, cff_outlines = 2, svg_outlines = 3, bitmap_images = 4 };

struct glyph_index_as_code {
  friend auto operator<=>(const glyph_index_as_code&, const glyph_index_as_code&) = default;
};
struct macroman_char {
  int code = 0;
  friend auto operator<=>(const macroman_char&, const macroman_char&) = default;
};
struct cff_cid {
  int cid = 0;
  friend auto operator<=>(const cff_cid&, const cff_cid&) = default;
};
struct cff_custom {
  int code = 0;
  friend auto operator<=>(const cff_custom&, const cff_custom&) = default;
};
// A glyph's code in its subfont's PDF encoding.
using pdf_index = std::variant<glyph_index_as_code, macroman_char, cff_cid, cff_custom>;
// "glyph_index_as_code", "macroman_char(65)", ...
std::string pdf_index_text(const pdf_index& p);

struct used_glyph {
  uint16_t index = 0;
  char32_t origin = 0;  // the character it was mapped from; 0 for a substitution's glyph
  int advance = 0;      // font units
  std::optional<glyph_image> image;
  uint16_t new_index = 0;
  ::zelvar::fonts::pdf_index pdf_index;
};

struct subfont {
  font_id id = 0;
  std::optional<font_pdf_encoding> encoding;
  glyph_format format = glyph_format::ttf_outlines;
  std::vector<used_glyph> glyphs;  // ascending glyph index
  // The subset font program and its glyph count, when one was made.
  std::optional<std::pair<std::shared_ptr<const std::vector<uint8_t>>, size_t>> subset;
};

// A font's whole file, made only when first asked for. A subfont goes in
// whole only when it has no subset, which is rare: assembling a system
// font's file from its tables cost more than subsetting all of a book's
// fonts, and its copy held megabytes the whole write long, for a file no
// subfont of the book read. Copies share the one file; the first call to
// get from any of them makes it.
class lazy_font_file {
 public:
  using bytes_ptr = std::shared_ptr<const std::vector<uint8_t>>;
  lazy_font_file() = default;
  // A file already at hand.
  lazy_font_file(bytes_ptr known);  // NOLINT(google-explicit-constructor)
  explicit lazy_font_file(std::function<bytes_ptr()> make);
  // The file; nullptr when the font has none.
  const bytes_ptr& get() const;

 private:
  struct state;
  std::shared_ptr<state> state_;
};

struct used_font_record {
  font_id id = 0;
  std::string display_name;
  glyph_format format = glyph_format::ttf_outlines;
  std::vector<used_glyph> glyphs;  // every glyph drawn with the font, ascending index
  bool used_for_variable_text = false;
  truetype::embedding::embedding embedding;
  std::optional<cff::cff_font> cff_facts;  // CFF-outline fonts whose facts read
  std::shared_ptr<const glyphery::table_source> tables;
  lazy_font_file file_bytes;  // the whole font file
  std::vector<subfont> subfonts;
};

struct subset_options {
  bool subset_fonts = true;
  bool embed_fonts = true;
  bool force_identity_encoding = false;
};

// Hands out font ids; the first subfont of a used font keeps the font's own.
struct font_id_counter {
  font_id next = 1;
  font_id take() { return next++; }
};

namespace subsetting {

void subset_used_fonts(const log::log& g, font_id_counter& ids, const subset_options& o,
                       std::vector<used_font_record>& fonts);
// Raises a program error for broken invariants ("subset_font: unknown font
// encoding", ...) and for SVG glyph documents, whose parser is not built yet.
void subset_font(const log::log& g, font_id_counter& ids, const subset_options& o, used_font_record& font);

// Encoding decisions of one outline subfont (sets every glyph's pdf_index).
font_pdf_encoding choose_encoding(const log::log& g, const used_font_record& font, subfont& s,
                                  const subset_options& o);

}  // namespace subsetting

namespace font_subset {
// The subset program of the ids through the font library; on failure the
// library's error text is logged as a warning and none is answered.
std::optional<std::vector<uint8_t>> subset_font_bytes(const log::log& g, const glyphery::table_source& font,
                                                      bool identity, const font_pdf_encoding& encoding,
                                                      std::span<const uint16_t> ids);
}  // namespace font_subset

namespace glyph_names {
// PostScript names of the glyphs, unique within the call (a, a.alt1, ...).
std::vector<std::string> glyph_names(const glyphery::table_source& font, std::span<const uint16_t> ids);
}  // namespace glyph_names

}  // namespace zelvar::fonts
