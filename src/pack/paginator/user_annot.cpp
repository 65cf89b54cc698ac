/*
 * A null profile allows everything; with tagging unknown, only a PDF/X profile refuses, and PDF/UA
 * is let through.
 */
#include "pack/paginator/user_annot.h"

#include "pdf/profile.h"

namespace zelvar::user_annot {

bool allowed_by_profile(const pdf::profile::pdf_profile* profile, std::optional<bool> tagged) {
  if (!profile) return true;
  if (!pdf::profile::is_not_pdfx(*profile)) return false;
  if (tagged) return *tagged || !pdf::profile::includes_pdfua(*profile);
  return true;
}

}  // namespace zelvar::user_annot
