#pragma once
// The binding to Little CMS 2. Profiles and transforms are shared handles,
// released when the last value holding them goes; both are immutable once
// made. Every transform that is kept and shared between threads is made
// with the no-cache flag, so one transform serves several threads at once.
// No operation throws: failures are absent results or error messages.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"

namespace zelvar::lcms {

namespace detail {
struct profile_handle;
struct transform_handle;
}  // namespace detail

// An open profile (never null once made).
using profile = std::shared_ptr<detail::profile_handle>;

using format = uint32_t;
using flags = uint32_t;
inline constexpr flags flags_no_cache = 0x40;
inline constexpr flags flags_bpc_no_cache = 0x2040;

// Pixel memory orders: a Little CMS format word and the bytes of one pixel.
// `inverted` selects the variant that stores every sample as its complement.
enum class mem_order : uint8_t {
  mem_order_rgb_8,
  mem_order_cmyk_8,
  mem_order_gray_8,
  mem_order_rgb_16be,
  mem_order_cmyk_16be,
  mem_order_gray_16be,
  word_order_argb_8,
};
format mem_order_format(mem_order order, bool inverted = false);
int mem_order_pixel_size(mem_order order);

// A transform knows the orders it was made for.
struct transform {
  std::shared_ptr<detail::transform_handle> handle;
  mem_order input;
  mem_order output;
};

enum class color_space : uint8_t {
  color_space_xyz, color_space_lab, color_space_luv, color_space_ycbcr, color_space_yxy,
  color_space_rgb, color_space_gray, color_space_hsv, color_space_hls, color_space_cmyk,
  color_space_cmy,
  color_space_mch1, color_space_mch2, color_space_mch3, color_space_mch4, color_space_mch5,
  color_space_mch6, color_space_mch7, color_space_mch8, color_space_mch9, color_space_mcha,
  color_space_mchb, color_space_mchc, color_space_mchd, color_space_mche, color_space_mchf,
  color_space_named,
  color_space_1color, color_space_2color, color_space_3color, color_space_4color,
  color_space_5color, color_space_6color, color_space_7color, color_space_8color,
  color_space_9color, color_space_10color, color_space_11color, color_space_12color,
  color_space_13color, color_space_14color, color_space_15color,
  color_space_luvk,
};
const char* color_space_name(color_space c);
uint32_t color_space_signature(color_space c);

enum class device_class : uint8_t {
  device_class_input, device_class_display, device_class_output, device_class_link,
  device_class_abstract, device_class_colorspace, device_class_named_color,
};
const char* device_class_name(device_class c);

enum class rendering_intent : uint8_t {
  intent_perceptual = 0,
  intent_relative_colorimetric = 1,
  intent_saturation = 2,
  intent_absolute_colorimetric = 3,
};

enum class info_type : uint8_t { info_description = 0, info_manufacturer = 1, info_model = 2, info_copyright = 3 };

std::optional<profile> open_profile_from_memory(const bytes::bytes& data);
std::optional<profile> open_profile_from_file(const std::string& path);
std::optional<profile> create_rgb_profile(double white_x, double white_y, double red_x, double red_y,
                                          double green_x, double green_y, double blue_x, double blue_y,
                                          double gamma);
// The profile's bytes with the header normalised (platform "APPL", and the
// creation date 1970-01-01 when clear_date).
std::optional<bytes::bytes> save_profile(const profile& p, bool clear_date);

// A known colour space, or the raw signature.
std::variant<color_space, uint32_t> profile_color_space(const profile& p);
std::variant<device_class, uint32_t> profile_device_class(const profile& p);
float profile_version(const profile& p);
std::optional<std::string> profile_info(const profile& p, info_type what);

// The version of a profile embedded in an image, after checking that it
// opens and has the colour space the image needs.
result<float> check_icc_profile(const bytes::bytes& data, color_space expected);

std::optional<transform> create_transform(const profile& in, mem_order in_order, const profile& out,
                                          mem_order out_order, rendering_intent intent, flags f);
// The same, reading the input as complemented samples when in_inverted
// (inverted CMYK JPEGs, min-is-white gray).
std::optional<transform> create_transform(const profile& in, mem_order in_order, bool in_inverted, const profile& out,
                                          mem_order out_order, rendering_intent intent, flags f);
// count pixels of the input order (the caller guarantees the size).
bytes::bytes transform_pixels(const transform& t, const uint8_t* input, int64_t count);
// Runs the transform over raw memory, for loops that hold a transform.
void do_transform(const transform& t, const void* input, void* output, uint32_t count);

// Single colours through an 8-bit transform: components 0..1 in, 0..1 out.
std::vector<float> transform_color(const transform& t, const std::vector<float>& components);

std::string lcms_version();

// The Little CMS handle, for code that works with the library directly
// (the gray-to-K table); it lives as long as the profile value.
void* native_profile(const profile& p);

}  // namespace zelvar::lcms
