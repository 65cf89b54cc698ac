/*
 * Builds the Info dictionary by appending entries in a fixed order, leaving out those whose source
 * value is absent. Text values pass through one lambda, which adapts them when a profile is set.
 * The PDF/X entries come last and depend on both the profile and the caller's flag.
 */
#include "writepdf/info.h"

#include "pdf/common.h"
#include "xmp/xmp.h"

namespace zelvar::writepdf::info {

namespace {

using pdf::profile::profile_kind;

void add_identification(pdf::dict& d, profile_kind kind) {
  auto version = [&](const char* v) { d.emplace_back(pdf::name{"GTS_PDFXVersion"}, pdf::ascii_obj(v)); };
  switch (kind) {
    case profile_kind::pdfx_1a_2001:
      version("PDF/X-1:2001");
      // Of the kinds handled here, only this one gets a second, separate conformance entry.
      d.emplace_back(pdf::name{"GTS_PDFXConformance"}, pdf::ascii_obj("PDF/X-1a:2001"));
      break;
    case profile_kind::pdfx_1a_2003: version("PDF/X-1a:2003"); break;
    case profile_kind::pdfx_3_2002: version("PDF/X-3:2002"); break;
    case profile_kind::pdfx_3_2003: version("PDF/X-3:2003"); break;
    case profile_kind::pdfx_4: version("PDF/X-4"); break;
    // Other kinds add no identification entry.
    default: break;
  }
}

}  // namespace

pdf::dict make_info_dict(const std::optional<std::string>& producer, const metadata::pdf_options& options,
                         const metadata::metadata& m, metadata::identify_pdf_profile flag) {
  pdf::dict d;
  const auto& profile = options.pdf_profile;
  // Under a profile Info and the XMP packet must agree, and the packet can
  // only carry what XML allows.
  auto text = [&](const char* key, const std::optional<std::string>& value) {
    if (value) d.emplace_back(pdf::name{key}, pdf::text_string(profile ? zelvar::xmp::xml_text(*value) : *value));
  };
  if (m.modification_date) d.emplace_back(pdf::name{"ModDate"}, pdf::common::pdf_date(*m.modification_date));
  if (m.creation_date) d.emplace_back(pdf::name{"CreationDate"}, pdf::common::pdf_date(*m.creation_date));
  text("Producer", producer);
  text("Creator", m.creator);
  if (!m.keywords.empty()) {
    std::string joined;
    // The separator goes in only once there is text before it: "a" and "b" give "a, b".
    for (const auto& k : m.keywords) joined += (joined.empty() ? "" : ", ") + k;
    text("Keywords", joined);
  }
  text("Subject", m.subject);
  text("Author", m.author);
  text("Title", m.title);
  if (profile && !pdf::profile::is_not_pdfx(*profile)) {
    if (flag == metadata::identify_pdf_profile::may_identify_pdf_profile) add_identification(d, profile->kind);
    // Written for every PDF/X profile, even when the flag withholds the identification above.
    d.emplace_back(pdf::name{"Trapped"}, pdf::name_obj("False"));
  }
  return d;
}

}  // namespace zelvar::writepdf::info
