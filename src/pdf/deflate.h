#pragma once
// The Flate compression filter: a sink that compresses what it is given into
// a zlib stream (header, deflate data, checksum, as FlateDecode expects) and
// passes the compressed bytes on to the sink below in pieces of its output
// area. Memory stays bounded whatever the data size.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "pdf/bulkio.h"

namespace zelvar::bulkio::deflate {

class bulkio_deflate final : public sink {
 public:
  // Nothing when zlib cannot set up a compressor (out of memory).
  static std::unique_ptr<bulkio_deflate> make(sink* downstream, std::size_t area_size);
  ~bulkio_deflate() override;

  bulkio_result write(const char* data, std::size_t count) override;
  // Ends the zlib stream and passes the rest on. A failing sink stops the
  // finishing at once and its code is returned, so that callers raise.
  bulkio_result finish();

 private:
  struct impl;
  explicit bulkio_deflate(std::unique_ptr<impl> p);
  std::unique_ptr<impl> p_;
};

// Compresses a whole byte string into memory.
std::string compress(std::string_view data);

}  // namespace zelvar::bulkio::deflate
