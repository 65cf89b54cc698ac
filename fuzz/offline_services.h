#pragma once
// What fuzz targets that log and load set up once: a log whose lines stay in
// a buffer (the target takes them so they do not pile up) and a loader that
// reads neither the network nor local files, so an input can only reach
// what the target serves it from memory.
#include <cstdlib>

#include "log/lock.h"
#include "log/log.h"
#include "log/server_log.h"
#include "resource/loader.h"

namespace zelvar::fuzzing {

struct offline_services {
  log::log g;
  resource::loader::loader loader;
  explicit offline_services(log::verbosity verbosity = {}) {
    auto server = log::server_log::new_server_log(log::server_log::server_log_type::server_log_buffered,
                                                  log::lock::new_lock());
    g = log::new_log(log::fail_opts{}, verbosity, nullptr, server);
    namespace ld = resource::loader;
    auto options = ld::default_loader_options("zelvar-fuzz", ld::use_network::dont_use_network,
                                              ld::local_files::dont_use_local_files{});
    auto made = ld::new_loader(g, options, {"/nonexistent"}, {"/nonexistent"}, {});
    if (!made) std::abort();
    loader = *made;
  }
};

}  // namespace zelvar::fuzzing
