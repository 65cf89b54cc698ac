/*
 * Answers what a PDF profile demands or permits, computed from its kind and its PDF/UA flag
 * without stored state. make keeps the flag for level A kinds only, and combined checks the same
 * condition again before the flag counts. Many answers rest on a few group tests such as is_pdfx,
 * is_pdfa_2_or_3 and includes_pdfua, so a change there reaches the rules built on them. A combined
 * profile keeps its PDF/A kind, so rules that ask for pdfua_1 by kind treat it as PDF/A.
 */
#include "pdf/profile.h"

namespace zelvar::pdf::profile {

using pk = profile_kind;

bool is_pdfa_level_a(profile_kind kind) {
  return kind == pk::pdfa_1a || kind == pk::pdfa_2a || kind == pk::pdfa_3a;
}

// Drops the flag where it has no meaning: pdfa_2b with yes_pdfua_1 becomes plain pdfa_2b. The kind
// pdfua_1 also ends up with no_pdfua_1, which is why includes_pdfua tests that kind directly.
pdf_profile make(profile_kind kind, maybe_pdfua pdfua) {
  return {kind, is_pdfa_level_a(kind) ? pdfua : maybe_pdfua::no_pdfua_1};
}

namespace {

bool is_pdfx(profile_kind kind) {
  return kind == pk::pdfx_1a_2001 || kind == pk::pdfx_1a_2003 || kind == pk::pdfx_3_2002 ||
         kind == pk::pdfx_3_2003 || kind == pk::pdfx_4;
}

// The views point at string literals, so they stay valid. A value outside the enumerators gives an
// empty name.
std::string_view base_name(profile_kind kind) {
  switch (kind) {
    case pk::pdfa_1a: return "PDF/A-1a";
    case pk::pdfa_1b: return "PDF/A-1b";
    case pk::pdfa_2a: return "PDF/A-2a";
    case pk::pdfa_2b: return "PDF/A-2b";
    case pk::pdfa_3a: return "PDF/A-3a";
    case pk::pdfa_3b: return "PDF/A-3b";
    case pk::pdfua_1: return "PDF/UA-1";
    case pk::pdfx_1a_2001: return "PDF/X-1a:2001";
    case pk::pdfx_1a_2003: return "PDF/X-1a:2003";
    case pk::pdfx_3_2002: return "PDF/X-3:2002";
    case pk::pdfx_3_2003: return "PDF/X-3:2003";
    case pk::pdfx_4: return "PDF/X-4";
  }
  return "";
}

bool combined(const pdf_profile& p) {
  return is_pdfa_level_a(p.kind) && p.pdfua == maybe_pdfua::yes_pdfua_1;
}

}  // namespace

// The form matters for a combined profile only. pdfa_2a with PDF/UA gives PDF/A-2a+PDF/UA-1,
// PDF/A-2a or PDF/UA-1 by form; pdfa_1b gives PDF/A-1b for each form.
std::string profile_name(pdf_profile_name_alt form, const pdf_profile& p) {
  std::string name(base_name(p.kind));
  if (!combined(p)) return name;
  switch (form) {
    case pdf_profile_name_alt::full: return name + "+PDF/UA-1";
    case pdf_profile_name_alt::only_pdfa: return name;
    case pdf_profile_name_alt::only_pdfua: return "PDF/UA-1";
  }
  return name;
}

bool includes_pdfua(const pdf_profile& p) { return p.kind == pk::pdfua_1 || combined(p); }

bool requires_tagging(const pdf_profile& p) {
  return is_pdfa_level_a(p.kind) || p.kind == pk::pdfua_1;
}

// This function hides the enum of the same name inside the namespace, hence the pdf::
// qualification.
pdf::pdf_version pdf_version(const pdf_profile& p) {
  switch (p.kind) {
    case pk::pdfa_1a:
    case pk::pdfa_1b:
    case pk::pdfx_1a_2003:
    case pk::pdfx_3_2003: return pdf::pdf_version::pdf_1_4;
    case pk::pdfx_1a_2001:
    case pk::pdfx_3_2002: return pdf::pdf_version::pdf_1_3;
    case pk::pdfx_4: return pdf::pdf_version::pdf_1_6;
    // Takes the PDF/A-2 and PDF/A-3 kinds and pdfua_1. A new kind would land here without a
    // compiler warning.
    default: return pdf::pdf_version::pdf_1_7;
  }
}

// Defined by exclusion, so a new kind counts as PDF/A until it is excluded here or in is_pdfx.
bool is_pdfa(const pdf_profile& p) { return !is_pdfx(p.kind) && p.kind != pk::pdfua_1; }

namespace {
bool is_pdfa_1(profile_kind k) { return k == pk::pdfa_1a || k == pk::pdfa_1b; }
// Level A kinds pass unless they are PDF/A-1, which leaves pdfa_2a and pdfa_3a; the two level B
// kinds are named directly.
bool is_pdfa_2_or_3(profile_kind k) { return is_pdfa_level_a(k) ? !is_pdfa_1(k) : k == pk::pdfa_2b || k == pk::pdfa_3b; }
bool is_pdfa_3(profile_kind k) { return k == pk::pdfa_3a || k == pk::pdfa_3b; }
}  // namespace

// Only pdfua_1 has no output intent; a combined profile gets the PDF/A one.
std::optional<output_intent_type> output_intent(const pdf_profile& p) {
  if (p.kind == pk::pdfua_1) return std::nullopt;
  return is_pdfx(p.kind) ? output_intent_type::pdfx_output_intent : output_intent_type::pdfa_output_intent;
}

// The first two tests never both hold, since includes_pdfua needs pdfua_1 or a level A kind. Plain
// pdfa_2a requires no title; with PDF/UA it does.
requires_title title_requirement(const pdf_profile& p) {
  if (is_pdfx(p.kind)) return requires_title::requires_title_for_pdfx;
  if (includes_pdfua(p)) return requires_title::requires_title_for_accessibility;
  return requires_title::does_not_require_title;
}

bool requires_language(const pdf_profile& p) { return includes_pdfua(p); }
bool requires_accessibility_copying(const pdf_profile& p) { return includes_pdfua(p); }
// Follows tagging, not includes_pdfua, so plain pdfa_1a answers true here although
// title_requirement asks no title of it.
bool forces_display_doc_title(const pdf_profile& p) { return requires_tagging(p); }
bool requires_embedded_fonts(const pdf_profile&) { return true; }
// Tests the kind, so a combined profile is refused like other PDF/A; the next two rules work the
// same way.
bool allows_encryption(const pdf_profile& p) { return p.kind == pk::pdfua_1; }
bool allows_javascript(const pdf_profile& p) { return p.kind == pk::pdfua_1; }
bool allows_form_actions(const pdf_profile& p) { return p.kind == pk::pdfua_1; }
bool is_not_pdfx(const pdf_profile& p) { return !is_pdfx(p.kind); }
bool allows_zoom_open_action(const pdf_profile& p) { return !is_pdfx(p.kind); }
bool allows_external_actions(const pdf_profile& p) { return !is_pdfx(p.kind); }
bool requires_annotation_print_flag(const pdf_profile& p) { return is_pdfa(p); }
// Narrower than requires_annotation_print_flag: pdfa_2b needs the flag on annotations but not on
// popups.
bool requires_popup_print_flag(const pdf_profile& p) { return is_pdfa_1(p.kind); }
bool allows_associated_files(const pdf_profile& p) { return is_pdfa_2_or_3(p.kind); }
bool requires_embedded_file_dates(const pdf_profile& p) { return is_pdfa_2_or_3(p.kind); }
bool allows_attachments(const pdf_profile& p) {
  return is_pdfa_3(p.kind) || p.kind == pk::pdfua_1 || p.kind == pk::pdfx_4;
}
// The ICC v4, 16-bit image and image transparency rules delegate to this one, so a change here
// alters all four answers.
bool allows_transparency(const pdf_profile& p) {
  return is_pdfa_2_or_3(p.kind) || p.kind == pk::pdfua_1 || p.kind == pk::pdfx_4;
}
bool allows_icc_v4(const pdf_profile& p) { return allows_transparency(p); }
bool allows_16bit_images(const pdf_profile& p) { return allows_transparency(p); }
bool allows_image_transparency(const pdf_profile& p) { return allows_transparency(p); }
bool is_pdfx_1a(const pdf_profile& p) { return p.kind == pk::pdfx_1a_2001 || p.kind == pk::pdfx_1a_2003; }
// Also true for pdfua_1, which has no output intent at all.
bool allows_rgb_output_intent(const pdf_profile& p) { return !is_pdfx_1a(p); }
bool requires_trapped(const pdf_profile& p) { return is_pdfx(p.kind); }
bool requires_file_identifier(const pdf_profile& p) { return is_pdfx(p.kind); }
bool requires_trim_box(const pdf_profile& p) { return is_pdfx(p.kind); }
bool is_pdfx_4(const pdf_profile& p) { return p.kind == pk::pdfx_4; }
bool requires_document_id(const pdf_profile& p) { return p.kind == pk::pdfx_4; }
bool restricts_blending_color_space(const pdf_profile& p) { return p.kind != pk::pdfua_1; }

// The order matters: pdfua_1 accepts whatever name is given, PDF/X refuses all, and the PDF/A
// kinds that remain accept four page moves. Names match exactly and without a slash, so Print
// under pdfa_2b gives false.
bool named_action_allowed(const pdf_profile& p, std::string_view action) {
  if (p.kind == pk::pdfua_1) return true;
  if (is_pdfx(p.kind)) return false;
  return action == "FirstPage" || action == "LastPage" || action == "NextPage" ||
         action == "PrevPage";
}

}  // namespace zelvar::pdf::profile
