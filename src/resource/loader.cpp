#include "resource/loader.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>

#include "base/abort.h"
#include "base/io_error.h"
#include "resource/dataurl.h"
#include "resource/mime.h"
#include "resource/path.h"
#include "resource/urlspec.h"
#include "base/strerror.h"

namespace zelvar::resource::loader {

namespace loc = zelvar::resource::locator;

std::string description_text(resource_description kind) {
  switch (kind) {
    case resource_description::document: return "document";
    case resource_description::attachment: return "attachment";
    case resource_description::stylesheet: return "style sheet";
    case resource_description::script: return "script";
    case resource_description::image: return "image";
    case resource_description::font: return "font";
    case resource_description::hyphenation_patterns: return "hyphenation patterns";
    case resource_description::ajax_request: return "AJAX request";
    case resource_description::icc_profile: return "ICC profile";
    case resource_description::language_ranges: return "language ranges";
  }
  return "resource";
}

// ---- Creation and life cycle ----

http::http_options default_http_options(const std::string& user_agent) {
  http::http_options o;
  o.curl_verbose = false;
  o.http_auth_methods = {http::http_auth_method::basic};
  o.http_auth_preemptive = true;
  o.ssl_cacert = "";
  o.ssl_version = http::ssl_version::default_;
  o.follow_redirects = true;
  o.user_agent = user_agent;
  o.parallel_downloads = http::parallel_download_threads{0};
  return o;
}

loader_options default_loader_options(const std::string& user_agent, use_network network,
                                      use_local_files local_files) {
  loader_options o;
  o.network = network;
  o.http_options = default_http_options(user_agent);
  o.local_files = std::move(local_files);
  o.replay_options = replay::replay_none{};
  return o;
}

result<loader> new_loader(const log::log& g, const loader_options& options,
                          const virtual_path::physical_path& prefix,
                          const virtual_path::physical_path& replay_prefix, const path_parser::parsed_path& curdir) {
  loader l;
  l.loader_prefix = prefix;
  l.loader_replay_prefix = replay_prefix;
  l.loader_curdir = curdir;
  l.loader_local_files = options.local_files;
  l.loader_remap_patterns = options.remap_patterns;
  l.loader_job_resources = std::make_shared<sync::mutvar<std::vector<bytes::bytes>>>();
  l.loader_replay_options = options.replay_options;
  if (options.network == use_network::dont_use_network) {
    l.loader_network = no_network{options.http_options};
    return l;
  }
  // libcurl's own handles are made on first use, so its failures show
  // there ("error initialising curl" on the request); these checks hold
  // the handles' contract, which still allows none.
  auto share = curl::new_share();
  if (!share) return make_error("error initialising curl share handle");
  auto easy = curl::new_easy_handle(*share);
  if (!easy) {
    curl::free_share(*share);
    return make_error("error initialising curl easy handle");
  }
  auto host_cookies = curl::add_cookies(*easy, options.http_options.cookies);
  for (const auto& w : http::insecure_settings(options.http_options)) log::warning(g, log::internal{}, w);
  network_loader net;
  net.netloader_http_options = options.http_options;
  net.netloader_is_top = true;
  net.netloader_share = *share;
  net.netloader_curl = *easy;
  net.netloader_cache = std::make_shared<sync::sync_cell<resource_cache>>(resource_cache{});
  net.netloader_auth_attempts = std::make_shared<sync::sync_cell<auth_attempts>>(auth_attempts{});
  net.netloader_command_line_hosts = std::make_shared<sync::sync_cell<std::set<std::string>>>(std::set<std::string>{});
  net.netloader_host_cookies = std::move(host_cookies);
  l.loader_network = yes_network{std::move(net)};
  return l;
}

namespace {

const network_loader* network_of(const loader& l) {
  const auto* yes = std::get_if<yes_network>(&l.loader_network);
  return yes ? &yes->net : nullptr;
}

}  // namespace

loader make_sequential(const loader& l) {
  loader out = l;
  if (auto* yes = std::get_if<yes_network>(&out.loader_network))
    yes->net.netloader_http_options.parallel_downloads = http::force_disabled{};
  return out;
}

result<int> parallel_threads(const loader& l) {
  if (const auto* net = network_of(l)) {
    const auto* n = std::get_if<http::parallel_download_threads>(&net->netloader_http_options.parallel_downloads);
    if (n && n->threads > 0) return n->threads;
  }
  return make_error("parallel downloads are not enabled");
}

bool parallel_downloads_disabled(const loader& l) {
  const auto* net = network_of(l);
  return net && std::holds_alternative<http::force_disabled>(net->netloader_http_options.parallel_downloads);
}

result<loader> clone(const loader& l) {
  const auto* net = network_of(l);
  if (!net) return l;
  auto easy = curl::new_easy_handle(net->netloader_share);
  if (!easy) return make_error("error initialising curl");
  loader out = l;
  auto& copy = std::get<yes_network>(out.loader_network).net;
  copy.netloader_is_top = false;
  copy.netloader_curl = *easy;
  copy.netloader_parallel = nullptr;
  return out;
}

void free(const loader& l) {
  const auto* net = network_of(l);
  if (!net) return;
  if (net->netloader_parallel) abort::abort("freeing loader with parallel downloading enabled");
  curl::free_easy(net->netloader_curl);
  // The share itself goes with the last handle attached to it.
  if (net->netloader_is_top) {
    curl::curl_share share = net->netloader_share;
    curl::free_share(share);
  }
}

void reset_caches(const loader& l, clear_cached_resources which) {
  const auto* net = network_of(l);
  if (!net) return;
  if (which != clear_cached_resources::keep_cached_resources) {
    net->netloader_cache->take();
    net->netloader_cache->put({});
  }
  net->netloader_auth_attempts->take();
  net->netloader_auth_attempts->put({});
  net->netloader_command_line_hosts->take();
  net->netloader_command_line_hosts->put({});
}

void set_job_resources(const loader& l, std::vector<bytes::bytes> resources) {
  l.loader_job_resources->set(std::move(resources));
}

locator::locator prefix_locator(const loader& l, std::string_view name) {
  const auto& dir = std::holds_alternative<replay::replay_load>(l.loader_replay_options) ? l.loader_replay_prefix
                                                                                         : l.loader_prefix;
  return loc::make(loc::file{virtual_path::virtual_path{path::join(dir.text, name)}, std::nullopt}, std::nullopt,
                   std::nullopt, loc::locator_origin::system_origin);
}

std::string file_root_path(const loader& l, locator::locator_origin origin, const std::string& p) {
  const auto* root = std::get_if<local_files::use_local_files_fileroot>(&l.loader_local_files);
  if (origin == loc::locator_origin::document_origin && root && !p.empty() && p[0] == '/') return root->root + p;
  return p;
}

namespace {

bool is_encoded_dot_segment(std::string_view segment) {
  std::string lower = http::header_name_lower(segment);
  return lower == "%2e" || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
}

// Under a file root a document may not reach outside it: no component may
// climb above where the path starts, and escaped dots are not accepted
// either, so that no later decoding can turn them into a climb.
bool stays_below_start(std::string_view p) {
  int depth = 0;
  std::size_t pos = 0;
  while (pos <= p.size()) {
    std::size_t end = p.find('/', pos);
    if (end == std::string_view::npos) end = p.size();
    std::string_view segment = p.substr(pos, end - pos);
    if (segment == "..") {
      if (--depth < 0) return false;
    } else if (is_encoded_dot_segment(segment)) {
      return false;
    } else if (!segment.empty() && segment != ".") {
      ++depth;
    }
    pos = end + 1;
  }
  return true;
}

const char* const outside_file_root = "not loading local file outside the file root";

// The physical path a file locator may be read from, or the reason it may not.
result<std::string> allowed_file_path(const loader& l, const locator::locator& served, const std::string& p) {
  if (served.locator_origin == loc::locator_origin::document_origin) {
    if (std::holds_alternative<local_files::dont_use_local_files>(l.loader_local_files))
      return make_error("not loading local file");
    if (std::holds_alternative<local_files::use_local_files_fileroot>(l.loader_local_files) &&
        (!stays_below_start(p) || path::has_drive_letter(p)))
      return make_error(outside_file_root);
  }
  return file_root_path(l, served.locator_origin, p);
}

// A reference found in a document fetched from the web never names a local
// file, whatever the local-file policy says for local documents.
bool is_local_file_from_remote(const locator::locator& l) {
  return std::holds_alternative<loc::file>(l.locator_url) &&
         l.locator_origin == loc::locator_origin::document_origin && l.locator_referer &&
         std::holds_alternative<loc::web>(*l.locator_referer);
}

}  // namespace

result<virtual_path::physical_path> local_path(const loader& l, const locator::locator& target) {
  const auto* f = std::get_if<loc::file>(&target.locator_url);
  if (!f) return make_error("not a local file");
  if (is_local_file_from_remote(target)) return make_error("not loading local file referenced by a remote resource");
  auto p = allowed_file_path(l, target, f->path.text);
  if (!p) return p.err();
  return virtual_path::physical_path{*p};
}

const http::http_options& http_options(const loader& l) {
  if (const auto* net = network_of(l)) return net->netloader_http_options;
  return std::get<no_network>(l.loader_network).options;
}

bool has_no_network(const loader& l) { return network_of(l) == nullptr; }

const replay::replay_options& replay_options(const loader& l) { return l.loader_replay_options; }

// ---- Logging ----

namespace {

std::string grave(const std::string& text) { return "`" + text + "`"; }

std::string type_text(const std::optional<resource_type>& type) {
  if (!type) return "none";
  std::string out = type->mimetype.empty() ? "(no MIME type)" : type->mimetype;
  for (const auto& [name, value] : type->mimetype_params) out += "; " + name + "=" + value;
  if (type->resource_encoding) out += " [" + encoding_name(*type->resource_encoding) + "]";
  return out;
}

void report(const log::log& g, const load_error* failure, const locator::locator* where,
            const std::optional<resource_type>* type) {
  if (failure) {
    log::debug(g, "error loading resource: " + failure->message);
    log::note_failure(g, log::fail_type::missing_resources_fail);
    return;
  }
  log::debug(g, "loaded resource: " + loc::display_string(*where));
  log::debug(g, "loaded resource: type: " + type_text(*type));
}

void report_nonhandle(const log::log& g, const resource_result<resource_nonhandle>& r) {
  if (const auto* e = std::get_if<load_error>(&r)) return report(g, e, nullptr, nullptr);
  const auto& res = std::get<resource_nonhandle>(r);
  report(g, nullptr, &res.resource_locator, &res.resource_type);
}

}  // namespace

void log_loading(const log::log& g, resource_description kind, const locator::locator& l) {
  log::info(g, "loading " + description_text(kind) + ": " + loc::display_string(l));
}

void warn_fragment(const log::log& g, const locator::locator& l) {
  if (l.locator_fragment)
    log::warning(g, log::file{log::filename{loc::display_string(l)}}, "ignoring fragment identifier");
}

void report_result(const log::log& g, const resource_result<resource>& r) {
  if (const auto* e = std::get_if<load_error>(&r)) return report(g, e, nullptr, nullptr);
  const auto& res = std::get<resource>(r);
  report(g, nullptr, &res.resource_locator, &res.resource_type);
}

void report_load_failure(const log::log& g, const loader&, resource_description kind, const locator::locator& l,
                         const std::string& message) {
  log_loading(g, kind, l);
  warn_fragment(g, l);
  report_result(g, load_error{message, no_actual_path{}});
}

described_origin describe_origin(const std::string& display, const std::string& message,
                                 const maybe_actual_path& actual) {
  if (const auto* r = std::get_if<remapped>(&actual))
    return {r->path.text, message + " (remapped from " + grave(display) + ")"};
  if (const auto* r = std::get_if<replayed>(&actual)) return {r->store_file, message + " (replayed " + grave(display) + ")"};
  if (const auto* r = std::get_if<remapped_and_replayed>(&actual))
    return {r->store_file, message + " (replayed " + grave(r->path.text) + " which was remapped from " +
                               grave(display) + ")"};
  return {display, message};
}

// ---- Dispatch ----

namespace {

maybe_actual_path actual_path_of(const std::optional<virtual_path::virtual_path>& remapped_path,
                                 const std::optional<std::string>& store_file) {
  if (remapped_path && store_file) return remapped_and_replayed{*remapped_path, *store_file};
  if (remapped_path) return remapped{*remapped_path};
  if (store_file) return replayed{*store_file};
  return no_actual_path{};
}

bool same_url(const locator::locator& a, const locator::locator& b) { return a.locator_url == b.locator_url; }

// The referrer sent with a request: the locator's own when it is a web URL,
// but never an https one with a plain http request.
std::optional<std::string> request_referrer(const locator::locator& served, const loc::web& target) {
  if (!served.locator_referer) return std::nullopt;
  const auto* ref = std::get_if<loc::web>(&*served.locator_referer);
  if (!ref) return std::nullopt;
  if (ref->proto == loc::protocol::https && target.proto == loc::protocol::http) return std::nullopt;
  // The referring URL may carry its user name and password; neither is sent.
  auto parsed = urlspec::parse_url(ref->url, urlspec::no_base{});
  if (!parsed) return std::nullopt;
  parsed->username.clear();
  parsed->password.clear();
  return urlspec::serialise_url(urlspec::serialise_url_option::exclude_fragment, *parsed);
}

// Writing the capture store must not change a load's result: a failed
// write is logged against the store file and the load goes on.
template <class F>
void guarded_store_write(const log::log& g, const std::string& file, F&& write) {
  try {
    write();
  } catch (const io_error::io_error& e) {
    log::error(g, log::file{log::filename{file}}, e.what());
  }
}

fetch_result replay_web(const log::log& g, const locator::locator& served, const std::string& dir,
                        const std::optional<virtual_path::virtual_path>& remapped_path) {
  std::string display = loc::display_string(served);
  std::string info = replay::info_path(dir, served);
  log::debug(g, "replay: checking info file " + grave(info) + " for " + grave(display));
  auto read = replay::read_info(info);
  if (!read) return {load_error{read.message(), actual_path_of(remapped_path, info)}, remapped_path, info};
  if (const auto* f = std::get_if<replay::replay_resource_failure>(&*read))
    return {load_error{f->rr_fail_message, actual_path_of(remapped_path, std::nullopt)}, remapped_path, std::nullopt};
  if (const auto* ok = std::get_if<replay::replay_resource_ok>(&*read)) {
    std::string data = replay::data_path(dir, served);
    log::debug(g, "replay: replaying " + grave(display) + " using " + grave(data));
    return {resource_nonhandle{served, ok->rr_ok_resource_type, resource_path{{data}}, ok->rr_ok_mod_date},
            remapped_path, data};
  }
  const auto& redirect = std::get<replay::replay_resource_redirect>(*read);
  std::string target = loc::display_string(redirect.rr_redir_redirect);
  std::string data = replay::data_path(dir, redirect.rr_redir_redirect);
  log::debug(g, "replay: redirecting " + grave(display) + " to " + grave(target));
  log::debug(g, "replay: replaying " + grave(target) + " using " + grave(data));
  return {resource_nonhandle{redirect.rr_redir_redirect, redirect.rr_redir_resource_type, resource_path{{data}},
                             redirect.rr_redir_mod_date},
          remapped_path, data};
}

void capture_web(const log::log& g, const locator::locator& served, const std::string& dir,
                 const http_answer& answer) {
  // The store never holds a password; a replay then sends none.
  if (loc::without_password(served) != served)
    log::info(g, "capture: the password in " + grave(loc::display_string(served)) +
                     " is left out of the capture; a replay will not send it");
  std::string info = replay::info_path(dir, served);
  if (const auto* e = std::get_if<load_error>(&answer.result)) {
    replay::write_info(g, info, replay::replay_resource_failure{e->message, answer.status});
    return;
  }
  const auto& res = std::get<resource_nonhandle>(answer.result);
  replay::save_resource(g, res, replay::data_path(dir, res.resource_locator));
  if (same_url(res.resource_locator, served))
    replay::write_info(g, info, replay::replay_resource_ok{answer.status, res.resource_type, res.resource_moddate});
  else
    replay::write_info(g, info,
                       replay::replay_resource_redirect{loc::without_password(res.resource_locator), answer.status,
                                                        res.resource_type, res.resource_moddate});
}

}  // namespace

fetch_result fetch(const log::log& g, const loader& l, const locator::locator& requested) {
  auto mapped = remap::apply_remap(l.loader_remap_patterns, requested);
  if (!mapped) return {load_error{mapped.message(), no_actual_path{}}, std::nullopt, std::nullopt};
  const locator::locator& served = mapped->first;
  const std::optional<virtual_path::virtual_path> remapped_path = mapped->second;
  if (remapped_path)
    log::debug(g, "remapping " + grave(loc::display_string(requested)) + " to " + grave(remapped_path->text));
  auto fail = [&](std::string message) -> fetch_result {
    return {load_error{std::move(message), actual_path_of(remapped_path, std::nullopt)}, remapped_path, std::nullopt};
  };
  auto fail_plain = [&](std::string message) -> fetch_result {
    return {load_error{std::move(message), no_actual_path{}}, remapped_path, std::nullopt};
  };
  std::string display = loc::display_string(served);

  if (const auto* w = std::get_if<loc::web>(&served.locator_url)) {
    const auto* net = network_of(l);
    if (!net) return fail("not loading HTTP resource due to --no-network flag");
    if (const auto* rl = std::get_if<replay::replay_load>(&l.loader_replay_options))
      return replay_web(g, served, rl->directory, remapped_path);
    auto answer = fetch_http(g, *net, served, w->url, request_referrer(served, *w));
    if (const auto* rs = std::get_if<replay::replay_save>(&l.loader_replay_options))
      guarded_store_write(g, rs->directory, [&] { capture_web(g, served, rs->directory, answer); });
    if (auto* e = std::get_if<load_error>(&answer.result)) return fail(e->message);
    return {std::move(answer.result), remapped_path, std::nullopt};
  }
  if (const auto* f = std::get_if<loc::file>(&served.locator_url)) {
    if (is_local_file_from_remote(requested) || (!remapped_path && is_local_file_from_remote(served)))
      return fail("not loading local file referenced by a remote resource");
    auto allowed = allowed_file_path(l, served, f->path.text);
    if (!allowed) return fail(allowed.message());
    std::string p = *allowed;
    std::optional<std::string> store_file;
    if (const auto* rs = std::get_if<replay::replay_save>(&l.loader_replay_options)) {
      std::string copy = replay::data_path(rs->directory, requested);
      guarded_store_write(g, copy, [&] { replay::copy_file(g, p, copy); });
    } else if (const auto* rl = std::get_if<replay::replay_load>(&l.loader_replay_options)) {
      p = replay::data_path(rl->directory, requested);
      log::debug(g, "replay: replaying " + grave(display) + "  using " + grave(p));
      store_file = p;
    }
    return {resource_nonhandle{requested, std::nullopt, resource_path{{p}}, std::nullopt}, remapped_path, store_file};
  }
  if (const auto* d = std::get_if<loc::data>(&served.locator_url)) {
    auto parsed = dataurl::parse_data_url(d->url);
    if (!parsed) return fail_plain(parsed.message());
    return {resource_nonhandle{served, mime::parse_mime_type(parsed->mime_type),
                               resource_bytes{bytes::adopt(std::move(parsed->data))}, std::nullopt},
            remapped_path, std::nullopt};
  }
  if (const auto* j = std::get_if<loc::job_resource>(&served.locator_url)) {
    const auto& list = l.loader_job_resources->get();
    if (j->index < 0 || j->index >= static_cast<std::int64_t>(list.size()))
      return fail_plain("job resource " + std::to_string(j->index) + " not found");
    return {resource_nonhandle{served, std::nullopt, resource_bytes{list[static_cast<std::size_t>(j->index)]},
                               std::nullopt},
            remapped_path, std::nullopt};
  }
  if (std::holds_alternative<loc::pdf_named_action>(served.locator_url)) return fail_plain("cannot load PDF action URL");
  if (std::holds_alternative<loc::other>(served.locator_url)) return fail_plain("cannot load unknown URL scheme");
  if (std::holds_alternative<loc::invalid>(served.locator_url)) return fail_plain("cannot load invalid URL");
  if (const auto* u = std::get_if<loc::unresolvable>(&served.locator_url))
    return fail_plain("cannot resolve URL to base " + u->base);
  return fail_plain("not loading standard input");
}

namespace {

resource_result<resource> open_resource(const fetch_result& fetched) {
  if (const auto* e = std::get_if<load_error>(&fetched.result)) return *e;
  const auto& res = std::get<resource_nonhandle>(fetched.result);
  if (const auto* b = std::get_if<resource_bytes>(&res.resource_data))
    return resource{res.resource_locator, res.resource_type, *b, res.resource_moddate};
  const std::string& p = std::get<resource_path>(res.resource_data).path.text;
  auto stream = std::make_shared<std::ifstream>(p, std::ios::binary);
  if (!stream->is_open()) {
    int err = errno;
    return load_error{strerror::strerror(err), actual_path_of(fetched.remapped_path, fetched.store_file)};
  }
  std::optional<isodate::date> date;
  struct stat st {};
  if (::stat(p.c_str(), &st) == 0) date = isodate::date_from_time(st.st_mtime);
  return resource{res.resource_locator, res.resource_type, resource_stream{std::move(stream)}, date};
}

}  // namespace

resource_result<resource> load(const log::log& g, const loader& l, resource_description kind,
                               const locator::locator& target) {
  log_loading(g, kind, target);
  warn_fragment(g, target);
  auto opened = open_resource(fetch(g, l, target));
  report_result(g, opened);
  return opened;
}

resource_result<resource_nonhandle> load_nonhandle(const log::log& g, const loader& l, resource_description kind,
                                                   const locator::locator& target) {
  log_loading(g, kind, target);
  warn_fragment(g, target);
  auto fetched = fetch(g, l, target);
  report_nonhandle(g, fetched.result);
  return std::move(fetched.result);
}

resource_result<bytes::bytes> load_bytes(const log::log& g, const loader& l, resource_description kind,
                                         const locator::locator& target) {
  auto loaded = load(g, l, kind, target);
  if (auto* e = std::get_if<load_error>(&loaded)) return *e;
  auto& res = std::get<resource>(loaded);
  if (auto* b = std::get_if<resource_bytes>(&res.resource_data)) return b->data;
  auto& stream = std::get<resource_stream>(res.resource_data).stream;
  auto data = bytes::read_file(*stream);
  if (!data) return load_error{data.message(), no_actual_path{}};
  if (auto* f = dynamic_cast<std::ifstream*>(stream.get())) {
    f->close();
    if (f->fail()) io_error::raise("error closing file: ", errno);
  }
  return *data;
}

ajax_result load_ajax(const log::log& g, const loader& l, resource_description kind, http::http_method method,
                      const http::http_headers& headers, const locator::locator& target,
                      const http::http_body& body) {
  log_loading(g, kind, target);
  auto mapped = remap::apply_remap(l.loader_remap_patterns, target);
  if (!mapped) return {load_error{mapped.message(), no_actual_path{}}, -1};
  const auto& served = mapped->first;
  maybe_actual_path where = actual_path_of(mapped->second, std::nullopt);
  const auto* w = std::get_if<loc::web>(&served.locator_url);
  if (!w) return {load_error{"not an HTTP resource", where}, -1};
  const auto* net = network_of(l);
  if (!net) return {load_error{"not loading HTTP resource due to --no-network flag", where}, -1};
  auto answer = http_request(g, *net, net->netloader_curl, served, method, headers, w->url,
                             request_referrer(served, *w), body, not_prefetch{});
  if (auto* e = std::get_if<maybe_resource_error>(&answer)) return {load_error{e->message, where}, e->status};
  auto& ok = std::get<maybe_resource_ok>(answer);
  const auto& res = ok.resource;
  return {resource{res.resource_locator, res.resource_type, std::get<resource_bytes>(res.resource_data),
                   res.resource_moddate},
          ok.status};
}

// ---- HTTP requests ----

namespace {

http_answer answer_of(const maybe_resource& m) {
  if (const auto* ok = std::get_if<maybe_resource_ok>(&m)) return {ok->resource, ok->status};
  const auto& e = std::get<maybe_resource_error>(m);
  return {load_error{e.message, no_actual_path{}}, e.status};
}

std::string url_without_password(const std::string& url) {
  return loc::url_display_string(loc::web{loc::protocol::http, url});
}

// Hands one download to the pool; the task keeps its own copies of the
// loader's handles and cells, so it may outlive the caller's frame.
result<thread_pool::task> submit_download(const log::log& g, const network_loader& net,
                                          const locator::locator& target, const std::string& url,
                                          const std::optional<std::string>& referrer, thread_pool::priority p) {
  const auto& par = net.netloader_parallel;
  return thread_pool::submit(*par->par_thread_pool, p, [g, net, par, target, url, referrer]() -> std::any {
    return download_task(g, net, par, target, url, referrer);
  });
}

// Drops the queued entry of a task that ended without storing an answer
// (cancelled, or raised), unless another task has replaced it meanwhile.
void forget_queued(const network_loader& net, const std::string& url, const thread_pool::task& task) {
  auto cache = net.netloader_cache->take();
  auto queued = net.netloader_parallel->par_queued_map->take();
  if (auto it = queued.find(url); it != queued.end() && it->second == task) queued.erase(it);
  net.netloader_parallel->par_queued_map->put(std::move(queued));
  net.netloader_cache->put(std::move(cache));
}

}  // namespace

http_answer fetch_http(const log::log& g, const network_loader& net, const locator::locator& target,
                       const std::string& url, const std::optional<std::string>& referrer) {
  auto cache = net.netloader_cache->take();
  auto hit = cache.find(url);
  if (hit != cache.end()) {
    maybe_resource cached = hit->second;
    net.netloader_cache->put(std::move(cache));
    log::debug(g, "resource from cache: " + url_without_password(url));
    return answer_of(cached);
  }
  if (!net.netloader_parallel) {
    net.netloader_cache->put(std::move(cache));
    auto answer = http_request(g, net, net.netloader_curl, target, http::http_method::http_get, {}, url, referrer,
                               std::nullopt, not_prefetch{});
    cache = net.netloader_cache->take();
    cache.insert_or_assign(url, answer);
    net.netloader_cache->put(std::move(cache));
    return answer_of(answer);
  }
  const auto& par = net.netloader_parallel;
  auto queued = par->par_queued_map->take();
  thread_pool::task task;
  if (auto it = queued.find(url); it != queued.end()) {
    task = it->second;
  } else {
    auto submitted = submit_download(g, net, target, url, referrer, thread_pool::priority::normal_priority);
    if (!submitted) {
      par->par_queued_map->put(std::move(queued));
      net.netloader_cache->put(std::move(cache));
      return {load_error{submitted.message(), no_actual_path{}}, 0};
    }
    task = *submitted;
    queued.emplace(url, task);
  }
  par->par_queued_map->put(std::move(queued));
  net.netloader_cache->put(std::move(cache));
  // The task stores its own answer; only a task that never answered leaves
  // its entry behind, and that entry must not stand for the URL any longer.
  auto outcome = thread_pool::wait_for_result(task);
  if (const auto* d = std::get_if<thread_pool::done>(&outcome))
    return answer_of(std::any_cast<const maybe_resource&>(d->value));
  forget_queued(net, url, task);
  if (std::holds_alternative<thread_pool::cancelled>(outcome)) return {load_error{"cancelled", no_actual_path{}}, 0};
  return {load_error{"caught exception: " + abort::exception_message(std::get<thread_pool::exception>(outcome).value),
                     no_actual_path{}},
          0};
}

namespace {

template <class T>
bool matches(const http::match<T>& m, const T& value) {
  if (std::holds_alternative<http::match_any>(m)) return true;
  return std::get<http::match_exact<T>>(m).value == value;
}

bool port_matches(const http::match<std::uint16_t>& m, const http::scheme_host_port& key) {
  if (std::holds_alternative<http::match_any>(m)) return true;
  std::uint16_t p = std::get<http::match_exact<std::uint16_t>>(m).value;
  if (key.port) return *key.port == p;
  auto def = urlspec::special_scheme_port(key.scheme);
  return def && *def && **def == p;
}

bool is_command_line_host(const network_loader& net, const std::string& host) {
  auto hosts = net.netloader_command_line_hosts->read();
  return hosts.count(host) > 0;
}

void record_auth_attempt(const network_loader& net, const http::scheme_host_port& key, const http::userpwd& creds,
                         const http::http_response& answer) {
  if (std::holds_alternative<http::http_failure>(answer)) return;
  auto memory = net.netloader_auth_attempts->take();
  if (std::holds_alternative<http::http_ok_response>(answer))
    memory.insert_or_assign(key, succeeded{creds});
  else
    memory.insert_or_assign(key, unauthorized{});
  net.netloader_auth_attempts->put(std::move(memory));
}

struct request_context {
  const log::log& g;
  const network_loader& net;
  const curl::curl& handle;
  const http::scheme_host_port& key;
  const http::http_headers& headers;
  http::http_method method;
  const std::string& url;
  const std::optional<std::string>& referrer;
  const http::http_body& body;
  prefetch_mode mode;
};

bool should_retry(const http::http_response& r) {
  const auto* f = std::get_if<http::http_failure>(&r);
  return f && f->httpf_network_retry == http::network_retry::retry;
}

http::http_response request_with_retry(const request_context& c, const std::optional<http::userpwd>& creds) {
  curl::request req;
  req.method = c.method;
  req.headers = c.headers;
  req.url = c.url;
  req.referrer = c.referrer;
  req.credentials = creds;
  req.bypass_proxy = c.key.host == "127.0.0.1" || c.key.host == "localhost";
  req.body = c.body;
  auto answer = curl::perform_request(c.g, c.handle, c.net.netloader_http_options, req);
  if (!should_retry(answer)) return answer;
  if (const auto* p = std::get_if<is_prefetch>(&c.mode)) {
    for (int i = 0; i < p->retries && should_retry(answer); ++i)
      answer = curl::perform_request(c.g, c.handle, c.net.netloader_http_options, req);
    return answer;
  }
  log::warning(c.g, log::internal{}, "retrying " + c.url + ": " + std::get<http::http_failure>(answer).httpf_message);
  return curl::perform_request(c.g, c.handle, c.net.netloader_http_options, req);
}

maybe_resource convert(const locator::locator& target, const std::string& request_url, http::http_response answer) {
  if (auto* ok = std::get_if<http::http_ok_response>(&answer)) {
    const std::string& final_url = ok->httpo_url.empty() ? request_url : ok->httpo_url;
    resource_nonhandle res{loc::parse_for_context(target, final_url),
                           ok->httpo_mime_type ? std::optional(mime::parse_mime_type(*ok->httpo_mime_type))
                                               : std::nullopt,
                           resource_bytes{std::move(ok->httpo_data)}, std::nullopt};
    return maybe_resource_ok{std::move(res), ok->httpo_status};
  }
  if (auto* u = std::get_if<http::http_unauthorized>(&answer)) return maybe_resource_error{u->httpu_message, 401};
  auto& f = std::get<http::http_failure>(answer);
  return maybe_resource_error{f.httpf_message, f.httpf_status};
}

maybe_resource request_with_auth(const log::log& g, const network_loader& net, const curl::curl& handle,
                                 const locator::locator& target, http::http_method method,
                                 const http::http_headers& headers, urlspec::url parsed,
                                 const http::scheme_host_port& key, const std::optional<std::string>& referrer,
                                 const http::http_body& body, prefetch_mode mode) {
  std::string user = parsed.username, password = parsed.password;
  parsed.username.clear();
  parsed.password.clear();
  // Credentials never travel in the URL itself.
  std::string url = urlspec::serialise_url(urlspec::serialise_url_option::exclude_fragment, parsed);
  request_context c{g, net, handle, key, headers, method, url, referrer, body, mode};

  if (!user.empty() || !password.empty()) {
    auto creds = http::make_userpwd(user, password);
    auto answer = request_with_retry(c, creds);
    if (std::holds_alternative<http::http_ok_response>(answer) && loc::is_command_line(target) &&
        !find_credentials(true, net, key)) {
      auto memory = net.netloader_auth_attempts->take();
      auto it = memory.find(key);
      if (it == memory.end() || !std::holds_alternative<succeeded>(it->second))
        memory.insert_or_assign(key, succeeded{creds});
      net.netloader_auth_attempts->put(std::move(memory));
    }
    return convert(target, url, std::move(answer));
  }
  auto memory = net.netloader_auth_attempts->read();
  auto it = memory.find(key);
  if (it != memory.end()) {
    std::optional<http::userpwd> creds;
    if (const auto* s = std::get_if<succeeded>(&it->second)) creds = s->credentials;
    return convert(target, url, request_with_retry(c, creds));
  }
  if (net.netloader_http_options.http_auth_preemptive) {
    if (auto creds = find_credentials(false, net, key)) {
      auto answer = request_with_retry(c, creds);
      record_auth_attempt(net, key, *creds, answer);
      return convert(target, url, std::move(answer));
    }
  }
  auto answer = request_with_retry(c, std::nullopt);
  if (std::holds_alternative<http::http_unauthorized>(answer)) {
    if (auto creds = find_credentials(true, net, key)) {
      auto again = request_with_retry(c, creds);
      record_auth_attempt(net, key, *creds, again);
      return convert(target, url, std::move(again));
    }
  }
  return convert(target, url, std::move(answer));
}

}  // namespace

std::optional<http::userpwd> find_credentials(bool after_401, const network_loader& net,
                                              const http::scheme_host_port& key) {
  for (const auto& [pattern, creds] : net.netloader_http_options.auth_patterns) {
    if (!matches(pattern.pat_scheme, key.scheme)) continue;
    if (std::holds_alternative<http::match_any>(pattern.pat_host)) {
      if (!after_401 || !is_command_line_host(net, key.host)) continue;
    } else if (std::get<http::match_exact<std::string>>(pattern.pat_host).value != key.host) {
      continue;
    }
    if (!port_matches(pattern.pat_port, key)) continue;
    return creds;
  }
  return std::nullopt;
}

maybe_resource http_request(const log::log& g, const network_loader& net, const curl::curl& handle,
                            const locator::locator& target, http::http_method method,
                            const http::http_headers& headers, const std::string& url,
                            const std::optional<std::string>& referrer, const http::http_body& body,
                            prefetch_mode mode) {
  auto parsed = urlspec::parse_url(url, urlspec::no_base{});
  if (!parsed || !parsed->host) return maybe_resource_error{"invalid URL", -1};
  http::scheme_host_port key{parsed->scheme, *parsed->host, parsed->port};
  if (loc::is_command_line(target)) {
    auto hosts = net.netloader_command_line_hosts->take();
    // Stored while the set is held, so no request to the host goes out
    // before them; only once, so a value the server has set since stays.
    if (hosts.insert(key.host).second) curl::add_host_cookies(handle, net.netloader_host_cookies, key.host);
    net.netloader_command_line_hosts->put(std::move(hosts));
  }
  try {
    return request_with_auth(g, net, handle, target, method, headers, std::move(*parsed), key, referrer, body, mode);
  } catch (...) {
    return maybe_resource_error{"caught exception: " + abort::exception_message(std::current_exception()), -1};
  }
}


// ---- Parallel downloads ----

loader make_parallel(const log::log& g, thread_pool::thread_pool& pool, const loader& l) {
  const auto* net = network_of(l);
  if (!net) return l;
  if (net->netloader_parallel) abort::abort("parallel downloads already enabled for loader");
  int workers = thread_pool::max_workers(pool);
  // Without workers no download could ever run; the job stays sequential.
  if (workers <= 0) return l;
  auto handles = curl::new_easy_handles(net->netloader_share, workers);
  if (!handles) {
    log::error(g, log::internal{}, "could not enable parallel downloads: " + handles.message());
    return l;
  }
  auto par = std::make_shared<network_loader_parallel>();
  par->par_thread_pool = &pool;
  par->par_all_curls = *handles;
  par->par_inactive_curls = std::make_shared<sync::sync_cell<std::vector<curl::curl>>>(*handles);
  par->par_queued_map = std::make_shared<sync::sync_cell<parallel_queued_map>>(parallel_queued_map{});
  loader out = l;
  std::get<yes_network>(out.loader_network).net.netloader_parallel = std::move(par);
  return out;
}

void free_parallel(const loader& l) {
  const auto* net = network_of(l);
  if (!net || !net->netloader_parallel) return;
  const auto& par = *net->netloader_parallel;
  thread_pool::wait_until_finished(*par.par_thread_pool);
  par.par_queued_map->take();
  par.par_queued_map->put({});
  par.par_inactive_curls->take();
  par.par_inactive_curls->put({});
  for (const auto& h : par.par_all_curls) curl::free_easy(h);
}

bool can_prefetch(const loader& l) {
  const auto* net = network_of(l);
  return net && net->netloader_parallel;
}

void prefetch(const log::log& g, const loader& l, const locator::locator& target) {
  const auto* net = network_of(l);
  if (!net || !net->netloader_parallel) return;
  // A replayed job reads web resources from the capture store only.
  if (std::holds_alternative<replay::replay_load>(l.loader_replay_options)) return;
  auto mapped = remap::apply_remap(l.loader_remap_patterns, target);
  if (!mapped) return;
  const locator::locator& served = mapped->first;
  const auto* w = std::get_if<loc::web>(&served.locator_url);
  if (!w) return;
  const std::string& url = w->url;
  auto referrer = request_referrer(served, *w);

  const auto& par = *net->netloader_parallel;
  auto cache = net->netloader_cache->take();
  if (cache.count(url)) {
    net->netloader_cache->put(std::move(cache));
    return;
  }
  auto queued = par.par_queued_map->take();
  if (queued.count(url)) {
    par.par_queued_map->put(std::move(queued));
    net->netloader_cache->put(std::move(cache));
    return;
  }
  // Low priority: every load that is waited on runs before waiting prefetches.
  auto submitted = submit_download(g, *net, served, url, referrer, thread_pool::priority::low_priority);
  if (submitted) {
    queued.emplace(url, *submitted);
  } else {
    // The later load then fails with the same message, without a request.
    cache.insert_or_assign(url, maybe_resource_error{submitted.message(), 0});
  }
  par.par_queued_map->put(std::move(queued));
  net->netloader_cache->put(std::move(cache));
  if (submitted)
    log::debug(g, "prefetching resource: " + url_without_password(url));
  else
    log::error(g, log::internal{}, "error prefetching resource: " + submitted.message());
}

maybe_resource download_task(const log::log& g, const network_loader& net,
                             const std::shared_ptr<const network_loader_parallel>& par, const locator::locator& target,
                             const std::string& url, const std::optional<std::string>& referrer) {
  const std::string shown = url_without_password(url);
  log::debug(g, "[thread] loading " + shown);
  maybe_resource answer = maybe_resource_error{"no curl handle", 0};
  auto idle = par->par_inactive_curls->take();
  if (idle.empty()) {
    par->par_inactive_curls->put(std::move(idle));
  } else {
    curl::curl handle = idle.front();
    idle.erase(idle.begin());
    par->par_inactive_curls->put(std::move(idle));
    auto give_back = [&] {
      auto rest = par->par_inactive_curls->take();
      rest.insert(rest.begin(), handle);
      par->par_inactive_curls->put(std::move(rest));
    };
    try {
      answer = http_request(g, net, handle, target, http::http_method::http_get, {}, url, referrer, std::nullopt,
                            is_prefetch{2});
    } catch (...) {
      give_back();
      throw;
    }
    give_back();
  }
  auto cache = net.netloader_cache->take();
  auto queued = par->par_queued_map->take();
  cache.insert_or_assign(url, answer);
  queued.erase(url);
  par->par_queued_map->put(std::move(queued));
  net.netloader_cache->put(std::move(cache));
  if (const auto* e = std::get_if<maybe_resource_error>(&answer))
    log::debug(g, "[thread] error loading " + shown + ": " + e->message);
  else
    log::debug(g, "[thread] loaded " + shown);
  return answer;
}

}  // namespace zelvar::resource::loader
