#include "pdf/deflate.h"

#include <zlib.h>

#include <climits>
#include <vector>

#include "base/abort.h"

namespace zelvar::bulkio::deflate {

struct bulkio_deflate::impl {
  sink* downstream;
  z_stream z{};
  std::vector<unsigned char> area;
  bool initialised = false;
  bool finished = false;

  bulkio_result pass_on() {
    std::size_t used = area.size() - z.avail_out;
    z.next_out = area.data();
    z.avail_out = static_cast<uInt>(area.size());
    if (used == 0) return bulkio_result::ok;
    return downstream->write(reinterpret_cast<const char*>(area.data()), used);
  }
};

bulkio_deflate::bulkio_deflate(std::unique_ptr<impl> p) : p_(std::move(p)) {}

bulkio_deflate::~bulkio_deflate() {
  if (p_ && p_->initialised) deflateEnd(&p_->z);
}

std::unique_ptr<bulkio_deflate> bulkio_deflate::make(sink* downstream, std::size_t area_size) {
  auto p = std::make_unique<impl>();
  p->downstream = downstream;
  if (area_size == 0) area_size = 4096;
  if (area_size > UINT_MAX) area_size = UINT_MAX;
  p->area.resize(area_size);
  p->z.zalloc = Z_NULL;
  p->z.zfree = Z_NULL;
  p->z.opaque = Z_NULL;
  if (deflateInit(&p->z, Z_DEFAULT_COMPRESSION) != Z_OK) return nullptr;
  p->initialised = true;
  p->z.next_out = p->area.data();
  p->z.avail_out = static_cast<uInt>(area_size);
  return std::unique_ptr<bulkio_deflate>(new bulkio_deflate(std::move(p)));
}

bulkio_result bulkio_deflate::write(const char* data, std::size_t count) {
  impl& s = *p_;
  if (s.finished) return bulkio_result::error;
  while (count > 0) {
    // zlib counts input in 32 bits; larger runs go in slices.
    uInt slice = count > UINT_MAX ? UINT_MAX : static_cast<uInt>(count);
    s.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    s.z.avail_in = slice;
    while (s.z.avail_in > 0) {
      if (::deflate(&s.z, Z_NO_FLUSH) == Z_STREAM_ERROR) return bulkio_result::error;
      if (s.z.avail_out == 0) {
        bulkio_result r = s.pass_on();
        if (r != bulkio_result::ok) return r;
      }
    }
    data += slice;
    count -= slice;
  }
  return bulkio_result::ok;
}

bulkio_result bulkio_deflate::finish() {
  impl& s = *p_;
  if (s.finished) return bulkio_result::error;
  s.finished = true;
  s.z.next_in = Z_NULL;
  s.z.avail_in = 0;
  for (;;) {
    int rc = ::deflate(&s.z, Z_FINISH);
    if (rc == Z_STREAM_ERROR) return bulkio_result::error;
    bulkio_result r = s.pass_on();
    if (r != bulkio_result::ok) return r;
    if (rc == Z_STREAM_END) return bulkio_result::ok;
  }
}

std::string compress(std::string_view data) {
  string_sink s;
  auto d = bulkio_deflate::make(&s, 65536);
  if (!d) throw std::bad_alloc();
  if (d->write(data.data(), data.size()) != bulkio_result::ok || d->finish() != bulkio_result::ok)
    abort::abort("deflate.compress: compression failed");
  return std::move(s.data());
}

}  // namespace zelvar::bulkio::deflate
