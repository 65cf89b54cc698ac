/*
 * Computes ICC profiles and colour transforms on demand and keeps each result, failures included,
 * in a cell that copies of an icc_cache share. The getters go through get_cached, which holds the
 * cell empty while it computes, so a second caller waits for the first one's answer. Requests
 * nest: a transform asks for the CMYK and sRGB profiles, and the CMYK profile asks for the output
 * intent. An icc_cache must come from init_icc_cache before a getter sees it, because a
 * default-constructed one has null cell pointers.
 */
#include "image/icc_cache.h"

#include <exception>
#include <string>

#include "image/icc_profiles.h"

namespace zelvar::icc_cache {

namespace {

// The default is a cell holding an absent value, so the first take returns at once and leads to a
// computation instead of a wait.
template <class T>
cell<T> new_cell(maybe_cached<T> initial = std::nullopt) {
  return std::make_shared<sync::sync_cell<maybe_cached<T>>>(std::move(initial));
}

// Call it only from inside a catch handler: the bare throw rethrows the exception being handled,
// and with none in flight it would end the program.
std::string exception_text() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

// Takes the cell; gives back a cached value at once, or computes, caches
// and gives the value. A computation that throws caches what on_throw makes
// of the exception's text, then the exception goes on.
template <class T, class Compute, class OnThrow>
T get_cached(sync::sync_cell<maybe_cached<T>>& c, Compute compute, OnThrow on_throw) {
  // From here the cell is empty and other callers wait, so each way out has to put something back.
  maybe_cached<T> held = c.take();
  if (held) {
    // Copied before the held value is moved back into the cell.
    T value = *held;
    c.put(std::move(held));
    return value;
  }
  try {
    T value = compute();
    // The extra optional layer keeps "computed, and there is none" apart from "not computed yet":
    // an empty T is stored as a present value and is not computed again.
    c.put(maybe_cached<T>(value));
    return value;
  } catch (...) {
    c.put(maybe_cached<T>(on_throw(exception_text())));
    // Only the caller that ran the computation sees the exception; later callers get the cached
    // failure. When computations nest, the exception passes through each waiting cell in turn and
    // fills each one.
    throw;
  }
}

// False also when the colour space is one that lcms::color_space does not name, since the variant
// then holds its other alternative.
bool is_cmyk(const lcms::profile& p) {
  auto space = lcms::profile_color_space(p);
  const auto* known = std::get_if<lcms::color_space>(&space);
  return known && *known == lcms::color_space::color_space_cmyk;
}

// Logs the reason for a failure and returns nothing. It runs inside get_cached, so that empty
// result is kept and the message is not repeated for this direction.
std::optional<lcms::transform> make_transform(const log::log& g, const resource::loader::loader& l,
                                              const icc_cache& c, bool from_cmyk) {
  const std::string prefix = from_cmyk ? "could not create CMYK to sRGB color transform: "
                                       : "could not create sRGB to CMYK color transform: ";
  auto cmyk = cmyk_profile(g, l, c);
  if (!cmyk) {
    log::log_message(g, log::level::error, log::internal{}, prefix + cmyk.message());
    return std::nullopt;
  }
  auto srgb = srgb_profile(c);
  if (!srgb) {
    log::log_message(g, log::level::error, log::internal{}, prefix + srgb.message());
    return std::nullopt;
  }
  using lcms::mem_order;
  // Profile and pixel layout swap sides together: the CMYK profile goes with four-channel pixels
  // and sRGB with three-channel ones, whichever is the source.
  auto t = from_cmyk ? lcms::create_transform(cmyk->profile, mem_order::mem_order_cmyk_8, *srgb,
                                              mem_order::mem_order_rgb_8,
                                              lcms::rendering_intent::intent_relative_colorimetric,
                                              lcms::flags_bpc_no_cache)
                     : lcms::create_transform(*srgb, mem_order::mem_order_rgb_8, cmyk->profile,
                                              mem_order::mem_order_cmyk_8,
                                              lcms::rendering_intent::intent_relative_colorimetric,
                                              lcms::flags_bpc_no_cache);
  if (!t) log::log_message(g, log::level::error, log::internal{}, prefix + "could not create color transform");
  return t;
}

}  // namespace

icc_cache init_icc_cache(std::optional<resource::locator::locator> output_intent,
                         std::optional<loaded_icc_profile> loaded_output_intent,
                         resource::locator::locator fallback_cmyk) {
  icc_cache c;
  c.output_intent_profile_locator = std::move(output_intent);
  c.fallback_cmyk_profile_locator = std::move(fallback_cmyk);
  // An empty loaded_output_intent must not be passed on: it would become a present value holding
  // nothing, meaning "already computed, no profile", and the locator would never be read. A loaded
  // one fills the cell, so the locator is not read either.
  c.output_intent_profile = loaded_output_intent
                                ? new_cell<std::optional<loaded_icc_profile>>(std::move(loaded_output_intent))
                                : new_cell<std::optional<loaded_icc_profile>>();
  c.srgb_profile = new_cell<result<lcms::profile>>();
  c.cmyk_profile = new_cell<result<loaded_icc_profile>>();
  c.cmyk_srgb_transform = new_cell<std::optional<lcms::transform>>();
  c.srgb_cmyk_transform = new_cell<std::optional<lcms::transform>>();
  return c;
}

// Exceptions from loading or opening come back as errors too, so callers have one failure path to
// handle.
result<std::pair<bytes::bytes, lcms::profile>> load_icc_profile(const log::log& g, const resource::loader::loader& l,
                                                                const resource::locator::locator& loc) {
  try {
    auto loaded = resource::loader::load_bytes(g, l, resource::loader::resource_description::icc_profile, loc);
    if (!resource::loader::is_ok(loaded)) return make_error(std::get<resource::loader::load_error>(loaded).message);
    const bytes::bytes& data = std::get<bytes::bytes>(loaded);
    auto p = lcms::open_profile_from_memory(data);
    if (!p) return make_error("lcms failed to open ICC profile");
    return std::pair{data, *p};
  } catch (...) {
    return make_error("caught exception: " + exception_text());
  }
}

// Nothing means either that no output intent was named, which is silent, or that it failed to
// load, which is logged as an error against its file.
std::optional<loaded_icc_profile> output_intent_profile(const log::log& g, const resource::loader::loader& l,
                                                        const icc_cache& c) {
  return get_cached(
      *c.output_intent_profile,
      [&]() -> std::optional<loaded_icc_profile> {
        if (!c.output_intent_profile_locator) return std::nullopt;
        const auto& loc = *c.output_intent_profile_locator;
        auto loaded = load_icc_profile(g, l, loc);
        if (!loaded) {
          log::log_message(g, log::level::error, log::file{log::filename{resource::locator::display_string(loc)}},
                           loaded.message());
          return std::nullopt;
        }
        return loaded_icc_profile{loc, loaded->first, loaded->second};
      },
      [](const std::string&) { return std::optional<loaded_icc_profile>(); });
}

// Needs no loader, because the bytes are built into the program.
result<lcms::profile> srgb_profile(const icc_cache& c) {
  return get_cached(
      *c.srgb_profile,
      []() -> result<lcms::profile> {
        auto p = lcms::open_profile_from_memory(icc_profiles::srgb_black_scaled());
        if (!p) return make_error("lcms failed to open ICC profile");
        return *p;
      },
      [](const std::string& text) { return result<lcms::profile>(make_error("caught exception: " + text)); });
}

result<loaded_icc_profile> cmyk_profile(const log::log& g, const resource::loader::loader& l, const icc_cache& c) {
  return get_cached(
      *c.cmyk_profile,
      [&]() -> result<loaded_icc_profile> {
        auto intent = output_intent_profile(g, l, c);
        // A missing output intent and one in another colour space, such as RGB, both go on to the
        // fallback.
        if (intent && is_cmyk(intent->profile)) return *intent;
        log::log_message(g, log::level::debug, log::internal{}, "output intent ICC profile is not CMYK, using fallback");
        auto loaded = load_icc_profile(g, l, c.fallback_cmyk_profile_locator);
        if (!loaded) return loaded.err();
        // The fallback gets the same test, because the transforms pair this profile with CMYK
        // pixel data.
        if (!is_cmyk(loaded->second)) return make_error("fallback CMYK ICC profile has wrong color space");
        return loaded_icc_profile{c.fallback_cmyk_profile_locator, loaded->first, loaded->second};
      },
      [](const std::string& text) { return result<loaded_icc_profile>(make_error("caught exception: " + text)); });
}

std::optional<lcms::transform> cmyk_to_srgb_transform(const log::log& g, const resource::loader::loader& l,
                                                      const icc_cache& c) {
  return get_cached(
      *c.cmyk_srgb_transform, [&] { return make_transform(g, l, c, true); },
      [](const std::string&) { return std::optional<lcms::transform>(); });
}

// Cached apart from the opposite direction, so asking for one never builds the other.
std::optional<lcms::transform> srgb_to_cmyk_transform(const log::log& g, const resource::loader::loader& l,
                                                      const icc_cache& c) {
  return get_cached(
      *c.srgb_cmyk_transform, [&] { return make_transform(g, l, c, false); },
      [](const std::string&) { return std::optional<lcms::transform>(); });
}

}  // namespace zelvar::icc_cache
