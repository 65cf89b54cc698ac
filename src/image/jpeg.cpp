/*
 * Reads, decodes, encodes and losslessly recodes JPEG data held in memory by driving libjpeg.
 * Decoding and encoding fill a plain job struct and pass it to a run function that holds the
 * library objects and the setjmp point; the result is built from the job once that function has
 * returned. A header read produces a description, and the later pass-through or pixel decode takes
 * size, components, polarity and profile from it rather than from the file. A library error jumps
 * back into the run function and comes out as false, which the public functions turn into an
 * error, false or an empty optional.
 */
#include "image/jpeg.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include "image/exif.h"
#include "image/lcms.h"

namespace zelvar::image::jpeg {

namespace {

constexpr const char* jpeg_error_message = "Could not load JPEG file";
// A progressive file may declare scan after scan of a few bytes each, each
// costing a pass over the whole coefficient buffer.
constexpr int max_scans = 1000;
// What the library may allocate for itself (coefficient buffers of
// progressive files, recoding).
constexpr long max_library_memory = 1L << 30;
// A chunk's sequence number is a single byte, so 255 is the highest possible. The arrays below
// have one extra slot so that the number can be the index.
constexpr int max_icc_chunks = 255;

// The error manager: every library error jumps back to the operation.
struct error_manager {
  // Must stay the first member: error_exit gets only the library's pointer to it and casts that
  // back to the whole struct.
  jpeg_error_mgr pub;
  jmp_buf jump;
};

// Replaces the library's default handler, which would end the process. The jump runs no
// destructors, so nothing between the setjmp and a library call may own memory through a C++
// object.
void error_exit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<error_manager*>(cinfo->err)->jump, 1); }
void output_message(j_common_ptr) {}

// The library calls this as it works through the file. Scan 1000 still passes and scan 1001 ends
// the decode.
void progress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  // The error code has no effect beyond triggering the jump, since no message is ever formatted or
  // shown.
  if (d->input_scan_number > max_scans) ERREXIT(cinfo, JERR_NOT_COMPILED);
}

// The standard table has to be filled in first, because it would overwrite the two handlers set
// after it.
void init_errors(error_manager& err, jpeg_progress_mgr& monitor) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = error_exit;
  // The default handler prints warnings about damaged data to stderr.
  err.pub.output_message = output_message;
  monitor.progress_monitor = progress;
}

// A source over the whole byte string: asking for more is an error.
void init_source(j_decompress_ptr) {}
boolean fill_input_buffer(j_decompress_ptr cinfo) {
  ERREXIT(cinfo, JERR_INPUT_EMPTY);
  // Not reached, as ERREXIT jumps away; the signature needs a return value.
  return FALSE;
}
// Called to pass over segments the library does not want. With 10 bytes left, a skip of 9 leaves
// one byte and a skip of 10 is already an error.
void skip_input_data(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* src = cinfo->src;
  if (count <= 0) return;
  // Reaching the end by a skip is as much an early end as asking for more.
  if (static_cast<unsigned long>(count) >= src->bytes_in_buffer) ERREXIT(cinfo, JERR_INPUT_EMPTY);
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<size_t>(count);
}
void term_source(j_decompress_ptr) {}

// Nothing is copied: both the bytes and the source struct must outlive the decompression object.
void set_memory_source(j_decompress_ptr cinfo, jpeg_source_mgr* src, const uint8_t* data, size_t size) {
  src->init_source = init_source;
  src->fill_input_buffer = fill_input_buffer;
  src->skip_input_data = skip_input_data;
  src->resync_to_restart = jpeg_resync_to_restart;
  src->term_source = term_source;
  src->next_input_byte = data;
  src->bytes_in_buffer = size;
  cinfo->src = src;
}

// Everything the decompression sequence reads and writes: plain data only,
// since the library leaves by longjmp. The caller frees the allocations.
struct decode_job {
  // Borrowed from the caller's byte string, not freed with the other pointers.
  const uint8_t* data;
  size_t size;
  bool want_icc;
  // False stops after the header and collects its markers; true ignores the markers and reads the
  // pixel rows.
  bool decode;
  int width, height, components;
  bool progressive;
  // Raw JFIF values: unit 1 is per inch, 2 per centimetre, and 0 gives just an aspect ratio.
  int density_unit, x_density, y_density;
  // A malloc'd copy of the whole segment, including its six-byte "Exif" prefix.
  uint8_t* exif;
  size_t exif_length;
  // ICC chunks by sequence number (1 to 255).
  uint8_t* icc_chunk[max_icc_chunks + 1];
  size_t icc_length[max_icc_chunks + 1];
  // The total that the first chunk claims; 0 until one has been seen.
  int icc_count;
  // Set when the chunks contradict each other. The profile is then dropped, but the image still
  // loads.
  bool icc_given_up;
  // Stays null when the rows went into destination, which is how load_jpeg_pixels tells that the
  // size matched.
  uint8_t* pixels;
  // Where to decode when the caller holds a buffer of the expected size
  // (the header's), saving a copy of the whole image; else pixels is
  // allocated here.
  uint8_t* destination;
  size_t destination_size;
  // Set after the last row, so it stays false when the component count is unsupported.
  bool rows_read;
};

// Works in 64 bits and checks the pixel count before multiplying by the components. The last bound
// keeps byte sizes within an int: 30000 by 20000 with 4 components is 2,400,000,000 bytes and is
// refused.
bool size_fits(int64_t width, int64_t height, int64_t components) {
  return width > 0 && height > 0 && width * height <= max_image_pixels && width * height * components <= 2147483647;
}

// Must run before the decompressor is destroyed, since the marker list lives in its memory. Each
// copy is stored in the job as soon as it is allocated, so a jump out of here leaves it for
// decode_run to free.
void collect_markers(decode_job* job, j_decompress_ptr cinfo) {
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
    // Other data, such as XMP, also uses APP1, hence the prefix test. The length is compared first
    // so that memcmp stays inside the segment, and the first Exif block wins.
    if (m->marker == JPEG_APP0 + 1 && !job->exif && m->data_length >= 6 &&
        std::memcmp(m->data, "Exif\0\0", 6) == 0) {
      job->exif = static_cast<uint8_t*>(std::malloc(m->data_length));
      if (!job->exif) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
      std::memcpy(job->exif, m->data, m->data_length);
      job->exif_length = m->data_length;
    } else if (m->marker == JPEG_APP0 + 2 && job->want_icc && !job->icc_given_up && m->data_length >= 14 &&
               std::memcmp(m->data, "ICC_PROFILE\0", 12) == 0) {
      // The 12-byte identifier is followed by one byte of sequence number and one of chunk count,
      // which makes the 14 bytes skipped below.
      const int sequence = m->data[12], count = m->data[13];
      if (job->icc_count == 0) job->icc_count = count;
      // Chunks may come in any order: with a count of 3, the sequence 1, 3, 2 is fine. A second 2,
      // a 4, a 0 or a chunk claiming another count gives the profile up.
      if (count != job->icc_count || sequence == 0 || sequence > count || job->icc_chunk[sequence]) {
        job->icc_given_up = true;
        continue;
      }
      const size_t length = m->data_length - 14;
      // malloc(0) may return null, which would look like a lack of memory here and like a missing
      // chunk in assembled_icc.
      job->icc_chunk[sequence] = static_cast<uint8_t*>(std::malloc(length ? length : 1));
      if (!job->icc_chunk[sequence]) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
      std::memcpy(job->icc_chunk[sequence], m->data + 14, length);
      job->icc_length[sequence] = length;
    }
  }
}

// The library sequence; false on any failure. Nothing here has a destructor.
bool run_decompress(decode_job* job) {
  jpeg_decompress_struct cinfo;
  error_manager err;
  jpeg_progress_mgr monitor;
  jpeg_source_mgr source;
  // Zeroed, a failed creation leaves nothing for the destruction to free.
  std::memset(&cinfo, 0, sizeof cinfo);
  init_errors(err, monitor);
  // Must be set before creation, which can itself report an error.
  cinfo.err = &err.pub;
  // Any later library error lands here. The job belongs to the caller, so whatever was already
  // stored in it survives the jump and is freed there.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  // Set after creation, because creating the object clears this field.
  cinfo.progress = &monitor;
  cinfo.mem->max_memory_to_use = max_library_memory;
  set_memory_source(&cinfo, &source, job->data, job->size);
  // The library discards markers it was not told to keep, so this has to come before the header is
  // read. Decoding needs none: the description already holds what they said.
  if (!job->decode) {
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    if (job->want_icc) jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
  }
  jpeg_read_header(&cinfo, TRUE);
  // Works out the output size and component count without starting the decompression, so a header
  // read stays cheap.
  jpeg_calc_output_dimensions(&cinfo);
  job->width = static_cast<int>(cinfo.output_width);
  job->height = static_cast<int>(cinfo.output_height);
  job->components = cinfo.output_components;
  // Refuses an oversized image before jpeg_start_decompress allocates its working buffers.
  if (!size_fits(cinfo.output_width, cinfo.output_height, cinfo.output_components)) ERREXIT(&cinfo, JERR_IMAGE_TOO_BIG);
  if (!job->decode) {
    // A sequential file can also have several scans, one per component for example, so the scan
    // count alone does not make a file progressive.
    job->progressive = jpeg_has_multiple_scans(&cinfo) && cinfo.progressive_mode;
    job->density_unit = cinfo.density_unit;
    job->x_density = cinfo.X_density;
    job->y_density = cinfo.Y_density;
    collect_markers(job, &cinfo);
    // jpeg_finish_decompress would raise an error here, as decompression was never started;
    // destroying the object releases everything.
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  jpeg_start_decompress(&cinfo);
  const int components = cinfo.output_components;
  // With any other component count no row is read, and jpeg_finish_decompress then fails for want
  // of scanlines.
  if ((components == 1 || components == 3 || components == 4) &&
      size_fits(cinfo.output_width, cinfo.output_height, components)) {
    const size_t row = size_t(cinfo.output_width) * size_t(components);
    job->width = static_cast<int>(cinfo.output_width);
    job->height = static_cast<int>(cinfo.output_height);
    job->components = components;
    uint8_t* target = job->destination;
    // The caller's buffer is used only if its size is exactly the bytes about to be written;
    // otherwise the rows go to an allocation of their own.
    if (!target || job->destination_size != row * cinfo.output_height) {
      job->pixels = static_cast<uint8_t*>(std::malloc(row * cinfo.output_height));
      if (!job->pixels) ERREXIT(&cinfo, JERR_OUT_OF_MEMORY);
      target = job->pixels;
    }
    // The library advances output_scanline itself, which both moves the target row and ends the
    // loop.
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW at = target + row * cinfo.output_scanline;
      jpeg_read_scanlines(&cinfo, &at, 1);
    }
    job->rows_read = true;
  }
  // Reads on to the end-of-image marker, so a file cut off after its last row still fails.
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// Owns what run_decompress mallocs. Keeping the destructor out here, in the caller's frame, means
// that a longjmp never passes over it. The byte string given to the constructor must outlive the
// run.
struct decode_run {
  decode_job job{};
  bool ok = false;
  decode_run(const bytes::bytes& data, bool decode, bool want_icc, uint8_t* destination = nullptr,
             size_t destination_size = 0) {
    job.destination = destination;
    job.destination_size = destination_size;
    job.data = data.data();
    job.size = static_cast<size_t>(data.length());
    job.decode = decode;
    job.want_icc = want_icc;
    // Empty data never reaches the library and simply leaves ok false.
    ok = data.length() > 0 && run_decompress(&job);
  }
  ~decode_run() {
    std::free(job.exif);
    std::free(job.pixels);
    // Unused slots, including index 0, are null, and freeing null does nothing.
    for (auto* chunk : job.icc_chunk) std::free(chunk);
  }
  // A copy would free the same allocations twice.
  decode_run(const decode_run&) = delete;
  decode_run& operator=(const decode_run&) = delete;
};

// Joins the chunks in sequence order, whatever their order in the file. One gap loses the whole
// profile: a count of 3 with chunks 1 and 3 present gives nothing.
std::optional<bytes::bytes> assembled_icc(const decode_job& job) {
  if (job.icc_given_up || job.icc_count < 1) return std::nullopt;
  std::string out;
  for (int i = 1; i <= job.icc_count; ++i) {
    if (!job.icc_chunk[i]) return std::nullopt;
    out.append(reinterpret_cast<const char*>(job.icc_chunk[i]), job.icc_length[i]);
  }
  if (out.empty()) return std::nullopt;
  return bytes::adopt(std::move(out));
}

// Converts to dots per inch, cutting off the fraction: 118 per centimetre is 299.72 and becomes
// 299.
dpi jfif_dpi(const decode_job& job) {
  int x = 0, y = 0;
  if (job.density_unit == 2) {
    x = static_cast<int>(job.x_density * 2.54);
    y = static_cast<int>(job.y_density * 2.54);
  } else if (job.density_unit == 1) {
    x = job.x_density;
    y = job.y_density;
  }
  // One value out of range resets both, so 300 by 0 becomes 0 by 0.
  if (x < 1 || x > 32767 || y < 1 || y > 32767) x = y = 0;
  return make_dpi(x, y);
}

// Destination into an output buffer, through a staging area of our own.
struct destination {
  // Must stay first, because the callbacks cast cinfo->dest back to the whole struct.
  jpeg_destination_mgr pub;
  bulkio::buffer::bulkio_buffer* out;
  // At 64 KiB this is large for a stack, so the callers allocate the struct on the heap.
  JOCTET area[65536];
};

void init_destination(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<destination*>(cinfo->dest);
  d->pub.next_output_byte = d->area;
  d->pub.free_in_buffer = sizeof d->area;
}
// Called when the area is full. The library does not keep free_in_buffer current at this point, so
// the whole area is written regardless of it.
boolean empty_output_buffer(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<destination*>(cinfo->dest);
  if (d->out->write(reinterpret_cast<const char*>(d->area), sizeof d->area) != bulkio::bulkio_result::ok)
    ERREXIT(cinfo, JERR_FILE_WRITE);
  d->pub.next_output_byte = d->area;
  d->pub.free_in_buffer = sizeof d->area;
  return TRUE;
}
// Writes the partly filled last area: with 60000 bytes free, the remaining 5536 go out. An error
// jump bypasses this call, so after a failure the output may hold an incomplete file.
void term_destination(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<destination*>(cinfo->dest);
  const size_t used = sizeof d->area - d->pub.free_in_buffer;
  if (used && d->out->write(reinterpret_cast<const char*>(d->area), used) != bulkio::bulkio_result::ok)
    ERREXIT(cinfo, JERR_FILE_WRITE);
}

void set_destination(j_compress_ptr cinfo, destination* d, bulkio::buffer::bulkio_buffer* out) {
  d->out = out;
  d->pub.init_destination = init_destination;
  d->pub.empty_output_buffer = empty_output_buffer;
  d->pub.term_destination = term_destination;
  cinfo->dest = &d->pub;
}

struct encode_job {
  int width, height, components, bits;
  // Bytes from one source row to the next; may be more than the samples of a row take.
  int64_t stride;
  // Takes effect only with 3 components of 8 bits.
  bool bgrx;
  int x_density, y_density, quality;
  const uint8_t* pixels;
  const uint8_t* icc;
  size_t icc_length;
  bulkio::buffer::bulkio_buffer* out;
  destination* dest;
  uint8_t* row;  // one converted row, malloc'd by the caller
};

// The staging area and the row buffer belong to the caller, so jumping out of here leaks neither.
bool run_compress(encode_job* job) {
  jpeg_compress_struct cinfo;
  error_manager err;
  jpeg_progress_mgr monitor;
  std::memset(&cinfo, 0, sizeof cinfo);
  init_errors(err, monitor);
  cinfo.err = &err.pub;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  set_destination(&cinfo, job->dest, job->out);
  cinfo.image_width = static_cast<JDIMENSION>(job->width);
  cinfo.image_height = static_cast<JDIMENSION>(job->height);
  cinfo.input_components = job->components;
  // Must be set before jpeg_set_defaults, which chooses the file's colour space and sampling from
  // it. Two components end up as JCS_UNKNOWN and are stored without colour conversion.
  cinfo.in_color_space = job->components == 1   ? JCS_GRAYSCALE
                         : job->components == 3 ? JCS_RGB
                         : job->components == 4 ? JCS_CMYK
                                                : JCS_UNKNOWN;
  jpeg_set_defaults(&cinfo);
  // Has to follow jpeg_set_defaults, which resets the density fields.
  if (job->x_density > 0 && job->y_density > 0) {
    cinfo.density_unit = 1;
    cinfo.X_density = static_cast<UINT16>(job->x_density);
    cinfo.Y_density = static_cast<UINT16>(job->y_density);
  }
  // TRUE limits the quantisation values to what a baseline decoder accepts, even at very low
  // quality.
  jpeg_set_quality(&cinfo, job->quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // A marker's two-byte length counts itself, leaving 65533 bytes of payload. A profile of 65519
  // bytes therefore fits and one of 65520 is omitted. Markers must be written between the start of
  // compression and the first row.
  if (job->icc && job->icc_length > 0 && job->icc_length + 14 <= 65533) {
    jpeg_write_m_header(&cinfo, JPEG_APP0 + 2, static_cast<unsigned>(job->icc_length + 14));
    static const char header[] = "ICC_PROFILE";
    // Twelve bytes are the eleven letters and the terminating zero, the same identifier
    // collect_markers looks for.
    for (int i = 0; i < 12; ++i) jpeg_write_m_byte(&cinfo, header[i]);
    // Chunk 1 of 1.
    jpeg_write_m_byte(&cinfo, 1);
    jpeg_write_m_byte(&cinfo, 1);
    for (size_t i = 0; i < job->icc_length; ++i) jpeg_write_m_byte(&cinfo, job->icc[i]);
  }
  const size_t samples = size_t(job->width) * size_t(job->components);
  if (job->bits == 8 || job->bits == 16) {
    for (int y = 0; y < job->height; ++y) {
      const uint8_t* src = job->pixels + job->stride * y;
      // The library does not modify input rows, so casting away const is harmless, and samples
      // already in the right form are passed without a copy.
      JSAMPROW row = const_cast<JSAMPROW>(src);
      if (job->bgrx && job->components == 3 && job->bits == 8) {
        for (int x = 0; x < job->width; ++x) {
          // Four source bytes become three: 10, 20, 30 and an unused byte are written as 30, 20,
          // 10.
          job->row[x * 3] = src[x * 4 + 2];
          job->row[x * 3 + 1] = src[x * 4 + 1];
          job->row[x * 3 + 2] = src[x * 4];
        }
        row = job->row;
      } else if (job->bits == 16) {
        for (size_t i = 0; i < samples; ++i) job->row[i] = src[i * 2];
        row = job->row;
      }
      jpeg_write_scanlines(&cinfo, &row, 1);
    }
  }
  // Without rows finishing fails (too few scanlines), as it should.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// Carries the quantised coefficients from one file to the other without turning them into pixels,
// which is why nothing is lost. The compressor is given no scan script, so it writes a sequential
// file. Exif and ICC markers are not carried over.
bool run_recode(const uint8_t* data, size_t size, bulkio::buffer::bulkio_buffer* out, destination* dest) {
  jpeg_decompress_struct din;
  jpeg_compress_struct cout;
  error_manager derr, cerr;
  jpeg_progress_mgr dmon, cmon;
  jpeg_source_mgr source;
  init_errors(derr, dmon);
  init_errors(cerr, cmon);
  // Zeroed, an object that was never created is nothing to destroy, so one
  // recovery point may destroy both.
  std::memset(&din, 0, sizeof din);
  std::memset(&cout, 0, sizeof cout);
  din.err = &derr.pub;
  cout.err = &cerr.pub;
  // setjmp may only stand alone in a condition, so each side gets its own.
  if (setjmp(derr.jump)) {
    jpeg_destroy_compress(&cout);
    jpeg_destroy_decompress(&din);
    return false;
  }
  if (setjmp(cerr.jump)) {
    jpeg_destroy_compress(&cout);
    jpeg_destroy_decompress(&din);
    return false;
  }
  jpeg_create_decompress(&din);
  jpeg_create_compress(&cout);
  din.progress = &dmon;
  din.mem->max_memory_to_use = max_library_memory;
  set_memory_source(&din, &source, data, size);
  set_destination(&cout, dest, out);
  jpeg_read_header(&din, TRUE);
  // The output dimensions have not been calculated on this path, so the check uses the file's own,
  // ahead of the large coefficient buffers.
  if (!size_fits(din.image_width, din.image_height, din.num_components)) ERREXIT(&din, JERR_IMAGE_TOO_BIG);
  // The arrays belong to the decompressor, which must stay alive until the compressor has
  // finished.
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&din);
  jpeg_copy_critical_parameters(&din, &cout);
  jpeg_write_coefficients(&cout, coefficients);
  // The coefficient data is actually written here, so this must come before the decompressor is
  // finished and its arrays are released.
  jpeg_finish_compress(&cout);
  jpeg_finish_decompress(&din);
  jpeg_destroy_compress(&cout);
  jpeg_destroy_decompress(&din);
  return true;
}

image_data_normal data_of(const image_jpeg_desc& desc, image_buffer buffer) {
  image_data_normal data;
  data.image_data_polarity = desc.image_jpeg_polarity;
  data.image_data_buffer = std::move(buffer);
  data.image_data_icc_profile = desc.image_jpeg_icc_profile;
  return data;
}

}  // namespace

// Rejects component counts other than 1, 3 and 4. A bad or missing profile or Exif block does not
// fail the read by itself.
result<image_jpeg_desc> read_jpeg_header(const log::log& g, const resource::locator::locator& loc, const input& in,
                                         get_icc_profile icc) {
  auto data = input_bytes(in);
  if (!data) return make_error(jpeg_error_message);
  decode_run run(*data, false, icc == get_icc_profile::get_icc_profile);
  const decode_job& job = run.job;
  if (!run.ok || !(job.components == 1 || job.components == 3 || job.components == 4))
    return make_error(jpeg_error_message);
  image_jpeg_desc desc;
  image_info& info = desc.image_jpeg_info;
  info.image_width = job.width;
  info.image_height = job.height;
  info.image_color_components = job.components == 1   ? image_color_components::image_color_components_gray
                                : job.components == 4 ? image_color_components::image_color_components_cmyk
                                                      : image_color_components::image_color_components_rgb;
  info.image_has_alpha = false;
  info.image_depth = image_depth::depth_8bit;
  info.image_compression = image_compression::compression_lossy;
  // Four-component files store CMYK inverted, Adobe marker or not.
  desc.image_jpeg_polarity =
      job.components == 4 ? image_polarity::image_polarity_inverted : image_polarity::image_polarity_normal;
  desc.image_jpeg_progressive = job.progressive;
  if (auto profile = assembled_icc(job)) {
    const auto expected = job.components == 1   ? lcms::color_space::color_space_gray
                          : job.components == 4 ? lcms::color_space::color_space_cmyk
                                                : lcms::color_space::color_space_rgb;
    desc.image_jpeg_icc_profile = embedded_profile(g, file_context(loc), *profile, expected);
  }
  info.image_dpi = jfif_dpi(job);
  if (job.exif) {
    auto exif_data = exif::read_exif(
        bytes::from_string(std::string_view(reinterpret_cast<const char*>(job.exif), job.exif_length)));
    if (exif_data) {
      // The JFIF density takes precedence and Exif fills in only when it is unknown. The
      // orientation is taken from Exif in either case.
      if (std::holds_alternative<dpi_unknown>(info.image_dpi)) info.image_dpi = zelvar::image::exif_dpi(*exif_data);
      info.image_orientation = zelvar::image::exif_orientation(*exif_data);
    }
  }
  return desc;
}

// Decodes nothing: the file's bytes become the image buffer, described by the header read earlier.
result<image> load_jpeg_passthrough(const input& in, const image_jpeg_desc& desc) {
  auto data = input_bytes(in);
  if (!data) return data.err();
  return image{desc.image_jpeg_info, data_of(desc, image_buffer_jpeg{*data})};
}

result<image> load_jpeg_pixels(const input& in, const image_jpeg_desc& desc) {
  auto data = input_bytes(in);
  if (!data) return make_error(jpeg_error_message);
  const auto& info = desc.image_jpeg_info;
  const int components = info.image_color_components == image_color_components::image_color_components_gray   ? 1
                         : info.image_color_components == image_color_components::image_color_components_cmyk ? 4
                                                                                                              : 3;
  // The buffer is sized from the description, so the run can tell whether the file still yields
  // that many bytes.
  const int64_t expected = int64_t{info.image_width} * info.image_height * components;
  if (info.image_width <= 0 || info.image_height <= 0 || expected > 2147483647) return make_error(jpeg_error_message);
  bytes::bytes pixels = bytes::allocate(expected);
  decode_run run(*data, true, false, pixels.fill_data(), static_cast<size_t>(expected));
  if (!run.ok || !run.job.rows_read) return make_error(jpeg_error_message);
  // The bytes no longer match the header read earlier (a file changed or a
  // server answered differently): the image's size and components come from
  // that header, so pixels of another shape would be read past their end.
  if (run.job.pixels) return make_error(jpeg_error_message);
  return image{info, data_of(desc, image_buffer_8_bit{std::move(pixels)})};
}

// The pixels must cover height rows of stride bytes; this is not checked here. On false, some
// output may already have been written.
bool encode_jpeg(int width, int height, int64_t stride, int components, int bits, bool bgrx, int x_density,
                 int y_density, int quality, const uint8_t* pixels, const bytes::bytes& icc_profile,
                 bulkio::buffer::bulkio_buffer& out) {
  if (width <= 0 || height <= 0 || components < 1 || components > 4) return false;
  auto dest = std::make_unique<destination>();
  // Holds one converted row, with room for at least three bytes per pixel. It is owned here,
  // outside the function that a library error jumps within.
  std::unique_ptr<uint8_t, decltype(&std::free)> row(
      static_cast<uint8_t*>(std::malloc(size_t(width) * size_t(std::max(components, 3)))), &std::free);
  if (!row) return false;
  encode_job job{width, height, components, bits, stride, bgrx, x_density, y_density, quality, pixels,
                 icc_profile.data(), static_cast<size_t>(icc_profile.length()), &out, dest.get(), row.get()};
  return run_compress(&job);
}

result<bytes::bytes> compress_pixels_to_jpeg(int width, int height, int components, int bits,
                                             const std::optional<dpi>& resolution, int quality,
                                             const bytes::bytes& pixels) {
  if ((components != 1 && components != 3 && components != 4) || (bits != 8 && bits != 16))
    return make_error("could not compress to JPEG");
  // For example, 100 pixels of 3 components at 16 bits take 600 bytes per row, with no padding.
  const int64_t stride = int64_t{width} * components * bits / 8;
  // Extra bytes after the last row are allowed, missing ones are not.
  if (width <= 0 || height <= 0 || int64_t{pixels.length()} < stride * height)
    return make_error("could not compress to JPEG");
  // Without a resolution both stay 0, and encode_jpeg then writes no density.
  auto [x, y] = resolution ? dpi_values(*resolution) : std::pair<int, int>{0, 0};
  auto out = bulkio::buffer::new_memory_buffer(4096);
  if (!encode_jpeg(width, height, stride, components, bits, false, x, y, quality, pixels.data(), bytes::bytes(),
                   *out))
    return make_error("could not compress to JPEG");
  return out->contents();
}

// Does not test whether the input is progressive; a sequential file is recoded as well.
std::optional<bytes::bytes> recode_progressive_jpeg(const bytes::bytes& jpeg) {
  if (jpeg.empty()) return std::nullopt;
  auto out = bulkio::buffer::new_memory_buffer(4096);
  auto dest = std::make_unique<destination>();
  if (!run_recode(jpeg.data(), static_cast<size_t>(jpeg.length()), out.get(), dest.get())) return std::nullopt;
  return out->contents();
}

}  // namespace zelvar::image::jpeg
