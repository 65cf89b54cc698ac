#pragma once
// The PDF/A, PDF/UA and PDF/X profiles a document can identify as, their
// display names and the rules the rest of the system asks of them.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/pdf.h"

namespace zelvar::pdf::profile {

enum class maybe_pdfua : std::uint8_t { no_pdfua_1, yes_pdfua_1 };

enum class profile_kind : std::uint8_t {
  pdfa_1a, pdfa_1b, pdfa_2a, pdfa_2b, pdfa_3a, pdfa_3b, pdfua_1,
  pdfx_1a_2001, pdfx_1a_2003, pdfx_3_2002, pdfx_3_2003, pdfx_4,
};

// The flag only means something for the three level-a PDF/A profiles; make
// profiles through `make` so that every other kind keeps it off.
struct pdf_profile {
  profile_kind kind = profile_kind::pdfa_1b;
  maybe_pdfua pdfua = maybe_pdfua::no_pdfua_1;
  friend bool operator==(const pdf_profile&, const pdf_profile&) = default;
  friend auto operator<=>(const pdf_profile&, const pdf_profile&) = default;
};

pdf_profile make(profile_kind kind, maybe_pdfua pdfua = maybe_pdfua::no_pdfua_1);

bool is_pdfa_level_a(profile_kind kind);

enum class pdf_profile_name_alt : std::uint8_t { full, only_pdfa, only_pdfua };

std::string profile_name(pdf_profile_name_alt form, const pdf_profile& p);

bool includes_pdfua(const pdf_profile& p);
bool requires_tagging(const pdf_profile& p);
pdf::pdf_version pdf_version(const pdf_profile& p);

// Whether a link to the viewer's named action may stay under the profile.
bool named_action_allowed(const pdf_profile& p, std::string_view action);

enum class output_intent_type : std::uint8_t { pdfa_output_intent, pdfx_output_intent };
// Nothing for PDF/UA-1 alone.
std::optional<output_intent_type> output_intent(const pdf_profile& p);

enum class requires_title : std::uint8_t {
  does_not_require_title,
  requires_title_for_accessibility,
  requires_title_for_pdfx,
};
profile::requires_title title_requirement(const pdf_profile& p);

bool requires_language(const pdf_profile& p);
bool requires_accessibility_copying(const pdf_profile& p);
bool forces_display_doc_title(const pdf_profile& p);
bool requires_embedded_fonts(const pdf_profile& p);
bool allows_encryption(const pdf_profile& p);
bool allows_javascript(const pdf_profile& p);
bool allows_form_actions(const pdf_profile& p);
bool is_not_pdfx(const pdf_profile& p);
bool allows_zoom_open_action(const pdf_profile& p);
bool allows_external_actions(const pdf_profile& p);
bool requires_annotation_print_flag(const pdf_profile& p);
bool requires_popup_print_flag(const pdf_profile& p);
bool allows_associated_files(const pdf_profile& p);
bool requires_embedded_file_dates(const pdf_profile& p);
bool allows_attachments(const pdf_profile& p);
bool allows_transparency(const pdf_profile& p);
bool allows_icc_v4(const pdf_profile& p);
// Images keep 16 bits a sample: PDF/A-2, PDF/A-3, PDF/UA-1 and PDF/X-4.
bool allows_16bit_images(const pdf_profile& p);
bool allows_image_transparency(const pdf_profile& p);
bool is_pdfx_1a(const pdf_profile& p);
bool allows_rgb_output_intent(const pdf_profile& p);
bool requires_trapped(const pdf_profile& p);
bool requires_file_identifier(const pdf_profile& p);
bool requires_trim_box(const pdf_profile& p);
bool is_pdfx_4(const pdf_profile& p);
bool requires_document_id(const pdf_profile& p);
bool restricts_blending_color_space(const pdf_profile& p);
// Any PDF/A profile, level a or b.
bool is_pdfa(const pdf_profile& p);

}  // namespace zelvar::pdf::profile
