#include "fonts/shaping/shaping.h"

#include <algorithm>
#include <array>

#include "fonts/glyphery/tag.h"
#include "fonts/shaping/arabic.h"
#include "fonts/shaping/indic_preprocess.h"
#include "fonts/shaping/khmer.h"
#include "fonts/shaping/thai_lao.h"
#include "fonts/shaping/char_class.h"
#include "fonts/shaping/tags.h"

namespace zelvar::shaping {

namespace {
constexpr uint32_t inherited = 160, common = 161, tamil = 138;

uint32_t tag4(const char* s) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8 | static_cast<uint8_t>(s[3]);
}
}  // namespace

namespace tags {
tag tag_from_string(std::u32string_view s) {
  if (s.empty() || s.size() > 4) return 0;
  char c[4] = {' ', ' ', ' ', ' '};
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] < 32 || s[i] > 126) return 0;
    c[i] = static_cast<char>(s[i]);
  }
  return tag4(c);
}
}  // namespace tags

uint32_t script_tag(uint32_t script) {
  if (script < 1 || script > 162) script = 1;
  switch (script) {
    case 52: return tags::kana;
    case 68: return tags::lao;
    case 97: return tags::nko;
    case 151: return tags::vai;
    case 158: return tags::yi;
    case 160: case 161: case 162: return tags::DFLT;
    default: return tag4(unicode::script::script_code(script));
  }
}

uint32_t char_script(char32_t c) {
  if (c == 0x11301 || c == 0x11303 || c == 0x1133B || c == 0x1133C) return tamil;
  return static_cast<uint32_t>(unicode::script::char_script(c));
}

std::optional<uint32_t> run_script(std::u32string_view t) {
  if (t.empty()) return std::nullopt;
  // Nearly every character of a word is ASCII: char_script's answers for
  // those are read from a table it filled once (char_script is the
  // general way for every other code point).
  static const std::array<uint8_t, 128> ascii = [] {
    std::array<uint8_t, 128> a{};
    for (char32_t c = 0; c < 128; ++c) a[c] = static_cast<uint8_t>(char_script(c));
    return a;
  }();
  std::optional<uint32_t> found;
  for (char32_t c : t) {
    uint32_t s = c < 128 ? ascii[c] : char_script(c);
    if (s == inherited || s == common) continue;
    if (found && *found != s) return std::nullopt;
    found = s;
  }
  return found.value_or(common);
}

std::vector<std::pair<uint32_t, text>> script_runs(std::u32string_view t) {
  std::vector<std::pair<uint32_t, text>> runs;
  size_t i = 0;
  while (i < t.size()) {
    uint32_t s = char_script(t[i]);
    if (s == inherited) s = common;
    size_t end = i + 1;
    while (end < t.size()) {
      uint32_t cs = char_script(t[end]);
      if (cs == s || cs == inherited) {
        ++end;
        continue;
      }
      if (cs != common || s == common) break;
      // A group of common characters joins the run when the text ends or
      // the run's script resumes after it.
      size_t g = end;
      while (g < t.size() && (char_script(t[g]) == common || char_script(t[g]) == inherited)) ++g;
      if (g == t.size() || char_script(t[g]) == s) {
        end = g;
        continue;
      }
      break;
    }
    runs.emplace_back(s, text(t.substr(i, end - i)));
    i = end;
  }
  if (runs.size() >= 2 && runs[0].first == common) {
    runs[1].second = runs[0].second + runs[1].second;
    runs.erase(runs.begin());
  }
  return runs;
}

uint8_t combining_class(char32_t c) { return glyphery::char_class::modified_combining_class(c); }

text preprocess_text(uint32_t script, text t) {
  using glyphery::char_class::shaper;
  switch (glyphery::char_class::shaper_class(script)) {
    case shaper::arabic: glyphery::arabic::preprocess_arabic(t); return t;
    case shaper::thai_lao: glyphery::thai_lao::preprocess_thai_lao(t); return t;
    case shaper::indic: glyphery::indic::preprocess_indic(t, script); return t;
    case shaper::khmer: glyphery::khmer::preprocess_khmer(t); return t;
    // glyph_mapping.cpp's left_as_it_is skips this call for these
    // shapers' texts wholly below U+0300, having found they hold no mark:
    // whatever is added here for them must be added there too.
    case shaper::syriac:
    case shaper::default_shaper: break;
  }
  glyphery::char_class::sort_mark_runs(t);
  return t;
}

}  // namespace zelvar::shaping
