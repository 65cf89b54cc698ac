#pragma once
// The entries of the Info dictionary: dates, producer, creator, keywords,
// subject, author and title, then under a PDF/X profile its identification
// (only when the profile may be claimed) and Trapped.
#include <optional>
#include <string>

#include "pdf/object.h"
#include "writepdf/metadata.h"
#include "writepdf/metadata.h"

namespace zelvar::writepdf::info {

// `producer` is the producer text the options give, if any.
pdf::dict make_info_dict(const std::optional<std::string>& producer, const metadata::pdf_options& options,
                         const metadata::metadata& m, metadata::identify_pdf_profile flag);

}  // namespace zelvar::writepdf::info
