/*
 * Turns AVIF bytes into image metadata and, when asked, into separate colour and alpha buffers.
 * Both entry points parse the container, build the metadata from it and check the sizes; the
 * header path stops there, while the loading path decodes one image, converts it to interleaved
 * RGB and splits that into planes. The library is opened on first use and shared by the whole
 * process. A decoder owns the image it describes, so whatever is needed later is taken out before
 * the decoder is released.
 */
#include "image/avif.h"

#include <avif/avif.h>

#include <cstring>
#include <memory>

#include "base/shared_library.h"
#include "base/thread_util.h"
#include "log/library_log.h"
#include "image/exif.h"
#include "image/lcms.h"

namespace zelvar::image::avif {

namespace {

constexpr const char* avif_error_message = "Could not load AVIF file";

// libavif, opened when the first AVIF image is read.
#define ZELVAR_AVIF_FUNCTIONS(F)                                                                          \
  F(decoder_create, avifDecoderCreate) F(decoder_destroy, avifDecoderDestroy)                             \
  F(decoder_set_io_memory, avifDecoderSetIOMemory) F(decoder_parse, avifDecoderParse)                     \
  F(decoder_next_image, avifDecoderNextImage) F(rgb_image_set_defaults, avifRGBImageSetDefaults)          \
  F(image_yuv_to_rgb, avifImageYUVToRGB)
ZELVAR_LIBRARY_FUNCTIONS(avif_functions, ZELVAR_AVIF_FUNCTIONS)

constinit shared_library::functions<avif_functions> avif_so{ZELVAR_SONAME_AVIF};

// Null when libavif or one of its functions is missing: every image then
// fails as an unreadable one.
const avif_functions* avif_library() { return avif_so.get(); }

// A handle with a decoder in it exists only after parse has found the library, so the pointer is
// used here without a test.
struct decoder_deleter {
  void operator()(avifDecoder* d) const { avif_library()->decoder_destroy(d); }
};
using decoder_handle = std::unique_ptr<avifDecoder, decoder_deleter>;

// A decoder over the bytes with the bomb caps set, parsed.
decoder_handle parse(const bytes::bytes& data, bool decoding) {
  // Null stands for every failure here, from a missing library to a malformed container; the
  // callers turn it into the one error message.
  const avif_functions* avif = avif_library();
  if (!avif) return nullptr;
  decoder_handle d(avif->decoder_create());
  if (!d) return nullptr;
  // Both limits are set before the parse call below, because parsing is where the container's
  // sizes and image count are first read.
  d->imageSizeLimit = static_cast<uint32_t>(max_image_pixels);
  // Only the first image is used: a sequence of thousands is not read.
  d->imageCountLimit = 1;
  // A header read decodes no pixels, so codec and threads matter only to the loading path.
  if (decoding) {
    d->codecChoice = AVIF_CODEC_CHOICE_AOM;
    d->maxThreads = std::max(1, thread_util::num_processors());
  }
  // libavif reads from this memory without copying it, so the caller's bytes must outlive the
  // decoder; both callers declare them before the handle, which is therefore destroyed first.
  if (avif->decoder_set_io_memory(d.get(), data.data(), static_cast<size_t>(data.length())) != AVIF_RESULT_OK ||
      avif->decoder_parse(d.get()) != AVIF_RESULT_OK)
    return nullptr;
  return d;
}

image_info info_of(const avifDecoder& d) {
  const avifImage& im = *d.image;
  image_info info;
  info.image_width = static_cast<int>(im.width);
  info.image_height = static_cast<int>(im.height);
  info.image_has_alpha = d.alphaPresent != 0;
  // Depths of 10 and 12 bits count as 16-bit, and load_avif asks libavif for samples of that
  // width.
  info.image_depth = im.depth <= 8 ? image_depth::depth_8bit : image_depth::depth_16bit;
  info.image_compression = image_compression::compression_lossy;
  std::optional<int> irot, imir;
  if (im.transformFlags & AVIF_TRANSFORM_IROT) irot = im.irot.angle;
  if (im.transformFlags & AVIF_TRANSFORM_IMIR) imir = im.imir.mode;
  info.image_orientation = orientation_from_transforms(irot, imir);
  // EXIF that is absent or cannot be read leaves the resolution at its default and does not fail
  // the image.
  if (im.exif.size > 0) {
    auto block = bytes::from_string(std::string_view(reinterpret_cast<const char*>(im.exif.data), im.exif.size));
    if (auto e = exif::read_exif(block)) info.image_dpi = zelvar::image::exif_dpi(*e);
  }
  return info;
}

// Beyond the general size check, the pixels must fit 2147483647 bytes at four channels, even for
// an image without alpha. At 20000 by 20000, 8-bit samples need 1600000000 bytes and pass this
// limit, while 16-bit ones need 3200000000 and fail. The product starts from int64_t so that it
// cannot overflow int.
bool sizes_fit(const image_info& info) {
  const int64_t sample = info.image_depth == image_depth::depth_8bit ? 1 : 2;
  return check_image_size(info.image_width, info.image_height, avif_error_message).ok() &&
         int64_t{info.image_width} * info.image_height * sample * 4 <= 2147483647;
}

}  // namespace

// Looks the properties up in tables instead of composing them. An angle of 1 with mirror mode 0
// gives row {0, 0, 1}, a transpose alone. One value out of range discards both properties, and an
// angle of 0 without a mirror gives nothing, as if it were absent.
std::optional<image_orientation_flags> orientation_from_transforms(std::optional<int> irot, std::optional<int> imir) {
  // flip_horiz, rotate_180, transpose: the display the two properties ask for.
  static constexpr bool with_mirror[2][4][3] = {
      {{1, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 1}},
      {{1, 0, 0}, {0, 1, 1}, {1, 1, 0}, {0, 0, 1}},
  };
  static constexpr bool rotation_only[4][3] = {{0, 0, 0}, {1, 1, 1}, {0, 1, 0}, {1, 0, 1}};
  static constexpr bool mirror_only[2][3] = {{1, 1, 0}, {1, 0, 0}};
  const bool* row = nullptr;
  if (irot && (*irot < 0 || *irot > 3)) return std::nullopt;
  if (imir && (*imir < 0 || *imir > 1)) return std::nullopt;
  // The pair is tested first; otherwise a rotated and mirrored image would lose its mirror.
  if (irot && imir) row = with_mirror[*imir][*irot];
  else if (irot && *irot != 0) row = rotation_only[*irot];
  else if (imir) row = mirror_only[*imir];
  if (!row) return std::nullopt;
  return image_orientation_flags{row[0], row[1], row[2]};
}

void report_library(const log::log& g) {
  if (!avif_library()) log::report_library(g, avif_so.lib());
}

result<image_info> read_avif_header(const input& in) {
  auto data = input_bytes(in);
  if (!data) return data.err();
  decoder_handle d = parse(*data, false);
  if (!d) return make_error(avif_error_message);
  image_info info = info_of(*d);
  if (!sizes_fit(info)) return make_error(avif_error_message);
  return info;
}

result<image> load_avif(const log::log& g, const resource::locator::locator& loc, const input& in,
                        get_icc_profile icc) {
  report_library(g);
  auto data = input_bytes(in);
  if (!data) return data.err();
  decoder_handle d = parse(*data, true);
  if (!d) return make_error(avif_error_message);
  // A copy of the container's values, which the size comparison after decoding and the code after
  // the decoder's release both rely on.
  const image_info info = info_of(*d);
  const avif_functions& avif = *avif_library();
  // The size check comes first, so an image that is too large is refused before any pixel is
  // decoded.
  if (!sizes_fit(info) || avif.decoder_next_image(d.get()) != AVIF_RESULT_OK) return make_error(avif_error_message);
  const avifImage& im = *d->image;
  // Decoding may resize the image to the coded stream's own size; the
  // buffers below are sized from the container's, so a file whose two
  // differ would be converted past their end.
  if (im.width != static_cast<uint32_t>(info.image_width) || im.height != static_cast<uint32_t>(info.image_height))
    return make_error(avif_error_message);
  // Taken while the decoder is alive, since the ICC bytes belong to its image.
  std::optional<bytes::bytes> profile;
  if (icc == get_icc_profile::get_icc_profile && im.icc.size > 0)
    profile = bytes::from_string(std::string_view(reinterpret_cast<const char*>(im.icc.data), im.icc.size));

  avifRGBImage rgb;
  // The defaults come first because they fill the whole structure from the image; the depth and
  // format set afterwards replace theirs.
  avif.rgb_image_set_defaults(&rgb, d->image);
  const bool wide = info.image_depth == image_depth::depth_16bit;
  rgb.depth = wide ? 16 : 8;
  rgb.format = info.image_has_alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
  const size_t sample = wide ? 2 : 1;
  const size_t channels = info.image_has_alpha ? 4 : 3;
  const size_t pixels = size_t(info.image_width) * size_t(info.image_height);
  // Rows are packed: 3 by 2 pixels with alpha at 16 bits take 6 * 4 * 2 = 48 bytes, in rows of 24.
  std::string converted(pixels * channels * sample, '\0');
  rgb.pixels = reinterpret_cast<uint8_t*>(converted.data());
  rgb.rowBytes = static_cast<uint32_t>(size_t(info.image_width) * channels * sample);
  if (avif.image_yuv_to_rgb(d->image, &rgb) != AVIF_RESULT_OK) return make_error(avif_error_message);
  // Frees the decoded planes before the output buffers are allocated; the reference im must not be
  // used from here on.
  d.reset();

  // Samples come in native (little-endian) order: write the high byte first.
  std::string colour(pixels * 3 * sample, '\0'), alpha;
  if (info.image_has_alpha) alpha.assign(pixels * sample, '\0');
  for (size_t i = 0; i < pixels; ++i) {
    for (size_t c = 0; c < channels; ++c) {
      const char* src = converted.data() + (i * channels + c) * sample;
      // Channel 3 goes to the alpha plane. For 16-bit RGBA, channel 3 of pixel 2 is read at byte
      // (2 * 4 + 3) * 2 = 22 and written at alpha byte 4.
      char* dst = c < 3 ? colour.data() + (i * 3 + c) * sample : alpha.data() + i * sample;
      if (wide) {
        dst[0] = src[1];
        dst[1] = src[0];
      } else {
        dst[0] = src[0];
      }
    }
  }
  auto buffer = [&](std::string s) -> image_buffer {
    if (wide) return image_buffer_16_bit_be{bytes::adopt(std::move(s))};
    return image_buffer_8_bit{bytes::adopt(std::move(s))};
  };
  image_data_normal out;
  out.image_data_buffer = buffer(std::move(colour));
  if (info.image_has_alpha) out.image_data_alpha = buffer(std::move(alpha));
  if (profile) {
    out.image_data_icc_profile = embedded_profile(g, file_context(loc), *profile, lcms::color_space::color_space_rgb);
  }
  return image{info, std::move(out)};
}

}  // namespace zelvar::image::avif
