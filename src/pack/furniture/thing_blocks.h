#pragma once
// Blocks that page furniture makes of inline content: what margin boxes
// show (generated content items, an image), and the paragraph that run-in
// footnotes of one page share. Kept apart from the page state: making
// things needs the document layer's headers, which the page state only
// names.
#include <cstdint>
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
// cache is threaded. Equal items for the same style give the same handle
// again until forget_item_blocks, which goes with the packed texts.
prepack::shared<prepack::block> items_block(const content_env& env, const css::style::style_ptr& box_style,
                                            const prepack::generated::content_context& context,
                                            const std::vector<css::content::content0>& items,
                                            images::images& cache);
void forget_item_blocks();

// The block of the image at `url` alone; none when it does not load.
std::optional<prepack::block> image_block(const content_env& env, const css::style::style_ptr& box_style,
                                          const resource::locator::locator& url, images::images& cache);

}  // namespace zelvar::pack::static_

namespace zelvar::pack::furniture {

// One piece of a made block: a span as it is, a block placed inline, or a
// block of its own.
struct made_piece {
  enum class kind : std::uint8_t { span, inline_block, block } what = kind::span;
  std::optional<prepack::span> span;
  std::optional<prepack::shared<prepack::block>> block;
};
// A block of that style and origin, an original one without backgrounds:
// one paragraph of the pieces, or a block list when they hold blocks.
prepack::block make_block(const log::log& g, const resource::loader::loader& l, const css::style::style_ptr& style,
                          const prepack::element_origin& origin, const std::vector<made_piece>& pieces);

}  // namespace zelvar::pack::furniture
