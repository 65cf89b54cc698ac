/*
 * Turns FreeType's C calls into owning handles and results: a zero code wraps the raw pointer, any
 * other becomes an error carrying the text found in a table built at compile time. Both ways of
 * making a face end in the same check.
 */
#include "fonts/system/freetype.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace zelvar::freetype {

namespace {

struct error_entry {
  int code;
  const char* text;
};

// FreeType's own list of codes and texts, expanded from its error header so
// the wording follows the installed version.
#undef FTERRORS_H_
#undef FT_ERR_PREFIX
// The FreeType header above has already included the error list, so with its guard still defined
// the second include would add nothing and error_table would not exist.
#define FT_ERR_PREFIX FT_Err_
// Drops the symbolic name: code 1 becomes {1, "cannot open resource"}.
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST const error_entry error_table[] = {
#define FT_ERROR_END_LIST };
#include FT_ERRORS_H

result<ft_face> checked_face(FT_Error code, FT_Face face) {
  if (code != 0) return make_error(std::string(error_string(code)));
  return ft_face(face);
}

}  // namespace

void library_deleter::operator()(FT_LibraryRec_* lib) const { FT_Done_FreeType(lib); }
void face_deleter::operator()(FT_FaceRec_* face) const { FT_Done_Face(face); }

std::string_view error_string(int code) {
  for (const error_entry& e : error_table)
    if (e.code == code) return e.text;
  // Either return views a string literal, so the view stays valid for the whole run.
  return "unknown error";
}

result<freetype> init_freetype() {
  FT_Library lib = nullptr;
  FT_Error code = FT_Init_FreeType(&lib);
  if (code != 0) return make_error(std::string(error_string(code)));
  return freetype(lib);
}

result<ft_face> new_memory_face(const freetype& library, std::span<const std::uint8_t> bytes, long face_index) {
  FT_Face face = nullptr;
  FT_Error code = FT_New_Memory_Face(library.get(), bytes.data(), static_cast<FT_Long>(bytes.size()),
                                     face_index, &face);
  return checked_face(code, face);
}

result<ft_face> new_file_face(const freetype& library, const char* path, long face_index) {
  FT_Face face = nullptr;
  FT_Error code = FT_New_Face(library.get(), path, face_index, &face);
  return checked_face(code, face);
}

// release() empties the handle first, so its deleter cannot free the face a second time.
int done_face(ft_face& face) { return FT_Done_Face(face.release()); }
int done_freetype(freetype& library) { return FT_Done_FreeType(library.release()); }

}  // namespace zelvar::freetype
