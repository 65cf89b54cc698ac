/*
 * Turns a TIFF held in memory or in a stream into metadata alone, or into pixel buffers plus
 * metadata. Both readers go through open_with_tags, which opens a libtiff handle over a source,
 * reads the tags and applies the size limits; layout_of then picks the reading path from the tags
 * alone. A load goes on with read_direct or read_rgba, closes the handle and wraps the decoded
 * strings as buffers. The handle keeps the address of its source, which holds the read position
 * and the messages, so the source must outlive it. tiff_lib may be called only after tiff_library
 * has returned non-null.
 */
#include "image/tiff.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/shared_library.h"
#include "image/lcms.h"
#include "log/library_log.h"

namespace zelvar::image::tiff {

namespace {

// What the library may allocate at once; a single buffer beyond it is refused.
constexpr tmsize_t max_single_allocation = 1 << 30;

// The user pointer behind one handle, shared by the I/O callbacks and the message handler. Either
// stream is set and used, or it is null and data, size and pos describe a block of memory. Both
// are borrowed from the input, which must outlive the handle.
struct source {
  const uint8_t* data = nullptr;
  int64_t size = 0;
  int64_t pos = 0;
  std::istream* stream = nullptr;
  std::vector<std::string> messages;
};

// Receives errors and warnings alike, since open installs it for both, so a failure text can
// include earlier warnings. A message longer than 1023 characters is cut to fit the buffer.
int collect(TIFF*, void* user, const char*, const char* fmt, va_list args) {
  char text[1024];
  std::vsnprintf(text, sizeof text, fmt, args);
  static_cast<source*>(user)->messages.emplace_back(text);
  return 1;  // handled: the process-wide handlers are not called
}

// Messages the library reports before a handle exists go to the
// process-wide handlers, whose default writes to standard error: they are
// set once, to drop them.
void drop_global(const char*, const char*, va_list) {}

// A count lower than the one asked for tells the library that the input has ended: with size 100
// and pos 90, a request for 40 copies 10 bytes and leaves pos at 100. For a stream, gcount gives
// the same answer.
tmsize_t read_proc(thandle_t h, void* out, tmsize_t count) {
  auto* s = static_cast<source*>(h);
  if (count <= 0) return 0;
  if (s->stream) {
    s->stream->read(static_cast<char*>(out), count);
    return static_cast<tmsize_t>(s->stream->gcount());
  }
  const int64_t n = std::min<int64_t>(count, std::max<int64_t>(0, s->size - s->pos));
  // An empty input has no data pointer at all, which memcpy may not be given.
  if (n > 0) std::memcpy(out, s->data + s->pos, static_cast<size_t>(n));
  s->pos += n;
  return static_cast<tmsize_t>(n);
}

// libtiff asks for a write callback even on a handle opened for reading; this one accepts no
// bytes.
tmsize_t write_proc(thandle_t, void*, tmsize_t) { return 0; }

toff_t seek_proc(thandle_t h, toff_t offset, int whence) {
  auto* s = static_cast<source*>(h);
  if (s->stream) {
    // A read that ran into the end leaves eofbit and failbit set, and seekg does nothing while
    // failbit stands, so the flags are cleared first.
    s->stream->clear();
    const auto dir = whence == SEEK_SET ? std::ios::beg : whence == SEEK_CUR ? std::ios::cur : std::ios::end;
    s->stream->seekg(static_cast<std::streamoff>(offset), dir);
    const auto at = s->stream->tellg();
    return at < 0 ? static_cast<toff_t>(-1) : static_cast<toff_t>(at);
  }
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->pos : s->size;
  int64_t target = base + static_cast<int64_t>(offset);
  if (target < 0 || static_cast<uint64_t>(offset) > static_cast<uint64_t>(INT64_MAX)) target = s->size;
  // Past the end is the last byte.
  if (target >= s->size) target = s->size > 0 ? s->size - 1 : 0;
  // The position reached is returned, not the one asked for, so a caller comparing the two notices
  // a seek that was cut short. An empty input stays at 0.
  s->pos = target;
  return static_cast<toff_t>(target);
}

// The memory or stream belongs to the caller, so closing the handle releases nothing here.
int close_proc(thandle_t) { return 0; }

toff_t size_proc(thandle_t h) {
  auto* s = static_cast<source*>(h);
  if (!s->stream) return static_cast<toff_t>(s->size);
  // A stream carries no stored length, so its end is sought and asked for; a failing answer counts
  // as size 0.
  const auto here = s->stream->tellg();
  s->stream->seekg(0, std::ios::end);
  const auto end = s->stream->tellg();
  s->stream->seekg(here);
  return end < 0 ? 0 : static_cast<toff_t>(end);
}

// Declining to map makes the library fetch its data through read_proc.
int map_proc(thandle_t, void**, toff_t*) { return 0; }
void unmap_proc(thandle_t, void*, toff_t) {}

// libtiff, with the compression libraries beneath it, opened when the first
// TIFF image is read.
#define ZELVAR_TIFF_FUNCTIONS(F)                                                                          \
  F(close, TIFFClose) F(set_error_handler, TIFFSetErrorHandler) F(set_warning_handler, TIFFSetWarningHandler) \
  F(open_options_alloc, TIFFOpenOptionsAlloc)                                                             \
  F(open_options_set_max_single_mem_alloc, TIFFOpenOptionsSetMaxSingleMemAlloc)                           \
  F(open_options_set_error_handler_ext_r, TIFFOpenOptionsSetErrorHandlerExtR)                             \
  F(open_options_set_warning_handler_ext_r, TIFFOpenOptionsSetWarningHandlerExtR)                         \
  F(client_open_ext, TIFFClientOpenExt) F(open_options_free, TIFFOpenOptionsFree)                         \
  F(get_field_defaulted, TIFFGetFieldDefaulted) F(get_field, TIFFGetField)                                \
  F(scanline_size, TIFFScanlineSize) F(read_scanline, TIFFReadScanline) F(read_rgba_image, TIFFReadRGBAImage)
ZELVAR_LIBRARY_FUNCTIONS(tiff_functions, ZELVAR_TIFF_FUNCTIONS)

constinit shared_library::functions<tiff_functions> tiff_so{ZELVAR_SONAME_TIFF};

// Null when libtiff or one of its functions is missing: every image then
// fails as an unreadable one.
const tiff_functions* tiff_library() { return tiff_so.get(); }

// Where a TIFF handle exists, libtiff has been opened.
const tiff_functions& tiff_lib() { return *tiff_library(); }

// unique_ptr calls its deleter only for a non-null handle, so tiff_lib has a library to refer to
// here.
struct tiff_closer {
  void operator()(TIFF* t) const { tiff_lib().close(t); }
};
using tiff_handle = std::unique_ptr<TIFF, tiff_closer>;

tiff_handle open(source& s, const input& in) {
  if (!tiff_library()) return nullptr;
  static std::once_flag quiet_globals;
  // The handlers are shared by the whole process, so concurrent first loads must not set them at
  // the same time. This comes after the check above because tiff_lib dereferences the opened
  // library.
  std::call_once(quiet_globals, [] {
    tiff_lib().set_error_handler(drop_global);
    tiff_lib().set_warning_handler(drop_global);
  });
  if (const auto* data = std::get_if<bytes::bytes>(&in)) {
    s.data = data->data();
    s.size = data->length();
  } else {
    s.stream = std::get<std::istream*>(in);
  }
  TIFFOpenOptions* options = tiff_lib().open_options_alloc();
  if (!options) return nullptr;
  tiff_lib().open_options_set_max_single_mem_alloc(options, max_single_allocation);
  tiff_lib().open_options_set_error_handler_ext_r(options, collect, &s);
  tiff_lib().open_options_set_warning_handler_ext_r(options, collect, &s);
  // The name is only a label. The "m" in the mode turns memory mapping off, in line with map_proc.
  TIFF* t = tiff_lib().client_open_ext("image.tiff", "rm", &s, read_proc, write_proc, seek_proc, close_proc, size_proc,
                                       map_proc, unmap_proc, options);
  // The options matter only during the open call, so they are freed whether or not it succeeded.
  // The source's address stays in use by the callbacks until the handle is closed.
  tiff_lib().open_options_free(options);
  return tiff_handle(t);
}

// Messages "a" and "b" give "a, b"; with none collected, as when the library is missing, the fixed
// text is used.
std::string joined(const std::vector<std::string>& messages) {
  std::string out;
  for (const auto& m : messages) out += (out.empty() ? "" : ", ") + m;
  if (out.empty()) out = "Could not load TIFF file";
  return out;
}

// The initial values stand for tags the file lacks. photometric starts at a value that layout_of
// matches to nothing, so a file without that tag is read through RGBA.
struct tags {
  uint32_t width = 0, height = 0;
  uint16_t photometric = 0xFFFF, samples = 1, bits = 1, compression = 1, planar = PLANARCONFIG_CONTIG;
  std::optional<image_orientation_flags> orientation;
  dpi resolution = dpi_unknown{};
};

// How a layout is read: directly by scanlines, or through RGBA.
struct layout {
  // When this is false, the other defaults describe what read_rgba produces, 8-bit RGB, and
  // whether there is alpha is known only from the pixels.
  bool direct = false;
  image_color_components components = image_color_components::image_color_components_rgb;
  int colour_samples = 3;
  bool alpha = false;
  int bits = 8;  // 1, 8 or 16
  bool inverted = false;
};

layout layout_of(const tags& t) {
  layout l;
  // read_direct expects interleaved pixels and asks for sample plane 0 only, so separate planes
  // must not reach it.
  if (t.planar != PLANARCONFIG_CONTIG) return l;
  const bool wide = t.bits == 8 || t.bits == 16;
  // Combinations that no branch accepts, such as 4-bit gray or RGB with five samples, keep the
  // RGBA default. RGB with 16 bits and four samples becomes three colour samples plus alpha, read
  // directly.
  if (t.photometric == PHOTOMETRIC_RGB && wide && (t.samples == 3 || t.samples == 4)) {
    l = {true, image_color_components::image_color_components_rgb, 3, t.samples == 4, t.bits, false};
  } else if (t.photometric == PHOTOMETRIC_SEPARATED && wide && (t.samples == 4 || t.samples == 5)) {
    l = {true, image_color_components::image_color_components_cmyk, 4, t.samples == 5, t.bits, false};
  } else if ((t.photometric == PHOTOMETRIC_MINISWHITE || t.photometric == PHOTOMETRIC_MINISBLACK) &&
             ((t.bits == 1 && t.samples == 1) || (wide && (t.samples == 1 || t.samples == 2)))) {
    // One-bit gray is accepted with a single sample only, so a 1-bit layout never has alpha;
    // read_direct relies on this when it copies packed rows whole.
    l = {true, image_color_components::image_color_components_gray, 1, t.samples == 2, t.bits,
         t.photometric == PHOTOMETRIC_MINISWHITE};
  }
  return l;
}

tags read_tags(TIFF* t) {
  tags out;
  // TIFFGetField is variadic and writes through untyped pointers, so each variable must have the
  // exact type libtiff uses for its tag: 32 bits for the dimensions, 16 for the integer tags that
  // follow, float for the resolutions.
  tiff_lib().get_field(t, TIFFTAG_IMAGEWIDTH, &out.width);
  tiff_lib().get_field(t, TIFFTAG_IMAGELENGTH, &out.height);
  tiff_lib().get_field(t, TIFFTAG_PHOTOMETRIC, &out.photometric);
  tiff_lib().get_field_defaulted(t, TIFFTAG_SAMPLESPERPIXEL, &out.samples);
  tiff_lib().get_field_defaulted(t, TIFFTAG_BITSPERSAMPLE, &out.bits);
  tiff_lib().get_field_defaulted(t, TIFFTAG_COMPRESSION, &out.compression);
  tiff_lib().get_field_defaulted(t, TIFFTAG_PLANARCONFIG, &out.planar);
  uint16_t orientation = 0;
  if (tiff_lib().get_field(t, TIFFTAG_ORIENTATION, &orientation)) {
    auto flags = orientation_flags_from_tag(orientation);
    if (flags) out.orientation = *flags;
  }
  float x = 0, y = 0;
  uint16_t unit = 0;
  if (tiff_lib().get_field(t, TIFFTAG_XRESOLUTION, &x) && tiff_lib().get_field(t, TIFFTAG_YRESOLUTION, &y) &&
      tiff_lib().get_field(t, TIFFTAG_RESOLUTIONUNIT, &unit)) {
    // Converts to dots per inch: 40 per centimetre gives 101.6, which the cast cuts to 101. Any
    // other unit gives 0 on both axes.
    const double scale = unit == RESUNIT_CENTIMETER ? 2.54 : unit == RESUNIT_INCH ? 1.0 : 0.0;
    const double dx = x * scale, dy = y * scale;
    // Casting an out-of-range double to int is undefined, hence the bounds. A NaN fails the
    // comparisons too, and the resolution then stays unknown.
    if (dx >= 0 && dx < 2147483647.0 && dy >= 0 && dy < 2147483647.0)
      out.resolution = make_dpi(static_cast<int>(dx), static_cast<int>(dy));
  }
  return out;
}

// Alpha is a parameter because the callers know it differently: the header reader judges by the
// layout, the loader by the decoded pixels.
image_info info_of(const tags& t, const layout& l, bool has_alpha) {
  image_info info;
  info.image_width = static_cast<int>(t.width);
  info.image_height = static_cast<int>(t.height);
  info.image_dpi = t.resolution;
  info.image_orientation = t.orientation;
  info.image_color_components = l.components;
  info.image_has_alpha = has_alpha;
  info.image_depth = l.bits == 1 ? image_depth::depth_1bit : l.bits == 16 ? image_depth::depth_16bit : image_depth::depth_8bit;
  info.image_compression = t.compression == COMPRESSION_OJPEG || t.compression == COMPRESSION_JPEG
                               ? image_compression::compression_lossy
                               : image_compression::compression_lossless;
  return info;
}

// Bytes 34 12 become 12 34. Testing i + 1 rather than size() - 1 keeps an empty string, such as an
// unused alpha plane, from wrapping around.
void swap_bytes(std::string& s) {
  for (size_t i = 0; i + 1 < s.size(); i += 2) std::swap(s[i], s[i + 1]);
}

// Separate planes with the rows in the order they are shown by the decoder. alpha may be filled
// while has_alpha is false, when each sample proved opaque; load_tiff then leaves it out.
struct decoded {
  std::string colour;
  std::string alpha;
  bool has_alpha = false;
};

bool read_direct(TIFF* t, const tags& tg, const layout& l, decoded& out, source& s) {
  const size_t sample_bytes = l.bits == 16 ? 2 : 1;
  const size_t total_samples = size_t(l.colour_samples) + (l.alpha ? 1 : 0);
  // One-bit rows are packed and rounded up to whole bytes: width 10 takes 2. At 16 bits, CMYK with
  // alpha and width 10 takes 10 * 5 * 2 = 100 bytes, of which 80 are colour.
  const size_t row_bytes = l.bits == 1 ? (size_t(tg.width) + 7) / 8 : size_t(tg.width) * total_samples * sample_bytes;
  const tmsize_t scanline = tiff_lib().scanline_size(t);
  // The copies below read row_bytes from a buffer of scanline bytes, so a shorter scanline would
  // make them run past its end.
  if (scanline <= 0 || static_cast<size_t>(scanline) < row_bytes) {
    s.messages.emplace_back("image too large");
    return false;
  }
  std::vector<uint8_t> row(static_cast<size_t>(scanline));
  const size_t pixel_colour = size_t(l.colour_samples) * sample_bytes;
  const size_t colour_row = l.bits == 1 ? row_bytes : size_t(tg.width) * pixel_colour;
  out.colour.resize(colour_row * tg.height);
  if (l.alpha) out.alpha.resize(size_t(tg.width) * sample_bytes * tg.height);
  for (uint32_t y = 0; y < tg.height; ++y) {
    // Rows are asked for in ascending order, which lets libtiff decode a compressed strip straight
    // through.
    if (tiff_lib().read_scanline(t, row.data(), y, 0) < 0) return false;
    char* dst = out.colour.data() + colour_row * y;
    if (!l.alpha) {
      std::memcpy(dst, row.data(), colour_row);
      continue;
    }
    char* alpha = out.alpha.data() + size_t(tg.width) * sample_bytes * y;
    const size_t pixel = total_samples * sample_bytes;
    for (uint32_t x = 0; x < tg.width; ++x) {
      // Alpha follows the colour samples within each pixel. For 8-bit RGB with alpha, pixel 2
      // takes its colour from bytes 8 to 10 and its alpha from byte 11.
      std::memcpy(dst + x * pixel_colour, row.data() + x * pixel, pixel_colour);
      std::memcpy(alpha + x * sample_bytes, row.data() + x * pixel + pixel_colour, sample_bytes);
    }
  }
  // Full opacity is 0xFF at 8 bits and 0xFFFF at 16, so testing single bytes serves both depths.
  if (l.alpha)
    for (char c : out.alpha)
      if (static_cast<uint8_t>(c) != 0xFF) out.has_alpha = true;
  // libtiff delivers 16-bit samples in the host's byte order; on a little-endian host this swap
  // gives the big-endian form that the buffer type names.
  if (l.bits == 16) {
    swap_bytes(out.colour);
    swap_bytes(out.alpha);
  }
  return true;
}

bool read_rgba(TIFF* t, const tags& tg, decoded& out) {
  std::vector<uint32_t> raster(size_t(tg.width) * tg.height);
  // Stops at the first error: a damaged file is refused rather than shown
  // with a part of its raster never written.
  if (!tiff_lib().read_rgba_image(t, tg.width, tg.height, raster.data(), 1)) return false;
  out.colour.resize(raster.size() * 3);
  out.alpha.resize(raster.size());
  for (uint32_t y = 0; y < tg.height; ++y) {
    // The library's raster starts with the bottom row, so rows are taken in reverse: with height
    // 3, output row 0 comes from raster row 2.
    const uint32_t* src = raster.data() + size_t(tg.height - 1 - y) * tg.width;
    for (uint32_t x = 0; x < tg.width; ++x) {
      const uint32_t p = src[x];
      const size_t i = size_t(y) * tg.width + x;
      out.colour[i * 3] = static_cast<char>(TIFFGetR(p));
      out.colour[i * 3 + 1] = static_cast<char>(TIFFGetG(p));
      out.colour[i * 3 + 2] = static_cast<char>(TIFFGetB(p));
      out.alpha[i] = static_cast<char>(TIFFGetA(p));
      if (TIFFGetA(p) < 255) out.has_alpha = true;
    }
  }
  return true;
}

// The size limits, checked from the tags before anything is allocated.
bool size_ok(const tags& tg, source& s) {
  // The estimate allows two bytes per sample and at least four samples a pixel, so it covers both
  // reading paths. A 16384 by 16384 image with up to four samples comes to 2147483648, one over
  // the limit, and is refused.
  if (!check_image_size(tg.width, tg.height, "image too large") ||
      int64_t{tg.width} * tg.height * 2 * std::max<int64_t>(tg.samples, 4) > 2147483647) {
    s.messages.emplace_back("image too large");
    return false;
  }
  return true;
}

// Opens the file and reads its tags, refusing sizes beyond the limits.
result<tags> open_with_tags(source& s, const input& in, tiff_handle& t) {
  // The handle goes into the caller's variable, since the caller reads pixels from it after the
  // tags. Callers declare the source before the handle, so the handle is destroyed first.
  t = open(s, in);
  if (!t) return make_error(joined(s.messages));
  const tags tg = read_tags(t.get());
  if (!size_ok(tg, s)) return make_error(joined(s.messages));
  return tg;
}

}  // namespace

void report_library(const log::log& g) {
  if (!tiff_library()) log::report_library(g, tiff_so.lib());
}

result<image_info> read_tiff_header(const input& in) {
  source s;
  tiff_handle t;
  auto tg = open_with_tags(s, in, t);
  if (!tg) return tg.err();
  const layout l = layout_of(*tg);
  // No pixels are read here, so an RGBA layout is reported as having alpha; load_tiff may find the
  // same image opaque and report none.
  return info_of(*tg, l, l.alpha || !l.direct);
}

result<image> load_tiff(const log::log& g, const resource::locator::locator& loc, const input& in,
                        get_icc_profile icc) {
  report_library(g);
  source s;
  tiff_handle t;
  auto opened = open_with_tags(s, in, t);
  if (!opened) return opened.err();
  const tags& tg = *opened;
  const layout l = layout_of(tg);
  decoded d;
  if (!(l.direct ? read_direct(t.get(), tg, l, d, s) : read_rgba(t.get(), tg, d))) return make_error(joined(s.messages));
  std::optional<bytes::bytes> profile;
  uint32_t count = 0;
  void* data = nullptr;
  // The profile memory belongs to the handle, so it is read before t.reset() closes it.
  if (icc == get_icc_profile::get_icc_profile && tiff_lib().get_field(t.get(), TIFFTAG_ICCPROFILE, &count, &data) &&
      count > 0)
    profile = bytes::from_string(std::string_view(static_cast<const char*>(data), count));
  t.reset();

  image_data_normal out;
  // Samples stored with white as zero are left as they are and only marked; what the RGBA
  // conversion yields has normal polarity.
  out.image_data_polarity = l.direct && l.inverted ? image_polarity::image_polarity_inverted
                                                   : image_polarity::image_polarity_normal;
  auto buffer = [&](std::string bytes_) -> image_buffer {
    auto b = bytes::adopt(std::move(bytes_));
    if (l.bits == 1) return image_buffer_1_bit{b};
    if (l.bits == 16) return image_buffer_16_bit_be{b};
    return image_buffer_8_bit{b};
  };
  out.image_data_buffer = buffer(std::move(d.colour));
  if (d.has_alpha) out.image_data_alpha = buffer(std::move(d.alpha));
  if (profile) {
    // The expected space follows the decoded samples, not the file's photometric tag: a CMYK file
    // that went through RGBA is matched against RGB.
    const auto expected = l.components == image_color_components::image_color_components_cmyk
                              ? lcms::color_space::color_space_cmyk
                          : l.components == image_color_components::image_color_components_gray
                              ? lcms::color_space::color_space_gray
                              : lcms::color_space::color_space_rgb;
    out.image_data_icc_profile = embedded_profile(g, file_context(loc), *profile, expected);
  }
  return image{info_of(tg, l, d.has_alpha), std::move(out)};
}

}  // namespace zelvar::image::tiff
