#pragma once
// The capture store of resources: how a locator becomes a file name, the
// "info-" file recording the outcome of each HTTP fetch, and the copies of
// fetched and local resources, so that a job can run again without network
// and without the files it read.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/bytes.h"
#include "base/isodate.h"
#include "base/json.h"
#include "log/log.h"
#include "resource/locator.h"
#include "resource/resource.h"
#include "base/result.h"

namespace zelvar::resource::loader {
struct resource_nonhandle;
}

namespace zelvar::resource::replay {

struct replay_none {
  friend bool operator==(const replay_none&, const replay_none&) = default;
};
struct replay_save {
  std::string directory;
  friend bool operator==(const replay_save&, const replay_save&) = default;
};
struct replay_load {
  std::string directory;
  friend bool operator==(const replay_load&, const replay_load&) = default;
};
using replay_options = std::variant<replay_none, replay_save, replay_load>;

struct replay_resource_ok {
  int rr_ok_response_code = 0;
  std::optional<resource_type> rr_ok_resource_type;
  std::optional<isodate::date> rr_ok_mod_date;
  friend bool operator==(const replay_resource_ok&, const replay_resource_ok&) = default;
};
struct replay_resource_redirect {
  locator::locator rr_redir_redirect;  // the final URL
  int rr_redir_response_code = 0;
  std::optional<resource_type> rr_redir_resource_type;
  std::optional<isodate::date> rr_redir_mod_date;
  friend bool operator==(const replay_resource_redirect&, const replay_resource_redirect&) = default;
};
struct replay_resource_failure {
  std::string rr_fail_message;
  int rr_fail_respose_code = 0;
  friend bool operator==(const replay_resource_failure&, const replay_resource_failure&) = default;
};
using replay_resource_info = std::variant<replay_resource_ok, replay_resource_redirect, replay_resource_failure>;

// "stdin" for standard input; otherwise the MD5 digest of the display
// string of the URL without password, in upper-case hexadecimal, and a
// suffix of host and last path segment.
std::string file_name(const locator::locator& loc);
std::string info_path(std::string_view directory, const locator::locator& loc);
std::string data_path(std::string_view directory, const locator::locator& loc);

// Failures to open are logged with the file as context and leave the load alone.
void write_info(const log::log& g, const std::string& path, const replay_resource_info& info);
result<replay_resource_info> read_info(const std::string& path);
// The text of an info file; `path` only names it in messages.
result<replay_resource_info> parse_info(const std::string& path, std::string_view text);
json::json info_to_json(const replay_resource_info& info);

void save_resource(const log::log& g, const loader::resource_nonhandle& res, const std::string& path);
void save_bytes(const log::log& g, const bytes::bytes& data, const std::string& path);
void copy_file(const log::log& g, const std::string& source, const std::string& destination);

void type_to_json(json::map& members, const std::optional<resource_type>& type);
result<resource_type> type_from_json(const json::map& members);
result<std::optional<isodate::date>> mod_date_from_json(const json::map& members);

}  // namespace zelvar::resource::replay
