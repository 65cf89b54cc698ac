#include "fixture.h"

#include <zlib.h>

#include <stdexcept>

#include "log/server_log.h"

namespace zelvar::test {

kept_log::kept_log() {
  auto server = log::server_log::new_server_log(log::server_log::server_log_type::server_log_buffered,
                                                log::lock::new_lock());
  handle = log::new_log({}, log::verbosity{log::verbosity_base::debug, {}}, nullptr, server);
}

int kept_log::count(const std::string& text) {
  for (auto& line : log::take_buffered_lines(handle)) lines.push_back(std::move(line));
  int n = 0;
  for (const auto& line : lines) n += line.find(text) != std::string::npos;
  return n;
}

resource::loader::loader make_loader(const log::log& g) {
  namespace ld = resource::loader;
  auto options = ld::default_loader_options("zelvar-test", ld::use_network::dont_use_network,
                                            ld::local_files::use_local_files{});
  auto made = ld::new_loader(g, options, {ZELVAR_BUILD_PREFIX}, {ZELVAR_BUILD_PREFIX}, {});
  if (!made) throw std::runtime_error(made.message());
  return *made;
}

std::string tiny_png() {
  auto u32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  auto chunk = [&](const std::string& type, const std::string& data) {
    const std::string body = type + data;
    return u32(uint32_t(data.size())) + body +
           u32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
  };
  const std::string raw("\0\x80", 2);
  uLongf size = compressBound(raw.size());
  std::string z(size, '\0');
  compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
  z.resize(size);
  return "\x89PNG\r\n\x1a\n" + chunk("IHDR", u32(1) + u32(1) + std::string("\x08\0\0\0\0", 5)) +
         chunk("IDAT", z) + chunk("IEND", "");
}

}  // namespace zelvar::test
