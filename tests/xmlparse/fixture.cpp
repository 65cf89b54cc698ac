/*
 * Prepares libxml2 once for the test program and supplies the log and the loader that the parsing
 * tests hand to each parse. The environment object is registered while static variables are
 * initialised, so its SetUp runs before the first test. A test passes the log's handle and a
 * file_source to a parse and afterwards reads the lines, the fail status and the requests.
 */
#include "fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>

#include "log/server_log.h"
#include "xmlbind/entity_loader.h"
#include "xmlbind/misc.h"

namespace zelvar::test {

namespace {

// libxml2 set up once for the whole test program, as start-up and the engine
// do it; the system's own catalogs are left out so that only the
// installation's catalog answers.
class libxml_setup : public ::testing::Environment {
 public:
  void SetUp() override {
    // Must come before the catalogs are initialised, since libxml2 reads the variable at that
    // point.
    setenv("XML_CATALOG_FILES", "", 1);
    libxml::misc::init_memory();
    libxml::io_callbacks::install_entity_loader();
    libxml::entity_loader::init_default_catalogs();
    ASSERT_TRUE(libxml::entity_loader::load_catalog(build_prefix() + "/dtd/catalog.xml"));
  }
};

// GoogleTest takes ownership of the environment, so nothing here deletes it. The variable exists
// for the effect of its initialiser.
[[maybe_unused]] ::testing::Environment* const setup = ::testing::AddGlobalTestEnvironment(new libxml_setup);

}  // namespace

kept_log::kept_log() {
  log::fail_opts opts;
  opts.fail_missing_resources = true;
  auto server = log::server_log::new_server_log(log::server_log::server_log_type::server_log_buffered,
                                                log::lock::new_lock());
  handle = log::new_log(opts, log::verbosity{log::verbosity_base::debug, {}}, nullptr, server);
}

std::vector<std::string> kept_log::lines() { return log::take_buffered_lines(handle); }

bool kept_log::failed() const { return log::get_fail_status(handle); }

libxml::io_callbacks::load_outcome file_source::load_document(const log::log&,
                                                              const resource::locator::locator& loc) const {
  std::string shown = resource::locator::display_string(loc);
  {
    // Recorded before the locator is judged, so refused requests are listed too. The members are
    // mutable because loading is a const operation.
    std::lock_guard<std::mutex> hold(mutex_);
    requested_.push_back(shown);
  }
  // A locator without a file path is refused. Otherwise the path itself is handed back, and
  // nothing is opened or checked for existence here.
  auto path = resource::locator::file_path(loc);
  if (!path) return libxml::io_callbacks::load_failure{shown, "not served in tests"};
  return libxml::io_callbacks::loaded_document{loc, std::nullopt, virtual_path::physical_path{path->text}};
}

std::vector<std::string> file_source::requested() const {
  // The copy is made under the lock, so the caller can use it while other threads go on loading.
  std::lock_guard<std::mutex> hold(mutex_);
  return requested_;
}

resource::locator::locator file_locator(const std::string& path) {
  return resource::locator::parse_command_line(path);
}

std::string build_prefix() { return ZELVAR_BUILD_PREFIX; }

bool has_line(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& l : lines) {
    if (l.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace zelvar::test
