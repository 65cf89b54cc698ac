/*
 * Turns a colour space into the PDF object that stands for it: a bare name for device spaces and
 * patterns, a separation's ready-made object, and for the remaining kind an ICCBased array holding
 * its profile.
 */
#include "pdf/color.h"

namespace zelvar::pdf::color {

object colorspace_object(const colorspace& cs) {
  return std::visit(
      [](const auto& x) -> object {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, device_rgb>) return name_obj("DeviceRGB");
        else if constexpr (std::is_same_v<T, device_cmyk>) return name_obj("DeviceCMYK");
        else if constexpr (std::is_same_v<T, device_gray>) return name_obj("DeviceGray");
        else if constexpr (std::is_same_v<T, pattern_space>) return name_obj("Pattern");
        else if constexpr (std::is_same_v<T, separation_or_device_n>) return x.space;
        else return array{name_obj("ICCBased"), x.profile};
      },
      cs);
}

}  // namespace zelvar::pdf::color
