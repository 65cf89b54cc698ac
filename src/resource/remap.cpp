/*
 * Reads URL-to-directory mappings from options and applies them to web locators. Both the option's
 * URL and the URL to load go through decoded_segments, so the two are compared in the same decoded
 * form. apply_remap then takes the first matching pattern, turns the remaining segments into
 * directory parts and appends them to the target directory. A locator that does not match comes
 * back unchanged, whereas a match that climbs out of its directory is an error.
 */
#include "resource/remap.h"

#include <algorithm>
#include <string_view>

namespace zelvar::remap {

namespace {

namespace loc = resource::locator;

// The path segments of a parsed URL, percent-decoded, without the empty ones;
// nothing when the path is opaque, not rooted, or a segment does not decode.
std::optional<match_segments> decoded_segments(const urlspec::url& u) {
  // Dropping empty segments makes a trailing or doubled "/" irrelevant: "/a//b/" and "/a/b" both
  // give "a", "b".
  const auto* p = std::get_if<urlspec::path>(&u.path);
  if (!p || p->path_root != urlspec::path_root::path_has_preceding_slash) return std::nullopt;
  match_segments out;
  for (const auto& segment : p->path_segments) {
    auto decoded = urlspec::percent_decode(segment);
    if (!decoded) return std::nullopt;
    if (!decoded->empty()) out.push_back(std::move(*decoded));
  }
  return out;
}

std::optional<match_result> match(const remap_patterns& patterns, const urlspec::url& u,
                                  const match_segments& segments) {
  if (!u.host) return std::nullopt;
  // The first pattern that fits wins, not the longest, so a mapping for "/a/b" has to be listed
  // before one for "/a" to take effect.
  for (const auto& p : patterns) {
    if (p.pattern_scheme != u.scheme || p.pattern_host != *u.host || p.pattern_port != u.port) continue;
    // This length check has to precede std::equal, which would otherwise read past the end of the
    // URL's segments.
    if (p.pattern_segments.size() > segments.size()) continue;
    if (!std::equal(p.pattern_segments.begin(), p.pattern_segments.end(), segments.begin())) continue;
    return match_result{p.target_prefix,
                        match_segments(segments.begin() + static_cast<std::ptrdiff_t>(p.pattern_segments.size()),
                                       segments.end()),
                        u.query};
  }
  return std::nullopt;
}

// The file-path parts below the target directory. An encoded "/" or "\"
// inside a segment separates directories like a plain one. A ".." that would
// climb above the target directory gives nothing: the URL is refused rather
// than served from outside the directory the user mapped.
std::optional<filesystem_segments> filesystem_parts(const match_segments& suffix) {
  // Folding works on the decoded parts: the segments "a/b", "..", "c" give a, b, then drop b, then
  // add c, leaving "a/c". Since ".." removes only parts added here, the target directory itself
  // stays out of reach.
  filesystem_segments parts;
  for (const auto& segment : suffix) {
    size_t start = 0;
    while (start <= segment.size()) {
      size_t end = segment.find_first_of("/\\", start);
      if (end == std::string::npos) end = segment.size();
      std::string_view part(segment.data() + start, end - start);
      start = end + 1;
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        if (parts.empty()) return std::nullopt;
        parts.pop_back();
        continue;
      }
      parts.emplace_back(part);
    }
  }
  return parts;
}

}  // namespace

remap_patterns parse_remap_options(const warning_sink& warn, const std::vector<std::string>& options) {
  // Options are walked from last to first and the result is turned round at the end. Patterns
  // therefore keep the order given, while warnings come out for the last option first.
  remap_patterns reversed;
  for (auto it = options.rbegin(); it != options.rend(); ++it) {
    std::string_view option = *it;
    // The split is at the first "=", so the directory may contain "=" but the URL may not.
    size_t eq = option.find('=');
    if (eq == std::string_view::npos) {
      warn("--remap option is missing equals sign");
      continue;
    }
    std::string directory(option.substr(eq + 1));
    if (directory.empty()) {
      warn("--remap option has empty path");
      continue;
    }
    // apply_remap appends the parts directly to this text, so it relies on the closing "/".
    if (directory.back() != '/') directory += '/';

    auto parsed = urlspec::parse_url(option.substr(0, eq), urlspec::no_base_parse_relative_url{});
    if (!parsed) {
      warn("--remap option ignored");
      continue;
    }
    const urlspec::url& u = *parsed;
    if (u.scheme != "http" && u.scheme != "https") {
      warn("--remap option has unsupported scheme");
      continue;
    }
    if (!u.host) {
      warn("--remap option is missing host");
      continue;
    }
    // These parts only cause a warning; the option stays in use without them.
    if (!u.username.empty() || !u.password.empty()) warn("user info ignored in --remap option");
    if (u.query) warn("query ignored in --remap option");
    if (u.fragment) warn("fragment ignored in --remap option");
    auto segments = decoded_segments(u);
    if (!segments) {
      warn("--remap option ignored");
      continue;
    }
    reversed.push_back(remap_pattern{u.scheme, *u.host, u.port, std::move(*segments), std::move(directory)});
  }
  return remap_patterns(reversed.rbegin(), reversed.rend());
}

result<std::pair<loc::locator, was_remapped>> apply_remap(const remap_patterns& patterns, const loc::locator& l) {
  auto unchanged = [&] { return std::pair<loc::locator, was_remapped>{l, std::nullopt}; };
  const auto* w = std::get_if<loc::web>(&l.locator_url);
  if (!w) return unchanged();
  auto parsed = urlspec::parse_url(w->url, urlspec::no_base{});
  if (!parsed) return unchanged();
  auto segments = decoded_segments(*parsed);
  if (!segments) return unchanged();
  auto matched = match(patterns, *parsed, *segments);
  if (!matched) return unchanged();

  // Returning the locator unchanged here would send the request to the network, so a climbing path
  // is an error instead.
  auto parts = filesystem_parts(matched->match_suffix);
  if (!parts)
    return make_error("refusing to remap a URL whose path climbs above the mapped directory " +
                      matched->match_target_prefix + ": " + loc::display_string(l));
  // With no parts left the path is the target directory itself, with its trailing "/".
  std::string path = matched->match_target_prefix;
  for (size_t i = 0; i < parts->size(); ++i) {
    if (i > 0) path += '/';
    path += (*parts)[i];
  }
  // The target is copied into the locator first and moved into the second result afterwards; that
  // order matters, since a moved-from path would be lost.
  virtual_path::virtual_path target{std::move(path)};
  loc::locator remapped{loc::file{target, matched->match_query}, l.locator_fragment, l.locator_referer,
                        l.locator_origin};
  return std::pair<loc::locator, was_remapped>{std::move(remapped), std::move(target)};
}

}  // namespace zelvar::remap
