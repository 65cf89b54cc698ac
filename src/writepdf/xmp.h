#pragma once
// The document's XMP metadata: built from the profile, the metadata record
// and the PDF options, merged with a user's XMP file, and written as the
// catalog's metadata stream. The packet is only as truthful as its inputs:
// callers hand in the options after the profile check and the metadata after
// identifiers and dates are settled, so that the packet and the Info
// dictionary say the same.
#include "log/log.h"
#include "pdf/writer.h"
#include "resource/loader.h"
#include "writepdf/metadata.h"
#include "xmp/xmp.h"

namespace zelvar::writepdf::xmp {

// Without a profile the generated part is empty and only a user's file, if
// any, fills the packet; identification schemas appear only when the profile
// may be claimed.
zelvar::xmp::xmp document_xmp(const log::log& g, const resource::loader::loader& ld,
                              const metadata::pdf_options& options, const metadata::metadata& m,
                              metadata::identify_pdf_profile identify);

// The PDF/A extension schema that describes the PDF/UA identification
// schema, which PDF/A-1 validators do not know by themselves.
zelvar::xmp::xmp add_pdfua_extension_schema(const zelvar::xmp::xmp& x);

// The packet as an uncompressed Metadata stream at the reserved reference,
// encrypted like every other stream of the file.
void write_metadata_stream(pdf::pdf_writer& w, const zelvar::xmp::xmp& x, pdf::ref r);

}  // namespace zelvar::writepdf::xmp
