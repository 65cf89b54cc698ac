#pragma once
// Font sources for installed faces: an external provider that asks FreeType
// for one table at a time (nothing is cached here; the font object keeps
// what it reads) and builds a complete font file from the tables the face
// lists when the PDF writer embeds it. The face is opened through the
// installed-font list's FreeType library, which must outlive the source:
// the job frees its fonts before the list.
#include <memory>

#include "base/result.h"
#include "fonts/fontcode/font_source.h"
#include "fonts/system/font_system.h"
#include "fonts/system/freetype.h"

namespace zelvar::fontcode {

// The source of an installed face; FreeType's error text when the face
// cannot be opened.
result<std::unique_ptr<font_source>> system_font_source_new(const freetype::freetype& library,
                                                            const font_system::font_system_handle& handle);

}  // namespace zelvar::fontcode
