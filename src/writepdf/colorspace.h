#pragma once
// The document's colour-space objects: every ICC profile stream written
// once, found again by what it holds (component count, length and MD5 of
// the bytes) or by where it came from (the built-in profiles, a file), and
// the references of Separation and DeviceN spaces and of named colour-space
// resources ("CS1", the colour-conversion destination).
//
// One map per PDF document, made empty when the file is begun and threaded
// through every writer that needs a colour space; it only grows. A profile
// that failed or was refused is remembered by its location as "no stream",
// so it is neither tried nor reported again. While the PDF/X-4 output
// intent's CMYK profile is recorded as unique, no second ICC-based CMYK
// space with its bytes is made: callers get no reference and use
// DeviceCMYK, which the output intent covers.
//
// The device-colour policy (`device_colors`) decides which device spaces
// map to which of these profiles; the operations that apply it live here
// because they fill the same tables.
#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/bytes.h"
#include "base/color_name.h"
#include "image/colorconv.h"
#include "image/icc_cache.h"
#include "image/image.h"
#include "log/log.h"
#include "pdf/color.h"
#include "pdf/content.h"
#include "pdf/profile.h"
#include "pdf/writer.h"
#include "resource/loader.h"
#include "resource/locator.h"

namespace zelvar::writepdf::device_colors {
struct device_colors;
}

namespace zelvar::writepdf::colorspace {

struct icc_profile_key {
  int num_color_components = 0;
  std::int64_t icc_profile_length = 0;
  std::array<std::uint8_t, 16> icc_profile_hash{};
  friend auto operator<=>(const icc_profile_key&, const icc_profile_key&) = default;
};
using content_key = std::variant<icc_profile_key, image::png_chrm>;

struct srgb_profile {
  friend auto operator<=>(const srgb_profile&, const srgb_profile&) = default;
};
struct srgb_gamma1_profile {
  friend auto operator<=>(const srgb_gamma1_profile&, const srgb_gamma1_profile&) = default;
};
struct sgray_profile {
  friend auto operator<=>(const sgray_profile&, const sgray_profile&) = default;
};
using loc_key = std::variant<srgb_profile, srgb_gamma1_profile, sgray_profile, resource::locator::locator_url>;

struct colorspace_map {
  std::map<content_key, pdf::ref> by_content;
  std::map<loc_key, std::optional<pdf::ref>> by_loc;
  std::optional<pdf::ref> unique_output_intent_cmyk_colorspace;
  // Outer: asked yet; inner: the answer.
  std::optional<std::optional<pdf::ref>> default_cmyk_profile;
  std::map<std::string, pdf::ref> named_colorspace_refs;
  std::map<std::vector<color_name::color_name>, pdf::ref> sep_devn_colorspace_refs;
};

colorspace_map new_colorspace_map();

// The stream of a profile with n components, written on first sight
// (always Flate-compressed); none when the bytes are the unique output
// intent CMYK profile's.
std::optional<pdf::ref> write_icc_profile(colorspace_map& m, pdf::pdf_writer& w, int n, const bytes::bytes& profile);

std::optional<pdf::ref> srgb_colorspace_ref(colorspace_map& m, pdf::pdf_writer& w);
std::optional<pdf::ref> linear_srgb_colorspace_ref(colorspace_map& m, pdf::pdf_writer& w);
std::optional<pdf::ref> sgray_colorspace_ref(colorspace_map& m, pdf::pdf_writer& w);

// The ICC cache's CMYK profile as a space; the answer (a failure too) is
// asked for once per document.
std::optional<pdf::ref> fallback_cmyk_colorspace_ref(const log::log& g, const resource::loader::loader& l,
                                                     const icc_cache::icc_cache& cache, colorspace_map& m,
                                                     pdf::pdf_writer& w);

// An image's own profile with n components; none means "use the device
// space" (a refused version 4 profile is logged).
std::optional<pdf::ref> image_icc_colorspace_ref(const log::log& g, int n, const image::image_icc_profile& profile,
                                                 colorspace_map& m, pdf::pdf_writer& w);

// The refusal of a version 4 profile under a profile that predates them:
// "ICC profile v4 not supported by " and the PDF/A or PDF/X name.
std::optional<std::string> check_icc_version(const std::optional<pdf::profile::pdf_profile>& profile,
                                             float version);

// The blending colour space of a transparency group.
struct refers_to_mapped_colorspace {
  pdf::color::colorspace space;
};
struct refers_to_output_intent {
  pdf::color::colorspace space;
};
struct device_dependent {
  pdf::color::colorspace space;
};
struct group_icc_based {
  pdf::ref ref;
};
using group_colorspace =
    std::variant<refers_to_mapped_colorspace, refers_to_output_intent, device_dependent, group_icc_based>;
pdf::object group_colorspace_object(const group_colorspace& g);

// The colour space converted colours are in: ["ICCBased" ref] for an
// embedded destination, else the device space the destination names.
pdf::color::colorspace conversion_colorspace(const colorconv::colorconv& cc);
pdf::object conversion_colorspace_object(const colorconv::colorconv& cc);

void set_loc_ref(colorspace_map& m, const loc_key& key, std::optional<pdf::ref> r);
std::optional<pdf::ref> lookup_sep_devn_ref(const colorspace_map& m, const std::vector<color_name::color_name>& names);
void set_sep_devn_ref(colorspace_map& m, const std::vector<color_name::color_name>& names, pdf::ref r);
void set_named_colorspace_ref(colorspace_map& m, const std::string& name, pdf::ref r);
void set_unique_output_intent_cmyk(colorspace_map& m, pdf::ref r);

// ---- The device-colour policy applied ----

// The ICC-based spaces a content stream's "DefaultRGB", "DefaultCMYK" and
// "DefaultGray" name.
struct default_spaces {
  std::optional<pdf::ref> rgb, cmyk, gray;
  friend bool operator==(const default_spaces&, const default_spaces&) = default;
};

default_spaces default_colorspaces(const log::log& g, const resource::loader::loader& l,
                                   const device_colors::device_colors& dc, const icc_cache::icc_cache& cache,
                                   const pdf::content::used_resources& used,
                                   const std::optional<pdf::color::colorspace>& group_space, colorspace_map& m,
                                   pdf::pdf_writer& w);

// The ICC space a device space maps to for one object (image, Separation
// alternate, gradient), or none to keep the space given. DeviceGray maps
// only when `map_gray` is asked.
std::optional<pdf::ref> map_device_colorspace(const log::log& g, const resource::loader::loader& l,
                                              const device_colors::device_colors& dc,
                                              const icc_cache::icc_cache& cache, const pdf::color::colorspace& cs,
                                              bool map_gray, colorspace_map& m, pdf::pdf_writer& w);

// The device space a group's ICC space stands for when it is the output
// intent's own profile and the policy lets the intent cover that model.
std::optional<pdf::color::colorspace> device_colorspace_for_output_intent_ref(const device_colors::device_colors& dc,
                                                                              pdf::ref r);

}  // namespace zelvar::writepdf::colorspace
