#include "pack/knuth/measure.h"

#include <span>

#include "base/abort.h"

#include "fonts/glyph_mapping.h"
#include "fonts/glyphs.h"

namespace zelvar::pack::util {

double font_size(const css::style::style& s) { return s.font_size.value; }

}  // namespace zelvar::pack::util

namespace zelvar::pack::knuth {

namespace {

const fonts::shaped_text_memo& memo_of(const fonts::fonts& f) {
  if (!f.state) abort::abort("font_measurer: the font context has no state");
  return fonts::text_memo(f);
}

}  // namespace

font_measurer::font_measurer(const fonts::fonts& f, log::log_context ctx)
    : fonts_(f), ctx_(std::move(ctx)), memo_(memo_of(f)) {}

std::optional<grapheme_split> text_measurer::split_to_fit(const grapheme_view& gs, real ls, real size, bool vertical,
                                                          real available) const {
  if (gs.size() < 2) return std::nullopt;
  auto width_of = [&](std::size_t k) { return advance(gs.slice(0, k), ls, size, vertical); };
  // Grow the prefix by doubling until it overflows, then halve the gap: only
  // the graphemes that can stay on the line are ever measured.
  std::size_t good = 1, bad = gs.size();
  if (width_of(1) <= available + 1e-4) {
    std::size_t probe = 2;
    while (probe < gs.size() && width_of(probe) <= available + 1e-4) {
      good = probe;
      probe *= 2;
    }
    bad = std::min(probe, gs.size());
    if (bad == gs.size() && width_of(bad - 1) <= available + 1e-4) good = bad - 1;
    while (bad - good > 1) {
      std::size_t mid = good + (bad - good) / 2;
      if (width_of(mid) <= available + 1e-4)
        good = mid;
      else
        bad = mid;
    }
  }
  if (good >= gs.size()) good = gs.size() - 1;  // something must go to the next line
  return grapheme_split{gs.slice(0, good), width_of(good), gs.slice(good, gs.size())};
}

mapped_text font_measurer::map(const req_ref& req, const css::style::style& style, css::box::direction,
                               css::box::writing_mode wm, std::u32string_view text) const {
  if (!req) abort::abort("map_text_width: no font request");
  bool vertical = wm != css::box::writing_mode::horizontal;
  // The memo keeps the text's width at its size: a word weighed again is
  // neither mapped nor walked again.
  auto mt = fonts::glyph_mapping::map_text_measured(ctx_, fonts_, memo_, req.ptr(), vertical, text,
                                                    util::font_size(style));
  const std::size_t count = mt.graphemes->size();
  return {grapheme_view::whole(std::move(mt.graphemes)),
          mt.width + util::letter_spacing(style) * static_cast<double>(count)};
}

real font_measurer::advance(const grapheme_view& gs, real ls, real size, bool vertical) const {
  return fonts::graphemes_width(vertical, std::span<const fonts::grapheme>(gs.begin(), gs.size()), size) +
         ls * static_cast<double>(gs.size());
}

grapheme_view font_measurer::map_char(const req_ref& req, char32_t c) const {
  if (!req) abort::abort("map_char: no font request");
  return grapheme_view(fonts::glyph_mapping::map_char(ctx_, fonts_, *req.ptr(), false, c));
}

std::optional<grapheme_view> font_measurer::glyph_by_index(const req_ref& req, std::int64_t index) const {
  if (!req || index < 0 || index > 0xFFFFFFFF) return std::nullopt;
  auto g = fonts::glyph_by_index(fonts_, *req.ptr(), static_cast<std::uint32_t>(index));
  if (!g) return std::nullopt;
  return grapheme_view(std::vector<fonts::grapheme>{*g});
}

}  // namespace zelvar::pack::knuth
