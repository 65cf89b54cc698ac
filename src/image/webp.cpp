/*
 * Reads a WebP image's metadata, or its first frame as separate RGB and alpha planes. read_header
 * serves both entry points: it demultiplexes the bytes, checks the canvas size and gathers the
 * optional chunks. A load passes the resulting header to first_frame_rgba, which picks the
 * animation or the still decoder and refuses a frame whose size differs from the header's. The
 * demultiplexer and decoders work on the caller's bytes without owning them, so those bytes must
 * stay alive throughout.
 */
#include "image/webp.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>

#include "image/exif.h"
#include "image/lcms.h"

namespace zelvar::image::webp {

namespace {

constexpr const char* webp_error_message = "Could not load WebP file";

struct demux_deleter {
  void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};
using demux_handle = std::unique_ptr<WebPDemuxer, demux_deleter>;

struct anim_deleter {
  void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};

// Pixels from WebPDecodeRGBA are allocated by libwebp and must go back through its own free
// function.
struct free_deleter {
  void operator()(uint8_t* p) const { WebPFree(p); }
};

// The WebPData struct only points at the bytes, so data must outlive the returned handle.
demux_handle open_demux(const bytes::bytes& data) {
  WebPData w{data.data(), static_cast<size_t>(data.length())};
  return demux_handle(WebPDemux(&w));
}

// Takes the first chunk of that name; a missing one gives nullopt, which callers treat as
// ordinary. The iterator is released only after its bytes have been read.
std::optional<bytes::bytes> chunk(WebPDemuxer* d, const char* name) {
  WebPChunkIterator it;
  if (!WebPDemuxGetChunk(d, name, 1, &it)) return std::nullopt;
  auto out = bytes::from_string(std::string_view(reinterpret_cast<const char*>(it.chunk.bytes), it.chunk.size));
  WebPDemuxReleaseChunkIterator(&it);
  return out;
}

// What first_frame_rgba and load_webp need to know; the dimensions here also fix the size of the
// decoded pixel string.
struct header {
  image_info info;
  bool animated = false;
  std::optional<bytes::bytes> icc;
};

// One demultiplexing serves the header, the EXIF block and, when asked
// for, the ICC profile.
result<header> read_header(const bytes::bytes& data, get_icc_profile icc) {
  demux_handle d = open_demux(data);
  if (!d) return make_error(webp_error_message);
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(data.data(), static_cast<size_t>(data.length()), &features) != VP8_STATUS_OK)
    return make_error(webp_error_message);
  header h;
  // The canvas: what an animated file's first frame is composited on.
  const int width = static_cast<int>(WebPDemuxGetI(d.get(), WEBP_FF_CANVAS_WIDTH));
  const int height = static_cast<int>(WebPDemuxGetI(d.get(), WEBP_FF_CANVAS_HEIGHT));
  // Four bytes per pixel must fit a signed 32-bit count. The product is formed in 64 bits, so a
  // canvas of 40000 by 20000 gives 3200000000 and is refused instead of wrapping.
  if (!check_image_size(width, height, webp_error_message) || int64_t{width} * height * 4 > 2147483647)
    return make_error(webp_error_message);
  h.animated = features.has_animation != 0;
  h.info.image_width = width;
  h.info.image_height = height;
  h.info.image_has_alpha = features.has_alpha != 0;
  h.info.image_compression =
      features.format == 1 ? image_compression::compression_lossy : image_compression::compression_lossless;
  // An absent or unreadable EXIF block is no failure: resolution and orientation keep their
  // defaults.
  if (auto exif_block = chunk(d.get(), "EXIF")) {
    if (auto e = exif::read_exif(*exif_block)) {
      h.info.image_dpi = zelvar::image::exif_dpi(*e);
      h.info.image_orientation = zelvar::image::exif_orientation(*e);
    }
  }
  if (icc == get_icc_profile::get_icc_profile) h.icc = chunk(d.get(), "ICCP");
  return h;
}

// The first frame as RGBA on the canvas.
std::optional<std::string> first_frame_rgba(const bytes::bytes& data, const header& h) {
  const size_t size = size_t(h.info.image_width) * size_t(h.info.image_height) * 4;
  if (h.animated) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return std::nullopt;
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    WebPData w{data.data(), static_cast<size_t>(data.length())};
    std::unique_ptr<WebPAnimDecoder, anim_deleter> dec(WebPAnimDecoderNew(&w, &options));
    if (!dec) return std::nullopt;
    WebPAnimInfo info;
    // The copy below takes size bytes computed from the header, so a canvas of other dimensions
    // must be refused before it.
    if (!WebPAnimDecoderGetInfo(dec.get(), &info) || int(info.canvas_width) != h.info.image_width ||
        int(info.canvas_height) != h.info.image_height)
      return std::nullopt;
    uint8_t* frame = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(dec.get(), &frame, &timestamp) || !frame) return std::nullopt;
    // The frame buffer belongs to the decoder and goes away with it, hence the copy into a string.
    return std::string(reinterpret_cast<const char*>(frame), size);
  }
  int width = 0, height = 0;
  std::unique_ptr<uint8_t, free_deleter> pixels(
      WebPDecodeRGBA(data.data(), static_cast<size_t>(data.length()), &width, &height));
  // As with the animation, the dimensions must match before size bytes are copied from the
  // decoder's buffer.
  if (!pixels || width != h.info.image_width || height != h.info.image_height) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(pixels.get()), size);
}

}  // namespace

result<image_info> read_webp_header(const input& in) {
  auto data = input_bytes(in);
  if (!data) return data.err();
  auto h = read_header(*data, get_icc_profile::ignore_icc_profile);
  if (!h) return h.err();
  return h->info;
}

result<image> load_webp(const log::log& g, const resource::locator::locator& loc, const input& in,
                        get_icc_profile icc) {
  auto data = input_bytes(in);
  if (!data) return data.err();
  auto h = read_header(*data, icc);
  if (!h) return h.err();
  auto rgba = first_frame_rgba(*data, *h);
  if (!rgba) return make_error(webp_error_message);
  // The decoders produce interleaved RGBA, while the image record holds colour and alpha apart;
  // the header's alpha flag is passed along, and a missing alpha plane leaves the image without
  // one.
  auto split = rgba_to_rgb(h->info.image_width, h->info.image_height, bytes::adopt(std::move(*rgba)), h->info.image_has_alpha);
  if (!split) return make_error(webp_error_message);
  image_data_normal out;
  out.image_data_buffer = image_buffer_8_bit{std::move(split->rgb)};
  if (split->alpha) out.image_data_alpha = image_buffer_8_bit{std::move(*split->alpha)};
  if (h->icc)
    out.image_data_icc_profile = embedded_profile(g, file_context(loc), *h->icc, lcms::color_space::color_space_rgb);
  return image{h->info, std::move(out)};
}

}  // namespace zelvar::image::webp
