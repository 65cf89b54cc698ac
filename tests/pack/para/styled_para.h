#pragma once
// Test-only: the first paragraph block of a small HTML document styled by
// the cascade and prepared. Kept apart from the layout headers, which do not
// mix with the styling ones in one file.
#include <string>

#include "prepack/prepack.h"

namespace zelvar::fonts {
struct fonts;
}

namespace zelvar::test::para {

// The block stays valid for the rest of the test program.
const prepack::block& styled_first_para(const std::string& body, const std::string& css);

// The fonts those paragraphs were prepared with, for packing them.
const fonts::fonts& styled_fonts();

}  // namespace zelvar::test::para
