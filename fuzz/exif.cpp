// fuzz-libs: zelvar_image
// Any EXIF block: an error or values, never a read outside the block.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "image/exif.h"
#include "image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto block = zelvar::bytes::from_string(std::string_view(reinterpret_cast<const char*>(data), size));
  auto info = zelvar::exif::read_exif(block);
  if (info) {
    (void)zelvar::image::exif_dpi(*info);
    (void)zelvar::image::exif_orientation(*info);
  }
  return 0;
}
