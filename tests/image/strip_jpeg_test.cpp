/*
 * Builds small JPEG byte strings by hand, strips them and compares the result byte for byte. The
 * helpers assemble segments and join them into a whole input; strip() then runs the writer and the
 * length function on the same data, so each test also checks that the two agree. A failing input
 * comes back as an error whose text is compared too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/strip_jpeg.h"

namespace zelvar {
namespace {

using bytes_list = std::vector<uint8_t>;

std::string str(const bytes_list& v) { return std::string(v.begin(), v.end()); }

// A segment: marker, big-endian length counting itself, body.
bytes_list seg(uint8_t code, const bytes_list& body) {
  // The length covers its own two bytes: a body of 5 gives n = 7, written as 0x00 0x07. Bodies
  // over 65533 bytes don't fit in the field.
  const size_t n = body.size() + 2;
  bytes_list out = {0xFF, code, uint8_t(n >> 8), uint8_t(n)};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

bytes_list join(std::initializer_list<bytes_list> parts) {
  bytes_list out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Runs both outputs and checks that the count equals the bytes written.
result<std::string> strip(const bytes_list& in) {
  auto data = bytes::from_string(str(in));
  auto buffer = bulkio::buffer::new_memory_buffer(16);
  auto written = strip_jpeg::write_stripped_jpeg(data, *buffer);
  auto length = strip_jpeg::stripped_jpeg_length(data);
  // Both calls must agree on failure as well; the error handed back is the writer's.
  EXPECT_EQ(written.ok(), length.ok());
  if (!written) return written.err();
  EXPECT_EQ(*length, static_cast<int64_t>(buffer->view().size()));
  return std::string(buffer->view());
}

TEST(StripJpeg, DropsMetadataKeepsImageSegments) {
  const bytes_list soi = {0xFF, 0xD8}, eoi = {0xFF, 0xD9};
  const bytes_list app14 = seg(0xEE, {'A', 'd', 'o', 'b', 'e'});
  const bytes_list app8 = seg(0xE8, {1, 2});
  const bytes_list dqt = seg(0xDB, {0, 1, 2, 3});
  const bytes_list sof = seg(0xC0, {8, 0, 1, 0, 1, 1});
  const bytes_list dht = seg(0xC4, {0, 5});
  const bytes_list sos = seg(0xDA, {1, 1, 0});
  // Entropy-coded data with a stuffed byte and a restart marker.
  const bytes_list scan = {0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56};
  const bytes_list in = join({soi, seg(0xE0, {'J', 'F', 'I', 'F', 0}), seg(0xE1, {'E', 'x', 'i', 'f', 0, 0}),
                              seg(0xE2, {'I', 'C', 'C'}), app14, app8, seg(0xFE, {'h', 'i'}), dqt, sof, dht,
                              sos, scan, eoi});
  auto out = strip(in);
  ASSERT_TRUE(out) << out.message();
  EXPECT_EQ(*out, str(join({soi, app14, app8, dqt, sof, dht, sos, scan, eoi})));
}

TEST(StripJpeg, EdgesOfTheData) {
  struct row {
    bytes_list in;
    std::string expected;  // the output, or the error message
    bool ok;
  };
  // Input that doesn't start as a JPEG passes through unchanged. A length of 0x0010 promises 14
  // body bytes where 2 follow: the dropped 0xE1 segment fails in the seek, the kept 0xDB one in
  // the copy, hence the different messages.
  const std::vector<row> rows = {
      {{0xFF, 0xD8, 0x01, 0xFF, 0xFF, 0xD9}, str({0xFF, 0xD8, 0x01, 0xFF, 0xFF, 0xD9}), true},
      {{0xFF, 0xD8, 0x01, 0xFF}, str({0xFF, 0xD8, 0x01, 0xFF}), true},
      {{'n', 'o', 't', 0xFF, 0x00, 'j'}, str({'n', 'o', 't', 0xFF, 0x00, 'j'}), true},
      {{0xFF, 0xD8, 0xFF, 0xE1, 0x00}, "eof in segment length", false},
      {{0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x01}, "segment length too short", false},
      {{0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x10, 1, 2}, "bytes_reader: seek out of bounds", false},
      {{0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x10, 1, 2}, "segment too short", false},
  };
  for (const auto& r : rows) {
    auto out = strip(r.in);
    ASSERT_EQ(out.ok(), r.ok) << r.expected;
    EXPECT_EQ(out ? *out : out.message(), std::string(r.expected));
  }
}

}  // namespace
}  // namespace zelvar
