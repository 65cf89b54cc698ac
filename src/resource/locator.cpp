#include "resource/locator.h"

#include <charconv>
#include <type_traits>

#include "base/abort.h"
#include "resource/path.h"
#include "resource/percent_encoding.h"
#include "resource/url.h"

namespace zelvar::resource::locator {

namespace {

using urlspec::serialise_url_option;

template <class... F>
struct overloaded : F... {
  using F::operator()...;
};
template <class... F>
overloaded(F...) -> overloaded<F...>;

std::string serialise_without_fragment(const urlspec::url& u) {
  return urlspec::serialise_url(serialise_url_option::exclude_fragment, u);
}

// A single letter before ":" is a drive letter, so a scheme needs 3 to 20
// characters to make the string a URL.
bool begins_with_url_scheme(std::string_view text) {
  auto n = urlspec::has_url_scheme(text);
  return n && *n >= 2 && *n <= 19;
}

std::optional<std::int64_t> parse_decimal(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  std::uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  const std::uint64_t max = static_cast<std::uint64_t>(INT64_MAX);
  if (negative) {
    if (magnitude > max + 1) return std::nullopt;
    return magnitude == max + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > max) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

// The decoded opaque path of a "job-resource:" or "pdf-action:" URL.
std::optional<std::string> decoded_opaque_path(const urlspec::url& u) {
  const auto* opaque = std::get_if<urlspec::data>(&u.path);
  if (!opaque) return std::nullopt;
  return urlspec::percent_decode(opaque->text);
}

// A reference that names the base itself: "", "." or only a fragment.
bool names_base_itself(const urlspec::url& u) {
  if (!u.username.empty() || !u.password.empty() || u.host || u.port || u.query) return false;
  const auto* p = std::get_if<urlspec::path>(&u.path);
  if (!p || p->path_root != urlspec::path_root::path_does_not_have_preceding_slash) return false;
  return p->path_segments.empty() || (p->path_segments.size() == 1 && p->path_segments[0] == ".");
}

// The text a base that cannot serve as one is named by in an unresolvable URL.
std::string unresolvable_base_text(const locator_url& base) {
  return std::visit(overloaded{
                        [](const data& d) { return d.url; },
                        [](const job_resource& j) { return "job-resource:" + std::to_string(j.index); },
                        [](const pdf_named_action& a) { return "pdf-action:" + a.name; },
                        [](const other& o) { return o.url; },
                        [](const invalid& i) { return i.text; },
                        [](const unresolvable& u) { return u.reference; },
                        [](const auto&) { return std::string(); },
                    },
                    base);
}

// Removes the password from the user information of URL-like text that the
// parser refuses ("scheme://user:secret@bad host"), so that it cannot reach a
// message or a stored job either.
std::string scrub_password_text(std::string_view text) {
  size_t start = text.find("//");
  if (start == std::string_view::npos) return std::string(text);
  start += 2;
  size_t end = text.find_first_of("/\\?#", start);
  if (end == std::string_view::npos) end = text.size();
  std::string_view authority = text.substr(start, end - start);
  size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(text);
  size_t colon = authority.substr(0, at).find(':');
  if (colon == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, start + colon));
  out += text.substr(start + at);
  return out;
}

// A URL text with its password removed. Text that carries no password stays
// exactly as it was.
std::string remove_password(std::string_view text) {
  auto parsed = urlspec::parse_url(text, urlspec::no_base_parse_relative_url{});
  if (!parsed) return scrub_password_text(text);
  if (parsed->password.empty()) return std::string(text);
  parsed->password.clear();
  return urlspec::serialise_url(serialise_url_option::include_fragment, *parsed);
}

locator_url url_without_password(const locator_url& u) {
  return std::visit(overloaded{
                        [](const web& w) -> locator_url { return web{w.proto, remove_password(w.url)}; },
                        [](const invalid& i) -> locator_url { return invalid{remove_password(i.text)}; },
                        [](const unresolvable& r) -> locator_url {
                          return unresolvable{remove_password(r.base), remove_password(r.reference)};
                        },
                        [](const auto& other_kind) -> locator_url { return other_kind; },
                    },
                    u);
}

locator_origin derived_origin(const locator& context) {
  return context.locator_origin == locator_origin::system_origin ? locator_origin::system_origin
                                                                 : locator_origin::document_origin;
}

}  // namespace

const locator& stdin_locator() {
  static const locator l{standard_input{}, std::nullopt, std::nullopt, locator_origin::command_line_origin};
  return l;
}

std::pair<std::string, std::optional<urlspec::query>> file_url_path(std::string_view text,
                                                                    const std::optional<urlspec::url>& parsed) {
  if (!parsed) return {std::string(text), std::nullopt};
  std::string p = url::decode_filename(urlspec::url_path_string(*parsed));
  if (parsed->host && !parsed->host->empty()) {
    std::string with_host = "/" + *parsed->host;
    if (p.empty() || p.front() != '/') with_host += '/';
    p = with_host + p;
  }
  return {std::move(p), parsed->query};
}

locator_url resolve_url(const std::optional<locator_url>& base, std::string_view text,
                        const std::optional<urlspec::url>& parsed) {
  auto file_case = [&]() -> locator_url {
    auto [p, q] = file_url_path(text, parsed);
    return file{virtual_path::virtual_path{std::move(p)}, std::move(q)};
  };
  const bool relative_reference = parsed && parsed->scheme.empty();
  if (!base) return file_case();

  if (const auto* w = std::get_if<web>(&*base)) {
    if (!relative_reference) return file_case();
    auto base_url = urlspec::parse_url(w->url, urlspec::no_base{});
    if (!base_url) abort::abort("det_parse_url: " + base_url.message());
    auto resolved = urlspec::parse_url(text, urlspec::have_base{*base_url});
    // A reference the relative parse took may still fail against the base
    // (an invalid host, say): it names nothing loadable.
    if (!resolved) return invalid{std::string(text)};
    if (resolved->scheme != "http" && resolved->scheme != "https") abort::abort("web url has unexpected scheme");
    return web{resolved->scheme == "https" ? protocol::https : protocol::http, serialise_without_fragment(*resolved)};
  }
  if (const auto* f = std::get_if<file>(&*base)) {
    auto [p, q] = file_url_path(text, parsed);
    return file{virtual_path::virtual_path{path::join(path::directory_of(f->path.text), p)}, std::move(q)};
  }
  if (std::holds_alternative<standard_input>(*base)) return file_case();
  if (relative_reference) return unresolvable{unresolvable_base_text(*base), std::string(text)};
  return file_case();
}

locator parse_url(std::string_view text, const std::optional<locator>& base,
                  const std::optional<locator_url>& referrer, locator_origin origin) {
  auto parsed = urlspec::parse_url(text, urlspec::no_base_parse_relative_url{});
  if (!parsed) return locator{invalid{std::string(text)}, std::nullopt, referrer, origin};
  const urlspec::url& u = *parsed;
  const std::string& scheme = u.scheme;

  locator_url result_url = invalid{std::string(text)};
  if (scheme == "data") {
    result_url = data{serialise_without_fragment(u)};
  } else if (scheme == "job-resource") {
    if (auto decoded = decoded_opaque_path(u))
      if (auto n = parse_decimal(*decoded)) result_url = job_resource{*n};
  } else if (scheme == "http" || scheme == "https") {
    result_url = web{scheme == "https" ? protocol::https : protocol::http, serialise_without_fragment(u)};
  } else if (scheme == "file") {
    result_url = resolve_url(referrer, text, u);
  } else if (scheme == "pdf-action") {
    if (auto decoded = decoded_opaque_path(u)) result_url = pdf_named_action{*decoded};
  } else if (!scheme.empty()) {
    result_url = other{scheme, serialise_without_fragment(u)};
  } else if (names_base_itself(u)) {
    result_url = base ? base->locator_url : locator_url{file{virtual_path::virtual_path{"."}, std::nullopt}};
  } else {
    result_url = resolve_url(referrer, text, u);
  }

  std::optional<urlspec::fragment> frag;
  if (u.fragment && !u.fragment->empty()) frag = *u.fragment;
  return locator{std::move(result_url), std::move(frag), referrer, origin};
}

std::optional<locator_url> base_referrer(const locator& base) {
  if (std::holds_alternative<data>(base.locator_url)) return base.locator_referer;
  return base.locator_url;
}

locator parse_url_or_path(std::string_view text, path_or_url mode, const std::optional<locator>& base,
                          locator_origin origin) {
  std::optional<locator_url> referrer;
  if (base) referrer = base_referrer(*base);
  if (mode == path_or_url::url_strict || begins_with_url_scheme(text)) return parse_url(text, base, referrer, origin);
  // A plain path: a "#" in it is part of the file name.
  return locator{resolve_url(referrer, text, std::nullopt), std::nullopt, referrer, origin};
}

locator parse_command_line(std::string_view text) {
  if (begins_with_url_scheme(text))
    return parse_url(text, std::nullopt, std::nullopt, locator_origin::command_line_origin);
  // Relative paths stay relative: the loader opens them against the current directory.
  return locator{file{virtual_path::virtual_path{std::string(text)}, std::nullopt}, std::nullopt, std::nullopt,
                 locator_origin::command_line_origin};
}

locator parse_absolute(std::string_view text) {
  return parse_url(text, std::nullopt, std::nullopt, locator_origin::document_origin);
}

locator parse_for_context(const locator& context, std::string_view text) {
  return parse_url(text, std::nullopt, std::nullopt, derived_origin(context));
}

locator resolve(const locator& base, std::string_view text) {
  return parse_url_or_path(text, path_or_url::url_strict, base, derived_origin(base));
}

std::string url_display_string(const locator_url& u) {
  return std::visit(overloaded{
                        [](const standard_input&) { return std::string("-"); },
                        [](const web& w) { return remove_password(w.url); },
                        [](const file& f) { return f.path.text; },
                        [](const data&) { return std::string("data URL"); },
                        [](const job_resource& j) { return "job-resource:" + std::to_string(j.index); },
                        [](const pdf_named_action& a) { return "pdf-action:" + a.name; },
                        [](const other& o) { return remove_password(o.url); },
                        // Text that failed to parse can still hold a user's secret.
                        [](const invalid& i) { return remove_password(i.text); },
                        [](const unresolvable& r) { return remove_password(r.reference); },
                    },
                    u);
}

std::string display_string(const locator& loc) { return url_display_string(loc.locator_url); }

std::string url_string(const locator& loc) {
  return std::visit(overloaded{
                        [](const web& w) { return w.url; },
                        [](const other& o) { return o.url; },
                        [](const data& d) { return d.url; },
                        [](const invalid& i) { return i.text; },
                        [](const unresolvable& r) { return r.reference; },
                        [](const auto& u) { return url_display_string(u); },
                    },
                    loc.locator_url);
}

std::string string_with_fragment(const locator& loc) {
  std::string out;
  if (const auto* f = std::get_if<file>(&loc.locator_url)) {
    out = path::url_path(f->path.text);
    if (f->query) out += "?" + *f->query;
  } else {
    out = url_string(loc);
  }
  if (loc.locator_fragment) out += "#" + *loc.locator_fragment;
  return out;
}

locator without_password(const locator& loc) {
  locator out = loc;
  out.locator_url = url_without_password(loc.locator_url);
  if (loc.locator_referer) out.locator_referer = url_without_password(*loc.locator_referer);
  return out;
}

locator make(locator_url u, std::optional<urlspec::fragment> frag, std::optional<locator_url> ref,
             locator_origin orig) {
  if (frag && frag->empty()) frag.reset();
  return locator{std::move(u), std::move(frag), std::move(ref), orig};
}

locator without_fragment(const locator& loc) {
  locator out = loc;
  out.locator_fragment.reset();
  return out;
}

result<virtual_path::virtual_path> file_path(const locator& loc) {
  if (const auto* f = std::get_if<file>(&loc.locator_url)) return f->path;
  return make_error("not a local file: " + display_string(loc));
}

result<std::string> extension(const locator& loc) {
  if (const auto* w = std::get_if<web>(&loc.locator_url)) return path::extension(w->url);
  if (const auto* f = std::get_if<file>(&loc.locator_url)) return path::extension(f->path.text);
  return make_error("no file-name extension: " + display_string(loc));
}

}  // namespace zelvar::resource::locator
