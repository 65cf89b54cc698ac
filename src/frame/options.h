#pragma once
// The command-line option table: every option with its long names, short
// letter, kind of value and default, the table of values that parsing fills,
// and the reading of an argument list against it.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/engine_options.h"
#include "job/job.h"
#include "frame/log_options.h"
#include "curl/http.h"
#include "log/log.h"
#include "resource/path_parser.h"
#include "base/result.h"
#include "writepdf/metadata.h"
#include "writepdf/raster_options.h"

namespace zelvar::zelvar_main::options {

// One member per option, plus the companions: members without a name on the
// command line, where a validated option stores its checked value.
enum class option : std::uint8_t {
  // General
  help, version, credits,
  // Logging
  verbose, debug, log, warn_css, warn_css_unknown, warn_css_unsupported, warn_css_other,
  structured_log,
  // Input
  input, input_list, baseurl, remap, fileroot, iframes, xinclude, xml_external_entities,
  xml_external_resources_value, local_files,
  // Network
  network, auth_user, auth_password, auth_server, auth_scheme, auth_method, auth,
  auth_preemptive, http_proxy, http_timeout, cookie, cookie_file, ssl_cacert, ssl_capath,
  ssl_cert, ssl_cert_type, ssl_cert_type_value, ssl_key, ssl_key_type, ssl_key_type_value,
  ssl_key_password, ssl_version, ssl_version_value, insecure, ssl_no_revoke,
  ssl_revoke_best_effort, redirects, parallel_downloads,
  // JavaScript
  javascript, script, max_passes,
  // CSS
  style, media, page_size, page_margin, author_style, default_style,
  // PDF output
  output, pdf_profile, pdf_profile_value, pdf_output_intent, pdf_script, pdf_event_script,
  attach, tagged_pdf, pdf_tagged_value, pdf_forms, artificial_fonts, embed_fonts,
  subset_fonts, force_identity_encoding, compress, object_streams, convert_colors,
  fallback_cmyk_profile,
  // PDF metadata
  pdf_lang, pdf_xmp, pdf_title, pdf_subject, pdf_author, pdf_keywords, pdf_creator,
  // PDF encryption
  encrypt, key_bits, key_bits_value, user_password, owner_password, disallow_print,
  disallow_modify, disallow_copy, disallow_annotate, allow_copy_for_accessibility,
  allow_assembly,
  // Raster output
  raster_output, raster_output_value, raster_format, raster_format_value,
  raster_jpeg_quality, raster_jpeg_quality_value, raster_pages, raster_pages_value,
  raster_dpi, raster_dpi_value, raster_background, raster_background_value, raster_threads,
  // Fail-safe
  fail_safe, fail_dropped_content, fail_missing_resources, fail_missing_glyphs,
  fail_stripped_transparency, fail_pdf_profile_error, fail_pdf_tag_error,
  // Utility
  scanfonts, control,
  // Not shown in the help text
  prefix, shell, capture, replay, css_dpi, css_dpi_value, mirror_margins, prefetch_threads,
  curl_verbose, user_agent, server, silent, system_fonts, producer, pdf_id, lax_colors,
  embed_sgray,
};

inline constexpr std::size_t option_count = static_cast<std::size_t>(option::embed_sgray) + 1;

enum class value_kind : std::uint8_t {
  boolean,        // a switch; "--no-" sets it false
  integer,
  text,
  maybe_text,     // "--no-" makes it absent
  maybe_integer,  // "--no-" makes it absent
  list,           // each use appends; "--no-" empties it
  validated_boolean,
  validated_integer,
  validated_text,
  validated_maybe_text,  // "--no-" hands the handler an absent value
};

struct no_value {
  friend bool operator==(const no_value&, const no_value&) = default;
  friend auto operator<=>(const no_value&, const no_value&) = default;
};
using maybe_text = std::optional<std::string>;
using maybe_integer = std::optional<std::int64_t>;
using text_list = std::vector<std::string>;

// The value of one member. Validated options hold no value of their own.
using option_value =
    std::variant<no_value, bool, std::int64_t, std::string, maybe_text, maybe_integer, text_list>;

// The kind of value an option takes.
value_kind kind_of(option o);

// The option's own long name without dashes ("help"); empty for a companion.
std::string_view long_name(option o);

// Lookups of the command line: a letter of the seven short options, and one of
// the long names (aliases included), matched exactly.
std::optional<option> short_option(char letter);
std::optional<option> long_option(std::string_view name);

// Every long name with its option, aliases included, in alphabetical order.
struct long_name_entry {
  std::string_view name;
  option opt;
};
const std::vector<long_name_entry>& long_names();

// Every (option, default) pair, one per member, in the order of the enumeration.
struct option_default_entry {
  option opt;
  option_value value;
};
const std::vector<option_default_entry>& option_default();

// The values of every member, starting from the defaults. The accessors check
// the kind and treat a mismatch as a program error.
class option_table {
 public:
  option_table();

  const option_value& get(option o) const { return values_[static_cast<std::size_t>(o)]; }
  void set(option o, option_value v) { values_[static_cast<std::size_t>(o)] = std::move(v); }

  bool boolean(option o) const;
  std::int64_t integer(option o) const;
  const std::string& text(option o) const;
  const maybe_text& maybe_text_value(option o) const;
  const maybe_integer& maybe_integer_value(option o) const;
  const text_list& list(option o) const;

  friend bool operator==(const option_table&, const option_table&) = default;

 private:
  std::vector<option_value> values_;
};

// The handler of a validated option: checks the given value and writes the
// members it stands for, or yields the message naming the option.
result<option_table> special_handler(option o, const option_value& given, option_table table);

// The arguments after option parsing: the table of values, and the arguments
// that are not options, in order.
struct parsed_arguments {
  option_table table;
  std::vector<std::string> inputs;
};

// Reads the argument list (without the program path) left to right; the
// first malformed option or refused value is the error.
result<parsed_arguments> parse_arguments(const std::vector<std::string>& args);

// ---- records filled from the parsed options ----

// The document metadata of --pdf-title, --pdf-subject, --pdf-author,
// --pdf-creator and --pdf-keywords.
metadata::metadata make_metadata(const option_table& table);

// The PDF options of the PDF output, metadata and encryption groups.
metadata::pdf_options make_pdf_options(const option_table& table);

// The raster options of the raster output group.
raster_options::raster_options make_raster_options(const option_table& table);

// "EVENT:FILE": the event before the first ":" and the script file after it;
// nothing without ":" or for an unknown event.
std::optional<std::pair<metadata::pdf_event, metadata::pdf_script>> parse_event_script(
    std::string_view text);

// The first reason the raster settings cannot be written, when a raster
// destination is set.
std::optional<std::string> check_raster_options(const raster_options::raster_options& options);

// The PDF written for a single input file when no output is named: beside
// the input, its extension replaced by "pdf" or ".pdf" added.
std::string output_path_for_input(std::string_view input_path);

// The installation prefix: --prefix when given, else ".." for an empty or "."
// program directory, else the program directory's parent ("/opt/z/bin/" and
// "/opt/z/bin" both give "/opt/z").
std::string installation_prefix(const option_table& table, std::string_view program_directory);

// The input names of one --input-list file: each line without a leading
// U+FEFF and trimmed of white space, empty lines skipped. The error is the
// text to log with the file name as context: the system's reason when the
// file cannot be opened or read, "invalid string encoding" for a line that is
// not well-formed UTF-8.
result<std::vector<std::string>> read_input_list(const std::string& path);

// ---- the result of option processing ----

namespace command {
struct version {};
struct scanfonts {
  std::vector<std::string> files;
};
struct shell {
  std::vector<std::string> arguments;
};
struct control {};
struct replay {
  std::string directory;
  std::optional<zelvar::job::output_dest> output;  // absent without --output
};
struct job {
  zelvar::job::job job;
};
}  // namespace command
using command_t =
    std::variant<command::version, command::scanfonts, command::shell, command::control, command::replay,
                 command::job>;

struct help {};
struct credits {};
struct run {
  zelvar_main::log_options log_options;
  engine::engine_options engine_options;
  command_t command;
};
// The arguments name no single input and no output: the usage is shown.
struct unknown {
  std::vector<std::string> arguments;
};
// An --input-list file could not be read; the reason is already logged.
struct input_list_failed {};
struct error {
  std::string message;
};
using options = std::variant<help, credits, run, unknown, input_list_failed, error>;

// Turns the argument list into one result. Warnings and recoverable errors
// found on the way go to `g` and do not stop processing.
options process_options(const log::log& g, std::string_view program_directory,
                        const path_parser::parsed_path& current_directory,
                        const std::vector<std::string>& arguments);

// The documents of the input arguments, all with the same options: "-" is
// standard input, anything else a URL or a path.
std::vector<zelvar::job::input_doc> make_input_docs(const zelvar::job::input_options& options,
                                                    const std::vector<std::string>& arguments);

// Each text as a URL or a path named on the command line.
std::vector<resource::locator::locator> parse_locators(const std::vector<std::string>& texts);

// The patterns with the entry of --auth-user and --auth-password added, unless
// --auth-scheme or --auth-server is unusable (a warning says so).
http::auth_patterns add_auth_user(const log::log& g, const std::string& user, const std::string& password,
                                  const std::optional<std::string>& server,
                                  const std::optional<std::string>& scheme, http::auth_patterns patterns);

}  // namespace zelvar::zelvar_main::options
