#pragma once
// How noscript content is parsed: hidden raw text when scripting is on,
// ordinary HTML when it is off.
#include <cstdint>

namespace zelvar::noscript_parsing {

enum class noscript_parsing : std::uint8_t { noscript_shown = 0, noscript_hidden = 1 };

}  // namespace zelvar::noscript_parsing
