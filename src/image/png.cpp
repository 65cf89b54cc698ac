/*
 * Decodes a PNG, or only its header, from memory or a stream through libpng. Both public functions
 * build a png_run, whose constructor fills a png_job and hands it to run_png; they read the
 * results from that job only when ok is true. The job is also what the read callback and the plane
 * allocation work on. A libpng error jumps back to the setjmp in run_png, so each buffer hangs off
 * the job or the png_run, whose destructor releases it whichever way the sequence ended.
 */
#include "image/png.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

#include "image/lcms.h"

namespace zelvar::image::png {

namespace {

constexpr const char* png_error_message = "Could not load PNG file";

// Everything the libpng sequence reads and writes. Plain data only: libpng
// leaves by longjmp, which must not skip a destructor, so the sequence below
// holds nothing that has one and the caller frees what it allocated.
struct png_job {
  // Input.
  const uint8_t* data;
  int64_t size;
  int64_t pos;
  // When set, the stream is the source and data, size and pos are unused; null selects the memory
  // input.
  std::istream* stream;
  bool decode;
  bool want_icc;
  // Header.
  png_uint_32 width, height;
  int bit_depth, color_type;
  // has_trns is filled in for header reads too, has_alpha only when decoding.
  bool has_trns, has_alpha;
  int channels;
  png_uint_32 phys_x, phys_y;
  int phys_unit;
  bool has_phys;
  // Set only when the samples were left uncorrected and chrm and gamma describe them.
  bool has_chrm;
  double chrm[8];
  double gamma;
  // Output: colour and alpha planes, allocated by the caller's function
  // (which must not throw) once the size is known; malloc'd scratch.
  bool (*allocate)(void* owner, int64_t color_size, int64_t alpha_size, uint8_t** color, uint8_t** alpha);
  void* owner;
  uint8_t* color;
  uint8_t* alpha;
  uint8_t* pixels;
  png_bytep* rows;
  // A copy of the embedded profile, because libpng's own goes away with its info struct.
  uint8_t* icc;
  png_uint_32 icc_length;
};

// libpng expects exactly count bytes from each call and has no way to be told of fewer, so both
// sources end in png_error when they run short.
void read_callback(png_structp png, png_bytep out, size_t count) {
  auto* job = static_cast<png_job*>(png_get_io_ptr(png));
  if (job->stream) {
    job->stream->read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
    if (static_cast<size_t>(job->stream->gcount()) != count) png_error(png, "unexpected end of data");
    return;
  }
  // A short read is an error: padding would pass a cut file off as a whole one.
  if (job->size - job->pos < static_cast<int64_t>(count)) png_error(png, "unexpected end of data");
  std::memcpy(out, job->data + job->pos, count);
  job->pos += static_cast<int64_t>(count);
}

// libpng requires that an error handler does not return. The message is dropped, since callers
// report one fixed text.
void error_callback(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void warning_callback(png_structp, png_const_charp) {}

// One row of interleaved colour and alpha into the two planes. Colour
// under alpha 0 is undefined in the file: white is predictable. The channel
// count is a template argument so that the compiler unrolls the pixel.
template <int channels>
void split_row(const uint8_t* p, uint8_t* c, uint8_t* a, png_uint_32 width) {
  for (png_uint_32 x = 0; x < width; ++x, p += channels + 1, c += channels) {
    // Alpha follows the colour samples: RGBA 10 20 30 0 becomes white with alpha 0, while 10 20 30
    // 1 keeps its colour.
    const uint8_t value = p[channels];
    a[x] = value;
    for (int k = 0; k < channels; ++k) c[k] = value == 0 ? 255 : p[k];
  }
}

// p points at the row numbered first, not at the start of the image, while the planes are indexed
// by the absolute row. That lets a one-row scratch buffer and a whole interleaved image share this
// code.
void split_rows(const png_job* job, const uint8_t* p, png_uint_32 first, png_uint_32 count) {
  // Widened to size_t so that the offsets below are not computed in 32 bits.
  const size_t width = job->width;
  for (png_uint_32 y = first; y < first + count; ++y, p += width * (job->channels + 1)) {
    uint8_t* c = job->color + y * width * job->channels;
    uint8_t* a = job->alpha + y * width;
    if (job->channels == 1)
      split_row<1>(p, c, a, job->width);
    else
      split_row<3>(p, c, a, job->width);
  }
}

// The libpng sequence; false on any failure. Nothing here has a destructor.
bool run_png(png_job* job) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, error_callback, warning_callback);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // Any png_error from here on lands in this branch. png and info were set before setjmp and do
  // not change until they are destroyed, so they can still be relied on here; locals modified
  // later cannot. Scratch memory is left to the job's owner.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, job, read_callback);
  // These limits apply to each side alone; the product of the sides is checked once the header is
  // read.
  png_set_user_limits(png, static_cast<png_uint_32>(max_image_pixels), static_cast<png_uint_32>(max_image_pixels));
  png_set_chunk_malloc_max(png, 0x10000000);
  // A count of zero sets the default for chunks libpng does not know: they are discarded.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  static const png_byte wanted[] = {'b', 'K', 'G', 'D', 0, 'c', 'H', 'R', 'M', 0, 'g', 'A', 'M', 'A', 0,
                                    'i', 'C', 'C', 'P', 0, 's', 'B', 'I', 'T', 0, 's', 'R', 'G', 'B', 0,
                                    'p', 'H', 'Y', 's', 0};
  // The count must match the table, whose entries are five bytes each: a four-letter name and its
  // terminating zero.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, wanted, 7);
  png_read_info(png, info);

  job->width = png_get_image_width(png, info);
  job->height = png_get_image_height(png, info);
  job->bit_depth = png_get_bit_depth(png, info);
  job->color_type = png_get_color_type(png, info);
  if (job->width == 0 || job->height == 0 ||
      static_cast<int64_t>(job->width) * static_cast<int64_t>(job->height) > max_image_pixels)
    png_error(png, "image too large");
  // Taken from the file as stored, before any transformation is requested.
  job->has_trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  job->has_phys = png_get_pHYs(png, info, &job->phys_x, &job->phys_y, &job->phys_unit) != 0;

  // A header read stops before any image data; what it needs has been copied into the job, so the
  // libpng structs can go.
  if (!job->decode) {
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
  }

  // The transformations requested from here on must all come before png_read_update_info, which
  // fixes the row layout.
  png_set_strip_16(png);
  job->has_alpha = (job->color_type & PNG_COLOR_MASK_ALPHA) != 0 || job->has_trns;
  if (job->color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  // Turns a transparent palette entry or key colour into a real alpha channel, which is why
  // has_alpha counts tRNS as well.
  if (job->has_trns) png_set_tRNS_to_alpha(png);
  const bool gray = job->color_type == PNG_COLOR_TYPE_GRAY || job->color_type == PNG_COLOR_TYPE_GRAY_ALPHA;
  // Low depths are scaled to the full range, not just unpacked: a 1-bit sample of 1 becomes 255.
  if (gray) png_set_expand_gray_1_2_4_to_8(png);
  // Palette images have been expanded to RGB above, so they count as three channels.
  job->channels = gray ? 1 : 3;

  const bool has_iccp = png_get_valid(png, info, PNG_INFO_iCCP) != 0;
  const bool has_srgb = png_get_valid(png, info, PNG_INFO_sRGB) != 0;
  double file_gamma = 0;
  if ((job->want_icc && has_iccp) || has_srgb) {
    // The profile is taken below; an sRGB chunk alone leaves no profile.
  } else if ((job->color_type & PNG_COLOR_MASK_COLOR) != 0 && png_get_valid(png, info, PNG_INFO_cHRM) &&
             png_get_gAMA(png, info, &file_gamma)) {
    double* c = job->chrm;
    png_get_cHRM(png, info, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]);
    job->gamma = file_gamma;
    job->has_chrm = true;
  } else if (png_get_gAMA(png, info, &file_gamma)) {
    // Without a usable profile or chromaticities, libpng itself corrects the samples to sRGB while
    // decoding. Gray files with a gAMA chunk come here even if they also have cHRM.
    png_set_gamma(png, PNG_DEFAULT_sRGB, file_gamma);
  }
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  job->width = png_get_image_width(png, info);
  job->height = png_get_image_height(png, info);

  const size_t pixel_size = static_cast<size_t>(job->channels + (job->has_alpha ? 1 : 0));
  const size_t row_size = job->width * pixel_size;
  // The buffers below are sized from row_size, so libpng must agree on it or it would write past
  // them. A row of 10 RGBA pixels has to be 40 bytes.
  if (png_get_rowbytes(png, info) != row_size) png_error(png, "unexpected row size");
  const int64_t count = int64_t{job->width} * job->height;
  if (!job->allocate(job->owner, count * job->channels, job->has_alpha ? count : 0, &job->color, &job->alpha))
    png_error(png, "out of memory");
  const size_t color_row = job->width * static_cast<size_t>(job->channels);
  if (!job->has_alpha) {
    // Rows land in the colour plane as they are: nothing to split.
    job->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * job->height));
    // The pointer is already stored in the job when the error jumps out, so nothing allocated so
    // far is lost.
    if (!job->rows) png_error(png, "out of memory");
    // The row pointers aim straight into the plane, and png_read_image runs all interlace passes
    // over them itself.
    for (png_uint_32 y = 0; y < job->height; ++y) job->rows[y] = job->color + y * color_row;
    png_read_image(png, job->rows);
  } else if (passes == 1) {
    // Each row is split while it is still in the cache; a second pass over
    // a whole interleaved image would cost as much as decoding it.
    job->pixels = static_cast<uint8_t*>(std::malloc(row_size));
    if (!job->pixels) png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < job->height; ++y) {
      png_read_row(png, job->pixels, nullptr);
      // The scratch row is reused, so it has to be split before the next read overwrites it.
      split_rows(job, job->pixels, y, 1);
    }
  } else {
    // Interlaced passes revisit every row, so the whole image is kept.
    job->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * job->height));
    job->pixels = static_cast<uint8_t*>(std::malloc(row_size * job->height));
    if (!job->rows || !job->pixels) png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < job->height; ++y) job->rows[y] = job->pixels + y * row_size;
    png_read_image(png, job->rows);
    split_rows(job, job->pixels, 0, job->height);
  }
  // Reads on to the end chunk, so a file cut off after its pixels still fails.
  png_read_end(png, nullptr);

  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 length = 0;
  if (job->want_icc && has_iccp && png_get_iCCP(png, info, &name, &compression, &profile, &length) && length > 0) {
    job->icc = static_cast<uint8_t*>(std::malloc(length));
    if (!job->icc) png_error(png, "out of memory");
    // Has to happen before the structs are destroyed below, as the profile memory belongs to info.
    std::memcpy(job->icc, profile, length);
    job->icc_length = length;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// Runs the sequence and frees its allocations on every way out.
struct png_run {
  // Zeroed, so freeing a buffer that was never allocated is a harmless free of null.
  png_job job{};
  bool ok = false;
  bytes::bytes color, alpha;
  png_run(const input& in, bool decode, bool want_icc) {
    job.allocate = &allocate_planes;
    // The plane callback gets this address back, which is also why the object cannot be copied; a
    // copy would free the scratch buffers twice as well.
    job.owner = this;
    if (const auto* data = std::get_if<bytes::bytes>(&in)) {
      job.data = data->data();
      job.size = data->length();
    } else {
      job.stream = std::get<std::istream*>(in);
    }
    job.decode = decode;
    job.want_icc = want_icc;
    // Runs last, when the planes it assigns through owner are constructed and the job is complete.
    ok = run_png(&job);
  }
  ~png_run() {
    std::free(job.pixels);
    std::free(job.rows);
    std::free(job.icc);
  }
  png_run(const png_run&) = delete;
  png_run& operator=(const png_run&) = delete;

  // Called from inside the libpng sequence, so nothing may be thrown.
  static bool allocate_planes(void* owner, int64_t color_size, int64_t alpha_size, uint8_t** c, uint8_t** a) noexcept {
    auto* run = static_cast<png_run*>(owner);
    try {
      run->color = bytes::allocate(color_size);
      if (alpha_size > 0) run->alpha = bytes::allocate(alpha_size);
    } catch (...) {
      // Only reported here; run_png raises the libpng error after this function has returned, so
      // the jump skips no destructor of its own.
      return false;
    }
    *c = run->color.fill_data();
    *a = run->alpha.fill_data();
    return true;
  }
};

dpi phys_dpi(const png_job& job) {
  if (!job.has_phys) return dpi_unknown{};
  // Pixels per metre become dots per inch with the fraction dropped: 2835 gives 72.009 and so 72.
  // Even the largest 32-bit value comes to about 109 million, which fits an int.
  if (job.phys_unit == PNG_RESOLUTION_METER)
    return make_dpi(static_cast<int>(static_cast<double>(job.phys_x) * 2.54 / 100.0),
                    static_cast<int>(static_cast<double>(job.phys_y) * 2.54 / 100.0));
  // Without a unit the numbers are passed on as they are; the bound keeps the casts to int in
  // range.
  if (job.phys_unit == PNG_RESOLUTION_UNKNOWN && job.phys_x <= 0x7fffffff && job.phys_y <= 0x7fffffff)
    return make_dpi(static_cast<int>(job.phys_x), static_cast<int>(job.phys_y));
  return dpi_unknown{};
}

image_info info_of(const png_job& job) {
  image_info info;
  info.image_width = static_cast<int>(job.width);
  info.image_height = static_cast<int>(job.height);
  info.image_dpi = phys_dpi(job);
  const bool gray = job.color_type == PNG_COLOR_TYPE_GRAY || job.color_type == PNG_COLOR_TYPE_GRAY_ALPHA;
  info.image_color_components = gray ? image_color_components::image_color_components_gray
                                     : image_color_components::image_color_components_rgb;
  // Worked out again because has_alpha is not set after a header read.
  info.image_has_alpha = (job.color_type & PNG_COLOR_MASK_ALPHA) != 0 || job.has_trns;
  // Describes the decoded samples, not the file: a 16-bit or 1-bit PNG is reported as 8-bit too.
  info.image_depth = image_depth::depth_8bit;
  info.image_compression = image_compression::compression_lossless;
  return info;
}

}  // namespace

result<image_info> read_png_header(const input& in) {
  png_run run(in, false, false);
  if (!run.ok) return make_error(png_error_message);
  return info_of(run.job);
}

result<image> load_png(const log::log& g, const png_source& source, const input& in, get_icc_profile icc) {
  png_run run(in, true, icc == get_icc_profile::get_icc_profile);
  if (!run.ok) return make_error(png_error_message);
  const png_job& job = run.job;
  const int channels = job.channels;
  image_data_normal data;
  // The planes move out of run here; afterwards only the job's header fields, profile and
  // chromaticities are used.
  if (job.has_alpha) data.image_data_alpha = image_buffer_8_bit{std::move(run.alpha)};
  data.image_data_buffer = image_buffer_8_bit{std::move(run.color)};

  if (job.icc) {
    bytes::bytes profile_bytes = bytes::from_string(
        std::string_view(reinterpret_cast<const char*>(job.icc), job.icc_length));
    const log::log_context context =
        std::holds_alternative<png_source_locator>(source)
            ? file_context(std::get<png_source_locator>(source).loc)
            : log::log_context{log::font_family{std::get<png_source_font>(source).family}};
    // The expected colour space follows the decoded channels, so a palette image needs an RGB
    // profile.
    data.image_data_icc_profile = embedded_profile(
        g, context, profile_bytes,
        channels == 1 ? lcms::color_space::color_space_gray : lcms::color_space::color_space_rgb);
  } else if (job.has_chrm) {
    const double* c = job.chrm;
    data.image_data_icc_profile =
        png_chrm{static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
                 static_cast<float>(c[3]), static_cast<float>(c[4]), static_cast<float>(c[5]),
                 static_cast<float>(c[6]), static_cast<float>(c[7]), static_cast<float>(job.gamma)};
  }
  return image{info_of(job), std::move(data)};
}

}  // namespace zelvar::image::png
