#pragma once
// The thin binding to FreeType: owned library instances and faces, faces
// made from font bytes held in memory, and FreeType's error codes as text.
//
// A library handle and every face made from it belong to one thread at a
// time (the job's thread, or one raster worker); the binding takes no lock.
// A face borrows the bytes it was made from: they must outlive it, and the
// face must be released before its library. The handles are move-only
// owners; compare them through get(), by identity.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "base/result.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace zelvar::freetype {

struct library_deleter {
  void operator()(FT_LibraryRec_* lib) const;
};
struct face_deleter {
  void operator()(FT_FaceRec_* face) const;
};
using freetype = std::unique_ptr<FT_LibraryRec_, library_deleter>;
using ft_face = std::unique_ptr<FT_FaceRec_, face_deleter>;

result<freetype> init_freetype();
// Face `face_index` of the bytes; FreeType reads them in place.
result<ft_face> new_memory_face(const freetype& library, std::span<const std::uint8_t> bytes, long face_index);
// Face `face_index` of a font file.
result<ft_face> new_file_face(const freetype& library, const char* path, long face_index);

// Releasing explicitly, for callers that need FreeType's result code; the
// handle is empty afterwards. Dropping a handle releases it the same way.
int done_face(ft_face& face);
int done_freetype(freetype& library);

// FT_LOAD_NO_HINTING, the load flags raster output gives cairo's faces.
inline constexpr int load_no_hinting = 2;

// The message FreeType's own error table gives the code, first entry
// first; "unknown error" for a code it does not define.
std::string_view error_string(int code);

}  // namespace zelvar::freetype
