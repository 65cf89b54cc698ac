#pragma once
// Whether the Info dictionary and the XMP packet may claim the document's
// PDF profile. It starts as the engine says (no when the structure tree
// failed its checks) and every later check that finds a violation of the
// profile turns it to no; it never turns back.
#include <cstdint>

namespace zelvar::metadata {

enum class identify_pdf_profile : std::uint8_t { may_identify_pdf_profile, no_identify_pdf_profile };

}  // namespace zelvar::metadata
