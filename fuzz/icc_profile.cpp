// fuzz-libs: zelvar_image
// Any bytes as an embedded profile: checked, saved back and asked for its
// texts without a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "image/lcms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace lcms = zelvar::lcms;
  auto bytes = zelvar::bytes::from_string(std::string_view(reinterpret_cast<const char*>(data), size));
  (void)lcms::check_icc_profile(bytes, lcms::color_space::color_space_rgb);
  if (auto p = lcms::open_profile_from_memory(bytes)) {
    (void)lcms::profile_color_space(*p);
    (void)lcms::profile_device_class(*p);
    (void)lcms::profile_info(*p, lcms::info_type::info_description);
    (void)lcms::save_profile(*p, true);
  }
  return 0;
}
