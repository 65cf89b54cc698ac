#pragma once
// Greedy line breaking for the text of form fields: one font, one size, no
// hyphenation or justification. The text is cut into at most a given number
// of lines, each no wider than the maximum when that can be helped: at the
// UAX #14 opportunities, Thai word boundaries added, and between grapheme
// clusters when not even one word fits (a line holds at least one cluster).
//
// The text is sanitised first (every ill-formed UTF-8 sequence becomes
// U+FFFD) and all offsets and lines refer to the sanitised text. Widths are
// assumed to grow with the length of a line; the search for the longest
// line that fits gallops out from the line start and then bisects, so that
// each line costs measurements of about its own length, not of the text
// up to the next forced break.
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "log/log.h"
#include "resource/loader.h"
#include "unicode/bidi.h"

namespace zelvar::fonts {
struct fonts;
struct font_req;
}  // namespace zelvar::fonts

namespace zelvar::simple_linebreak {

struct break_result {
  size_t break_index = 0;   // where the next line starts
  std::string line_string;  // the line without trailing white space
  friend auto operator<=>(const break_result&, const break_result&) = default;
};

// The advance, in points, of the code points of one candidate line.
using measure_fn = std::function<double(std::span<const char32_t>)>;

std::vector<break_result> break_lines(const log::log& g, const resource::loader::loader& l, const measure_fn& measure,
                                      double max_width, int max_lines, std::string_view text);

// What the layout of form fields passes: the line is measured with the font
// of the request. Font selection holds the font context and request.
struct break_lines_info {
  log::log bl_log;
  resource::loader::loader bl_loader;
  std::shared_ptr<const fonts::fonts> bl_fonts;
  std::shared_ptr<const fonts::font_req> bl_font_req;
  double bl_font_size = 0;
  unicode::bidi::direction bl_direction = unicode::bidi::direction::ltr;
  bool bl_vertical = false;  // the writing mode is vertical
  double bl_max_width = 0;
};

// Fails with "font selection is not built yet" until font selection
// provides the measurement.
result<std::vector<break_result>> break_lines(const break_lines_info& info, int max_lines, std::string_view text);

}  // namespace zelvar::simple_linebreak
