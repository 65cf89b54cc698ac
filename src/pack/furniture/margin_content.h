#pragma once
// The blocks margin boxes show, made from generated content items or from
// an image. Kept apart from the page state: making things needs the
// document layer's headers, which the page state only names.
#include <optional>
#include <vector>

#include "css/props/content.h"
#include "css/styledom/hostjs.h"
#include "image/images.h"
#include "prepack/generated.h"
#include "prepack/prepack.h"

namespace zelvar::fonts {
struct fonts;
}

namespace zelvar::pack::static_ {

struct content_env {
  const log::log& log;
  const resource::loader::loader& loader;
  const fonts::fonts& fonts;
  const prepack::targets::document_table& docs;
  hostjs::opt_host_js host;
};

// The block of a margin box whose style is `box_style` showing the items
// evaluated in `context`; its style is the box's anonymous style. The image
// cache is threaded.
prepack::block items_block(const content_env& env, const css::style::style_ptr& box_style,
                           const prepack::generated::page_content_context& context,
                           const std::vector<css::content::content0>& items, images::images& cache);

// The block of the image at `url` alone; none when it does not load.
std::optional<prepack::block> image_block(const content_env& env, const css::style::style_ptr& box_style,
                                          const resource::locator::locator& url, images::images& cache);

}  // namespace zelvar::pack::static_
