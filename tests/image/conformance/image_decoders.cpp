// JPEG, GIF, TIFF, WebP and AVIF decoding compared with independent decoders:
// Go's image test files and files written by Pillow and avifenc, references
// from Pillow and avifdec (see make_decoder_cases.py). A case passes when
// every sample lies within its tolerance (0 where the same library decodes
// both sides) and, for AVIF, the orientation is the one its irot and imir
// properties ask for; files marked to fail must be refused.
//
// Deliberate difference, checked against the very difference it names:
// - alpha0: where both sides are fully transparent the colour is not part
//   of the image (GIF keeps the palette colour, a decoder may give any);
//   only such pixels may differ, and only in colour.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "image/avif.h"
#include "image/gif.h"
#include "image/jpeg.h"
#include "image/tiff.h"
#include "image/webp.h"
#include "log/log.h"
#include "support/testdata.h"

namespace zelvar {
namespace {

namespace fs = std::filesystem;

// Runs every listed image file through the project's decoders and compares the results with
// references that a Python script has written. The script fills a temporary directory with the
// images, a cases.txt and the .ref files, so it must finish before the list is opened. Each list
// line then goes through decode, which picks the decoder by extension, and as_mode, which flattens
// the result into the reference's channel layout. Both sides end as a picture with interleaved
// 8-bit samples, so one index addresses the same sample in both.
struct picture {
  int width = 0, height = 0;
  std::string mode;  // L, LA, RGB, RGBA or CMYK
  std::string samples;
};

// RGBA and CMYK share the last branch, since both have four channels.
int channels_of(const std::string& mode) {
  return mode == "L" ? 1 : mode == "LA" ? 2 : mode == "RGB" ? 3 : 4;
}

// One 8-bit sample per channel from any buffer kind.
std::string samples_of(const image::image_buffer& b, size_t count) {
  // The string starts as zeros, so a buffer that is neither 8-bit nor 16-bit yields all zeros;
  // as_mode unpacks 1-bit buffers itself for that reason.
  std::string out(count, '\0');
  if (const auto* b8 = std::get_if<image::image_buffer_8_bit>(&b)) {
    out.assign(b8->data.view().substr(0, count));
  } else if (const auto* b16 = std::get_if<image::image_buffer_16_bit_be>(&b)) {
    // Big-endian samples store the high byte first, so byte i * 2 is the high one: 0x12 0x34
    // becomes 0x12.
    for (size_t i = 0; i < count; ++i) out[i] = b16->data.view()[i * 2];
  }
  return out;
}

// Ours in the reference's mode (the colour kinds must agree).
std::optional<picture> as_mode(const image::image& im, const std::string& mode) {
  const auto& info = im.image_info;
  const size_t n = size_t(info.image_width) * size_t(info.image_height);
  std::string colour, alpha;
  int ours_channels = 0;
  if (const auto* indexed = std::get_if<image::image_data_indexed>(&im.image_data)) {
    const std::string idx = samples_of(indexed->indices, n);
    const std::string_view pal = indexed->indexed.image_indexed_palette.view();
    ours_channels = 3;
    colour.resize(n * 3);
    alpha.assign(n, char(255));
    for (size_t i = 0; i < n; ++i) {
      const size_t k = uint8_t(idx[i]);
      // An index past the palette's end gives black: with two colours (6 bytes), index 2 starts at
      // byte 6 and reads nothing.
      for (int c = 0; c < 3; ++c) colour[i * 3 + c] = k * 3 + c < pal.size() ? pal[k * 3 + c] : 0;
      // The masked index changes only the alpha; its palette colour stays, which is what the
      // alpha0 rule later tolerates.
      if (indexed->indexed.image_indexed_mask && int(k) == *indexed->indexed.image_indexed_mask) alpha[i] = 0;
    }
  } else {
    const auto& d = std::get<image::image_data_normal>(im.image_data);
    using cc = image::image_color_components;
    ours_channels = info.image_color_components == cc::image_color_components_gray ? 1
                    : info.image_color_components == cc::image_color_components_cmyk ? 4
                                                                                     : 3;
    if (const auto* bits = std::get_if<image::image_buffer_1_bit>(&d.image_data_buffer)) {
      // Rows are padded to whole bytes, so a width of 10 takes (10 + 7) / 8 = 2 bytes. The
      // leftmost pixel is the highest bit: x = 9 reads byte 1 shifted right by 7 - 1 = 6.
      const size_t row = (size_t(info.image_width) + 7) / 8;
      colour.resize(n);
      for (int y = 0; y < info.image_height; ++y)
        for (int x = 0; x < info.image_width; ++x)
          colour[size_t(y) * info.image_width + x] =
              (uint8_t(bits->data.view()[y * row + x / 8]) >> (7 - x % 8)) & 1 ? char(255) : 0;
    } else {
      colour = samples_of(d.image_data_buffer, n * ours_channels);
    }
    // Inversion comes before the alpha is fetched and touches the colour samples alone.
    if (d.image_data_polarity == image::image_polarity::image_polarity_inverted)
      for (auto& c : colour) c = char(255 - uint8_t(c));
    alpha = d.image_data_alpha ? samples_of(*d.image_data_alpha, n) : std::string(n, char(255));
  }
  const bool ref_alpha = mode == "LA" || mode == "RGBA";
  const int ref_colour = mode == "L" || mode == "LA" ? 1 : mode == "CMYK" ? 4 : 3;
  // There is no conversion between colour kinds. An indexed image counts as three channels, so it
  // can match only an RGB or RGBA reference.
  if (ref_colour != ours_channels) return std::nullopt;
  picture p{info.image_width, info.image_height, mode, {}};
  for (size_t i = 0; i < n; ++i) {
    p.samples.append(colour, i * ours_channels, ours_channels);
    // A reference with alpha accepts an opaque image of ours, whose alpha was filled with 255
    // above.
    if (ref_alpha) p.samples += alpha[i];
    else if (uint8_t(alpha[i]) != 255) return std::nullopt;  // alpha the reference lacks
  }
  return p;
}

// The reference is a short text header (width, height, mode), one separator byte, then raw samples
// up to the end of the file.
std::optional<picture> read_reference(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  picture pic;
  in >> pic.width >> pic.height >> pic.mode;
  // Exactly one byte is dropped here. Skipping whitespace instead would also swallow leading
  // samples with values such as 10 or 32.
  in.get();
  pic.samples.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return pic;
}

// Extensions are matched exactly, and whatever matches none of the tests goes to the AVIF decoder,
// so a new format in the case list needs its own branch here.
result<image::image> decode(const log::log& g, const fs::path& file) {
  const std::string ext = file.extension().string();
  const image::input in = bytes::from_string(test::read_file(file.string()));
  const resource::locator::locator loc{};
  const auto icc = image::get_icc_profile::get_icc_profile;
  // JPEG takes two steps: the header yields the description that the pixel loader needs, and a
  // header error is passed on as the result.
  if (ext == ".jpeg") {
    auto desc = image::jpeg::read_jpeg_header(g, loc, in, icc);
    if (!desc) return desc.err();
    return image::jpeg::load_jpeg_pixels(in, *desc);
  }
  if (ext == ".gif") return image::gif::load_gif(in);
  if (ext == ".tif") return image::tiff::load_tiff(g, loc, in, icc);
  if (ext == ".webp") return image::webp::load_webp(g, loc, in, icc);
  return image::avif::load_avif(g, loc, in, icc);
}

// The digits stand for flip_horiz, rotate_180 and transpose in that order, and "-" for no
// orientation; the last column of cases.txt must use the same form.
std::string flags_text(const std::optional<image::image_orientation_flags>& f) {
  if (!f) return "-";
  return std::string(1, f->flip_horiz ? '1' : '0') + (f->rotate_180 ? '1' : '0') + (f->transpose ? '1' : '0');
}

TEST(Conformance, ImageDecoders) {
  const fs::path go = "/usr/share/go-1.19/src/image/testdata";
  if (!fs::exists(go)) GTEST_SKIP() << "golang-1.19-src is not installed: no Go image test files";
  if (std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") != 0 ||
      std::system("command -v avifenc >/dev/null && command -v avifdec >/dev/null") != 0)
    GTEST_SKIP() << "python3-pil or libavif-bin is not installed: no reference decoders";
  // The process id keeps test runs at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("zelvar-decoders-" + std::to_string(::getpid()));
  const std::string command =
      "/usr/bin/python3 '" ZELVAR_DECODER_CASES "' '" + go.string() + "' '" + dir.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  const log::log quiet = log::new_log({}, {}, nullptr, log::no_stderr_log{});
  std::ifstream list(dir / "cases.txt");
  int passed = 0, failed = 0, skipped = 0;
  std::string line;
  while (std::getline(list, line)) {
    std::istringstream fields(line);
    std::string name, file, expect, orientation;
    int tolerance = 0;
    // Fields are split at whitespace, so names and file names cannot contain spaces, and an absent
    // orientation has to be written as "-" rather than left empty.
    fields >> name >> file >> expect >> tolerance >> orientation;
    auto ours = decode(quiet, dir / file);
    if (expect == "fail") {
      if (ours) {
        ++failed;
        ADD_FAILURE() << name << ": a broken file was accepted";
      } else {
        ++passed;
      }
      continue;
    }
    auto ref = read_reference(dir / (name + ".ref"));
    if (!ours || !ref) {
      ++failed;
      ADD_FAILURE() << name << ": " << (ours ? "no reference" : ours.message());
      continue;
    }
    // This comparison runs for every format, not just AVIF. The samples are compared as decoded;
    // the flags are not applied to them here.
    if (flags_text(ours->image_info.image_orientation) != orientation) {
      ++failed;
      ADD_FAILURE() << name << ": orientation " << flags_text(ours->image_info.image_orientation) << ", expected "
                    << orientation;
      continue;
    }
    auto mine = as_mode(*ours, ref->mode);
    // Equal lengths are required before the loop below, which indexes both strings with the same
    // i.
    if (!mine || mine->width != ref->width || mine->height != ref->height ||
        mine->samples.size() != ref->samples.size()) {
      ++failed;
      ADD_FAILURE() << name << ": the decoded image differs in size or kind from the reference (" << ref->mode << ")";
      continue;
    }
    const int channels = channels_of(ref->mode);
    const bool has_alpha = ref->mode == "LA" || ref->mode == "RGBA";
    bool alpha0 = false;
    std::optional<size_t> bad;
    for (size_t i = 0; i < mine->samples.size() && !bad; ++i) {
      // The casts to uint8_t matter where char is signed: 255 would become -1 and differ from 0 by
      // only 1.
      const int diff = std::abs(int(uint8_t(mine->samples[i])) - int(uint8_t(ref->samples[i])));
      if (diff <= tolerance) continue;
      // For RGBA, i = 6 is channel 2 of pixel 1, and a = 1 * 4 + 3 = 7 is that pixel's alpha.
      const size_t pixel = i / channels, channel = i % channels;
      const size_t a = pixel * channels + channels - 1;
      // The alpha sample itself is never excused, and both alphas must be exactly 0 whatever the
      // tolerance is.
      if (has_alpha && channel != size_t(channels - 1) && mine->samples[a] == 0 && ref->samples[a] == 0) {
        alpha0 = true;
        continue;
      }
      bad = i;
    }
    if (bad) {
      ++failed;
      ADD_FAILURE() << name << ": sample " << *bad << " is " << int(uint8_t(mine->samples[*bad])) << ", reference "
                    << int(uint8_t(ref->samples[*bad]));
    } else if (alpha0) {
      // A case that needed the alpha0 rule counts as skipped, so the passed total holds only
      // images that matched without it.
      ++skipped;
    } else {
      ++passed;
    }
  }
  fs::remove_all(dir);
  std::printf("image_decoders: %d passed, %d failed, %d skipped\n", passed, failed, skipped);
  // A missing or empty case list would run no comparison and record no failure; this line makes
  // that fail.
  EXPECT_GT(passed, 0);
  EXPECT_EQ(failed, 0);
}

}  // namespace
}  // namespace zelvar
