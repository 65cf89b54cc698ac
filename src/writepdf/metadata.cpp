/*
 * Parses option text into PDF settings, merges document metadata, and reconciles the settings with
 * the chosen PDF profile. The keyword parsers share one table lookup and answer unknown text with
 * an empty optional, leaving any error message to the caller. The profile check works on a copy of
 * the options, correcting one setting after another; later steps read what earlier ones changed,
 * so their order matters. It uses the tagging decision and the open action filter as helpers, and
 * reports through the log.
 */
#include "writepdf/metadata.h"

#include <array>

#include "base/keyword.h"
#include "base/product.h"
#include "base/utf8.h"

namespace zelvar::metadata {

metadata empty_metadata() { return {}; }

pdf_options default_pdf_options() { return {}; }

pdf::encrypt default_encrypt_info() { return {}; }

metadata merge_metadata(const metadata& base, const metadata& override_) {
  // Works on presence, not content: an override title that is present but empty still replaces the
  // base title.
  auto pick = [](const auto& over, const auto& under) { return over ? over : under; };
  metadata m;
  m.title = pick(override_.title, base.title);
  m.subject = pick(override_.subject, base.subject);
  m.author = pick(override_.author, base.author);
  // Keywords have no separate "absent" state, so an empty list counts as not given, and an
  // override cannot clear the base's keywords. The lists are never joined.
  m.keywords = override_.keywords.empty() ? base.keywords : override_.keywords;
  m.creator = pick(override_.creator, base.creator);
  m.creation_date = pick(override_.creation_date, base.creation_date);
  m.modification_date = pick(override_.modification_date, base.modification_date);
  m.document_uuid = pick(override_.document_uuid, base.document_uuid);
  return m;
}

std::optional<std::string> producer_text(const pdf_producer& producer) {
  if (std::holds_alternative<pdf_producer_none>(producer)) return std::nullopt;
  // Custom text is passed on as it is, even when empty; only the "none" alternative gives no text.
  if (const auto* custom = std::get_if<pdf_producer_custom>(&producer)) return custom->text;
  return product::version_text() + " (" + std::string(product::web_address) + ")";
}

namespace {


// Serves both directions, parsing and naming, so a new event added here is known to both at once.
// The array size has to grow with it.
constexpr std::array<std::pair<std::string_view, pdf_event>, 5> events = {{
    {"will-close", pdf_event::will_close},
    {"will-save", pdf_event::will_save},
    {"did-save", pdf_event::did_save},
    {"will-print", pdf_event::will_print},
    {"did-print", pdf_event::did_print},
}};

}  // namespace

namespace {

// Only the input is lower-cased, so the names in a table must be written in lower case or they can
// never match. Several names may share a value.
template <class T, std::size_t n>
std::optional<T> lookup_keyword(const std::array<std::pair<std::string_view, T>, n>& table, std::string_view text) {
  const std::string s = keyword::ascii_lower(text);
  for (const auto& [name, value] : table)
    if (name == s) return value;
  return std::nullopt;
}

}  // namespace

std::optional<color_options> parse_color_options(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, color_options>, 3> table = {{
      {"auto", color_options::use_true_black},
      {"use-true-black", color_options::use_true_black},
      {"use-rich-black", color_options::use_rich_black},
  }};
  return lookup_keyword(table, text);
}

std::optional<pdf_print_scaling> parse_print_scaling(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, pdf_print_scaling>, 2> table = {{
      {"auto", pdf_print_scaling::auto_},
      {"none", pdf_print_scaling::none},
  }};
  return lookup_keyword(table, text);
}

std::optional<pdf_paper_tray> parse_paper_tray(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, pdf_paper_tray>, 2> table = {{
      {"auto", pdf_paper_tray::auto_},
      {"pick-tray-by-pdf-size", pdf_paper_tray::pick_tray_by_pdf_size},
  }};
  return lookup_keyword(table, text);
}

std::optional<pdf_page_mode> parse_page_mode(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, pdf_page_mode>, 4> table = {{
      {"auto", pdf_page_mode::auto_},
      {"show-bookmarks", pdf_page_mode::show_bookmarks},
      {"fullscreen", pdf_page_mode::fullscreen},
      {"show-attachments", pdf_page_mode::show_attachments},
  }};
  return lookup_keyword(table, text);
}

std::optional<pdf_page_layout> parse_page_layout(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, pdf_page_layout>, 9> table = {{
      {"auto", pdf_page_layout::default_page_layout},
      {"single-page", pdf_page_layout::single_page},
      {"one-column", pdf_page_layout::one_column},
      {"two-column-left", pdf_page_layout::two_column_left},
      {"two-column", pdf_page_layout::two_column_left},
      {"two-column-right", pdf_page_layout::two_column_right},
      {"two-page-left", pdf_page_layout::two_page_left},
      {"two-page", pdf_page_layout::two_page_left},
      {"two-page-right", pdf_page_layout::two_page_right},
  }};
  return lookup_keyword(table, text);
}

// The two levels mean different things: "auto" gives a filled outer optional around an empty inner
// one, while an unknown word gives an empty outer one. Callers have to test the outer level first.
std::optional<std::optional<pdf_duplex_value>> parse_duplex(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, std::optional<pdf_duplex_value>>, 4> table = {{
      {"auto", std::nullopt},
      {"simplex", pdf_duplex_value::duplex_simplex},
      {"duplex-flip-short-edge", pdf_duplex_value::duplex_flip_short_edge},
      {"duplex-flip-long-edge", pdf_duplex_value::duplex_flip_long_edge},
  }};
  return lookup_keyword(table, text);
}

// The word "false" gives a filled optional holding false, so testing the result itself asks
// whether the text was valid, not whether it was "true".
std::optional<bool> parse_pdf_bool(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, bool>, 2> table = {{
      {"true", true},
      {"false", false},
  }};
  return lookup_keyword(table, text);
}

// Never returns "auto", which the parser maps to true black; the name returned parses back to the
// same value.
std::string_view color_options_name(color_options c) {
  return c == color_options::use_rich_black ? "use-rich-black" : "use-true-black";
}

std::optional<pdf_event> parse_pdf_event(std::string_view text) {
  for (const auto& [name, event] : events)
    if (name == text) return event;
  return std::nullopt;
}

std::string_view pdf_event_name(pdf_event e) {
  for (const auto& [name, event] : events)
    if (event == e) return name;
  // Reached only by a value outside the enumeration, as the table covers all five events.
  return "";
}

namespace {

using pdf::profile::maybe_pdfua;
using pdf::profile::pdf_profile;
using pdf::profile::profile_kind;

// One profile name without "+", already lower-cased.
std::optional<pdf_profile> parse_single_profile(std::string_view s) {
  // The names with a year are matched whole and first, because the looser parsing below knows the
  // PDF/X names only without their year.
  static constexpr std::array<std::pair<std::string_view, profile_kind>, 4> pdfx_full = {{
      {"pdf/x-1a:2001", profile_kind::pdfx_1a_2001},
      {"pdf/x-1a:2003", profile_kind::pdfx_1a_2003},
      {"pdf/x-3:2002", profile_kind::pdfx_3_2002},
      {"pdf/x-3:2003", profile_kind::pdfx_3_2003},
  }};
  for (const auto& [name, kind] : pdfx_full)
    if (s == name) return pdf::profile::make(kind);
  if (!s.starts_with("pdf")) return std::nullopt;
  s.remove_prefix(3);
  // The slash, and the hyphen after the family letters, are optional, so "pdf/a-2b", "pdfa-2b" and
  // "pdfa2b" all come down to family "a" with level "2b".
  if (s.starts_with("/")) s.remove_prefix(1);
  // Consumes the prefix and one hyphen from s, but only on a match; after a failed try s is
  // untouched and the next family can be tested.
  auto family = [&](std::string_view prefix) {
    if (!s.starts_with(prefix)) return false;
    s.remove_prefix(prefix.size());
    if (s.starts_with("-")) s.remove_prefix(1);
    return true;
  };
  // "ua" before "a" would not matter, but test the longer family first anyway.
  if (family("ua")) {
    if (s == "1") return pdf::profile::make(profile_kind::pdfua_1);
    return std::nullopt;
  }
  if (family("a")) {
    static constexpr std::array<std::pair<std::string_view, profile_kind>, 6> levels = {{
        {"1a", profile_kind::pdfa_1a}, {"1b", profile_kind::pdfa_1b},
        {"2a", profile_kind::pdfa_2a}, {"2b", profile_kind::pdfa_2b},
        {"3a", profile_kind::pdfa_3a}, {"3b", profile_kind::pdfa_3b},
    }};
    for (const auto& [level, kind] : levels)
      if (s == level) return pdf::profile::make(kind);
    return std::nullopt;
  }
  if (family("x")) {
    // Without a year, "pdf/x-3" and "pdf/x-1a" mean the 2003 editions.
    if (s == "3") return pdf::profile::make(profile_kind::pdfx_3_2003);
    if (s == "4") return pdf::profile::make(profile_kind::pdfx_4);
    if (s == "1a") return pdf::profile::make(profile_kind::pdfx_1a_2003);
  }
  return std::nullopt;
}

}  // namespace

// Accepts one profile, or a pair joined by a single "+". In a pair the first must be PDF/A at
// level A and the second PDF/UA-1, so "PDF/A-3a+PDF/UA-1" parses, while the reverse order or
// "PDF/A-3b+PDF/UA-1" gives nothing. Each half needs its own "pdf" prefix.
std::optional<pdf_profile> parse_pdf_profile(std::string_view text) {
  const std::string s = keyword::ascii_lower(text);
  const auto plus = s.find('+');
  if (plus == std::string::npos) return parse_single_profile(s);
  // Both views point into s, so the lower-cased string has to outlive them.
  const std::string_view first = std::string_view(s).substr(0, plus);
  const std::string_view second = std::string_view(s).substr(plus + 1);
  if (second.find('+') != std::string_view::npos) return std::nullopt;
  auto a = parse_single_profile(first);
  auto ua = parse_single_profile(second);
  if (!a || !ua || ua->kind != profile_kind::pdfua_1) return std::nullopt;
  if (!pdf::profile::is_pdfa_level_a(a->kind) || a->pdfua == maybe_pdfua::yes_pdfua_1)
    return std::nullopt;
  return pdf::profile::make(a->kind, maybe_pdfua::yes_pdfua_1);
}

std::vector<std::string> split_keywords(std::string_view text) {
  // Invalid bytes count as replacement characters, so the pieces are always
  // well-formed text.
  const std::string repaired = utf8::code_points_to_string(utf8::string_to_list(text));
  // Tests bytes rather than characters, which is sound in UTF-8: an ASCII byte never occurs inside
  // a longer sequence. Other Unicode spaces are not trimmed.
  auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  std::vector<std::string> pieces;
  std::size_t i = 0;
  while (i < repaired.size()) {
    if (repaired[i] == ',') {
      ++i;
      continue;
    }
    std::size_t end = repaired.find(',', i);
    if (end == std::string::npos) end = repaired.size();
    std::size_t a = i, b = end;
    while (a < b && is_space(repaired[a])) ++a;
    while (b > a && is_space(repaired[b - 1])) --b;
    pieces.emplace_back(repaired, a, b - a);
    // Stops on the comma itself, which the next turn skips. The text " a b ,,c" gives "a b" and
    // "c"; inner spaces stay.
    i = end;
  }
  return pieces;
}

// An explicit "no" wins over everything, "yes" asks for tagging, and "auto" tags only when the
// profile requires it. When there is a profile, its PDF version then picks the tagging version.
std::optional<pdf::tagged_pdf_version> tagged_pdf_version(const pdf_options& options) {
  switch (options.pdf_tagged) {
    case tagged_pdf_option::tagged_pdf_no: return std::nullopt;
    case tagged_pdf_option::tagged_pdf_yes:
      if (!options.pdf_profile) return pdf::tagged_pdf_version::tagged_pdf_1_5_or_above;
      break;
    case tagged_pdf_option::tagged_pdf_auto:
      if (!options.pdf_profile || !pdf::profile::requires_tagging(*options.pdf_profile))
        return std::nullopt;
      break;
  }
  // Each break above is reached only with a profile set, so the dereference is valid; a new case
  // that breaks out must keep to this. PDF 1.3 gives no tagging even when the option says "yes".
  switch (pdf::profile::pdf_version(*options.pdf_profile)) {
    case pdf::pdf_version::pdf_1_3: return std::nullopt;
    case pdf::pdf_version::pdf_1_4: return pdf::tagged_pdf_version::tagged_pdf_1_4;
    default: return pdf::tagged_pdf_version::tagged_pdf_1_5_or_above;
  }
}

}  // namespace zelvar::metadata

namespace zelvar::metadata {

namespace {

using pdf::profile::pdf_profile;
using pdf::profile::pdf_profile_name_alt;

// Pairs the message with the noted failure. Cases below that only warn, or that note a second kind
// of failure, call the log directly instead.
void profile_error(const log::log& g, std::string_view message) {
  log::error(g, log::internal{}, message);
  log::note_failure(g, log::fail_type::pdf_profile_error_fail);
}

// Must not be given a zoom action, since std::get would throw; the filter tests for zoom first.
// Print has its own type but is checked by name like the other named actions.
std::string_view action_name(const pdf_open_action& a) {
  if (std::holds_alternative<named_action_print>(a)) return "Print";
  return std::get<named_action>(a).name;
}

}  // namespace

std::vector<pdf_open_action> filter_open_actions(const log::log& g, const pdf_profile& p,
                                                 const std::vector<pdf_open_action>& actions) {
  const std::string a_name = pdf::profile::profile_name(pdf_profile_name_alt::only_pdfa, p);
  std::vector<pdf_open_action> kept;
  for (const auto& action : actions) {
    // Doubles as the verdict: an empty text means the action is kept.
    std::string refused;
    if (std::holds_alternative<zoom>(action)) {
      if (!pdf::profile::allows_zoom_open_action(p)) refused = a_name + " does not support zoom open action";
    } else if (!pdf::profile::named_action_allowed(p, action_name(action))) {
      refused = a_name + " does not support open action " + std::string(action_name(action));
    }
    if (refused.empty()) {
      kept.push_back(action);
      continue;
    }
    log::warning(g, log::internal{}, refused);
    log::note_failure(g, log::fail_type::pdf_profile_error_fail);
  }
  return kept;
}

checked_pdf_options check_pdf_options_for_profile(const log::log& g, const pdf_options& options,
                                                  const metadata& m, identify_pdf_profile identify) {
  pdf_options o = options;
  if (o.pdf_profile) {
    const pdf_profile p = *o.pdf_profile;
    namespace prof = pdf::profile;
    const std::string a_name = prof::profile_name(pdf_profile_name_alt::only_pdfa, p);
    const std::string u_name = prof::profile_name(pdf_profile_name_alt::only_pdfua, p);

    // Asks for the effective tagging version rather than the option, so any combination that ends
    // up untagged is caught.
    if (prof::requires_tagging(p) && !tagged_pdf_version(o)) {
      // Under "auto" the profile's own requirement turns tagging on.
      o.pdf_tagged = tagged_pdf_option::tagged_pdf_auto;
      profile_error(g, u_name + " requires tagged PDF");
    }
    if (prof::requires_language(p) && !o.pdf_lang) {
      profile_error(g, u_name + " requires language specification");
      // From here on identify can only be turned off, never on, so a caller that passes in "no"
      // gets "no" back.
      identify = identify_pdf_profile::no_identify_pdf_profile;
    }
    // Forms are switched off with a warning alone; unlike most corrections here, no profile
    // failure is noted.
    if (!prof::is_not_pdfx(p) && o.pdf_forms == pdf_forms_default::pdf_forms_default_on) {
      o.pdf_forms = pdf_forms_default::pdf_forms_default_off;
      log::warning(g, log::internal{}, a_name + " does not support interactive forms");
    }
    // Has to come before the permission and key-size checks: once encryption is dropped, they no
    // longer apply and stay silent.
    if (o.encrypt && !prof::allows_encryption(p)) {
      o.encrypt = false;
      profile_error(g, a_name + " does not support encryption");
    }
    // A reference into the copied options, so the assignment below changes what is returned.
    auto& permits = o.encrypt_info.permissions;
    // Steps in only when both kinds of copying are disallowed, and then opens just the one for
    // accessibility; general copying stays disallowed.
    if (o.encrypt && prof::requires_accessibility_copying(p) && permits.can_copy == pdf::permit::disallowed &&
        permits.can_copy_for_accessibility == pdf::permit::disallowed) {
      permits.can_copy_for_accessibility = pdf::permit::allowed;
      log::warning(g, log::internal{}, "allowing content copying for accessibility for " + u_name);
      log::note_failure(g, log::fail_type::pdf_profile_error_fail);
    }
    if (!o.embed_fonts && prof::requires_embedded_fonts(p)) {
      o.embed_fonts = true;
      profile_error(g, a_name + " requires fonts to be embedded");
    }
    if (!o.attach.empty() && !prof::allows_attachments(p)) {
      o.attach.clear();
      // Affects the wording of the message only; the attachments are dropped either way.
      const bool pdfa_2 = p.kind == prof::profile_kind::pdfa_2a || p.kind == prof::profile_kind::pdfa_2b;
      log::error(g, log::internal{},
                 pdfa_2 ? "attachments are not supported with " + a_name : a_name + " does not support attachments");
      // Two failures are noted because content is lost as well as the profile being violated.
      log::note_failure(g, log::fail_type::dropped_content_fail);
      log::note_failure(g, log::fail_type::pdf_profile_error_fail);
    }
    o.pdf_open_action = filter_open_actions(g, p, o.pdf_open_action);
    // The scripts bound to document events go with the document script: a
    // file that claims a profile forbidding JavaScript must carry none.
    if ((o.pdf_script || !o.pdf_event_scripts.empty()) && !prof::allows_javascript(p)) {
      o.pdf_script.reset();
      o.pdf_event_scripts.clear();
      profile_error(g, a_name + " does not support JavaScript");
    }
    // Swaps the plain "none" for the variant that marks conversion as required by the profile. A
    // conversion the user chose is left alone, and nothing is logged.
    if (prof::is_pdfx_1a(p) && std::holds_alternative<color_conversion::color_conversion_none>(o.color_conversion))
      o.color_conversion = color_conversion::color_conversion_none_but_required_for_profile{};
    // An empty title counts as missing. Any kind of title requirement leads here, and since no
    // title can be made up, the profile claim is given up.
    if (prof::title_requirement(p) != prof::requires_title::does_not_require_title &&
        (!m.title || m.title->empty())) {
      profile_error(g, "title required for " + u_name);
      identify = identify_pdf_profile::no_identify_pdf_profile;
    }
    if (prof::forces_display_doc_title(p)) o.pdf_display_doc_title = true;
  }
  // Revision 2 of the security handler, the one 40-bit keys use, has no
  // separate bits for copying for accessibility or for assembly: keeping
  // those permissions apart from their parents takes 128-bit keys.
  const auto& permits = o.encrypt_info.permissions;
  // Runs after the profile corrections because one of them can create this case: with 40-bit keys
  // and all copying disallowed, allowing copying for accessibility splits it from its parent, and
  // the key size rises to 128.
  if (o.encrypt && o.encrypt_info.key_bits == pdf::key_bits::key_bits_40 &&
      ((permits.can_copy == pdf::permit::disallowed && permits.can_copy_for_accessibility == pdf::permit::allowed) ||
       (permits.can_modify == pdf::permit::disallowed && permits.can_assemble == pdf::permit::allowed))) {
    o.encrypt_info.key_bits = pdf::key_bits::key_bits_128;
    log::warning(g, log::internal{}, "using 128-bit encryption");
  }
  return {o, m, identify};
}

}  // namespace zelvar::metadata
