#pragma once
// Files attached to the PDF: each becomes an embedded file stream with its
// file specification, named Attach000, Attach001, ... in the EmbeddedFiles
// name tree. A file that cannot be loaded is reported and left out; the
// names of the others stay without a gap.
#include <vector>

#include "base/isodate.h"
#include "log/log.h"
#include "pdf/writer.h"
#include "resource/loader.h"
#include "writepdf/metadata.h"

namespace zelvar::writepdf::attachments {

struct written_attachments {
  pdf::array names;                  // (Attach000) r0 (Attach001) r1 ...
  std::vector<pdf::ref> filespecs;   // for the AF array
};

written_attachments write_attachments(const log::log& g, const resource::loader::loader& loader,
                                      const isodate::date& conversion_time,
                                      const std::vector<metadata::pdf_attach>& attachments, pdf::pdf_writer& w);

}  // namespace zelvar::writepdf::attachments
