#pragma once
// The one way of naming a resource: what is named (by kind), the fragment of
// the reference, the resource the reference was found in, and where the name
// came from, which decides the local-file rules the loader applies.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "resource/urlspec.h"
#include "resource/virtual_path.h"
#include "base/result.h"

namespace zelvar::resource::locator {

enum class protocol { http = 0, https = 1 };

enum class locator_origin {
  system_origin = 0,        // the program's own data files
  command_line_origin = 1,  // named by the user on the command line or in the job
  document_origin = 2,      // found in a document, sheet or script
};

// How a string is read: always as a URL, or as a URL only when it begins with
// a scheme (else as a local path).
enum class path_or_url { url_strict = 0, path_or_url = 1 };

// The kinds of locator URL; their order here is the order comparisons rank them.
struct web {
  protocol proto;
  std::string url;  // serialised without fragment
  friend auto operator<=>(const web&, const web&) = default;
};
struct file {
  virtual_path::virtual_path path;  // as named, before the file root applies
  std::optional<urlspec::query> query;
  friend auto operator<=>(const file&, const file&) = default;
};
struct standard_input {
  friend auto operator<=>(const standard_input&, const standard_input&) = default;
};
struct data {
  std::string url;  // serialised without fragment
  friend auto operator<=>(const data&, const data&) = default;
};
// The N-th resource sent with a control-mode job, counted from 0.
struct job_resource {
  std::int64_t index;
  friend auto operator<=>(const job_resource&, const job_resource&) = default;
};
struct pdf_named_action {
  std::string name;  // percent-decoded
  friend auto operator<=>(const pdf_named_action&, const pdf_named_action&) = default;
};
struct other {
  std::string scheme;
  std::string url;  // serialised without fragment
  friend auto operator<=>(const other&, const other&) = default;
};
// A string that does not parse as a URL, unchanged.
struct invalid {
  std::string text;
  friend auto operator<=>(const invalid&, const invalid&) = default;
};
// A relative reference made from a base that cannot serve as one.
struct unresolvable {
  std::string base;
  std::string reference;
  friend auto operator<=>(const unresolvable&, const unresolvable&) = default;
};

using locator_url =
    std::variant<web, file, standard_input, data, job_resource, pdf_named_action, other, invalid, unresolvable>;

struct locator {
  resource::locator::locator_url locator_url;
  std::optional<urlspec::fragment> locator_fragment;  // percent-encoded, present only when non-empty
  std::optional<resource::locator::locator_url> locator_referer;
  resource::locator::locator_origin locator_origin;
  friend bool operator==(const locator&, const locator&) = default;
  friend auto operator<=>(const locator&, const locator&) = default;
};

const locator& stdin_locator();

// ---- Parsing: a bad string becomes an invalid locator, never an error ----

locator parse_url_or_path(std::string_view text, path_or_url mode, const std::optional<locator>& base,
                          locator_origin origin);
// A command-line or job string.
locator parse_command_line(std::string_view text);
// A string from a script or the program: no base, document origin.
locator parse_absolute(std::string_view text);
// No base or referrer; keeps system origin, else document origin.
locator parse_for_context(const locator& context, std::string_view text);
// A reference found in the resource named by `base`.
locator resolve(const locator& base, std::string_view text);

locator parse_url(std::string_view text, const std::optional<locator>& base,
                  const std::optional<locator_url>& referrer, locator_origin origin);
locator_url resolve_url(const std::optional<locator_url>& base, std::string_view text,
                        const std::optional<urlspec::url>& parsed);
// The file path and query a reference names: the text itself when it was not
// parsed, else the URL's decoded path (with its host in front).
std::pair<std::string, std::optional<urlspec::query>> file_url_path(std::string_view text,
                                                                    const std::optional<urlspec::url>& parsed);
// The referrer of references made from `base`: its URL, or the base's own
// referrer when the base is a data: URL.
std::optional<locator_url> base_referrer(const locator& base);

// ---- Printing ----

// The short text of every log message about a resource; never shows a password.
std::string url_display_string(const locator_url& url);
std::string display_string(const locator& loc);
// The full URL text without fragment.
std::string url_string(const locator& loc);
// The full text with query and fragment, where a URL is written out.
std::string string_with_fragment(const locator& loc);
// The same locator with every password removed from its URL and referrer.
locator without_password(const locator& loc);

// ---- Accessors ----

inline const locator_url& url(const locator& loc) { return loc.locator_url; }
inline const std::optional<urlspec::fragment>& fragment(const locator& loc) { return loc.locator_fragment; }
inline const std::optional<locator_url>& referrer(const locator& loc) { return loc.locator_referer; }
inline locator_origin origin(const locator& loc) { return loc.locator_origin; }
inline bool is_command_line(const locator& loc) { return loc.locator_origin == locator_origin::command_line_origin; }
locator make(locator_url url, std::optional<urlspec::fragment> fragment, std::optional<locator_url> referrer,
             locator_origin origin);
locator without_fragment(const locator& loc);
// Fails for locators that are not of the file kind.
result<virtual_path::virtual_path> file_path(const locator& loc);
// The file-name extension of a web URL or a file path; fails for other kinds.
result<std::string> extension(const locator& loc);

}  // namespace zelvar::resource::locator
