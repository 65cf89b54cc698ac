#include "fixture.h"

#include "log/server_log.h"

namespace zelvar::test {

files_fixture::files_fixture() {
  auto server = log::server_log::new_server_log(log::server_log::server_log_type::server_log_buffered,
                                                log::lock::new_lock());
  g = log::new_log({}, log::verbosity{log::verbosity_base::debug, {}}, nullptr, server);
  auto options = resource::loader::default_loader_options("t", resource::loader::use_network::dont_use_network,
                                                          resource::loader::local_files::use_local_files{});
  ld = resource::loader::new_loader(g, options, {dir.path.string()}, {dir.path.string()}, {}).value();
}

}  // namespace zelvar::test
