/*
 * Builds a debug-level log whose lines wait in a buffer until count moves them into `lines`, and a
 * loader with networking off.
 */
#include "support/kept_log.h"

#include <stdexcept>

#include "log/server_log.h"

namespace zelvar::test {

kept_log::kept_log() {
  auto server = log::server_log::new_server_log(log::server_log::server_log_type::server_log_buffered,
                                                log::lock::new_lock());
  handle = log::new_log({}, log::verbosity{log::verbosity_base::debug, {}}, nullptr, server);
}

int kept_log::count(const std::string& text) {
  // Logged lines reach `lines` in this call, so a test that reads `lines` directly calls count
  // first. An empty text matches every line, and a line holding the text twice counts once.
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

}  // namespace zelvar::test
