#pragma once
// The one object through which every part of the system reads a resource:
// the installation prefix, the local-file policy, the remapping rules, the
// resources of a control-mode job, the capture settings and, unless the
// network is off, the HTTP side with its cache and the memory of
// authentication attempts. Every load answers with a result; a missing or
// refused resource never raises, and the consumer decides what to report.
//
// The record is an immutable value; copies share its cells and handles.
// Lock order: the resource cache, then the queued-download map, then the
// authentication memory and the set of command-line hosts; the cell of idle
// download handles is never held together with another. No cell is held
// during a request or while a thread waits for a download.
#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/bytes.h"
#include "curl/binding.h"
#include "curl/http.h"
#include "base/isodate.h"
#include "log/log.h"
#include "resource/locator.h"
#include "resource/path_parser.h"
#include "resource/remap.h"
#include "resource/replay.h"
#include "resource/resource.h"
#include "resource/virtual_path.h"
#include "base/result.h"
#include "base/sync.h"
#include "base/thread_pool.h"

namespace zelvar::resource::loader {

// ---- The local-file policy ----

namespace local_files {
// Any locator may read local files.
struct use_local_files {
  friend bool operator==(const use_local_files&, const use_local_files&) = default;
};
// As above, but absolute paths from documents are read below the root.
struct use_local_files_fileroot {
  std::string root;
  friend bool operator==(const use_local_files_fileroot&, const use_local_files_fileroot&) = default;
};
// Locators of document origin may not read local files.
struct dont_use_local_files {
  friend bool operator==(const dont_use_local_files&, const dont_use_local_files&) = default;
};
}  // namespace local_files
using use_local_files = std::variant<local_files::use_local_files, local_files::use_local_files_fileroot,
                                     local_files::dont_use_local_files>;

enum class use_network { use_network = 0, dont_use_network = 1 };

// ---- Resources ----

struct resource_stream {
  std::shared_ptr<std::istream> stream;  // open, binary; the caller reads and drops it
};
struct resource_bytes {
  bytes::bytes data;
};
struct resource_path {
  virtual_path::physical_path path;  // still to be opened
};
using resource_data = std::variant<resource_stream, resource_bytes>;
using resource_data_nonhandle = std::variant<resource_path, resource_bytes>;

struct resource {
  locator::locator resource_locator;  // its own references resolve against it
  std::optional<zelvar::resource::resource_type> resource_type;
  loader::resource_data resource_data;
  std::optional<isodate::date> resource_moddate;
};

struct resource_nonhandle {
  locator::locator resource_locator;
  std::optional<zelvar::resource::resource_type> resource_type;
  resource_data_nonhandle resource_data;
  std::optional<isodate::date> resource_moddate;
};

// Where the bytes were really looked for.
struct no_actual_path {
  friend bool operator==(const no_actual_path&, const no_actual_path&) = default;
};
struct remapped {
  virtual_path::virtual_path path;
  friend bool operator==(const remapped&, const remapped&) = default;
};
struct replayed {
  std::string store_file;
  friend bool operator==(const replayed&, const replayed&) = default;
};
struct remapped_and_replayed {
  virtual_path::virtual_path path;
  std::string store_file;
  friend bool operator==(const remapped_and_replayed&, const remapped_and_replayed&) = default;
};
using maybe_actual_path = std::variant<no_actual_path, remapped, replayed, remapped_and_replayed>;

struct load_error {
  std::string message;
  maybe_actual_path actual_path;
  friend bool operator==(const load_error&, const load_error&) = default;
};

// ok (the value) or error (message and where the bytes were looked for).
template <class T>
using resource_result = std::variant<T, load_error>;

template <class T>
bool is_ok(const resource_result<T>& r) {
  return r.index() == 0;
}

enum class resource_description {
  document,
  attachment,
  stylesheet,
  script,
  image,
  font,
  hyphenation_patterns,
  ajax_request,
  icc_profile,
  language_ranges,
};
std::string description_text(resource_description kind);

// ---- The HTTP side ----

// An HTTP answer: the resource always holds bytes. The status is the
// server's, 401 for an authentication failure, -1 for a URL that cannot be
// requested, 0 for a cancelled download.
struct maybe_resource_ok {
  resource_nonhandle resource;
  int status = 0;
};
struct maybe_resource_error {
  std::string message;
  int status = 0;
};
using maybe_resource = std::variant<maybe_resource_ok, maybe_resource_error>;
using resource_cache = std::map<std::string, maybe_resource>;

struct succeeded {
  http::userpwd credentials;
};
struct unauthorized {};
using auth_attempt = std::variant<succeeded, unauthorized>;
using auth_attempts = std::map<http::scheme_host_port, auth_attempt>;

// URL text to the pool task that is downloading it. A URL stays here from
// the submission of its task until the task has stored its answer in the
// cache.
using parallel_queued_map = std::map<std::string, thread_pool::task>;

// Present for the duration of a job whose downloads run on the job's pool.
struct network_loader_parallel {
  thread_pool::thread_pool* par_thread_pool = nullptr;  // owned by the job
  std::vector<curl::curl> par_all_curls;
  std::shared_ptr<sync::sync_cell<std::vector<curl::curl>>> par_inactive_curls;
  std::shared_ptr<sync::sync_cell<parallel_queued_map>> par_queued_map;
};

struct network_loader {
  http::http_options netloader_http_options;
  bool netloader_is_top = false;  // clones do not own the share
  curl::curl_share netloader_share;
  curl::curl netloader_curl;
  std::shared_ptr<const network_loader_parallel> netloader_parallel;  // null when downloads are sequential
  std::shared_ptr<sync::sync_cell<resource_cache>> netloader_cache;
  std::shared_ptr<sync::sync_cell<auth_attempts>> netloader_auth_attempts;
  // The hosts of the documents named on the command line or in the job: the
  // only hosts that credentials given without a server name and cookies
  // given without a domain are sent to.
  std::shared_ptr<sync::sync_cell<std::set<std::string>>> netloader_command_line_hosts;
  // The command-line cookies without a domain, stored for each of those
  // hosts when its first document is requested.
  std::vector<curl::host_cookie> netloader_host_cookies;
};

struct no_network {
  http::http_options options;
};
struct yes_network {
  network_loader net;
};
using maybe_network_loader = std::variant<no_network, yes_network>;

// ---- The loader ----

struct loader {
  virtual_path::physical_path loader_prefix;
  virtual_path::physical_path loader_replay_prefix;
  path_parser::parsed_path loader_curdir;
  maybe_network_loader loader_network;
  use_local_files loader_local_files;
  std::vector<remap::remap_pattern> loader_remap_patterns;
  // Written only by control mode between jobs.
  std::shared_ptr<sync::mutvar<std::vector<bytes::bytes>>> loader_job_resources;
  replay::replay_options loader_replay_options;
};

struct loader_options {
  use_network network = use_network::use_network;
  http::http_options http_options;
  use_local_files local_files;
  std::vector<remap::remap_pattern> remap_patterns;
  replay::replay_options replay_options;
};

http::http_options default_http_options(const std::string& user_agent);
loader_options default_loader_options(const std::string& user_agent, use_network network,
                                      use_local_files local_files);

// Logs a warning for each setting that weakens TLS.
result<loader> new_loader(const log::log& g, const loader_options& options,
                          const virtual_path::physical_path& prefix,
                          const virtual_path::physical_path& replay_prefix, const path_parser::parsed_path& curdir);
loader make_sequential(const loader& l);
result<int> parallel_threads(const loader& l);
bool parallel_downloads_disabled(const loader& l);
// A loader for another thread, sharing the cache and the share handle; it
// loads sequentially.
result<loader> clone(const loader& l);
// Raises when the loader still has its parallel side.
void free(const loader& l);

// ---- Parallel downloads ----

// The loader with download handles for every worker of the pool; unchanged
// (with the error logged) when the handles cannot be made, and unchanged
// without network side.
loader make_parallel(const log::log& g, thread_pool::thread_pool& pool, const loader& l);
// Waits for every task of the pool, then releases the download handles. The
// loader given must not be used afterwards; go on with the one it was made
// from.
void free_parallel(const loader& l);
bool can_prefetch(const loader& l);
// Starts the download of one web resource, unless it is cached or queued.
void prefetch(const log::log& g, const loader& l, const locator::locator& loc);

enum class clear_cached_resources { clear_cached_resources = 0, keep_cached_resources = 1 };
void reset_caches(const loader& l, clear_cached_resources which);
void set_job_resources(const loader& l, std::vector<bytes::bytes> resources);

locator::locator prefix_locator(const loader& l, std::string_view name);
result<virtual_path::physical_path> local_path(const loader& l, const locator::locator& loc);
std::string file_root_path(const loader& l, locator::locator_origin origin, const std::string& path);

const http::http_options& http_options(const loader& l);
bool has_no_network(const loader& l);
const replay::replay_options& replay_options(const loader& l);

// ---- Loading ----

resource_result<resource> load(const log::log& g, const loader& l, resource_description kind,
                               const locator::locator& loc);
resource_result<bytes::bytes> load_bytes(const log::log& g, const loader& l, resource_description kind,
                                         const locator::locator& loc);
resource_result<resource_nonhandle> load_nonhandle(const log::log& g, const loader& l, resource_description kind,
                                                   const locator::locator& loc);

struct fetch_result {
  resource_result<resource_nonhandle> result;
  std::optional<virtual_path::virtual_path> remapped_path;
  std::optional<std::string> store_file;
};
fetch_result fetch(const log::log& g, const loader& l, const locator::locator& loc);

struct ajax_result {
  resource_result<resource> result;
  int status = 0;
};
ajax_result load_ajax(const log::log& g, const loader& l, resource_description kind, http::http_method method,
                      const http::http_headers& headers, const locator::locator& loc, const http::http_body& body);

void report_load_failure(const log::log& g, const loader& l, resource_description kind,
                         const locator::locator& loc, const std::string& message);
void log_loading(const log::log& g, resource_description kind, const locator::locator& loc);
void warn_fragment(const log::log& g, const locator::locator& loc);
void report_result(const log::log& g, const resource_result<resource>& r);

struct described_origin {
  std::string context;
  std::string message;
};
described_origin describe_origin(const std::string& display, const std::string& message,
                                 const maybe_actual_path& actual);

// ---- HTTP requests ----

struct http_answer {
  resource_result<resource_nonhandle> result;
  int status = 0;
};
http_answer fetch_http(const log::log& g, const network_loader& net, const locator::locator& loc,
                       const std::string& url, const std::optional<std::string>& referrer);

struct not_prefetch {};
struct is_prefetch {
  int retries = 2;
};
using prefetch_mode = std::variant<not_prefetch, is_prefetch>;

maybe_resource http_request(const log::log& g, const network_loader& net, const curl::curl& handle,
                            const locator::locator& loc, http::http_method method,
                            const http::http_headers& headers, const std::string& url,
                            const std::optional<std::string>& referrer, const http::http_body& body,
                            prefetch_mode mode);

// The body of every download task: one request on an idle download handle,
// whose answer goes to the cache in place of the URL's queued entry.
maybe_resource download_task(const log::log& g, const network_loader& net,
                             const std::shared_ptr<const network_loader_parallel>& par, const locator::locator& loc,
                             const std::string& url, const std::optional<std::string>& referrer);

// The credentials of the first --auth pattern that matches; patterns for any
// host only after a 401, and only for a host of the command-line documents.
std::optional<http::userpwd> find_credentials(bool after_401, const network_loader& net,
                                              const http::scheme_host_port& key);

}  // namespace zelvar::resource::loader
