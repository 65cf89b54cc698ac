/*
 * Wraps Little CMS: opens, builds, inspects and saves ICC profiles, and converts pixels between
 * them. Two tables translate the four-character signatures of the ICC format to enum values and
 * names. A transform is built from two profiles and a memory order for each side, and it keeps
 * those orders so that the conversion functions can size their output. Failures of the library
 * come back as an empty optional or an error.
 */
#include "image/lcms.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace zelvar::lcms {

namespace detail {
// Closes the profile when destroyed, so there must be one handle object per open profile; a copy
// would close it twice.
struct profile_handle {
  cmsHPROFILE h;
  ~profile_handle() { cmsCloseProfile(h); }
};
// Owns the library's transform in the same way. The profiles it was made from may be closed before
// it.
struct transform_handle {
  cmsHTRANSFORM h;
  ~transform_handle() { cmsDeleteTransform(h); }
};
}  // namespace detail

namespace {

struct space_entry {
  color_space space;
  uint32_t signature;
  const char* name;
};

// Packs four characters with the first in the top byte, as profile headers do: "RGB " is
// 0x52474220. The array type admits exactly four characters plus the terminating zero, and the
// uint8_t casts prevent sign extension.
constexpr uint32_t sig(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
         uint32_t(uint8_t(s[3]));
}

// The enumerator is also turned into text, so the names in error messages are the enumerators' own
// spelling.
#define ZELVAR_SPACE(id, text) {color_space::id, sig(text), #id}
// The entries must be in the order of the enum, since color_space_name and color_space_signature
// use the enum value as the index.
constexpr std::array<space_entry, 43> spaces = {{
    ZELVAR_SPACE(color_space_xyz, "XYZ "),     ZELVAR_SPACE(color_space_lab, "Lab "),
    ZELVAR_SPACE(color_space_luv, "Luv "),     ZELVAR_SPACE(color_space_ycbcr, "YCbr"),
    ZELVAR_SPACE(color_space_yxy, "Yxy "),     ZELVAR_SPACE(color_space_rgb, "RGB "),
    ZELVAR_SPACE(color_space_gray, "GRAY"),    ZELVAR_SPACE(color_space_hsv, "HSV "),
    ZELVAR_SPACE(color_space_hls, "HLS "),     ZELVAR_SPACE(color_space_cmyk, "CMYK"),
    ZELVAR_SPACE(color_space_cmy, "CMY "),     ZELVAR_SPACE(color_space_mch1, "MCH1"),
    ZELVAR_SPACE(color_space_mch2, "MCH2"),    ZELVAR_SPACE(color_space_mch3, "MCH3"),
    ZELVAR_SPACE(color_space_mch4, "MCH4"),    ZELVAR_SPACE(color_space_mch5, "MCH5"),
    ZELVAR_SPACE(color_space_mch6, "MCH6"),    ZELVAR_SPACE(color_space_mch7, "MCH7"),
    ZELVAR_SPACE(color_space_mch8, "MCH8"),    ZELVAR_SPACE(color_space_mch9, "MCH9"),
    ZELVAR_SPACE(color_space_mcha, "MCHA"),    ZELVAR_SPACE(color_space_mchb, "MCHB"),
    ZELVAR_SPACE(color_space_mchc, "MCHC"),    ZELVAR_SPACE(color_space_mchd, "MCHD"),
    ZELVAR_SPACE(color_space_mche, "MCHE"),    ZELVAR_SPACE(color_space_mchf, "MCHF"),
    ZELVAR_SPACE(color_space_named, "nmcl"),   ZELVAR_SPACE(color_space_1color, "1CLR"),
    ZELVAR_SPACE(color_space_2color, "2CLR"),  ZELVAR_SPACE(color_space_3color, "3CLR"),
    ZELVAR_SPACE(color_space_4color, "4CLR"),  ZELVAR_SPACE(color_space_5color, "5CLR"),
    ZELVAR_SPACE(color_space_6color, "6CLR"),  ZELVAR_SPACE(color_space_7color, "7CLR"),
    ZELVAR_SPACE(color_space_8color, "8CLR"),  ZELVAR_SPACE(color_space_9color, "9CLR"),
    ZELVAR_SPACE(color_space_10color, "ACLR"), ZELVAR_SPACE(color_space_11color, "BCLR"),
    ZELVAR_SPACE(color_space_12color, "CCLR"), ZELVAR_SPACE(color_space_13color, "DCLR"),
    ZELVAR_SPACE(color_space_14color, "ECLR"), ZELVAR_SPACE(color_space_15color, "FCLR"),
    ZELVAR_SPACE(color_space_luvk, "LuvK"),
}};
#undef ZELVAR_SPACE

struct class_entry {
  device_class cls;
  uint32_t signature;
  const char* name;
};
// Indexed by enum value as well, so a new class has to go in at its enum position.
constexpr std::array<class_entry, 7> classes = {{
    {device_class::device_class_input, sig("scnr"), "Input"},
    {device_class::device_class_display, sig("mntr"), "Display"},
    {device_class::device_class_output, sig("prtr"), "Output"},
    {device_class::device_class_link, sig("link"), "DeviceLink"},
    {device_class::device_class_abstract, sig("abst"), "Abstract"},
    {device_class::device_class_colorspace, sig("spac"), "ColorSpace"},
    {device_class::device_class_named_color, sig("nmcl"), "NamedColor"},
}};

// Built in place: a temporary handle would close the profile on its way out.
profile wrap(cmsHPROFILE h) { return profile(new detail::profile_handle{h}); }

void put_u16_be(uint8_t* at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v >> 8);
  at[1] = static_cast<uint8_t>(v);
}

}  // namespace

format mem_order_format(mem_order order, bool inverted) {
  // The flavour bit marks samples stored as their complement.
  const format flavour = inverted ? 0x2000 : 0;
  switch (order) {
    case mem_order::mem_order_rgb_8: return TYPE_RGB_8 | flavour;
    case mem_order::mem_order_cmyk_8: return TYPE_CMYK_8 | flavour;
    case mem_order::mem_order_gray_8: return TYPE_GRAY_8 | flavour;
    // The _SE formats swap the two bytes of each sample, which is how a little-endian machine
    // reads big-endian data.
    case mem_order::mem_order_rgb_16be: return TYPE_RGB_16_SE | flavour;
    case mem_order::mem_order_cmyk_16be: return TYPE_CMYK_16_SE | flavour;
    case mem_order::mem_order_gray_16be: return TYPE_GRAY_16_SE | flavour;
    // An ARGB word lies in little-endian memory as B, G, R, A. The inverted flag has no effect on
    // this order.
    case mem_order::word_order_argb_8: return TYPE_BGRA_8;
  }
  return TYPE_RGB_8;
}

// Bytes per pixel, which must agree with mem_order_format: transform_pixels allocates its output
// from this number.
int mem_order_pixel_size(mem_order order) {
  switch (order) {
    case mem_order::mem_order_rgb_8: return 3;
    case mem_order::mem_order_cmyk_8: return 4;
    case mem_order::mem_order_gray_8: return 1;
    case mem_order::mem_order_rgb_16be: return 6;
    case mem_order::mem_order_cmyk_16be: return 8;
    case mem_order::mem_order_gray_16be: return 2;
    case mem_order::word_order_argb_8: return 4;
  }
  return 0;
}

const char* color_space_name(color_space c) { return spaces[static_cast<size_t>(c)].name; }
uint32_t color_space_signature(color_space c) { return spaces[static_cast<size_t>(c)].signature; }
const char* device_class_name(device_class c) { return classes[static_cast<size_t>(c)].name; }

std::optional<profile> open_profile_from_memory(const bytes::bytes& data) {
  // Empty data is refused without asking the library.
  if (data.empty()) return std::nullopt;
  cmsHPROFILE h = cmsOpenProfileFromMem(data.data(), static_cast<cmsUInt32Number>(data.length()));
  if (!h) return std::nullopt;
  return wrap(h);
}

std::optional<profile> open_profile_from_file(const std::string& path) {
  cmsHPROFILE h = cmsOpenProfileFromFile(path.c_str(), "r");
  if (!h) return std::nullopt;
  return wrap(h);
}

std::optional<profile> create_rgb_profile(double white_x, double white_y, double red_x, double red_y,
                                          double green_x, double green_y, double blue_x, double blue_y,
                                          double gamma) {
  // Written as a negation so that NaN is refused along with zero and negative values.
  if (!(gamma > 0)) return std::nullopt;
  const cmsCIExyY white{white_x, white_y, 1.0};
  const cmsCIExyYTRIPLE primaries{{red_x, red_y, 1.0}, {green_x, green_y, 1.0}, {blue_x, blue_y, 1.0}};
  // The curve's exponent is the reciprocal: a gamma of 0.45455 gives a curve of about 2.2.
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.0 / gamma);
  if (!curve) return std::nullopt;
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE h = cmsCreateRGBProfile(&white, &primaries, curves);
  // The library has made its own copy by now. Freeing before the null check covers the failed case
  // too.
  cmsFreeToneCurve(curve);
  if (!h) return std::nullopt;
  // Without this the profile would carry a version 4 number.
  cmsSetProfileVersion(h, 2.0);
  return wrap(h);
}

std::optional<bytes::bytes> save_profile(const profile& p, bool clear_date) {
  cmsUInt32Number size = 0;
  // With a null buffer the library just reports the size needed; the second call fills the string.
  if (!cmsSaveProfileToMem(p->h, nullptr, &size) || size == 0) return std::nullopt;
  std::string out(size, '\0');
  if (!cmsSaveProfileToMem(p->h, out.data(), &size)) return std::nullopt;
  out.resize(size);
  // 132 bytes are the 128-byte header and the tag count, and "acsp" at offset 36 marks a profile.
  // Anything else is returned unpatched.
  if (out.size() >= 132 && out.compare(36, 4, "acsp") == 0) {
    auto* b = reinterpret_cast<uint8_t*>(out.data());
    if (clear_date) {
      // The creation date is six big-endian 16-bit numbers at offset 24. A fixed date keeps the
      // time of creation out of the bytes, so equal profiles can be saved identically.
      const uint16_t epoch[6] = {1970, 1, 1, 0, 0, 0};
      for (int i = 0; i < 6; ++i) put_u16_be(b + 24 + 2 * i, epoch[i]);
    }
    // The library fills in this platform field according to the system it was built for. It is
    // overwritten even when the date is kept, so that the output does not depend on the system.
    std::memcpy(b + 40, "APPL", 4);
  }
  return bytes::adopt(std::move(out));
}

// A signature missing from the table is returned as the raw number, which lets check_icc_profile
// show it in its error.
std::variant<color_space, uint32_t> profile_color_space(const profile& p) {
  const uint32_t s = cmsGetColorSpace(p->h);
  for (const auto& e : spaces)
    if (e.signature == s) return e.space;
  return s;
}

std::variant<device_class, uint32_t> profile_device_class(const profile& p) {
  const uint32_t s = cmsGetDeviceClass(p->h);
  for (const auto& e : classes)
    if (e.signature == s) return e.cls;
  return s;
}

float profile_version(const profile& p) { return static_cast<float>(cmsGetProfileVersion(p->h)); }

// The enum is cast straight to the library's type, so the two must use the same numbers. Text that
// does not fit the buffer is cut short.
std::optional<std::string> profile_info(const profile& p, info_type what) {
  char buffer[256];
  const cmsUInt32Number n =
      cmsGetProfileInfoASCII(p->h, static_cast<cmsInfoType>(what), "en", "US", buffer, sizeof buffer);
  if (n == 0) return std::nullopt;
  // The reported length may include the terminating zero, so the string ends at the first zero or
  // at the buffer's end.
  return std::string(buffer, strnlen(buffer, std::min<size_t>(n, sizeof buffer)));
}

// Gives the profile's version when its colour space is the expected one. A grey profile where RGB
// is expected reads "ICC profile has color_space_gray but expected color_space_rgb".
result<float> check_icc_profile(const bytes::bytes& data, color_space expected) {
  auto p = open_profile_from_memory(data);
  if (!p) return make_error("could not load ICC profile");
  auto space = profile_color_space(*p);
  if (const auto* raw = std::get_if<uint32_t>(&space)) {
    // A 32-bit value has at most eight hex digits, so 16 characters are enough.
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", *raw);
    return make_error(std::string("ICC profile unknown color space: 0x") + hex);
  }
  const color_space actual = std::get<color_space>(space);
  if (actual != expected)
    return make_error(std::string("ICC profile has ") + color_space_name(actual) + " but expected " +
                      color_space_name(expected));
  return profile_version(*p);
}

std::optional<transform> create_transform(const profile& in, mem_order in_order, const profile& out,
                                          mem_order out_order, rendering_intent intent, flags f) {
  return create_transform(in, in_order, false, out, out_order, intent, f);
}

// Only the input side can be inverted, as with the CMYK samples of JPEG files. The intent is cast
// directly, so its values must equal the library's.
std::optional<transform> create_transform(const profile& in, mem_order in_order, bool in_inverted, const profile& out,
                                          mem_order out_order, rendering_intent intent, flags f) {
  cmsHTRANSFORM h = cmsCreateTransform(in->h, mem_order_format(in_order, in_inverted), out->h, mem_order_format(out_order),
                                       static_cast<cmsUInt32Number>(intent), f);
  if (!h) return std::nullopt;
  return transform{std::shared_ptr<detail::transform_handle>(new detail::transform_handle{h}), in_order, out_order};
}

// The count is in pixels, not bytes. Neither buffer is checked: both must hold that many pixels in
// the transform's orders.
void do_transform(const transform& t, const void* input, void* output, uint32_t count) {
  cmsDoTransform(t.handle->h, input, output, count);
}

// The input must hold count pixels in the transform's input order. A count of zero never reaches
// the library.
bytes::bytes transform_pixels(const transform& t, const uint8_t* input, int64_t count) {
  bytes::bytes out = bytes::allocate(count * mem_order_pixel_size(t.output));
  if (count > 0) cmsDoTransform(t.handle->h, input, out.fill_data(), static_cast<cmsUInt32Number>(count));
  return out;
}

// Converts one colour given as fractions from 0 to 1. The buffers hold four bytes, so both orders
// of the transform must be 8-bit ones. Missing components count as 0 and those after the fourth
// are ignored.
std::vector<float> transform_color(const transform& t, const std::vector<float>& components) {
  uint8_t in[4] = {0, 0, 0, 0};
  uint8_t out[4] = {0, 0, 0, 0};
  const size_t n = std::min<size_t>(components.size(), 4);
  for (size_t i = 0; i < n; ++i) {
    // Truncation toward zero, then clamping: 0.5 is byte 127.
    const float v = components[i] * 255.0f;
    // The negated test sends NaN to 0 as well, and the clamp comes before the cast because
    // converting an out-of-range float is undefined: 1.2 becomes 306 and then 255.
    in[i] = !(v > 0) ? 0 : v >= 255 ? 255 : static_cast<uint8_t>(v);
  }
  cmsDoTransform(t.handle->h, in, out, 1);
  std::vector<float> result(static_cast<size_t>(mem_order_pixel_size(t.output)));
  for (size_t i = 0; i < result.size(); ++i) result[i] = static_cast<float>(out[i]) / 255.0f;
  return result;
}

// The handle still belongs to the profile: the caller must not close it or use it after the
// profile is gone.
void* native_profile(const profile& p) { return p->h; }

std::string lcms_version() {
  // The library encodes its version as one number: 2160 gives 2 and 216 - 200 = 16, so "2.16". The
  // last digit is dropped.
  const int v = cmsGetEncodedCMMversion();
  return std::to_string(v / 1000) + "." + std::to_string(v / 10 - (v / 1000) * 100);
}

}  // namespace zelvar::lcms

