#pragma once
// The medium a document's sheets are read for. Apart from media.h because
// the page declarations it takes need page styles, which only this entry
// point brings in.
#include <string_view>

#include "base/result.h"
#include "css/media/media.h"
#include "css/props/page.h"
#include "css/props/pdecls.h"

namespace zelvar::css::media {

// Without page declarations, default_media_params; with them, the trim box
// and body of the page they make on the default page. Never fails: page
// declarations that cannot be used fall back to their initial values.
result<media_params> make_media_params(std::string_view media_type,
                                       const pdecls::pdeclarations<page::page_property>& page_declarations,
                                       bool use_javascript);

}  // namespace zelvar::css::media
