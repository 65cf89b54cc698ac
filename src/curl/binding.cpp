#include "curl/binding.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "base/abort.h"
#include "base/shared_library.h"
#include "curl/start_up.h"
#include "curl/version_info.h"
#include "log/library_log.h"

namespace zelvar::curl {

namespace {

// libcurl's functions, from the library opened when they are first needed.
#define ZELVAR_CURL_FUNCTIONS(F)                                                                         \
  F(global_init, curl_global_init) F(version_info, curl_version_info) F(share_init, curl_share_init)     \
  F(share_setopt, curl_share_setopt) F(share_cleanup, curl_share_cleanup) F(easy_init, curl_easy_init)   \
  F(easy_setopt, curl_easy_setopt) F(easy_getinfo, curl_easy_getinfo) F(easy_perform, curl_easy_perform) \
  F(easy_reset, curl_easy_reset) F(easy_cleanup, curl_easy_cleanup) F(easy_strerror, curl_easy_strerror) \
  F(slist_append, curl_slist_append) F(slist_free_all, curl_slist_free_all)
ZELVAR_LIBRARY_FUNCTIONS(curl_functions, ZELVAR_CURL_FUNCTIONS)

constinit shared_library::functions<curl_functions> curl_so{ZELVAR_CURL_SONAME};

// Null when libcurl or one of its functions is missing: no handle is then
// made, and every request fails as one libcurl could not start.
const curl_functions* library() { return curl_so.get(); }

// Where a handle exists, libcurl has been opened.
const curl_functions& loaded() { return *library(); }

}  // namespace

// The libcurl handles are made when a request first needs them, not when
// the loader is set up: libcurl's global set-up starts its TLS library,
// which takes megabytes of the process, and a job whose resources are all
// local never asks for the network.
struct share_record {
  std::once_flag made;
  CURLSH* handle = nullptr;  // null until made, or when making it failed
  // Recursive: libcurl may take the share lock for one kind of data while it
  // holds it for another on the same thread.
  std::recursive_mutex mutex;
  ~share_record() {
    if (handle) loaded().share_cleanup(handle);
  }
};

struct easy_record {
  // Against a double release, and against two threads making the handle
  // at once.
  std::mutex guard;
  CURL* handle = nullptr;  // null until made, or when making it failed
  bool tried = false;      // whether the handle has been made (or failed)
  bool released = false;
  bool cookie_engine_on = false;
  curl_share share;  // keeps the share alive while the handle uses it
  ~easy_record() {
    if (handle) loaded().easy_cleanup(handle);
  }
};

curl_sslversion to_curl_sslversion(http::ssl_version v) {
  switch (v) {
    case http::ssl_version::default_: return curl_sslversion::curl_sslversion_default;
    case http::ssl_version::sslv2: return curl_sslversion::curl_sslversion_sslv2;
    case http::ssl_version::sslv3: return curl_sslversion::curl_sslversion_sslv3;
    case http::ssl_version::tlsv1: return curl_sslversion::curl_sslversion_tlsv1;
    case http::ssl_version::tlsv1_0: return curl_sslversion::curl_sslversion_tlsv1_0;
    case http::ssl_version::tlsv1_1: return curl_sslversion::curl_sslversion_tlsv1_1;
    case http::ssl_version::tlsv1_2: return curl_sslversion::curl_sslversion_tlsv1_2;
    case http::ssl_version::tlsv1_3: return curl_sslversion::curl_sslversion_tlsv1_3;
  }
  return curl_sslversion::curl_sslversion_default;
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (const curl_functions* f = library()) f->global_init(CURL_GLOBAL_ALL);
  });
}

void global_init_before_threads() {
#if defined(ZELVAR_CURL_INIT_WAITS)
  // Decided when the build was configured (curl_facts.c), so that a start
  // does not open libcurl to ask.
  if (ZELVAR_CURL_INIT_WAITS) return;
#elif defined(CURL_VERSION_THREADSAFE)
  const curl_version_info_data* info = version_info();
  // A libcurl built with several TLS libraries picks one at start-up, and
  // the TLS locking asks which before any request: it starts now too.
  if (info && (info->features & CURL_VERSION_THREADSAFE) != 0 && (info->features & CURL_VERSION_MULTI_SSL) == 0)
    return;
#endif
  global_init();
}

namespace {

void share_lock(CURL*, curl_lock_data, curl_lock_access, void* user) {
  try {
    static_cast<share_record*>(user)->mutex.lock();
  } catch (...) {
    std::abort();
  }
}

void share_unlock(CURL*, curl_lock_data, void* user) { static_cast<share_record*>(user)->mutex.unlock(); }

// The share's handle, made on first use; null when libcurl could not make it.
CURLSH* share_handle(share_record& share) {
  std::call_once(share.made, [&share] {
    global_init();
    const curl_functions* f = library();
    if (!f) return;
    CURLSH* h = f->share_init();
    if (!h) return;
    if (f->share_setopt(h, CURLSHOPT_USERDATA, &share) != CURLSHE_OK ||
        f->share_setopt(h, CURLSHOPT_LOCKFUNC, share_lock) != CURLSHE_OK ||
        f->share_setopt(h, CURLSHOPT_UNLOCKFUNC, share_unlock) != CURLSHE_OK ||
        f->share_setopt(h, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK ||
        f->share_setopt(h, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) != CURLSHE_OK) {
      f->share_cleanup(h);
      return;
    }
    share.handle = h;
  });
  return share.handle;
}

// The easy handle, attached to its share, made on first use; null when it
// has been released or libcurl could not make it.
CURL* easy_handle(easy_record& easy) {
  std::lock_guard lock(easy.guard);
  if (easy.released || easy.tried) return easy.handle;
  easy.tried = true;
  CURLSH* share = share_handle(*easy.share);
  if (!share) return nullptr;
  CURL* h = loaded().easy_init();
  if (!h) return nullptr;
  if (loaded().easy_setopt(h, CURLOPT_SHARE, share) != CURLE_OK) {
    loaded().easy_cleanup(h);
    return nullptr;
  }
  easy.handle = h;
  return h;
}

}  // namespace

std::optional<curl_share> new_share() { return std::make_shared<share_record>(); }

std::optional<curl> new_easy_handle(const curl_share& share) {
  if (!share) return std::nullopt;
  auto easy = std::make_shared<easy_record>();
  easy->share = share;
  return easy;
}

result<std::vector<curl>> new_easy_handles(const curl_share& share, int n) {
  std::vector<curl> out;
  for (int i = 0; i < n; ++i) {
    auto h = new_easy_handle(share);
    if (!h) {
      for (auto& made : out) free_easy(made);
      return make_error("error initialising curl easy handle");
    }
    out.push_back(std::move(*h));
  }
  return out;
}

void free_share(curl_share& share) { share.reset(); }

void free_easy(const curl& handle) {
  if (!handle) return;
  std::lock_guard lock(handle->guard);
  handle->released = true;
  if (handle->handle) {
    loaded().easy_cleanup(handle->handle);
    handle->handle = nullptr;
  }
}

namespace {

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Whether a Set-Cookie value carries a Domain attribute with a value; the
// first part is the cookie itself, never an attribute.
bool names_domain(std::string_view cookie) {
  std::size_t semi = cookie.find(';');
  while (semi != std::string_view::npos) {
    cookie.remove_prefix(semi + 1);
    semi = cookie.find(';');
    std::string_view attribute = cookie.substr(0, semi);
    std::size_t eq = attribute.find('=');
    if (eq == std::string_view::npos) continue;
    if (http::header_name_lower(trim_blanks(attribute.substr(0, eq))) == "domain" &&
        !trim_blanks(attribute.substr(eq + 1)).empty())
      return true;
  }
  return false;
}

// libcurl's own reading of a Set-Cookie value without a domain, in its file
// form. It lists only cookies with a domain, so a stand-in is named and then
// replaced, on a private handle, so the share's store never holds it.
std::optional<host_cookie> parse_host_cookie(const std::string& cookie) {
  const curl_functions& f = loaded();
  std::unique_ptr<CURL, decltype(f.easy_cleanup)> scratch(f.easy_init(), f.easy_cleanup);
  if (!scratch) return std::nullopt;
  std::string header = "Set-Cookie: " + cookie + "; Domain=host.invalid";
  if (f.easy_setopt(scratch.get(), CURLOPT_COOKIELIST, header.c_str()) != CURLE_OK) return std::nullopt;
  curl_slist* list = nullptr;
  if (f.easy_getinfo(scratch.get(), CURLINFO_COOKIELIST, &list) != CURLE_OK || !list) return std::nullopt;
  std::unique_ptr<curl_slist, decltype(f.slist_free_all)> owned(list, f.slist_free_all);
  // Domain and whether subdomains match come first; the rest is kept.
  std::string_view line = list->data ? list->data : "";
  host_cookie out;
  constexpr std::string_view mark = "#HttpOnly_";
  if (line.substr(0, mark.size()) == mark) {
    out.httponly_mark = mark;
    line.remove_prefix(mark.size());
  }
  std::size_t domain_end = line.find('\t');
  std::size_t tail_end = domain_end == std::string_view::npos ? domain_end : line.find('\t', domain_end + 1);
  if (tail_end == std::string_view::npos) return std::nullopt;
  out.fields = line.substr(tail_end + 1);
  return out;
}

}  // namespace

std::vector<host_cookie> add_cookies(const curl& handle, const std::vector<std::string>& cookies) {
  std::vector<host_cookie> host_only;
  if (cookies.empty() || !handle) return host_only;
  CURL* h = easy_handle(*handle);
  if (!h) return host_only;
  for (const auto& c : cookies) {
    if (!names_domain(c)) {
      if (auto parsed = parse_host_cookie(c)) host_only.push_back(std::move(*parsed));
      continue;
    }
    std::string line = "Set-Cookie: " + c;
    loaded().easy_setopt(h, CURLOPT_COOKIELIST, line.c_str());
  }
  return host_only;
}

void add_host_cookies(const curl& handle, const std::vector<host_cookie>& cookies, std::string_view host) {
  if (cookies.empty() || !handle) return;
  CURL* h = easy_handle(*handle);
  if (!h) return;
  // libcurl names an IPv6 host without the brackets of its URL form.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  for (const auto& c : cookies) {
    std::string line = c.httponly_mark;
    line += host;
    line += "\tFALSE\t";
    line += c.fields;
    loaded().easy_setopt(h, CURLOPT_COOKIELIST, line.c_str());
  }
}

namespace {

struct response_buffer {
  std::string data;
  bool too_long = false;
};

std::size_t write_callback(char* ptr, std::size_t size, std::size_t nmemb, void* user) {
  auto* buf = static_cast<response_buffer*>(user);
  std::size_t n = size * nmemb;
  // A body longer than a byte string can hold ends the transfer instead of
  // growing without bound.
  if (buf->data.size() + n > static_cast<std::size_t>(bytes::max_length)) {
    buf->too_long = true;
    return 0;
  }
  if (buf->data.capacity() < buf->data.size() + n) {
    std::size_t cap = std::max<std::size_t>(buf->data.capacity(), 16384);
    while (cap < buf->data.size() + n) cap *= 2;
    buf->data.reserve(cap);
  }
  buf->data.append(ptr, n);
  return n;
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  return http::header_name_lower(text.substr(0, prefix.size())) == prefix;
}

// The verbose trace goes through the log, with credentials hidden: header
// lines that carry them keep only their name.
int debug_callback(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
  if (type != CURLINFO_TEXT && type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT) return 0;
  const auto& g = *static_cast<const log::log*>(user);
  std::string_view text(data, size);
  const char* prefix = type == CURLINFO_TEXT ? "* " : type == CURLINFO_HEADER_IN ? "< " : "> ";
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) {
      std::string shown(line);
      if (starts_with_nocase(line, "authorization:") || starts_with_nocase(line, "proxy-authorization:"))
        shown = std::string(line.substr(0, line.find(':') + 1)) + " (hidden)";
      log::info(g, std::string("curl: ") + prefix + shown);
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return 0;
}

struct option_setter {
  CURL* h;
  std::vector<std::string>& messages;
  template <class V>
  void operator()(CURLoption opt, const char* name, V value) {
    CURLcode rc = loaded().easy_setopt(h, opt, value);
    if (rc != CURLE_OK) messages.push_back(std::string(name) + ": " + loaded().easy_strerror(rc));
  }
};

bool retryable(CURLcode code, long status) {
  return (code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR) && (status == 0 || (status >= 200 && status <= 399));
}

// Once a process: why libcurl could not be opened; or, where the TLS
// locking was chosen from the build's libcurl (curl_facts.c) without opening
// it at start-up, whether the one opened now differs from it.
void check_library(const log::log& g) {
  const curl_functions* f = library();
  if (!f) {
    log::report_library(g, curl_so.lib());
    return;
  }
#ifdef ZELVAR_CURL_TLS
  static std::once_flag compared;
  std::call_once(compared, [&] {
    const curl_version_info_data* info = f->version_info(CURLVERSION_NOW);
    if (!info) return;
    const std::string tls = info->ssl_version ? info->ssl_version : "";
    if (tls != ZELVAR_CURL_TLS)
      log::debug(g, "libcurl's TLS back end is \"" + tls + "\", the build's was \"" ZELVAR_CURL_TLS "\"");
    if (info->version_num != ZELVAR_CURL_VERSION)
      log::debug(g, "libcurl's version number is " + std::to_string(info->version_num) + ", the build's was " +
                        std::to_string(ZELVAR_CURL_VERSION));
  });
#endif
}

}  // namespace

http::http_response perform_request(const log::log& g, const curl& handle, const http::http_options& options,
                                    const request& req) {
  if (!handle || handle->released) abort::abort("perform_request: released curl handle");
  check_library(g);
  CURL* h = easy_handle(*handle);
  if (!h) return http::http_failure{0, "error initialising curl", http::network_retry::dont_retry};
  std::vector<std::string> messages;
  option_setter set{h, messages};

  curl_slist* header_list = nullptr;
  for (const auto& [key, header] : req.headers) {
    std::string line = header.header_name + ": " + header.header_value;
    curl_slist* next = loaded().slist_append(header_list, line.c_str());
    if (next) header_list = next;
  }
  char error_buffer[CURL_ERROR_SIZE + 1];
  std::memset(error_buffer, 0, sizeof error_buffer);
  response_buffer response;
  response.data.reserve(16384);
  std::string method(http::method_text(req.method));
  std::string body = req.body ? std::string(req.body->view()) : std::string();

  if (options.curl_verbose) {
    set(CURLOPT_DEBUGFUNCTION, "CURLOPT_DEBUGFUNCTION", debug_callback);
    set(CURLOPT_DEBUGDATA, "CURLOPT_DEBUGDATA", static_cast<const void*>(&g));
    set(CURLOPT_VERBOSE, "CURLOPT_VERBOSE", 1L);
  }
  set(CURLOPT_PROTOCOLS_STR, "CURLOPT_PROTOCOLS_STR", "http,https");
  switch (req.method) {
    case http::http_method::http_head: set(CURLOPT_NOBODY, "CURLOPT_NOBODY", 1L); break;
    case http::http_method::http_get: set(CURLOPT_HTTPGET, "CURLOPT_HTTPGET", 1L); break;
    case http::http_method::http_post:
    case http::http_method::http_put:
    case http::http_method::http_delete:
      set(CURLOPT_POST, "CURLOPT_POST", 1L);
      if (req.method != http::http_method::http_post)
        set(CURLOPT_CUSTOMREQUEST, "CURLOPT_CUSTOMREQUEST", method.c_str());
      // Set before the bytes: with a size given, libcurl never reads the
      // body from standard input or measures it with strlen.
      set(CURLOPT_POSTFIELDSIZE, "CURLOPT_POSTFIELDSIZE", static_cast<long>(body.size()));
      set(CURLOPT_POSTFIELDS, "CURLOPT_POSTFIELDS", body.data());
      break;
  }
  if (header_list) set(CURLOPT_HTTPHEADER, "CURLOPT_HTTPHEADER", header_list);
  set(CURLOPT_URL, "CURLOPT_URL", req.url.c_str());
  set(CURLOPT_WRITEFUNCTION, "CURLOPT_WRITEFUNCTION", write_callback);
  set(CURLOPT_WRITEDATA, "CURLOPT_WRITEDATA", static_cast<void*>(&response));
  set(CURLOPT_ERRORBUFFER, "CURLOPT_ERRORBUFFER", error_buffer);
  set(CURLOPT_USERAGENT, "CURLOPT_USERAGENT", options.user_agent.c_str());
  set(CURLOPT_FAILONERROR, "CURLOPT_FAILONERROR", 1L);
  set(CURLOPT_FOLLOWLOCATION, "CURLOPT_FOLLOWLOCATION", options.follow_redirects ? 1L : 0L);
  if (options.follow_redirects) {
    set(CURLOPT_MAXREDIRS, "CURLOPT_MAXREDIRS", 10L);
    set(CURLOPT_AUTOREFERER, "CURLOPT_AUTOREFERER", 1L);
  }
  set(CURLOPT_ACCEPT_ENCODING, "CURLOPT_ENCODING", "");
  // The empty name turns the cookie engine on without reading a file. It is
  // given once per handle: a reset keeps the engine.
  const bool names_cookie_file = options.cookie_file || !handle->cookie_engine_on;
  if (options.cookie_file)
    set(CURLOPT_COOKIEFILE, "CURLOPT_COOKIEFILE", options.cookie_file->c_str());
  else if (!handle->cookie_engine_on)
    set(CURLOPT_COOKIEFILE, "CURLOPT_COOKIEFILE", "");
  handle->cookie_engine_on = true;
  // An empty name would make every TLS handshake fail on a file that
  // cannot be read; it stands for libcurl's own bundle instead.
  if (!options.ssl_cacert.empty()) set(CURLOPT_CAINFO, "CURLOPT_CAINFO", options.ssl_cacert.c_str());
  if (options.ssl_capath) set(CURLOPT_CAPATH, "CURLOPT_CAPATH", options.ssl_capath->c_str());
  if (const auto& cert = options.ssl_cert_options) {
    static const std::string empty;
    set(CURLOPT_SSLCERT, "CURLOPT_SSLCERT", cert->ssl_cert.c_str());
    if (cert->ssl_cert_type && !cert->ssl_cert_type->empty())
      set(CURLOPT_SSLCERTTYPE, "CURLOPT_SSLCERTTYPE", cert->ssl_cert_type->c_str());
    set(CURLOPT_SSLKEY, "CURLOPT_SSLKEY", (cert->ssl_key ? *cert->ssl_key : empty).c_str());
    if (cert->ssl_key_type && !cert->ssl_key_type->empty())
      set(CURLOPT_SSLKEYTYPE, "CURLOPT_SSLKEYTYPE", cert->ssl_key_type->c_str());
    set(CURLOPT_KEYPASSWD, "CURLOPT_SSLKEYPASSWD", (cert->ssl_key_password ? *cert->ssl_key_password : empty).c_str());
  }
  set(CURLOPT_SSLVERSION, "CURLOPT_SSLVERSION", static_cast<long>(to_curl_sslversion(options.ssl_version)));
  if (options.ssl_blindly_trust_server) {
    set(CURLOPT_SSL_VERIFYPEER, "CURLOPT_SSL_VERIFYPEER", 0L);
    set(CURLOPT_SSL_VERIFYHOST, "CURLOPT_SSL_VERIFYHOST", 0L);
  }
  if (options.ssl_no_revoke || options.ssl_revoke_best_effort) {
    long ssl_opts = (options.ssl_no_revoke ? CURLSSLOPT_NO_REVOKE : 0) |
                    (options.ssl_revoke_best_effort ? CURLSSLOPT_REVOKE_BEST_EFFORT : 0);
    set(CURLOPT_SSL_OPTIONS, "CURLOPT_SSL_OPTIONS", ssl_opts);
  }
  if (req.credentials) {
    set(CURLOPT_USERNAME, "CURLOPT_USERNAME", req.credentials->username.c_str());
    set(CURLOPT_PASSWORD, "CURLOPT_PASSWORD", req.credentials->password.c_str());
  }
  long auth = 0;
  for (auto m : options.http_auth_methods) {
    switch (m) {
      case http::http_auth_method::basic: auth |= static_cast<long>(CURLAUTH_BASIC); break;
      case http::http_auth_method::digest: auth |= static_cast<long>(CURLAUTH_DIGEST); break;
      case http::http_auth_method::negotiate: auth |= static_cast<long>(CURLAUTH_NEGOTIATE); break;
      case http::http_auth_method::ntlm: auth |= static_cast<long>(CURLAUTH_NTLM); break;
    }
  }
  set(CURLOPT_HTTPAUTH, "CURLOPT_HTTPAUTH", auth);
  if (req.bypass_proxy)
    set(CURLOPT_PROXY, "CURLOPT_PROXY", "");
  else if (options.http_proxy)
    set(CURLOPT_PROXY, "CURLOPT_PROXY", options.http_proxy->c_str());
  if (options.http_timeout && *options.http_timeout > 0) {
    set(CURLOPT_TIMEOUT, "CURLOPT_TIMEOUT", static_cast<long>(*options.http_timeout));
    set(CURLOPT_CONNECTTIMEOUT, "CURLOPT_CONNECTTIMEOUT", static_cast<long>(*options.http_timeout));
  }
  set(CURLOPT_NOSIGNAL, "CURLOPT_NOSIGNAL", 1L);
  if (req.referrer) set(CURLOPT_REFERER, "CURLOPT_REFERER", req.referrer->c_str());

  const curl_functions& f = loaded();
  CURLcode code = f.easy_perform(h);
  long status = 0;
  if (f.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) status = 0;

  http::http_response out;
  if (code == CURLE_OK) {
    http::http_ok_response ok;
    char* effective = nullptr;
    if (f.easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) ok.httpo_url = effective;
    ok.httpo_status = static_cast<int>(status);
    char* type = nullptr;
    if (f.easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) ok.httpo_mime_type = type;
    ok.httpo_data = bytes::adopt(std::move(response.data));
    out = std::move(ok);
  } else {
    std::string message = error_buffer[0] ? std::string(error_buffer) : std::string(f.easy_strerror(code));
    if (response.too_long) message = "response too large";
    bool retry = retryable(code, status);
    int reported = retry ? 0 : static_cast<int>(status);
    if (reported == 401)
      out = http::http_unauthorized{message};
    else
      out = http::http_failure{reported, message, retry ? http::network_retry::retry : http::network_retry::dont_retry};
  }

  // A reset drops the list of cookie file names without freeing it (libcurl
  // 7.88), so the names are taken back first. Taking them back also lets go
  // of the shared cookie store, which is attached again after the reset; the
  // engine stays on, with every cookie the share holds.
  if (names_cookie_file) set(CURLOPT_COOKIEFILE, "CURLOPT_COOKIEFILE", static_cast<const char*>(nullptr));
  f.easy_reset(h);
  if (names_cookie_file) {
    const CURLcode rc = f.easy_setopt(h, CURLOPT_SHARE, handle->share->handle);
    if (rc != CURLE_OK) {
      // Without the share the engine is off: the next request turns it on.
      handle->cookie_engine_on = false;
      messages.push_back(std::string("CURLOPT_SHARE: ") + f.easy_strerror(rc));
    }
  }
  f.slist_free_all(header_list);
  for (const auto& m : messages) log::error(g, log::internal{}, m);
  return out;
}

std::pair<std::vector<std::string>, std::vector<std::string>> version_protocols_and_features() {
  static const char* const feature_names[] = {
      "IPv6",     "Kerberos4", "SSL",       "libz",    "NTLM",     "GSS-Negotiate", "Debug",
      "AsynchDNS", "SPNEGO",   "Largefile", "IDN",     "SSPI",     "CharConv",      "TrackMemory",
      "TLS-SRP",  "NTLM_WB",   "HTTP2",     "GSS-API", "Kerberos", "UnixSockets",   "PSL",
      "HTTPS-proxy", "MultiSSL", "brotli",  "alt-svc", "HTTP3"};
  std::vector<std::string> protocols, features;
  const curl_version_info_data* info = version_info();
  if (!info) return {protocols, features};
  for (const char* const* p = info->protocols; p && *p; ++p) protocols.emplace_back(*p);
  for (int bit = 0; bit < 26; ++bit)
    if (info->features & (1 << bit)) features.emplace_back(feature_names[bit]);
  std::sort(features.begin(), features.end());
  return {protocols, features};
}

const curl_version_info_data* version_info() {
  const curl_functions* f = library();
  return f ? f->version_info(CURLVERSION_NOW) : nullptr;
}

std::optional<std::string> ssl_backend_text() {
#ifdef ZELVAR_CURL_TLS
  // As the build's libcurl reported it (curl_facts.c), where its global
  // set-up waits for the first request: the TLS locking asks at every start,
  // and libcurl need not be opened for it. A libcurl that picks its back end
  // at start-up was opened by then and is asked.
  const char* text = ZELVAR_CURL_TLS;
#else
  const curl_version_info_data* info = version_info();
  const char* text = info ? info->ssl_version : nullptr;
#endif
  if (!text || !*text) return std::nullopt;
  return std::string(text);
}

unsigned int version_number() {
#ifdef ZELVAR_CURL_VERSION
  return ZELVAR_CURL_VERSION;
#else
  const curl_version_info_data* info = version_info();
  return info ? info->version_num : 0;
#endif
}

}  // namespace zelvar::curl
