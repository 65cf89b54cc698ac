#pragma once
// The font library's reading of a file, printed in the line format of
// fonttools_dump.py: "<face> <kind> <key> <value...>".
#include <string>
#include <vector>

namespace zelvar::glyphery::conformance {

// Lines of every face; a read error ends the dump with an "error" line.
std::vector<std::string> dump_font(const std::vector<uint8_t>& bytes);

}  // namespace zelvar::glyphery::conformance
