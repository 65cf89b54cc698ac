#pragma once
// The file identifier (the trailer's ID, and an input of the encryption
// keys), the DocumentID PDF/X-4 wants in the XMP packet, and the dates the
// PDF/X profiles require.
#include <string>

#include "base/isodate.h"
#include "log/log.h"
#include "writepdf/metadata.h"
#include "writepdf/metadata.h"

namespace zelvar::writepdf::metadata_ids {

struct file_identifier {
  std::string id;  // bytes, possibly empty
  metadata::metadata metadata;
  metadata::identify_pdf_profile flag;
};

// The bytes a pdf_id text gives: pairs of hexadecimal digits from the start,
// up to the first pair that is not one; a single character left over is
// ignored.
std::string identifier_from_text(std::string_view text);

// From the options' pdf_id when set (a text that yields no byte keeps the
// empty identifier, with a warning), else a random UUID's 16 bytes. Under
// PDF/X-4 an empty identifier is an error of the profile, and the metadata
// gets a DocumentID: the random UUID, or with pdf_id one derived from the
// identifier's bytes, so a fixed identifier gives the same file every run.
file_identifier make_file_identifier(const log::log& g, const metadata::pdf_options& options,
                                     const metadata::metadata& m, metadata::identify_pdf_profile flag);

// Under PDF/X: the creation date when absent, and the modification date
// always, become the conversion time.
metadata::metadata set_profile_dates(const metadata::pdf_options& options, const isodate::date& conversion_time,
                                     const metadata::metadata& m);

}  // namespace zelvar::writepdf::metadata_ids
