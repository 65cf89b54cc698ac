#pragma once
// The two records that travel from the job to the PDF writer: the document's
// descriptive metadata and every setting that shapes the PDF file, with the
// keyword parsers that turn option text into them.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/bytes.h"
#include "image/color_conversion.h"
#include "log/log.h"
#include "pdf/pdf.h"
#include "pdf/profile.h"
#include "resource/locator.h"
#include "unicode/language_tag.h"
#include "base/isodate.h"

namespace zelvar::metadata {

using locator = resource::locator::locator;

struct metadata {
  std::optional<std::string> title;
  std::optional<std::string> subject;
  std::optional<std::string> author;
  std::vector<std::string> keywords;
  std::optional<std::string> creator;
  std::optional<isodate::date> creation_date;
  std::optional<isodate::date> modification_date;
  std::optional<bytes::bytes> document_uuid;  // the 16 bytes of the identifier
  friend bool operator==(const metadata&, const metadata&) = default;
  friend auto operator<=>(const metadata&, const metadata&) = default;
};

metadata empty_metadata();

enum class color_options : std::uint8_t { use_true_black, use_rich_black };
// Whether the Info dictionary and the XMP packet may claim the profile: every
// check that finds the document cannot conform turns it off.
enum class identify_pdf_profile : std::uint8_t { may_identify_pdf_profile, no_identify_pdf_profile };
enum class pdf_direction : std::uint8_t { pdf_direction_ltr, pdf_direction_rtl };
enum class pdf_duplex_value : std::uint8_t {
  duplex_simplex, duplex_flip_short_edge, duplex_flip_long_edge
};
enum class pdf_event : std::uint8_t { will_close, will_save, did_save, will_print, did_print };
enum class pdf_forms_default : std::uint8_t { pdf_forms_default_on, pdf_forms_default_off };
enum class pdf_page_layout : std::uint8_t {
  default_page_layout, single_page, one_column, two_column_left, two_column_right,
  two_page_left, two_page_right,
};
enum class pdf_page_mode : std::uint8_t { auto_, show_bookmarks, fullscreen, show_attachments };
enum class pdf_paper_tray : std::uint8_t { auto_, pick_tray_by_pdf_size };
enum class pdf_print_scaling : std::uint8_t { auto_, none };
enum class tagged_pdf_option : std::uint8_t { tagged_pdf_no, tagged_pdf_yes, tagged_pdf_auto };

// Small alternatives carrying data. Each is its own struct so the variants
// below compare and order by alternative first.
struct zoom_fit_page { auto operator<=>(const zoom_fit_page&) const = default; };
struct zoom_fit_width { auto operator<=>(const zoom_fit_width&) const = default; };
struct zoom_fit_height { auto operator<=>(const zoom_fit_height&) const = default; };
struct zoom_percent {
  double percent = 100.0;
  auto operator<=>(const zoom_percent&) const = default;
};
using pdf_zoom = std::variant<zoom_fit_page, zoom_fit_width, zoom_fit_height, zoom_percent>;

struct zoom {
  pdf_zoom value;
  auto operator<=>(const zoom&) const = default;
};
struct named_action_print { auto operator<=>(const named_action_print&) const = default; };
struct named_action {
  std::string name;
  auto operator<=>(const named_action&) const = default;
};
using pdf_open_action = std::variant<zoom, named_action_print, named_action>;

struct pdf_producer_none { auto operator<=>(const pdf_producer_none&) const = default; };
struct pdf_producer_default { auto operator<=>(const pdf_producer_default&) const = default; };
struct pdf_producer_custom {
  std::string text;
  auto operator<=>(const pdf_producer_custom&) const = default;
};
using pdf_producer = std::variant<pdf_producer_none, pdf_producer_default, pdf_producer_custom>;

struct script_string {
  std::string text;
  auto operator<=>(const script_string&) const = default;
};
struct script_url {
  zelvar::metadata::locator locator;
  auto operator<=>(const script_url&) const = default;
};
// A script URL that came from a style sheet; the script writer refuses it.
struct script_url_from_css_unsupported {
  zelvar::metadata::locator locator;
  auto operator<=>(const script_url_from_css_unsupported&) const = default;
};
using pdf_script = std::variant<script_string, script_url, script_url_from_css_unsupported>;

using pdf_event_scripts = std::vector<std::pair<pdf_event, pdf_script>>;

struct no_pdf_xmp { auto operator<=>(const no_pdf_xmp&) const = default; };
struct pdf_xmp_url {
  zelvar::metadata::locator locator;
  auto operator<=>(const pdf_xmp_url&) const = default;
};
using pdf_xmp = std::variant<no_pdf_xmp, pdf_xmp_url>;

struct pdf_attach {
  zelvar::metadata::locator attach_locator;
  std::optional<std::string> attach_filename;
  std::string attach_desc;
  auto operator<=>(const pdf_attach&) const = default;
};

struct pdf_options {
  zelvar::metadata::color_options color_options = zelvar::metadata::color_options::use_true_black;
  double filter_dpi = 96.0;
  bool embed_fonts = true;
  bool subset_fonts = true;
  bool artificial_fonts = true;
  bool force_identity_encoding = false;
  bool compress = true;
  bool object_streams = true;
  bool encrypt = false;
  pdf::encrypt encrypt_info;
  std::vector<zelvar::metadata::pdf_attach> attach;
  zelvar::metadata::pdf_producer producer = zelvar::metadata::pdf_producer_default{};
  std::optional<std::string> pdf_id;
  std::optional<zelvar::metadata::pdf_script> pdf_script;
  zelvar::metadata::pdf_event_scripts pdf_event_scripts;
  std::optional<language_tag::language_tag> pdf_lang;
  zelvar::metadata::pdf_direction pdf_direction =
      zelvar::metadata::pdf_direction::pdf_direction_ltr;
  zelvar::metadata::tagged_pdf_option pdf_tagged =
      zelvar::metadata::tagged_pdf_option::tagged_pdf_auto;
  zelvar::metadata::pdf_forms_default pdf_forms =
      zelvar::metadata::pdf_forms_default::pdf_forms_default_off;
  zelvar::metadata::pdf_xmp pdf_xmp = zelvar::metadata::no_pdf_xmp{};
  std::vector<zelvar::metadata::pdf_open_action> pdf_open_action;
  bool pdf_display_doc_title = false;
  std::optional<zelvar::metadata::pdf_duplex_value> pdf_duplex;
  zelvar::metadata::pdf_page_layout pdf_page_layout =
      zelvar::metadata::pdf_page_layout::default_page_layout;
  zelvar::metadata::pdf_page_mode pdf_page_mode = zelvar::metadata::pdf_page_mode::auto_;
  zelvar::metadata::pdf_paper_tray pdf_paper_tray = zelvar::metadata::pdf_paper_tray::auto_;
  zelvar::metadata::pdf_print_scaling pdf_print_scaling =
      zelvar::metadata::pdf_print_scaling::auto_;
  std::optional<pdf::profile::pdf_profile> pdf_profile;
  std::optional<zelvar::metadata::locator> pdf_output_intent;
  std::optional<zelvar::metadata::locator> fallback_cmyk_profile;
  zelvar::color_conversion::color_conversion color_conversion =
      zelvar::color_conversion::color_conversion_none{};
  bool lax_colors = false;
  bool embed_sgray = false;
  friend bool operator==(const pdf_options&, const pdf_options&) = default;
  friend auto operator<=>(const pdf_options&, const pdf_options&) = default;
};

pdf_options default_pdf_options();

// Field by field, what the override has (a present value, a non-empty keyword
// list) wins over the base: the job's metadata over the document's own head.
metadata merge_metadata(const metadata& base, const metadata& override_);

// The Producer text, or nothing; the default names the product, its version
// and its web address. The Info dictionary and the XMP packet both take it
// from here so the two always agree.
std::optional<std::string> producer_text(const pdf_producer& producer);

// 128-bit keys, no passwords, every permission allowed.
pdf::encrypt default_encrypt_info();

// Keyword parsers. All but the event parser lower ASCII capitals first; the
// comparison is then exact.
std::optional<color_options> parse_color_options(std::string_view text);
std::optional<pdf_print_scaling> parse_print_scaling(std::string_view text);
std::optional<pdf_paper_tray> parse_paper_tray(std::string_view text);
std::optional<pdf_page_mode> parse_page_mode(std::string_view text);
// "two-column" and "two-page" name the left-hand variants.
std::optional<pdf_page_layout> parse_page_layout(std::string_view text);
// "auto" is a valid keyword meaning no duplex preference at all, so a
// successful parse is itself optional.
std::optional<std::optional<pdf_duplex_value>> parse_duplex(std::string_view text);
std::optional<bool> parse_pdf_bool(std::string_view text);
// Event names are matched exactly, capitals included.
std::optional<pdf_event> parse_pdf_event(std::string_view text);
std::optional<pdf::profile::pdf_profile> parse_pdf_profile(std::string_view text);

std::string_view color_options_name(color_options c);
std::string_view pdf_event_name(pdf_event e);

// The pieces between commas, trimmed of white space; runs of commas and commas
// at either end give no piece.
std::vector<std::string> split_keywords(std::string_view text);

// The tagged-PDF version to build, or nothing for untagged output.
std::optional<pdf::tagged_pdf_version> tagged_pdf_version(const pdf_options& options);

// Brings the options into line with their profile before anything is
// written: what the profile requires is switched on, what it forbids is
// dropped, and each change is logged (context internal) and, mostly, noted
// as a profile fail-safe event. A missing language or title cannot be fixed
// and turns identification off instead. The key-size rule for permissions
// 40-bit keys cannot express applies with or without a profile. Never fails;
// the metadata comes back unchanged.
struct checked_pdf_options {
  pdf_options options;
  zelvar::metadata::metadata metadata;
  identify_pdf_profile identify;
};
checked_pdf_options check_pdf_options_for_profile(const log::log& g, const pdf_options& options,
                                                  const metadata& m, identify_pdf_profile identify);

// The open actions the profile allows, in their order; each one dropped is
// warned about and noted.
std::vector<pdf_open_action> filter_open_actions(const log::log& g, const pdf::profile::pdf_profile& p,
                                                 const std::vector<pdf_open_action>& actions);

}  // namespace zelvar::metadata
