#include "pdf/deflate.h"

#include <zlib.h>

#include <climits>
#include <vector>

#include "base/abort.h"

namespace zelvar::bulkio::deflate {

namespace {

// A zlib compressor with its output area. Setting one up takes a quarter
// megabyte in four blocks, and a document writes a stream per page: each
// thread keeps a few finished compressors and resets them for the next
// stream, which compresses exactly as a fresh one would.
struct compressor {
  z_stream z{};
  std::vector<unsigned char> area;
  compressor(const compressor&) = delete;
  compressor& operator=(const compressor&) = delete;
  compressor() = default;
  ~compressor() { deflateEnd(&z); }
};

constexpr std::size_t kept_compressors = 4;

struct compressor_pool {
  std::vector<std::unique_ptr<compressor>> kept;
};

compressor_pool& this_thread_pool() {
  thread_local compressor_pool pool;
  return pool;
}

// A compressor ready for a new stream, or nothing when zlib cannot set one
// up (out of memory).
std::unique_ptr<compressor> take_compressor() {
  auto& kept = this_thread_pool().kept;
  while (!kept.empty()) {
    std::unique_ptr<compressor> c = std::move(kept.back());
    kept.pop_back();
    if (deflateReset(&c->z) == Z_OK) return c;
  }
  auto c = std::make_unique<compressor>();
  c->z.zalloc = Z_NULL;
  c->z.zfree = Z_NULL;
  c->z.opaque = Z_NULL;
  if (deflateInit(&c->z, Z_DEFAULT_COMPRESSION) != Z_OK) {
    // Nothing to end: a failed set-up holds no state.
    c->z.state = Z_NULL;
    return nullptr;
  }
  return c;
}

void give_back(std::unique_ptr<compressor> c) {
  auto& kept = this_thread_pool().kept;
  if (kept.size() < kept_compressors) kept.push_back(std::move(c));
}

}  // namespace

struct bulkio_deflate::impl {
  sink* downstream;
  std::unique_ptr<compressor> c;
  z_stream& z;
  std::vector<unsigned char>& area;
  bool finished = false;

  impl(sink* d, std::unique_ptr<compressor> comp) : downstream(d), c(std::move(comp)), z(c->z), area(c->area) {}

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
  if (p_ && p_->c) give_back(std::move(p_->c));
}

std::unique_ptr<bulkio_deflate> bulkio_deflate::make(sink* downstream, std::size_t area_size) {
  if (area_size == 0) area_size = 4096;
  if (area_size > UINT_MAX) area_size = UINT_MAX;
  std::unique_ptr<compressor> c = take_compressor();
  if (!c) return nullptr;
  c->area.resize(area_size);
  auto p = std::make_unique<impl>(downstream, std::move(c));
  p->z.next_in = Z_NULL;
  p->z.avail_in = 0;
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
