#pragma once
// Characters to glyphs with fallback. A character is looked up over the
// faces of its request; a missing emoji form is retried in text form; a
// character no face has is reported and replaced by a look-alike or by the
// fallback family's U+2BD1. A request with no usable face at all stops the
// job ("Unable to find any available fonts."). Each request caches its
// look-ups for code points up to U+2FFFF without variation flags.
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/stage_clock.h"
#include "fonts/font_context.h"
#include "fonts/grapheme.h"
#include "fonts/text_memo.h"
#include "log/log.h"

namespace zelvar::fonts {

// The help page named by the "no fonts at all" warnings.
inline constexpr const char* font_help_address = "https://zelvar.org/doc/fonts.html";

// The word for the script of c in the missing-glyph warning; none when
// neither the script nor the block has a name.
std::optional<std::string> script_name(char32_t c);

namespace glyph_mapping {

void warn_no_font(const log::log_context& ctx, const log::log& g, char32_t c, char32_t substitute);
raw_glyph map_char_raw(const log::log_context& ctx, const fonts& f, const css::fonts::font_props& props,
                       const match_list& matches, std::uint32_t c);
raw_glyph cached_raw_glyph(const log::log_context& ctx, const fonts& f, const font_req& req, std::uint32_t c);
// At most one grapheme; none for the soft hyphen.
std::vector<grapheme> map_char(const log::log_context& ctx, const fonts& f, const font_req& req, bool vertical,
                               std::uint32_t c);
void use_for_variable_text(const fonts& f, const font_req& req, bool vertical, std::uint32_t c);

// The graphemes of a text, one list per run of one face, in text order:
// split by script, then by face (joiners and selectors staying with their
// base), each part shaped with the request's switches. Shaped runs are
// reused through the context's text cache.
std::vector<std::vector<grapheme>> map_text(const log::log_context& ctx, const fonts& f, const font_req& req,
                                            bool vertical, std::u32string_view text);
// map_text's graphemes as one array, shared through the context's
// shaped-text memo (font_context.h): a text mapped again with the same
// request and writing mode gives the same array.
std::shared_ptr<const std::vector<grapheme>> map_text_shared(const log::log_context& ctx, const fonts& f,
                                                             const font_req_ref& req, bool vertical,
                                                             std::u32string_view text);
// map_text_shared's graphemes, where the text maps only to glyphs its
// fonts hold already and every character of it has been mapped with the
// request before; none else. Changes nothing: no glyph, character, shaped
// run or memo entry is kept, so a text mapped only to look at cannot put a
// glyph in the document's fonts that the document never shows.
std::optional<std::vector<grapheme>> map_text_unkept(const log::log_context& ctx, const fonts& f,
                                                     const font_req& req, bool vertical, std::u32string_view text);
// map_text_shared's graphemes and their graphemes_width at a size: the
// width is kept with the memo's entry, so a text measured again at the same
// size is not walked again.
struct measured_text {
  std::shared_ptr<const std::vector<grapheme>> graphemes;
  double width = 0;
};
// The whole way: the stage clock, the memo's probe, the mapping on a miss
// and the width at a size not kept yet.
measured_text map_text_measured_in_full(const log::log_context& ctx, const fonts& f, const font_req_ref& req,
                                        bool vertical, std::u32string_view text, double size);
// Line breaking weighs the same few thousand words hundreds of thousands of
// times, nearly always at the size already kept: that answer is found here,
// in the caller, with no frame or clock scope around the probe and no call
// at all: `memo` is text_memo(f), which a caller that measures often keeps
// (the memo lives in the context's state, font_context.cpp).
// Everything else (no request, a text too long or with a code point the
// memo may need to decline, a miss, another size, a recording clock, which
// must count every call) goes the whole way. The probe is kept_text's hit
// in glyph_mapping.cpp over again, and the joined-word widths ask it a
// third time (shaped_keeps in pack/knuth/measure.cpp): a change to the
// probe goes in all three. text_runs_test compares this path with the
// whole way, font_measurer_test the joined widths with mapping.
// `kept_out`, when given, is set when the memo answered: the text then logs
// nothing mapped again, and a caller may remember the answer itself.
inline measured_text map_text_measured(const log::log_context& ctx, const fonts& f, const shaped_text_memo& memo,
                                       const font_req_ref& req, bool vertical, std::u32string_view text,
                                       double size, bool* kept_out = nullptr) {
  // `memo` is not checked against text_memo(f) here: that was a call into
  // the font context at every probe, and the one caller that passes its
  // own (font_measurer) finds it from the same fonts when it is made.
  if (req && text.size() <= shaped_text_memo::max_text &&
      !stage_clock::recording_on.load(std::memory_order_relaxed)) [[likely]] {
    const auto key = shaped_text_memo::key_of(req.get(), vertical, text);
    if (!key.high) [[likely]]
      if (const auto* kept = memo.find(req.get(), vertical, text, key.hash)) {
        const shaped_text_memo::entry& e = **kept;
        // Bit for bit, as the whole way compares the kept size.
        if (std::bit_cast<std::uint64_t>(e.width_size) == std::bit_cast<std::uint64_t>(size)) [[likely]] {
          if (kept_out) *kept_out = true;
          return {shaped_text_memo::graphemes_of(*kept), e.width};
        }
      }
  }
  return map_text_measured_in_full(ctx, f, req, vertical, text, size);
}
// Finds the memo itself: one call per probe.
inline measured_text map_text_measured(const log::log_context& ctx, const fonts& f, const font_req_ref& req,
                                       bool vertical, std::u32string_view text, double size) {
  return map_text_measured(ctx, f, text_memo(f), req, vertical, text, size);
}
// Whether a text ending in grapheme `a`, of character `ca`, and a text
// starting with grapheme `b`, of `cb`, mapped with the request in one
// script, map joined as each does alone, end to end: both are of
// characters that stand alone (seam_reach::stands_alone), `a` a single
// glyph and `b` its base glyph first, in two fonts or at a seam their font
// cannot read across, neither as shaped nor as the request maps the two
// characters (a lookup before the last may have read a glyph that a later
// one turned into another). False for a character the request has not
// mapped yet.
bool free_seam(const font_req& req, const grapheme& a, char32_t ca, const grapheme& b, char32_t cb);
// As free_seam, but for a seam one font's pair adjustments alone may read
// across (seam_reach::reach::reads_as_pair): the two texts then map joined
// as apart but for what those add to the two glyphs at the seam, which
// mapping the two characters alone shows. False in two fonts (the seam is
// free there).
bool pair_seam(const font_req& req, const grapheme& a, char32_t ca, const grapheme& b, char32_t cb);
// Whether a text ending in character `a` and a text starting with `b`,
// `after_b` next (0 for none), mapped with the request in one Arabic run,
// map joined as each does alone, told before either is mapped: the seam
// cuts no joining (seam_reach::cuts_joining), and the glyphs the request
// maps the two characters to are of two fonts or at a seam their font
// cannot read across in any form they take. Mapping a side first would
// shape its far end in a form the run does not give it, a glyph the
// document's fonts would then hold. False for a character the request has
// not mapped yet.
bool joining_seam_free(const font_req& req, char32_t a, char32_t b, char32_t after_b);
// Whether an Indic text ending in grapheme `a`, its last character
// `ca`, and one starting with grapheme `b`, of `cb`, map joined as each
// does alone, end to end: the seam lies between syllables
// (seam_reach::cuts_syllables), so that the glyphs either side are the
// same joined or apart, and `a`, a single glyph, and `b`'s base glyph,
// the first of its text, are of one font whose positioning cannot read
// across them (layout_tables::syllable_seams). The glyphs are those the
// syllables were reordered and substituted into, whatever the characters
// at the seam map to alone. In a font with word-initial forms only where
// `no_initial_form`: the syllable after the seam takes none
// (seam_reach::takes_no_initial_form).
bool syllable_seam_free(const grapheme& a, char32_t ca, const grapheme& b, char32_t cb, bool no_initial_form);
// As syllable_seam_free, told for the text at hand where the font's
// contextual positioning may read across the seam
// (seam_reach::reach::free_for): `before` are the graphemes of the text
// before the seam from a seam shaping reads nothing across or the run's
// start, `a` the last, and `after` those of the text after it to a seam
// between syllables or the run's end, `b` the first, each shaped apart as
// in the run; each side's glyphs are read in the order positioning reads
// them where its graphemes show that order. `no_initial_form` says too
// that `before`'s first syllable takes no word-initial form, or that it
// begins the run.
bool syllable_seam_free_for(std::span<const grapheme> before, char32_t ca, std::span<const grapheme> after, char32_t cb,
                            bool no_initial_form);
// As syllable_seam_free, but for a seam the font's pair adjustments alone
// may read across (seam_reach::reach::reads_as_pair, of positioning
// alone): the two texts then map joined as apart but for what those add to
// the two glyphs at the seam.
bool syllable_pair_seam(const grapheme& a, char32_t ca, const grapheme& b, char32_t cb, bool no_initial_form);
// Whether such a seam may be free, told before either side is mapped: it
// lies between syllables, and the request maps both characters to one font
// whose seams between syllables are known, `no_initial_form` as for
// syllable_seam_free. False for a character the request has not mapped yet.
bool syllable_seam_possible(const font_req& req, char32_t a, char32_t b, bool no_initial_form);
// The text cache's 64-bit mix of a run's face and code points.
std::uint64_t text_hash(std::uint64_t h);

}  // namespace glyph_mapping

// The glyph with that index in the request's first face; the index is
// tested against the face on every path.
std::optional<grapheme> glyph_by_index(const fonts& f, const font_req& req, std::uint32_t index);

}  // namespace zelvar::fonts
