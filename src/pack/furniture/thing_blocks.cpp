#include "pack/furniture/thing_blocks.h"

#include <utility>

#include "css/style/style.h"
#include "prepack/pseudo.h"
#include "prepack/thing.h"

namespace zelvar::pack::static_ {
namespace {

namespace gen = prepack::generated;

prepack::thing::walk_env walk_of(const content_env& env) {
  return {env.log, env.loader, env.fonts, env.docs, false, nullptr, env.host, nullptr};
}

// The anonymous style is the box style's remembered one, not a fresh copy:
// every page makes its margin content anew from the same box style, and one
// record lets what is kept by a style's identity be found on the next page.
prepack::block block_of_things(const content_env& env, const css::style::style_ptr& box_style,
                               const prepack::thing::things& things) {
  return prepack::thing::container_block(env.log, env.loader, css::style::anonymous_box_style(box_style),
                                         prepack::element_origin_alt::page_margin_box{},
                                         prepack::element_type_alt::original{}, {}, things);
}

}  // namespace

prepack::block items_block(const content_env& env, const css::style::style_ptr& box_style,
                           const gen::page_content_context& context, const std::vector<css::content::content0>& items,
                           images::images& cache) {
  gen::things_result t =
      gen::content_things(walk_of(env), context, css::style::anonymous_box_style(box_style), items,
                          std::move(cache));
  cache = std::move(t.cache);
  return block_of_things(env, box_style, t.things);
}

std::optional<prepack::block> image_block(const content_env& env, const css::style::style_ptr& box_style,
                                          const resource::locator::locator& url, images::images& cache) {
  gen::things_result image = gen::image_things(walk_of(env), box_style, url,
                                               images::svg_image_embed_mode::svg_image_embed_by_other,
                                               std::move(cache));
  cache = std::move(image.cache);
  if (image.things.empty()) return std::nullopt;
  return block_of_things(env, box_style, {image.things.front()});
}

}  // namespace zelvar::pack::static_

namespace zelvar::pack::furniture {

prepack::block make_block(const log::log& g, const resource::loader::loader& l, const css::style::style_ptr& style,
                          const prepack::element_origin& origin, const std::vector<made_piece>& pieces) {
  prepack::thing::things things;
  for (const made_piece& p : pieces) {
    switch (p.what) {
      case made_piece::kind::span: things.push_back(prepack::thing::thing_alt::span_thing{*p.span}); break;
      case made_piece::kind::inline_block: things.push_back(prepack::thing::thing_alt::inline_block_thing{*p.block}); break;
      case made_piece::kind::block: things.push_back(prepack::thing::thing_alt::block_thing{*p.block}); break;
    }
  }
  return prepack::thing::container_block(g, l, style, origin, prepack::element_type_alt::original{}, {}, things);
}

}  // namespace zelvar::pack::furniture
