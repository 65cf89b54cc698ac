/*
 * Works out the identifier, the document UUID and the dates on copies, so the caller's metadata is
 * never changed and the results come back by value. The identifier is settled first, because the
 * DocumentID step reads its bytes or reuses the random UUID it came from. Problems are logged
 * rather than thrown; one that breaks a demand of the PDF profile also turns identification off in
 * the returned flag.
 */
#include "writepdf/metadata_ids.h"

#include "writepdf/uuid.h"

namespace zelvar::writepdf::metadata_ids {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void profile_error(const log::log& g, const std::string& message, metadata::identify_pdf_profile& flag) {
  log::error(g, log::internal{}, message);
  log::note_failure(g, log::fail_type::pdf_profile_error_fail);
  flag = metadata::identify_pdf_profile::no_identify_pdf_profile;
}

}  // namespace

std::string identifier_from_text(std::string_view text) {
  std::string out;
  // Testing i + 1 keeps both digits in range and drops an odd last one: "4A6" gives the single
  // byte 0x4A, and "4Axx42" also stops after it.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const int hi = hex_digit(text[i]), lo = hex_digit(text[i + 1]);
    if (hi < 0 || lo < 0) break;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

file_identifier make_file_identifier(const log::log& g, const metadata::pdf_options& options,
                                     const metadata::metadata& m, metadata::identify_pdf_profile flag) {
  file_identifier out{{}, m, flag};
  std::optional<uuid::uuid> made;
  if (options.pdf_id) {
    out.id = identifier_from_text(*options.pdf_id);
    if (out.id.empty())
      log::warning(g, log::internal{}, "PDF identifier \"" + *options.pdf_id + "\" holds no hexadecimal byte: the file identifier is empty");
  } else {
    // The UUID is kept as well as its bytes, so that identifier and DocumentID can share it.
    made = uuid::new_random_uuid();
    if (made) out.id = std::string(uuid::uuid_to_bytes(*made).view());
  }
  const auto& profile = options.pdf_profile;
  if (profile && pdf::profile::requires_document_id(*profile)) {
    if (out.id.empty())
      profile_error(g,
                    "file identifier required for " +
                        pdf::profile::profile_name(pdf::profile::pdf_profile_name_alt::full, *profile),
                    out.flag);
    // A fixed identifier fixes the DocumentID too: a fresh random one would
    // make two runs of the same job differ.
    if (options.pdf_id)
      made = uuid::name_based_uuid(out.id);
    else if (!made)
      made = uuid::new_random_uuid();
    // With a random identifier, made is normally set already; a second attempt happens only when
    // the first gave nothing.
    if (made)
      out.metadata.document_uuid = uuid::uuid_to_bytes(*made);
    else
      profile_error(g, "cannot generate DocumentID", out.flag);
  }
  return out;
}

metadata::metadata set_profile_dates(const metadata::pdf_options& options, const isodate::date& conversion_time,
                                     const metadata::metadata& m) {
  if (!options.pdf_profile || pdf::profile::is_not_pdfx(*options.pdf_profile)) return m;
  metadata::metadata out = m;
  if (!out.creation_date) out.creation_date = conversion_time;
  out.modification_date = conversion_time;
  return out;
}

}  // namespace zelvar::writepdf::metadata_ids
