/*
 * Finds or writes ICC profile streams and applies the device-colour policy, with all state in the
 * colorspace_map passed in. A request by location looks in by_loc first and on a miss goes on to
 * write_icc_profile, which looks in by_content before it reserves a ref. Page defaults and single
 * objects go through the same functions, so they share streams. An empty result is a normal answer
 * that leaves the caller with the device space. Since refs belong to one file, a map must stay
 * with the writer it was first used with.
 */
#include "writepdf/colorspace.h"

#include "base/md5.h"
#include "image/icc_profiles.h"
#include "writepdf/device_colors.h"

namespace zelvar::writepdf::colorspace {

namespace {

using dcs = device_colors::device_colors;

std::string pdfa_name(const pdf::profile::pdf_profile& p) {
  return pdf::profile::profile_name(pdf::profile::pdf_profile_name_alt::only_pdfa, p);
}

// Caches the answer by location, an empty one included, so a second request for sRGB returns from
// by_loc without hashing the profile again.
std::optional<pdf::ref> builtin_ref(colorspace_map& m, pdf::pdf_writer& w, const loc_key& key, int n,
                                    const bytes::bytes& profile) {
  if (auto it = m.by_loc.find(key); it != m.by_loc.end()) return it->second;
  auto r = write_icc_profile(m, w, n, profile);
  m.by_loc[key] = r;
  return r;
}

// Finds the CMYK profile, then reuses, refuses or writes it. A profile that cannot be loaded has
// no locator to record it under; the caller's default_cmyk_profile is what keeps that failure from
// being logged twice.
std::optional<pdf::ref> fallback_cmyk_uncached(const log::log& g, const resource::loader::loader& l,
                                               const icc_cache::icc_cache& cache, colorspace_map& m,
                                               pdf::pdf_writer& w) {
  auto cmyk = icc_cache::cmyk_profile(g, l, cache);
  if (!cmyk) {
    log::error(g, log::internal{}, cmyk.message());
    return std::nullopt;
  }
  const loc_key key = cmyk->locator.locator_url;
  if (auto it = m.by_loc.find(key); it != m.by_loc.end()) {
    // A ref recorded for this location may be the output intent's own stream, which must not be
    // handed out as a separate space.
    if (it->second && it->second == m.unique_output_intent_cmyk_colorspace) return std::nullopt;
    return it->second;
  }
  std::optional<pdf::ref> answer;
  // The check comes before writing, so a refused profile leaves no stream in the file. The empty
  // answer is still stored under its location below.
  if (auto refused = check_icc_version(w.profile, lcms::profile_version(cmyk->profile)))
    log::error(g, log::file{log::filename{resource::locator::display_string(cmyk->locator)}}, *refused);
  else
    answer = write_icc_profile(m, w, 4, cmyk->bytes);
  m.by_loc[key] = answer;
  return answer;
}

}  // namespace

colorspace_map new_colorspace_map() { return {}; }

// Identical bytes from different sources, such as two images with the same embedded profile, end
// up with one stream. The component count is part of the key, so the same bytes asked for with
// another n get their own stream and N entry.
std::optional<pdf::ref> write_icc_profile(colorspace_map& m, pdf::pdf_writer& w, int n, const bytes::bytes& profile) {
  const content_key key =
      icc_profile_key{n, static_cast<std::int64_t>(profile.length()), bulkio::crypt::md5::md5(profile.view())};
  if (auto it = m.by_content.find(key); it != m.by_content.end()) {
    // While no unique profile is recorded this comparison is false, and the stored ref is shared
    // as usual.
    if (it->second == m.unique_output_intent_cmyk_colorspace) return std::nullopt;
    return it->second;
  }
  const pdf::ref r = pdf::new_ref(w);
  // Profiles are large and compress well whatever the document's setting.
  pdf::write_stream_object(w, r, pdf::stream_filter::deflate, {{pdf::name{"N"}, pdf::int_obj(n)}}, profile.view());
  m.by_content.emplace(key, r);
  return r;
}

std::optional<pdf::ref> srgb_colorspace_ref(colorspace_map& m, pdf::pdf_writer& w) {
  return builtin_ref(m, w, srgb_profile{}, 3, icc_profiles::srgb_black_scaled());
}
std::optional<pdf::ref> linear_srgb_colorspace_ref(colorspace_map& m, pdf::pdf_writer& w) {
  return builtin_ref(m, w, srgb_gamma1_profile{}, 3, icc_profiles::linear_rgb());
}
std::optional<pdf::ref> sgray_colorspace_ref(colorspace_map& m, pdf::pdf_writer& w) {
  return builtin_ref(m, w, sgray_profile{}, 1, icc_profiles::gray());
}

std::optional<pdf::ref> fallback_cmyk_colorspace_ref(const log::log& g, const resource::loader::loader& l,
                                                     const icc_cache::icc_cache& cache, colorspace_map& m,
                                                     pdf::pdf_writer& w) {
  // The outer optional says whether the question was asked, and the dereference returns the inner
  // answer, possibly empty.
  if (m.default_cmyk_profile) return *m.default_cmyk_profile;
  auto answer = fallback_cmyk_uncached(g, l, cache, m, w);
  // Assigning an empty answer still engages the outer optional, so a failure is remembered too.
  // The answer stays fixed from here on, even if the unique output intent profile is set later.
  m.default_cmyk_profile = answer;
  return answer;
}

// Chromaticities are turned into a built RGB profile, embedded data is used as it stands, and
// anything else falls back to built-in sRGB, where n is not used.
std::optional<pdf::ref> image_icc_colorspace_ref(const log::log& g, int n, const image::image_icc_profile& profile,
                                                 colorspace_map& m, pdf::pdf_writer& w) {
  if (const auto* chrm = std::get_if<image::png_chrm>(&profile)) {
    // Looking up the chromaticities themselves avoids building and saving the profile again for
    // the next image with the same values.
    if (auto it = m.by_content.find(*chrm); it != m.by_content.end()) return it->second;
    auto made = lcms::create_rgb_profile(chrm->white_x, chrm->white_y, chrm->red_x, chrm->red_y, chrm->green_x,
                                         chrm->green_y, chrm->blue_x, chrm->blue_y, chrm->gamma);
    if (!made) return std::nullopt;
    auto saved = lcms::save_profile(*made, true);
    if (!saved) return std::nullopt;
    auto r = write_icc_profile(m, w, n, *saved);
    // The stream is now known under two keys, its bytes and its chromaticities. Different
    // chromaticities that save to the same bytes therefore still share it.
    if (r) m.by_content.emplace(*chrm, *r);
    return r;
  }
  if (const auto* data = std::get_if<image::icc_profile_data>(&profile)) {
    if (auto refused = check_icc_version(w.profile, data->image_icc_profile_version)) {
      log::error(g, log::internal{}, *refused);
      return std::nullopt;
    }
    return write_icc_profile(m, w, n, data->image_icc_profile_bytes);
  }
  return srgb_colorspace_ref(m, w);
}

std::optional<std::string> check_icc_version(const std::optional<pdf::profile::pdf_profile>& profile,
                                             float version) {
  // 4.0 itself counts as version 4. A 2.4 profile passes everywhere, a 4.2 one passes without a
  // PDF profile or under one that allows it, and otherwise the message is returned for the caller
  // to log.
  if (version < 4.0f || !profile || pdf::profile::allows_icc_v4(*profile)) return std::nullopt;
  return "ICC profile v4 not supported by " + pdfa_name(*profile);
}

pdf::object group_colorspace_object(const group_colorspace& g) {
  return std::visit(
      [](const auto& v) -> pdf::object {
        using T = std::decay_t<decltype(v)>;
        // The other alternatives are all read through their space member, so a new one without it
        // will not compile.
        if constexpr (std::is_same_v<T, group_icc_based>)
          return pdf::color::colorspace_object(pdf::color::icc_based{v.ref});
        else
          return pdf::color::colorspace_object(v.space);
      },
      g);
}

pdf::color::colorspace conversion_colorspace(const colorconv::colorconv& cc) {
  // An embedded destination carries a ref; the others carry a device space, which is returned
  // unchanged.
  return std::visit(
      [](const auto& d) -> pdf::color::colorspace {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, colorconv::icc_ref>)
          return pdf::color::icc_based{d.ref};
        else
          return d.space;
      },
      cc.colorconv_dest_profile_ref);
}

pdf::object conversion_colorspace_object(const colorconv::colorconv& cc) {
  return pdf::color::colorspace_object(conversion_colorspace(cc));
}

// Replaces any earlier answer for the location. An empty ref marks it as having no stream, and
// later lookups return that without trying to write one.
void set_loc_ref(colorspace_map& m, const loc_key& key, std::optional<pdf::ref> r) { m.by_loc[key] = r; }

// The order of names matters: a space stored for {A, B} is not found under {B, A}.
std::optional<pdf::ref> lookup_sep_devn_ref(const colorspace_map& m, const std::vector<color_name::color_name>& names) {
  auto it = m.sep_devn_colorspace_refs.find(names);
  if (it == m.sep_devn_colorspace_refs.end()) return std::nullopt;
  return it->second;
}

void set_sep_devn_ref(colorspace_map& m, const std::vector<color_name::color_name>& names, pdf::ref r) {
  m.sep_devn_colorspace_refs[names] = r;
}

void set_named_colorspace_ref(colorspace_map& m, const std::string& name, pdf::ref r) {
  m.named_colorspace_refs[name] = r;
}

// Compared at lookup time, so it affects later requests only; refs already handed out stay in use.
void set_unique_output_intent_cmyk(colorspace_map& m, pdf::ref r) { m.unique_output_intent_cmyk_colorspace = r; }

// Decides per content stream. A transparency group's own device space counts as use, even if
// nothing drawn in the stream uses that model.
default_spaces default_colorspaces(const log::log& g, const resource::loader::loader& l, const dcs& dc,
                                   const icc_cache::icc_cache& cache, const pdf::content::used_resources& used,
                                   const std::optional<pdf::color::colorspace>& group_space, colorspace_map& m,
                                   pdf::pdf_writer& w) {
  using device_colors::device_cmyk_use;
  using device_colors::device_gray_use;
  using device_colors::device_rgb_use;
  // The argument serves only to select the type T; without a group space the answer is false.
  auto group_is = [&]<class T>(T) { return group_space && std::holds_alternative<T>(*group_space); };
  default_spaces out;
  if (dc.use_device_rgb == device_rgb_use::device_rgb_map_to_srgb &&
      (used.has_device_rgb || group_is(pdf::color::device_rgb{})))
    out.rgb = srgb_colorspace_ref(m, w);
  if (dc.use_device_cmyk == device_cmyk_use::device_cmyk_map_to_fallback_cmyk &&
      (used.has_device_cmyk || group_is(pdf::color::device_cmyk{})))
    out.cmyk = fallback_cmyk_colorspace_ref(g, l, cache, m, w);
  // The "always" policy maps gray whatever the stream uses. The "if required" policy waits for
  // gray other than black and white or for a gray group, so a stream with plain black text gets no
  // default gray space.
  if (dc.use_device_gray == device_gray_use::device_gray_map_to_sgray_always ||
      (dc.use_device_gray == device_gray_use::device_gray_map_to_sgray_if_required &&
       (used.has_device_gray_not_bw || group_is(pdf::color::device_gray{}))))
    out.gray = sgray_colorspace_ref(m, w);
  return out;
}

// Unlike default_colorspaces this has no usage record to consult, so with map_gray both gray
// policies map. A space that is not a device space falls through to none and is kept.
std::optional<pdf::ref> map_device_colorspace(const log::log& g, const resource::loader::loader& l, const dcs& dc,
                                              const icc_cache::icc_cache& cache, const pdf::color::colorspace& cs,
                                              bool map_gray, colorspace_map& m, pdf::pdf_writer& w) {
  using device_colors::device_cmyk_use;
  using device_colors::device_gray_use;
  using device_colors::device_rgb_use;
  if (std::holds_alternative<pdf::color::device_cmyk>(cs))
    return dc.use_device_cmyk == device_cmyk_use::device_cmyk_map_to_fallback_cmyk
               ? fallback_cmyk_colorspace_ref(g, l, cache, m, w)
               : std::nullopt;
  if (std::holds_alternative<pdf::color::device_gray>(cs))
    return map_gray && (dc.use_device_gray == device_gray_use::device_gray_map_to_sgray_always ||
                        dc.use_device_gray == device_gray_use::device_gray_map_to_sgray_if_required)
               ? sgray_colorspace_ref(m, w)
               : std::nullopt;
  if (std::holds_alternative<pdf::color::device_rgb>(cs))
    return dc.use_device_rgb == device_rgb_use::device_rgb_map_to_srgb ? srgb_colorspace_ref(m, w) : std::nullopt;
  return std::nullopt;
}

std::optional<pdf::color::colorspace> device_colorspace_for_output_intent_ref(const dcs& dc, pdf::ref r) {
  using device_colors::device_cmyk_use;
  using device_colors::device_gray_use;
  using device_colors::device_rgb_use;
  using output_intent::short_colorspace;
  const auto& oi = dc.maybe_output_intent_in_pdf;
  // Refs are compared, not profile contents: any ICC space other than the intent's own stream gets
  // none.
  if (!oi || oi->oi_icc_ref != r) return std::nullopt;
  // The intent's model and the policy for that same model must agree. A CMYK intent gives
  // DeviceCMYK if the policy has the intent cover CMYK; if CMYK is mapped to the fallback profile
  // instead, the case breaks out and the result is none.
  switch (oi->oi_short_colorspace) {
    case short_colorspace::short_colorspace_gray:
      if (dc.use_device_gray == device_gray_use::device_gray_covered_by_output_intent) return pdf::color::device_gray{};
      break;
    case short_colorspace::short_colorspace_cmyk:
      if (dc.use_device_cmyk == device_cmyk_use::device_cmyk_covered_by_cmyk_output_intent)
        return pdf::color::device_cmyk{};
      break;
    case short_colorspace::short_colorspace_rgb:
      if (dc.use_device_rgb == device_rgb_use::device_rgb_covered_by_rgb_output_intent) return pdf::color::device_rgb{};
      break;
  }
  return std::nullopt;
}

}  // namespace zelvar::writepdf::colorspace
