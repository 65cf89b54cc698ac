/*
 * Serves sfnt tables from an open FreeType face. A caller asks table_query twice, first with
 * length 0 to learn the size, then with a buffer at least that long. Building the whole file lists
 * the face's tags and goes through a view of this same provider.
 */
#include "fonts/fontcode/system_source.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

namespace zelvar::fontcode {

namespace {

class freetype_provider final : public external_provider {
 public:
  explicit freetype_provider(freetype::ft_face face) : face_(std::move(face)) {}

  int table_query(uint32_t tag, uint8_t* dest, size_t& length) override {
    FT_ULong size = 0;
    // A zero size makes FreeType report the table's full length and copy nothing.
    if (FT_Load_Sfnt_Table(face_.get(), tag, 0, nullptr, &size) != 0) return 1;
    if (length == 0) {
      length = size;
      return 0;
    }
    // A destination shorter than the table gets nothing: a truncated table
    // must not pass for the whole one.
    if (length < size || dest == nullptr) return 1;
    FT_ULong got = size;
    // An empty table skips the read, because a zero count would only ask for the size again.
    if (size > 0 && FT_Load_Sfnt_Table(face_.get(), tag, 0, dest, &got) != 0) return 1;
    length = size;
    return 0;
  }

  int whole_file(bytes::bytes& out) override {
    std::vector<uint32_t> tags;
    // The first index FreeType refuses ends the list; a face without sfnt tables fails at 0 and
    // leaves it empty.
    for (FT_UInt i = 0;; ++i) {
      FT_ULong tag = 0, size = 0;
      if (FT_Sfnt_Table_Info(face_.get(), i, &tag, &size) != 0) break;
      tags.push_back(static_cast<uint32_t>(tag));
    }
    if (tags.empty()) return 1;
    auto file = whole_file_of(tag_list_view(*this, std::move(tags)));
    if (!file) return 1;
    out = std::move(*file);
    return 0;
  }

  void finish() override {}

 private:
  freetype::ft_face face_;
};

}  // namespace

result<std::unique_ptr<font_source>> system_font_source_new(const freetype::freetype& library,
                                                            const font_system::font_system_handle& handle) {
  auto face = freetype::new_file_face(library, handle.file.c_str(), handle.index);
  if (!face) return face.err();
  return std::make_unique<font_source>(std::make_unique<freetype_provider>(std::move(*face)));
}

}  // namespace zelvar::fontcode
