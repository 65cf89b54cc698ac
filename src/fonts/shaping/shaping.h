#pragma once
// The shaping front end's text side: the OpenType script tag of a Unicode
// script, the split of a text into runs of one
// script, and the preprocessing of a run's characters before they are
// mapped to glyphs (marks put in canonical order, so that fonts meet them
// in the order their lookups expect).
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "unicode/script.h"

namespace zelvar::shaping {

using text = std::u32string;

// The ISO 15924 code as a tag, with kana for hira, "lao ", "nko ", "vai ",
// "yi  ", and DFLT for inherited, common and unknown; numbers outside 1-162
// give adlm.
uint32_t script_tag(uint32_t script);

// The script of a character, with the Grantha signs Tamil also uses as Tamil.
uint32_t char_script(char32_t c);
// The one script of a text (common when it has only common and inherited
// characters); none for the empty text or a text of two scripts.
std::optional<uint32_t> run_script(std::u32string_view t);
// Runs of one script; a leading run of common characters joins the next run.
std::vector<std::pair<uint32_t, text>> script_runs(std::u32string_view t);
uint8_t combining_class(char32_t c);
// The run's characters as the glyph mapping wants them.
text preprocess_text(uint32_t script_tag, text t);

}  // namespace zelvar::shaping
