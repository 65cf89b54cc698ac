#pragma once
// Whether a page collects the user annotations its elements ask for: PDF/X
// allows none, and a PDF/UA document only when it is tagged.
#include <optional>

namespace zelvar::pdf::profile {
struct pdf_profile;
}

namespace zelvar::user_annot {

bool allowed_by_profile(const pdf::profile::pdf_profile* profile, std::optional<bool> tagged);

}  // namespace zelvar::user_annot
