#pragma once
// The medium a document's sheets are read for. Apart from media.h because
// the page declarations it takes bring in the page property types, which
// the sheet parser's own page-rule types must not meet.
#include <string_view>

#include "base/result.h"
#include "css/media/media.h"
#include "css/props/page.h"
#include "css/props/pdecls.h"

namespace zelvar::css::media {

// Without page declarations, default_media_params. Page declarations need
// page styles; until they are built such a call fails saying so.
result<media_params> make_media_params(std::string_view media_type,
                                       const pdecls::pdeclarations<page::page_property>& page_declarations,
                                       bool use_javascript);

}  // namespace zelvar::css::media
