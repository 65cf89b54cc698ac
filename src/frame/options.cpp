/*
 * Reads the command line into a table with one value per option and builds the PDF, raster and
 * metadata settings from it. A static table of rows gives each option its kind, long name and
 * default, and the parser, the name lookup and the typed getters all depend on it. parse_arguments
 * resolves each argument to an option, and apply stores the value. Validated options go through
 * special_handler, which checks the value and writes it to a companion option that has no name of
 * its own. The make_ functions therefore read the companions, and run after parsing is complete.
 * Functions at the end derive output paths and the installation prefix and read input lists.
 */
#include "frame/options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/abort.h"
#include "unicode/language_tag.h"
#include "base/utf8.h"
#include "base/keyword.h"
#include "pdf/pdf.h"
#include "writepdf/metadata.h"
#include "writepdf/raster_options.h"

namespace zelvar::zelvar_main::options {

namespace locator = resource::locator;

namespace {

using k = value_kind;
using o = option;

// Describes one option. For a validated option the default is the empty marker, because the value
// in use is kept in its companion's row.
struct option_row {
  option opt;
  value_kind kind;
  std::string_view name;  // empty for a companion
  option_value def;
};

// The tag names the alternative to store. A string, for example, could also become a maybe_text,
// and the getters accept just the exact alternative that belongs to the option's kind.
option_value int_value(std::int64_t v) { return option_value{std::in_place_type<std::int64_t>, v}; }
option_value text_value(std::string_view v) { return option_value{std::in_place_type<std::string>, v}; }
// An option that may be absent and is absent. This differs from the marker `none` below, which
// says that the row itself never carries a value to read.
const option_value no_text{std::in_place_type<maybe_text>};
const option_value no_integer{std::in_place_type<maybe_integer>};
const option_value empty_list{std::in_place_type<text_list>};
const option_value none{no_value{}};

// One row per member, in the order of the enumeration.
const std::vector<option_row>& rows() {
  // row() uses the enumeration value as the index, so a new option needs its row at the same
  // position as its member. A validated option also needs a companion row with an empty name, a
  // readable default and a case in special_handler.
  static const std::vector<option_row> table = {
      {o::help, k::boolean, "help", false},
      {o::version, k::boolean, "version", false},
      {o::credits, k::boolean, "credits", false},

      {o::verbose, k::boolean, "verbose", false},
      {o::debug, k::boolean, "debug", false},
      {o::log, k::maybe_text, "log", no_text},
      {o::warn_css, k::validated_boolean, "warn-css", none},
      {o::warn_css_unknown, k::boolean, "warn-css-unknown", true},
      {o::warn_css_unsupported, k::boolean, "warn-css-unsupported", true},
      {o::warn_css_other, k::boolean, "", true},
      {o::structured_log, k::maybe_text, "structured-log", no_text},

      {o::input, k::text, "input", text_value("auto")},
      {o::input_list, k::list, "input-list", empty_list},
      {o::baseurl, k::maybe_text, "baseurl", no_text},
      {o::remap, k::list, "remap", empty_list},
      {o::fileroot, k::maybe_text, "fileroot", no_text},
      {o::iframes, k::boolean, "iframes", false},
      {o::xinclude, k::boolean, "xinclude", false},
      {o::xml_external_entities, k::validated_boolean, "xml-external-entities", none},
      {o::xml_external_resources_value, k::text, "", text_value("auto")},
      {o::local_files, k::boolean, "local-files", true},

      {o::network, k::boolean, "network", true},
      {o::auth_user, k::maybe_text, "auth-user", no_text},
      {o::auth_password, k::maybe_text, "auth-password", no_text},
      {o::auth_server, k::maybe_text, "auth-server", no_text},
      {o::auth_scheme, k::maybe_text, "auth-scheme", no_text},
      {o::auth_method, k::text, "auth-method", text_value("basic")},
      {o::auth, k::list, "auth", empty_list},
      {o::auth_preemptive, k::boolean, "auth-preemptive", true},
      {o::http_proxy, k::maybe_text, "http-proxy", no_text},
      {o::http_timeout, k::maybe_integer, "http-timeout",
       option_value{std::in_place_type<maybe_integer>, 60}},
      {o::cookie, k::list, "cookie", empty_list},
      {o::cookie_file, k::maybe_text, "cookie-file", no_text},
      {o::ssl_cacert, k::maybe_text, "ssl-cacert", no_text},
      {o::ssl_capath, k::maybe_text, "ssl-capath", no_text},
      {o::ssl_cert, k::maybe_text, "ssl-cert", no_text},
      {o::ssl_cert_type, k::validated_text, "ssl-cert-type", none},
      {o::ssl_cert_type_value, k::maybe_text, "", no_text},
      {o::ssl_key, k::maybe_text, "ssl-key", no_text},
      {o::ssl_key_type, k::validated_text, "ssl-key-type", none},
      {o::ssl_key_type_value, k::maybe_text, "", no_text},
      {o::ssl_key_password, k::maybe_text, "ssl-key-password", no_text},
      {o::ssl_version, k::validated_text, "ssl-version", none},
      {o::ssl_version_value, k::text, "", text_value("default")},
      {o::insecure, k::boolean, "insecure", false},
      {o::ssl_no_revoke, k::boolean, "ssl-no-revoke", false},
      {o::ssl_revoke_best_effort, k::boolean, "ssl-revoke-best-effort", false},
      {o::redirects, k::boolean, "redirects", true},
      {o::parallel_downloads, k::boolean, "parallel-downloads", true},

      {o::javascript, k::boolean, "javascript", false},
      {o::script, k::list, "script", empty_list},
      {o::max_passes, k::maybe_integer, "max-passes", no_integer},

      {o::style, k::list, "style", empty_list},
      {o::media, k::text, "media", text_value("print")},
      {o::page_size, k::maybe_text, "page-size", no_text},
      {o::page_margin, k::maybe_text, "page-margin", no_text},
      {o::author_style, k::boolean, "author-style", true},
      {o::default_style, k::boolean, "default-style", true},

      {o::output, k::maybe_text, "output", no_text},
      {o::pdf_profile, k::validated_maybe_text, "pdf-profile", none},
      {o::pdf_profile_value, k::maybe_text, "", no_text},
      {o::pdf_output_intent, k::maybe_text, "pdf-output-intent", no_text},
      {o::pdf_script, k::maybe_text, "pdf-script", no_text},
      {o::pdf_event_script, k::list, "pdf-event-script", empty_list},
      {o::attach, k::list, "attach", empty_list},
      {o::tagged_pdf, k::validated_boolean, "tagged-pdf", none},
      {o::pdf_tagged_value, k::text, "", text_value("auto")},
      {o::pdf_forms, k::boolean, "pdf-forms", false},
      {o::artificial_fonts, k::boolean, "artificial-fonts", true},
      {o::embed_fonts, k::boolean, "embed-fonts", true},
      {o::subset_fonts, k::boolean, "subset-fonts", true},
      {o::force_identity_encoding, k::boolean, "force-identity-encoding", false},
      {o::compress, k::boolean, "compress", true},
      {o::object_streams, k::boolean, "object-streams", true},
      {o::convert_colors, k::boolean, "convert-colors", false},
      {o::fallback_cmyk_profile, k::maybe_text, "fallback-cmyk-profile", no_text},

      {o::pdf_lang, k::maybe_text, "pdf-lang", no_text},
      {o::pdf_xmp, k::maybe_text, "pdf-xmp", no_text},
      {o::pdf_title, k::maybe_text, "pdf-title", no_text},
      {o::pdf_subject, k::maybe_text, "pdf-subject", no_text},
      {o::pdf_author, k::maybe_text, "pdf-author", no_text},
      {o::pdf_keywords, k::maybe_text, "pdf-keywords", no_text},
      {o::pdf_creator, k::maybe_text, "pdf-creator", no_text},

      {o::encrypt, k::boolean, "encrypt", false},
      {o::key_bits, k::validated_integer, "key-bits", none},
      {o::key_bits_value, k::integer, "", int_value(128)},
      {o::user_password, k::maybe_text, "user-password", no_text},
      {o::owner_password, k::maybe_text, "owner-password", no_text},
      {o::disallow_print, k::boolean, "disallow-print", false},
      {o::disallow_modify, k::boolean, "disallow-modify", false},
      {o::disallow_copy, k::boolean, "disallow-copy", false},
      {o::disallow_annotate, k::boolean, "disallow-annotate", false},
      {o::allow_copy_for_accessibility, k::boolean, "allow-copy-for-accessibility", false},
      {o::allow_assembly, k::boolean, "allow-assembly", false},

      {o::raster_output, k::validated_text, "raster-output", none},
      {o::raster_output_value, k::maybe_text, "", no_text},
      {o::raster_format, k::validated_text, "raster-format", none},
      {o::raster_format_value, k::text, "", text_value("auto")},
      {o::raster_jpeg_quality, k::validated_integer, "raster-jpeg-quality", none},
      {o::raster_jpeg_quality_value, k::integer, "", int_value(92)},
      {o::raster_pages, k::validated_text, "raster-pages", none},
      {o::raster_pages_value, k::text, "", text_value("all")},
      {o::raster_dpi, k::validated_integer, "raster-dpi", none},
      {o::raster_dpi_value, k::integer, "", int_value(96)},
      {o::raster_background, k::validated_text, "raster-background", none},
      {o::raster_background_value, k::text, "", text_value("white")},
      {o::raster_threads, k::maybe_integer, "raster-threads",
       option_value{std::in_place_type<maybe_integer>, -1}},

      {o::fail_safe, k::validated_boolean, "fail-safe", none},
      {o::fail_dropped_content, k::boolean, "fail-dropped-content", false},
      {o::fail_missing_resources, k::boolean, "fail-missing-resources", false},
      {o::fail_missing_glyphs, k::boolean, "fail-missing-glyphs", false},
      {o::fail_stripped_transparency, k::boolean, "fail-stripped-transparency", false},
      {o::fail_pdf_profile_error, k::boolean, "fail-pdf-profile-error", false},
      {o::fail_pdf_tag_error, k::boolean, "fail-pdf-tag-error", false},

      {o::scanfonts, k::boolean, "scanfonts", false},
      {o::control, k::boolean, "control", false},

      {o::prefix, k::maybe_text, "prefix", no_text},
      {o::shell, k::boolean, "shell", false},
      {o::capture, k::maybe_text, "capture", no_text},
      {o::replay, k::maybe_text, "replay", no_text},
      {o::css_dpi, k::validated_integer, "css-dpi", none},
      {o::css_dpi_value, k::integer, "", int_value(96)},
      {o::mirror_margins, k::boolean, "mirror-margins", false},
      {o::prefetch_threads, k::integer, "prefetch-threads", int_value(6)},
      {o::curl_verbose, k::boolean, "curl-verbose", false},
      {o::user_agent, k::maybe_text, "user-agent", no_text},
      {o::server, k::boolean, "server", false},
      {o::silent, k::boolean, "silent", false},
      {o::system_fonts, k::boolean, "system-fonts", true},
      {o::producer, k::boolean, "producer", true},
      {o::pdf_id, k::maybe_text, "pdf-id", no_text},
      {o::lax_colors, k::boolean, "lax-colors", false},
      {o::embed_sgray, k::boolean, "embed-sgray", false},
  };
  return table;
}

const option_row& row(option opt) {
  const auto& table = rows();
  const auto i = static_cast<std::size_t>(opt);
  // The index is checked before the row is read. The second test catches a row that was added or
  // moved without the same change in the enumeration, before a wrong kind or default can be used.
  if (i >= table.size() || table[i].opt != opt) abort::abort("options.row: table out of order");
  return table[i];
}

// The aliases: further names of an option besides its own.
constexpr std::array<long_name_entry, 7> aliases = {{
    {"xxe", o::xml_external_entities},
    {"http-user", o::auth_user},
    {"http-password", o::auth_password},
    {"cookiejar", o::cookie_file},
    {"ssl-ca-cert", o::ssl_cacert},
    {"ssl-blindly-trust-server", o::insecure},
    {"profile", o::pdf_profile},
}};

}  // namespace

value_kind kind_of(option opt) { return row(opt).kind; }

// Empty for a companion, so a message about one shows just the dashes.
std::string_view long_name(option opt) { return row(opt).name; }

const std::vector<long_name_entry>& long_names() {
  // Companions are left out, so they cannot be typed on the command line. The aliases are added
  // before the sort, because long_option does a binary search and needs the whole list in name
  // order.
  static const std::vector<long_name_entry> names = [] {
    std::vector<long_name_entry> all;
    for (const auto& r : rows())
      if (!r.name.empty()) all.push_back({r.name, r.opt});
    all.insert(all.end(), aliases.begin(), aliases.end());
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return all;
  }();
  return names;
}

std::optional<option> long_option(std::string_view name) {
  const auto& names = long_names();
  auto it = std::lower_bound(names.begin(), names.end(), name,
                             [](const long_name_entry& e, std::string_view n) { return e.name < n; });
  // The search stops at the first name not less than the one asked for, so equality must still be
  // tested. "verb" stops at "verbose" and is refused: names have to be written in full.
  if (it == names.end() || it->name != name) return std::nullopt;
  return it->opt;
}

// The letters are case-sensitive, and each stands for an option that also has a long name.
std::optional<option> short_option(char letter) {
  switch (letter) {
    case 'h': return o::help;
    case 'i': return o::input;
    case 'j': return o::javascript;
    case 'l': return o::input_list;
    case 'o': return o::output;
    case 's': return o::style;
    case 'v': return o::verbose;
    default: return std::nullopt;
  }
}

// Lists the rows in enumeration order, companions included. A validated option appears with the
// empty marker, and its effective default is in the companion's entry.
const std::vector<option_default_entry>& option_default() {
  static const std::vector<option_default_entry> defaults = [] {
    std::vector<option_default_entry> all;
    all.reserve(rows().size());
    for (const auto& r : rows()) all.push_back({r.opt, r.def});
    return all;
  }();
  return defaults;
}

// ---- the table of values ----

option_table::option_table() {
  // The table starts as a full copy of the defaults, so parsing has to store just what was typed
  // and a getter finds a value for an option that was never given.
  values_.reserve(option_count);
  for (const auto& r : rows()) values_.push_back(r.def);
  // Catches a missing row at the end of the table, which would leave the last options without a
  // value.
  if (values_.size() != option_count) abort::abort("option_table: table does not cover every option");
}

namespace {
// Reading an option as another kind is a programming error and ends the program. This includes
// reading a validated option by its own name: boolean(o::fail_safe) aborts, because that row holds
// the empty marker and the values are in the switches it sets.
template <class T>
const T& get_as(const option_value& v, option opt) {
  if (const T* p = std::get_if<T>(&v)) return *p;
  abort::abort("option_table: option --" + std::string(long_name(opt)) + " read as the wrong kind");
}
}  // namespace

bool option_table::boolean(option opt) const { return get_as<bool>(get(opt), opt); }
std::int64_t option_table::integer(option opt) const { return get_as<std::int64_t>(get(opt), opt); }
const std::string& option_table::text(option opt) const { return get_as<std::string>(get(opt), opt); }
const maybe_text& option_table::maybe_text_value(option opt) const {
  return get_as<maybe_text>(get(opt), opt);
}
const maybe_integer& option_table::maybe_integer_value(option opt) const {
  return get_as<maybe_integer>(get(opt), opt);
}
const text_list& option_table::list(option opt) const { return get_as<text_list>(get(opt), opt); }

// ---- validated options ----

namespace {

std::string quoted(std::string_view s) { return "`" + std::string(s) + "'"; }

// Names the option by its main long name, whatever was typed: a bad value given with --profile is
// reported for `--pdf-profile'.
zelvar::error invalid_value(option opt) {
  return make_error("invalid value for option " + quoted("--" + std::string(long_name(opt))));
}



// The switches that --fail-safe turns on or off together. A new one must be added here as well as
// to the option table.
constexpr std::array<option, 6> fail_switches = {
    o::fail_dropped_content,       o::fail_missing_resources, o::fail_missing_glyphs,
    o::fail_stripped_transparency, o::fail_pdf_profile_error, o::fail_pdf_tag_error};

}  // namespace

// Checks one value of a validated option and writes it to the companion or to the switches it
// controls. The table is passed in and handed back by value, so a caller that moves its table in
// gets it back on success only. A bad value from the user is an error result; a value of the wrong
// kind means the option table and this switch disagree, and aborts.
result<option_table> special_handler(option opt, const option_value& given, option_table table) {
  const bool* flag = std::get_if<bool>(&given);
  const std::int64_t* number = std::get_if<std::int64_t>(&given);
  const std::string* text = std::get_if<std::string>(&given);
  // Does not return in practice; the result type lets each case leave with a plain return
  // statement.
  auto wrong_kind = [&]() -> result<option_table> {
    abort::abort("special_handler: wrong kind of value for --" + std::string(long_name(opt)));
  };
  switch (opt) {
    case o::css_dpi:
    case o::raster_dpi: {
      if (!number) return wrong_kind();
      // Zero and negative numbers pass the decimal parser, so they have to be refused here.
      if (*number <= 0) return invalid_value(opt);
      table.set(opt == o::css_dpi ? o::css_dpi_value : o::raster_dpi_value, int_value(*number));
      return table;
    }
    case o::raster_jpeg_quality: {
      if (!number) return wrong_kind();
      // Both ends are accepted: 0 and 100 are valid, -1 and 101 are not.
      if (*number < 0 || *number > 100) return invalid_value(opt);
      table.set(o::raster_jpeg_quality_value, int_value(*number));
      return table;
    }
    case o::key_bits: {
      if (!number) return wrong_kind();
      // The conversion serves as the check and its result is dropped. The plain number is stored,
      // and make_pdf_options converts it again.
      if (!pdf::key_bits_from_int(*number)) return invalid_value(opt);
      table.set(o::key_bits_value, int_value(*number));
      return table;
    }
    case o::xml_external_entities:
    case o::tagged_pdf: {
      if (!flag) return wrong_kind();
      // The companion has three states. It stays at "auto" until the option is used: --tagged-pdf
      // makes it "yes" and --no-tagged-pdf makes it "no".
      table.set(opt == o::tagged_pdf ? o::pdf_tagged_value : o::xml_external_resources_value,
                text_value(*flag ? "yes" : "no"));
      return table;
    }
    case o::warn_css: {
      if (!flag) return wrong_kind();
      // Arguments are applied from left to right, so a later single switch overrides the group.
      // "--no-warn-css --warn-css-unknown" leaves unknown on and the other two off, while the
      // reverse order leaves all three off.
      for (option w : {o::warn_css_unknown, o::warn_css_unsupported, o::warn_css_other})
        table.set(w, *flag);
      return table;
    }
    case o::fail_safe: {
      if (!flag) return wrong_kind();
      // As with the CSS warnings, order counts: a single fail switch has to follow --fail-safe or
      // --no-fail-safe to differ from the group.
      for (option f : fail_switches) table.set(f, *flag);
      return table;
    }
    case o::ssl_cert_type:
    case o::ssl_key_type: {
      if (!text) return wrong_kind();
      // The comparison ignores case and the upper-case form is what gets stored, so readers of the
      // companion need to handle just "PEM" and "DER".
      std::string upper = keyword::ascii_upper(*text);
      if (upper != "PEM" && upper != "DER") return invalid_value(opt);
      table.set(opt == o::ssl_cert_type ? o::ssl_cert_type_value : o::ssl_key_type_value,
                option_value{std::in_place_type<maybe_text>, std::move(upper)});
      return table;
    }
    case o::ssl_version: {
      if (!text) return wrong_kind();
      static constexpr std::array<std::string_view, 8> versions = {
          "default", "sslv2", "sslv3", "tlsv1", "tlsv1.0", "tlsv1.1", "tlsv1.2", "tlsv1.3"};
      std::string lower = keyword::ascii_lower(*text);
      // Compared and stored in lower case: "TLSv1.2" is accepted and kept as "tlsv1.2".
      if (std::find(versions.begin(), versions.end(), lower) == versions.end())
        return invalid_value(opt);
      table.set(o::ssl_version_value, text_value(lower));
      return table;
    }
    case o::pdf_profile: {
      const maybe_text* name = std::get_if<maybe_text>(&given);
      if (!name) return wrong_kind();
      // --no-pdf-profile arrives as an empty optional. It skips the name check and clears a
      // profile set earlier.
      if (*name && !metadata::parse_pdf_profile(**name)) return invalid_value(opt);
      table.set(o::pdf_profile_value, *name);
      return table;
    }
    case o::raster_output: {
      if (!text) return wrong_kind();
      // Parsed here just to refuse bad text while the option is still known by name. The text
      // itself is stored, and make_raster_options parses it again.
      if (!raster_options::parse_raster_dest(*text)) return invalid_value(opt);
      table.set(o::raster_output_value, option_value{std::in_place_type<maybe_text>, *text});
      return table;
    }
    case o::raster_format:
    case o::raster_pages:
    case o::raster_background: {
      if (!text) return wrong_kind();
      // The three options share one path and differ in the parser used. The same test on opt then
      // picks the companion, so a new option in this group needs a branch in both places.
      bool ok = opt == o::raster_format       ? raster_options::parse_raster_format(*text).has_value()
                : opt == o::raster_pages      ? raster_options::parse_raster_pages(*text).has_value()
                                              : raster_options::parse_raster_background(*text).has_value();
      if (!ok) return invalid_value(opt);
      option target = opt == o::raster_format  ? o::raster_format_value
                      : opt == o::raster_pages ? o::raster_pages_value
                                               : o::raster_background_value;
      table.set(target, text_value(*text));
      return table;
    }
    default:
      abort::abort("special_handler: --" + std::string(long_name(opt)) + " is not a validated option");
  }
}

// ---- reading the argument list ----

namespace {

// Accepts a whole decimal number and nothing else: "12x" fails because characters are left over,
// "+5" because of its sign, and a number too large for 64 bits because from_chars reports it. "-5"
// is valid, so limits are up to the caller.
std::optional<std::int64_t> parse_decimal(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::int64_t v = 0;
  const char* first = s.data();
  const char* last = s.data() + s.size();
  if (*first == '+') return std::nullopt;
  auto [ptr, ec] = std::from_chars(first, last, v, 10);
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return v;
}

bool takes_value(value_kind kind) {
  return kind != k::boolean && kind != k::validated_boolean;
}

// Negation needs a state that means off, absent or empty. Plain text and integers have none, and
// neither do the validated ones that require a value, so these kinds are refused.
bool negatable(value_kind kind) {
  return kind == k::boolean || kind == k::validated_boolean || kind == k::maybe_text ||
         kind == k::maybe_integer || kind == k::list || kind == k::validated_maybe_text;
}

// Applies one use of an option. `written` is the option as typed (dashes and
// name, no value), for the messages.
result<void> apply(option_table& table, option opt, std::string_view written, bool negated,
                   const std::optional<std::string>& value) {
  // Negation stores false, absent or an empty list, not the default: --no-http-timeout leaves no
  // timeout value instead of returning to 60, and --no-style drops the styles given so far, while
  // later ones are collected again.
  const value_kind kind = kind_of(opt);
  if (negated) {
    switch (kind) {
      case k::boolean: table.set(opt, false); return {};
      case k::maybe_text: table.set(opt, no_text); return {};
      case k::maybe_integer: table.set(opt, no_integer); return {};
      case k::list: table.set(opt, empty_list); return {};
      case k::validated_boolean:
      case k::validated_maybe_text: {
        // The table is moved into the handler and comes back on success. After an error the
        // caller's table is left moved-from and must not be read; parse_arguments returns at once
        // in that case.
        auto r = special_handler(opt, kind == k::validated_boolean ? option_value{false} : no_text,
                                 std::move(table));
        if (!r) return r.err();
        table = std::move(*r);
        return {};
      }
      // parse_arguments tests negatable() first, so the kinds listed there and the cases above
      // have to stay the same.
      default: abort::abort("parse_arguments: negated option that cannot be negated");
    }
  }
  if (kind == k::boolean) {
    table.set(opt, true);
    return {};
  }
  if (kind == k::validated_boolean) {
    auto r = special_handler(opt, option_value{true}, std::move(table));
    if (!r) return r.err();
    table = std::move(*r);
    return {};
  }
  // The boolean kinds have returned by now. For the remaining kinds parse_arguments makes sure
  // that a value is present, which this dereference relies on.
  const std::string& v = *value;
  option_value given;
  switch (kind) {
    case k::integer:
    case k::maybe_integer:
    case k::validated_integer: {
      auto n = parse_decimal(v);
      if (!n)
        return make_error("option " + quoted(written) + " requires a numeric argument; " +
                          quoted(v) + " is not numeric");
      // The stored alternative must match the kind, because maybe_integer_value would abort on a
      // plain integer.
      given = kind == k::maybe_integer ? option_value{std::in_place_type<maybe_integer>, *n}
                                       : int_value(*n);
      break;
    }
    case k::maybe_text:
    case k::validated_maybe_text: given = option_value{std::in_place_type<maybe_text>, v}; break;
    case k::list: {
      // A list option collects its values in the order typed, so the list so far is copied,
      // extended and stored back. For the other kinds a repeated option replaces the earlier
      // value.
      text_list items = table.list(opt);
      items.push_back(v);
      given = std::move(items);
      break;
    }
    default: given = text_value(v); break;
  }
  // A validated option never gets a value in its own row; the handler decides where the value
  // goes.
  if (kind == k::validated_integer || kind == k::validated_text || kind == k::validated_maybe_text) {
    auto r = special_handler(opt, given, std::move(table));
    if (!r) return r.err();
    table = std::move(*r);
  } else {
    table.set(opt, std::move(given));
  }
  return {};
}

}  // namespace

// Walks the arguments once, from left to right, and stops at the first error. Each option passes
// the same stages: find it by name, settle negation, settle its value, then apply it to the table.
// Options and inputs may be mixed, and the inputs keep their order.
result<parsed_arguments> parse_arguments(const std::vector<std::string>& args) {
  parsed_arguments out;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is shorter than two characters and so counts as an input, as does an empty
    // argument. After "--" names that begin with a dash are inputs too.
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      out.inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    std::optional<option> opt;
    bool negated = false;
    std::string written;
    std::optional<std::string> inline_value;
    if (arg[1] == '-') {
      std::string_view body = std::string_view(arg).substr(2);
      std::string_view name = body;
      // The first equals sign ends the name and later ones belong to the value: "--cookie=a=b"
      // gives the value "a=b". Nothing after the sign still counts as a given value, so the next
      // argument is not taken.
      if (auto eq = body.find('='); eq != std::string_view::npos) {
        name = body.substr(0, eq);
        inline_value = std::string(body.substr(eq + 1));
      }
      written = "--" + std::string(name);
      opt = long_option(name);
      // The full name is tried first, so an option whose own name began with "no-" would win over
      // a negation. "--no-network" is not found as it stands, and becomes "network" negated.
      if (!opt && name.starts_with("no-")) {
        opt = long_option(name.substr(3));
        negated = opt.has_value();
      }
      if (!opt) return make_error("unrecognized option " + quoted(written));
    } else {
      written = arg.substr(0, 2);
      opt = short_option(arg[1]);
      if (!opt) return make_error("unrecognized option " + quoted(written));
      // A short option is negated by a dash after it, as in "-j-". A single dash therefore cannot
      // be attached as a value: "-o-" clears the output, while "-o" followed by a separate "-"
      // sets it to "-".
      if (arg.size() == 3 && arg[2] == '-') {
        negated = true;
        written = arg;
      } else if (arg.size() > 2) {
        // The rest is taken as it stands: "-ofile" gives "file", and "-o=file" gives "=file" with
        // the sign included.
        inline_value = arg.substr(2);
      }
    }
    const value_kind kind = kind_of(*opt);
    if (negated) {
      if (!negatable(kind))
        return make_error("cannot negate option " + quoted(written) +
                          " -- only boolean, maybe and accumulating options can be negated");
      if (inline_value)
        return make_error("option " + quoted(written) + " does not allow an argument");
    } else if (!takes_value(kind)) {
      // This also rules out joined letters: in "-jv" the "v" counts as an argument to -j, which
      // takes none.
      if (inline_value)
        return make_error("option " + quoted(written) + " does not allow an argument");
    } else if (!inline_value) {
      if (i + 1 >= args.size()) return make_error("option " + quoted(written) + " needs an argument");
      // The next argument is used whatever it looks like, so "-o --verbose" names the output
      // "--verbose". Advancing i keeps the loop from reading it a second time as an option or
      // input.
      inline_value = args[++i];
    }
    if (auto r = apply(out.table, *opt, written, negated, inline_value); !r) return r.err();
  }
  return out;
}

// ---- records filled from the parsed options ----

metadata::metadata make_metadata(const option_table& table) {
  metadata::metadata m = metadata::empty_metadata();
  m.title = table.maybe_text_value(o::pdf_title);
  m.subject = table.maybe_text_value(o::pdf_subject);
  m.author = table.maybe_text_value(o::pdf_author);
  m.creator = table.maybe_text_value(o::pdf_creator);
  // The keywords arrive as one text and are split into the list form the metadata holds; without
  // the option they stay as empty_metadata left them.
  if (const auto& keywords = table.maybe_text_value(o::pdf_keywords))
    m.keywords = metadata::split_keywords(*keywords);
  return m;
}

std::optional<std::pair<metadata::pdf_event, metadata::pdf_script>> parse_event_script(
    std::string_view text) {
  // The first colon ends the event name, and any later ones stay in the script's location: "x:a:b"
  // asks for event "x" with "a:b". A missing colon or an unknown event gives none.
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  auto event = metadata::parse_pdf_event(text.substr(0, colon));
  if (!event) return std::nullopt;
  return std::pair{*event, metadata::pdf_script{metadata::script_url{locator::parse_url_or_path(
                               text.substr(colon + 1), locator::path_or_url::path_or_url, std::nullopt,
                               locator::locator_origin::command_line_origin)}}};
}

// Starts from the default PDF options and overwrites them with the table's values. Fields whose
// option may be absent, such as the script or the language, are changed only when it was given.
metadata::pdf_options make_pdf_options(const option_table& table) {
  using pdf::permit;
  metadata::pdf_options p = metadata::default_pdf_options();
  p.embed_fonts = table.boolean(o::embed_fonts);
  p.subset_fonts = table.boolean(o::subset_fonts);
  p.artificial_fonts = table.boolean(o::artificial_fonts);
  p.force_identity_encoding = table.boolean(o::force_identity_encoding);
  p.compress = table.boolean(o::compress);
  p.object_streams = table.boolean(o::object_streams);
  p.pdf_id = table.maybe_text_value(o::pdf_id);
  p.lax_colors = table.boolean(o::lax_colors);
  p.embed_sgray = table.boolean(o::embed_sgray);
  if (!table.boolean(o::producer)) p.producer = metadata::pdf_producer_none{};

  // Asking for a password or refusing a permission only makes sense with
  // encryption, so either turns it on.
  const bool no_print = table.boolean(o::disallow_print);
  const bool no_modify = table.boolean(o::disallow_modify);
  const bool no_copy = table.boolean(o::disallow_copy);
  const bool no_annotate = table.boolean(o::disallow_annotate);
  const auto& user_password = table.maybe_text_value(o::user_password);
  const auto& owner_password = table.maybe_text_value(o::owner_password);
  // The passwords are tested for being given, not for their content. The result is the same with
  // or without --encrypt as soon as one of these is set.
  p.encrypt = user_password || owner_password || no_print || no_modify || no_copy ||
              no_annotate || table.boolean(o::encrypt);
  auto& e = p.encrypt_info;
  // The stored number is either the default 128 or one that special_handler accepted, so the
  // fallback matters only if the table was filled some other way.
  e.key_bits = pdf::key_bits_from_int(table.integer(o::key_bits_value))
                   .value_or(pdf::key_bits::key_bits_128);
  e.user_password = user_password;
  e.owner_password = owner_password;
  // The options say what is refused, the permissions what is granted, so the meaning is turned
  // round here.
  e.permissions.can_print = pdf::permit_from_disallow(no_print);
  e.permissions.can_modify = pdf::permit_from_disallow(no_modify);
  e.permissions.can_copy = pdf::permit_from_disallow(no_copy);
  e.permissions.can_annotate = pdf::permit_from_disallow(no_annotate);
  // The separate switch counts only when copying is refused. Without --disallow-copy this is
  // allowed whatever the switch says; with it, the switch decides, and it is off by default.
  e.permissions.can_copy_for_accessibility =
      no_copy ? pdf::permit_from_bool(table.boolean(o::allow_copy_for_accessibility))
              : permit::allowed;
  // Assembly depends on modification in the same way: --allow-assembly has an effect only together
  // with --disallow-modify.
  e.permissions.can_assemble =
      no_modify ? pdf::permit_from_bool(table.boolean(o::allow_assembly)) : permit::allowed;

  for (const auto& file : table.list(o::attach))
    p.attach.push_back(metadata::pdf_attach{locator::parse_command_line(file), std::nullopt, ""});
  if (const auto& script = table.maybe_text_value(o::pdf_script))
    p.pdf_script = metadata::script_url{locator::parse_command_line(*script)};
  if (const auto& xmp = table.maybe_text_value(o::pdf_xmp))
    p.pdf_xmp = metadata::pdf_xmp_url{locator::parse_command_line(*xmp)};
  // special_handler does not check these values, so a text that does not parse is left out here
  // without a message. The scripts that remain keep the order of the command line.
  for (const auto& value : table.list(o::pdf_event_script))
    if (auto pair = parse_event_script(value)) p.pdf_event_scripts.push_back(std::move(*pair));
  if (const auto& lang = table.maybe_text_value(o::pdf_lang))
    p.pdf_lang = language_tag::from_string(*lang);

  // The companion holds "yes", "no" or its default "auto"; any text but the first two is treated
  // as auto.
  const std::string& tagged = table.text(o::pdf_tagged_value);
  p.pdf_tagged = tagged == "yes"  ? metadata::tagged_pdf_option::tagged_pdf_yes
                 : tagged == "no" ? metadata::tagged_pdf_option::tagged_pdf_no
                                  : metadata::tagged_pdf_option::tagged_pdf_auto;
  p.pdf_forms = table.boolean(o::pdf_forms) ? metadata::pdf_forms_default::pdf_forms_default_on
                                            : metadata::pdf_forms_default::pdf_forms_default_off;
  if (const auto& profile = table.maybe_text_value(o::pdf_profile_value))
    p.pdf_profile = metadata::parse_pdf_profile(*profile);
  if (const auto& intent = table.maybe_text_value(o::pdf_output_intent))
    p.pdf_output_intent = locator::parse_command_line(*intent);
  if (const auto& cmyk = table.maybe_text_value(o::fallback_cmyk_profile))
    p.fallback_cmyk_profile = locator::parse_command_line(*cmyk);
  if (table.boolean(o::convert_colors))
    p.color_conversion = color_conversion::color_conversion_output_intent{};
  return p;
}

raster_options::raster_options make_raster_options(const option_table& table) {
  namespace ro = raster_options;
  // The texts were checked while parsing, so parsing them again is expected to succeed. The
  // fallbacks keep the result defined for a table that was filled without those checks.
  ro::raster_options r = ro::default_raster_options();
  if (const auto& dest = table.maybe_text_value(o::raster_output_value))
    r.raster_output = ro::parse_raster_dest(*dest);
  r.raster_format = ro::parse_raster_format(table.text(o::raster_format_value))
                        .value_or(ro::raster_format::auto_);
  r.raster_jpeg_quality = table.integer(o::raster_jpeg_quality_value);
  if (auto pages = ro::parse_raster_pages(table.text(o::raster_pages_value)))
    r.raster_pages = *pages;
  r.raster_output_dpi = static_cast<double>(table.integer(o::raster_dpi_value));
  r.raster_background = ro::parse_raster_background(table.text(o::raster_background_value))
                            .value_or(ro::raster_background::background_white);
  // Handed on as stored: -1 by default, and absent after --no-raster-threads.
  r.max_raster_threads = table.maybe_integer_value(o::raster_threads);
  return r;
}

// Finds combinations that no single option can detect alone. It returns the message for the first
// conflict, or none when the settings fit together or no raster output was asked for.
std::optional<std::string> check_raster_options(const raster_options::raster_options& options) {
  namespace ro = raster_options;
  if (!options.raster_output) return std::nullopt;
  const ro::raster_dest& dest = *options.raster_output;
  if (std::holds_alternative<ro::range_all>(options.raster_pages)) {
    // Standard output has to be ruled out first, because std::get below throws if the destination
    // is not a file.
    if (std::holds_alternative<ro::stdout_dest>(dest))
      return "cannot write multiple raster images to standard output";
    if (!ro::has_page_number(std::get<ro::file_dest>(dest).spec))
      return "--raster-output must include page number (%d) for multi-page output";
  }
  // The destination, the requested format and the quality together settle the format. When they do
  // not, the user has to name one.
  auto real = ro::real_raster_format(dest, options.raster_format, options.raster_jpeg_quality);
  if (!real) return "set image format with --raster-format";
  // JPEG has no transparency. The test uses the settled format, so it also applies when JPEG was
  // not asked for with --raster-format.
  if (std::holds_alternative<ro::real_jpeg>(*real) &&
      options.raster_background == ro::raster_background::background_transparent)
    return "transparent background incompatible with JPEG format";
  return std::nullopt;
}

std::string output_path_for_input(std::string_view input_path) {
  // Only the last path component is looked at: a dot in a directory name
  // ("my.dir/file") is not an extension, and a leading dot of the file name
  // must not turn "./doc" or "dir/.hidden" into a name in another directory.
  const auto slash = input_path.rfind('/');
  const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string_view dir = input_path.substr(0, name_start);
  const std::string_view name = input_path.substr(name_start);
  const auto dot = name.rfind('.');
  std::string out;
  // No extension to replace: "dir/doc" becomes "dir/doc.pdf".
  if (dot == std::string_view::npos) {
    out = std::string(name) + ".pdf";
  } else if (dot == 0) {
    // A name whose one dot comes first loses that dot: "dir/.hidden" becomes "dir/hidden.pdf".
    out = std::string(name.substr(1)) + ".pdf";
  } else {
    // The last extension is replaced: "a.tar.html" becomes "a.tar.pdf".
    out = std::string(name.substr(0, dot + 1)) + "pdf";
    // An input that already ends in ".pdf" would give its own name, and writing the output would
    // replace the input. "doc.pdf" becomes "doc.pdf.pdf" instead. The comparison is exact, so
    // "doc.PDF" becomes "doc.pdf".
    if (out == name) out = std::string(name) + ".pdf";
  }
  return std::string(dir) + out;
}

// Gives the parent of the program's directory unless --prefix names another place, which is then
// used unchanged. "/usr/local/bin/" loses its final slash and then its last component, which
// leaves "/usr/local".
std::string installation_prefix(const option_table& table, std::string_view program_directory) {
  if (const auto& prefix = table.maybe_text_value(o::prefix)) return *prefix;
  // A program directory of "." has no component to cut off, so its parent is written as "..".
  if (program_directory.empty() || program_directory == ".") return "..";
  std::string_view dir = program_directory;
  while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
  const auto slash = dir.rfind('/');
  // A bare relative name such as "bin" lies in the current directory.
  if (slash == std::string_view::npos) return ".";
  // Cutting at the first character would leave an empty text, so "/bin" and "/" itself both give
  // "/".
  if (slash == 0) return "/";
  return std::string(dir.substr(0, slash));
}

// Reads a file with one input name per line and returns the names in order. Blank lines are
// skipped, so an empty file gives an empty list and not an error. One line with invalid UTF-8
// makes the whole read fail.
result<std::vector<std::string>> read_input_list(const std::string& path) {
  struct closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  // Cleared so that a value left by an earlier call is not reported; the messages below fall back
  // to a general code when errno is still zero.
  errno = 0;
  std::unique_ptr<std::FILE, closer> file(std::fopen(path.c_str(), "rb"));
  if (!file) return make_error(std::strerror(errno ? errno : ENOENT));
  // A fixed set that does not depend on the locale. It includes the carriage return, so lines
  // ending in "\r\n" come out clean.
  auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  std::vector<std::string> names;
  std::string line;
  auto finish_line = [&]() -> result<void> {
    std::string_view text = line;
    // A byte order mark is removed at the start of any line, which also covers lists joined from
    // several files. It is not whitespace to is_space, so it has to go before the trimming.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    if (!utf8::is_valid(text)) return make_error("invalid string encoding");
    if (!text.empty()) names.emplace_back(text);
    // The view `text` points into this buffer, so the name must have been copied into the list
    // before the buffer is cleared for the next line.
    line.clear();
    return {};
  };
  // The result is kept as an int, because as a char the byte 0xFF could not be told from the end
  // of the file.
  for (int c; (c = std::fgetc(file.get())) != EOF;) {
    if (c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    if (auto r = finish_line(); !r) return r.err();
  }
  // fgetc returns EOF for a read error too. This is tested before the last line is finished, so a
  // name cut short by an error is not accepted.
  if (std::ferror(file.get())) return make_error(std::strerror(errno ? errno : EIO));
  // Takes a last line that has no newline after it. If the file ends with a newline the buffer is
  // empty here and nothing is added.
  if (auto r = finish_line(); !r) return r.err();
  return names;
}

}  // namespace zelvar::zelvar_main::options
