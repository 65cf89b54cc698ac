#include "writepdf/metadata.h"

#include <array>

#include "base/utf8.h"
#include "base/keyword.h"

namespace zelvar::metadata {

metadata empty_metadata() { return {}; }

pdf_options default_pdf_options() { return {}; }

pdf::encrypt default_encrypt_info() { return {}; }

namespace {


constexpr std::array<std::pair<std::string_view, pdf_event>, 5> events = {{
    {"will-close", pdf_event::will_close},
    {"will-save", pdf_event::will_save},
    {"did-save", pdf_event::did_save},
    {"will-print", pdf_event::will_print},
    {"did-print", pdf_event::did_print},
}};

}  // namespace

std::optional<color_options> parse_color_options(std::string_view text) {
  const std::string s = keyword::ascii_lower(text);
  if (s == "auto" || s == "use-true-black") return color_options::use_true_black;
  if (s == "use-rich-black") return color_options::use_rich_black;
  return std::nullopt;
}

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
  return "";
}

namespace {

using pdf::profile::maybe_pdfua;
using pdf::profile::pdf_profile;
using pdf::profile::profile_kind;

// One profile name without "+", already lower-cased.
std::optional<pdf_profile> parse_single_profile(std::string_view s) {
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
  if (s.starts_with("/")) s.remove_prefix(1);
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
    if (s == "3") return pdf::profile::make(profile_kind::pdfx_3_2003);
    if (s == "4") return pdf::profile::make(profile_kind::pdfx_4);
    if (s == "1a") return pdf::profile::make(profile_kind::pdfx_1a_2003);
  }
  return std::nullopt;
}

}  // namespace

std::optional<pdf_profile> parse_pdf_profile(std::string_view text) {
  const std::string s = keyword::ascii_lower(text);
  const auto plus = s.find('+');
  if (plus == std::string::npos) return parse_single_profile(s);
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
    i = end;
  }
  return pieces;
}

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
  switch (pdf::profile::pdf_version(*options.pdf_profile)) {
    case pdf::pdf_version::pdf_1_3: return std::nullopt;
    case pdf::pdf_version::pdf_1_4: return pdf::tagged_pdf_version::tagged_pdf_1_4;
    default: return pdf::tagged_pdf_version::tagged_pdf_1_5_or_above;
  }
}

}  // namespace zelvar::metadata
