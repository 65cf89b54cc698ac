#pragma once
// Text measurement for line breaking: a text mapped with a font request and
// style becomes graphemes and their advance (letter spacing included), and a
// run of graphemes can be cut so that its leading part fits a width.
//
// Line breaking reaches the fonts through text_measurer only. The product's
// measurer maps through the job's font context (fallback and shaping by the
// font subsystem); tests and fuzzing give a measurer of their own, a
// fixed-advance test font. A measurer is used on the job's thread only.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "css/style/style.h"
#include "fonts/font_context.h"
#include "fonts/glyph_mapping.h"
#include "fonts/glyphs.h"
#include "fonts/text_memo.h"
#include "log/context.h"
#include "pack/block/util.h"
#include "pack/knuth/knuth.h"

namespace zelvar::pack::util {

// Letter and word spacing are block layout's utilities (pack/block/util.h).
// Inline: every word measured and every space mapped reads it.
inline double font_size(const css::style::style& s) { return s.font_size.value; }

}  // namespace zelvar::pack::util

namespace zelvar::pack::knuth {

struct mapped_text {
  grapheme_view graphemes;
  real advance = 0;
};

// A cut of graphemes: the leading ones, their advance, and the rest.
struct grapheme_split {
  grapheme_view leading;
  real leading_advance = 0;
  grapheme_view rest;
};

class font_measurer;
class run_texts;
struct run_in_parts;

class text_measurer {
 public:
  virtual ~text_measurer() = default;
  // This measurer as the product's, or null for any other: item
  // evaluation measures a word through it in place (map_here), without the
  // virtual call, its frame and the mapping handed back through memory,
  // which came to a seventh of evaluating a word the fonts' memo knows.
  const font_measurer* as_font_measurer() const;
  // The text mapped with the request and style (its font size and letter
  // spacing), in a direction and writing mode.
  virtual mapped_text map(const req_ref& req, const css::style::style& style, css::box::direction dir,
                          css::box::writing_mode wm, std::u32string_view text) const = 0;
  // The advance of the texts laid end to end, as map gives it for their
  // joined text (a hyphenated word's pieces met again on one line).
  // `scratch` is the caller's buffer for the joined text. The pieces are
  // items' own texts, which never change while an item holds them: a
  // measurer may remember the advance by their addresses, but only while
  // it holds the texts too (as font_measurer's memo does): a text freed
  // once its items go may leave its address to another.
  virtual real joined_advance(const req_ref& req, const css::style::style& style, css::box::direction dir,
                              css::box::writing_mode wm, std::span<const shared_text* const> pieces,
                              std::u32string& scratch) const;
  // The advance of graphemes at a size, plus the letter spacing once each
  // (the product's measurer: as fonts::letter_spacings counts them).
  virtual real advance(const grapheme_view& gs, real letter_spacing, real size, bool vertical) const = 0;
  // The graphemes of one code point (none when the fonts have no glyph).
  virtual grapheme_view map_char(const req_ref& req, char32_t c) const = 0;
  // The glyph with that index in the request's first font, if it has one.
  virtual std::optional<grapheme_view> glyph_by_index(const req_ref& req, std::int64_t index) const = 0;

  // Cut at a grapheme boundary so that the leading part (never empty) fits
  // the width where it can; none for fewer than two graphemes, or where no
  // cut leaves every character whole (fonts::continues_cluster). Costs
  // O(k log k) for k graphemes kept, however long the run.
  std::optional<grapheme_split> split_to_fit(const grapheme_view& gs, real letter_spacing, real size, bool vertical,
                                             real available) const;

  // Whether long runs of word pieces are mapped in parts through this
  // measurer (map_run_in_parts, line_ends.h): the product's fonts are, and
  // so is a measurer that maps them on itself (map_run_on). Any other maps
  // a run whole at each break that weighs it.
  bool maps_runs_in_parts() const { return product_ || runs_in_parts_; }
  // A run mapped on in parts by a measurer other than the product's, with
  // map_run_in_parts' contract: its parts must add up to what map gives
  // for the joined text, to the bit. False, the default, for none.
  virtual bool map_run_on(const req_ref& req, const css::style::style& style, css::box::direction dir,
                          css::box::writing_mode wm, const run_texts& texts, run_in_parts& s, std::size_t& cut,
                          run_in_parts& at_cut) const;

 protected:
  // Called by a measurer whose map_run_on maps runs.
  void map_runs_in_parts() { runs_in_parts_ = true; }

 private:
  friend class font_measurer;
  // Set by font_measurer alone, which is final: true only of one.
  bool product_ = false;
  bool runs_in_parts_ = false;
};

// Measures through the job's font context. Final: evaluation calls
// map_here for it in place of map (as_font_measurer), so a derived class's
// map would be passed by.
class font_measurer final : public text_measurer {
 public:
  // Aborts when the fonts have no state: the memo is found in it at once.
  font_measurer(const fonts::fonts& f, log::log_context ctx);
  mapped_text map(const req_ref& req, const css::style::style& style, css::box::direction dir,
                  css::box::writing_mode wm, std::u32string_view text) const override;
  // What map gives, made inline in the caller. The direction is not read
  // (the joined widths' key leaves it out for that reason: change both
  // together).
  [[gnu::always_inline]] mapped_text map_here(const req_ref& req, const css::style::style& style,
                                              css::box::writing_mode wm, std::u32string_view text) const {
    return spaced(measure_here(req, style, wm, text), style);
  }
  // map_here's first part: the fonts' graphemes of the text and their width
  // at the style's size. `kept_out`, when given, is set when the fonts'
  // memo answered (see map_text_measured).
  [[gnu::always_inline]] fonts::glyph_mapping::measured_text measure_here(const req_ref& req,
                                                                          const css::style::style& style,
                                                                          css::box::writing_mode wm,
                                                                          std::u32string_view text,
                                                                          bool* kept_out = nullptr) const {
    if (!req) no_request();
    const bool vertical = wm != css::box::writing_mode::horizontal;
    // The memo keeps the text's width at its size: a word weighed again is
    // neither mapped nor walked again.
    return fonts::glyph_mapping::map_text_measured(ctx_, fonts_, memo_, req.ptr(), vertical, text,
                                                   util::font_size(style), kept_out);
  }
  // map's graphemes, where the text maps only to glyphs the fonts hold
  // already; none else. Keeps nothing (glyph_mapping::map_text_unkept): a
  // text mapped only to compare with.
  std::optional<std::vector<fonts::grapheme>> map_unkept(const req_ref& req, css::box::writing_mode wm,
                                                         std::u32string_view text) const;
  // And its second: the letter spacing added once per grapheme, as
  // fonts::letter_spacings counts them.
  [[gnu::always_inline]] static mapped_text spaced(fonts::glyph_mapping::measured_text&& mt,
                                                   const css::style::style& style) {
    const double ls = util::letter_spacing(style);
    const std::size_t count = fonts::letter_spacings(*mt.graphemes, ls);
    return {grapheme_view::whole(std::move(mt.graphemes)), mt.width + ls * static_cast<double>(count)};
  }
  // Remembered for the job's thread by the pieces' addresses, request, font
  // size, letter spacing and writing mode, and by the font context (its
  // shaped-text memo) and that memo's generation, across measurers and
  // walks: a paragraph laid out again meets the same pieces (the
  // hyphenation memo hands every cut of a word the same texts), and a hit
  // neither joins nor hashes the text. The memo keeps the pieces' texts.
  real joined_advance(const req_ref& req, const css::style::style& style, css::box::direction dir,
                      css::box::writing_mode wm, std::span<const shared_text* const> pieces,
                      std::u32string& scratch) const override;
  // The fonts' memo's generation: an answer remembered from it holds until
  // this moves.
  std::uint64_t memo_generation() const { return memo_.generation(); }
  real advance(const grapheme_view& gs, real letter_spacing, real size, bool vertical) const override;
  grapheme_view map_char(const req_ref& req, char32_t c) const override;
  std::optional<grapheme_view> glyph_by_index(const req_ref& req, std::int64_t index) const override;

 private:
  [[noreturn]] static void no_request();
  const fonts::fonts& fonts_;
  log::log_context ctx_;
  // `fonts_` outlives the measurer; `memo_` is `text_memo(fonts_)`, found
  // once: every word weighed probes it.
  const fonts::shaped_text_memo& memo_;
};

inline const font_measurer* text_measurer::as_font_measurer() const {
  return product_ ? static_cast<const font_measurer*>(this) : nullptr;
}

}  // namespace zelvar::pack::knuth
