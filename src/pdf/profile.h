#pragma once
// The PDF/A, PDF/UA and PDF/X profiles a document can identify as, their
// display names and the rules the rest of the system asks of them.
#include <compare>
#include <cstdint>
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

}  // namespace zelvar::pdf::profile
