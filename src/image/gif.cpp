/*
 * Feeds GIFLIB from memory or a stream through one read callback and walks the file's records
 * until the first image descriptor. Extensions met on the way are scanned for a transparent index,
 * since that block precedes the image it applies to. The header and full loads share this walk and
 * differ only in whether the pixel rows are decoded, so both report the same size and
 * transparency.
 */
#include "image/gif.h"

#include <gif_lib.h>

#include <cstring>
#include <memory>
#include <string>

namespace zelvar::image::gif {

namespace {

constexpr const char* gif_error_message = "Could not load GIF file";

// Source state for the callback. A non-null stream takes precedence; otherwise pos advances
// through data and never passes size.
struct reader {
  const uint8_t* data = nullptr;
  int64_t size = 0;
  int64_t pos = 0;
  std::istream* stream = nullptr;
};

// Returns the number of bytes delivered. A short count at the end of the input is how GIFLIB
// learns that the data ran out.
int read_fn(GifFileType* gif, GifByteType* out, int count) {
  auto* r = static_cast<reader*>(gif->UserData);
  if (count <= 0) return 0;
  if (r->stream) {
    r->stream->read(reinterpret_cast<char*>(out), count);
    return static_cast<int>(r->stream->gcount());
  }
  const int64_t n = std::min<int64_t>(count, r->size - r->pos);
  // An empty input has no data pointer at all, which memcpy may not be given.
  if (n > 0) std::memcpy(out, r->data + r->pos, static_cast<size_t>(n));
  r->pos += n;
  return static_cast<int>(n);
}

// Lets unique_ptr close the decoder on every return path; the close error is dropped because the
// outcome is already decided by then.
struct gif_closer {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// The palette holds three bytes (R, G, B) per colour, so its length is 3 * colors. The indices
// hold one byte per pixel in top-down rows and stay empty for a header-only read.
struct first_frame {
  int width = 0, height = 0;
  std::optional<int> transparent;
  std::string palette;
  int colors = 0;
  std::string indices;
};

// Reads records up to and including the first image; header_only stops
// before its pixels.
result<first_frame> read_first_frame(const input& in, bool header_only) {
  // Declared before the decoder, which keeps a pointer to it, so that it is destroyed after the
  // decoder is closed.
  reader r;
  if (const auto* data = std::get_if<bytes::bytes>(&in)) {
    r.data = data->data();
    r.size = data->length();
  } else {
    r.stream = std::get<std::istream*>(in);
  }
  int error = 0;
  std::unique_ptr<GifFileType, gif_closer> gif(DGifOpen(&r, read_fn, &error));
  if (!gif) return make_error(gif_error_message);
  first_frame frame;
  bool have_gce = false;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return make_error(gif_error_message);
    // Reaching the trailer here means the file has no image at all, which counts as a failure.
    if (type == TERMINATE_RECORD_TYPE) return make_error(gif_error_message);
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return make_error(gif_error_message);
      // GIFLIB puts the block's length in byte 0, so the flags are in byte 1 and the transparent
      // index in byte 4. Bit 0 of the flags says whether that index is valid. A control block
      // without the bit doesn't set have_gce, so a later one before the image can still supply the
      // index.
      if (code == GRAPHICS_EXT_FUNC_CODE && block && !have_gce && block[0] >= 4 && (block[1] & 1)) {
        have_gce = true;
        frame.transparent = block[4];
      }
      // The remaining sub-blocks must be read to the end, or the next record type would be taken
      // from the middle of the extension.
      while (block) {
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return make_error(gif_error_message);
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageHeader(gif.get()) == GIF_ERROR) return make_error(gif_error_message);
    const GifImageDesc& desc = gif->Image;
    // A local colour table overrides the global one; a file with neither can't be shown and is
    // rejected.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || map->ColorCount <= 0) return make_error(gif_error_message);
    // Bounds before any allocation.
    if (!check_image_size(desc.Width, desc.Height, gif_error_message)) return make_error(gif_error_message);
    frame.width = desc.Width;
    frame.height = desc.Height;
    frame.colors = map->ColorCount;
    for (int i = 0; i < map->ColorCount; ++i) {
      frame.palette += static_cast<char>(map->Colors[i].Red);
      frame.palette += static_cast<char>(map->Colors[i].Green);
      frame.palette += static_cast<char>(map->Colors[i].Blue);
    }
    if (header_only) return frame;
    frame.indices.assign(size_t(frame.width) * size_t(frame.height), '\0');
    auto row = [&](int y) { return reinterpret_cast<GifPixelType*>(frame.indices.data() + size_t(y) * size_t(frame.width)); };
    // Interlaced rows arrive in four passes, and each is written straight to its final place. For
    // height 10 the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    if (desc.Interlace) {
      static constexpr int start[4] = {0, 4, 2, 1};
      static constexpr int step[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < frame.height; y += step[pass])
          if (DGifGetLine(gif.get(), row(y), frame.width) == GIF_ERROR) return make_error(gif_error_message);
    } else {
      for (int y = 0; y < frame.height; ++y)
        if (DGifGetLine(gif.get(), row(y), frame.width) == GIF_ERROR) return make_error(gif_error_message);
    }
    return frame;
  }
}

image_info info_of(const first_frame& f) {
  image_info info;
  info.image_width = f.width;
  info.image_height = f.height;
  info.image_color_components = image_color_components::image_color_components_rgb;
  info.image_has_alpha = f.transparent.has_value();
  return info;
}

}  // namespace

result<image_info> read_gif_header(const input& in) {
  auto frame = read_first_frame(in, true);
  if (!frame) return frame.err();
  return info_of(*frame);
}

result<image> load_gif(const input& in) {
  auto frame = read_first_frame(in, false);
  if (!frame) return frame.err();
  image_data_indexed data;
  data.indexed.image_indexed_colors = frame->colors;
  data.indexed.image_indexed_palette = bytes::from_string(frame->palette);
  data.indexed.image_indexed_mask = frame->transparent;
  // The frame's index buffer is moved out here; info_of below reads only the size and the
  // transparency, which the move leaves intact.
  data.indices = image_buffer_8_bit{bytes::adopt(std::move(frame->indices))};
  return image{info_of(*frame), std::move(data)};
}

}  // namespace zelvar::image::gif
