/*
 * Packs images and SVG pictures through one shared path. First place checks the used height
 * against the area and yields a position and size, then the entry point builds its box with a
 * content item, and packed_as wraps that box with the area left below it. Nothing is kept between
 * calls. When place yields none, the area comes back unchanged with a none result, so the caller
 * can offer the same picture elsewhere.
 */
#include "pack/block/image.h"

#include "base/abort.h"
#include "pack/block/svg.h"
#include "pdf/content_item.h"

namespace zelvar::pack {
namespace {

// Where a picture of the used size goes, or none when it must wait.
struct placement {
  zelvar::util::pos pos;
  zelvar::util::size size;
  // Kept apart because size has its two values swapped in vertical mode, while the area is always
  // lowered by this one.
  double h = 0;
};

std::optional<placement> place(const char* who, css::box::writing_mode mode, const used_style::used_style& used,
                               const page_info& pi, const areas::area& a) {
  // The height must be resolved before packing, since the next line dereferences it.
  if (!used.used_height) abort::abort(std::string(who) + ": content width/height expected.");
  const double w = used.used_width, h = *used.used_height;
  // Tops lie above bottoms: from 700 to 100 there is room for 600, so a height of exactly 600
  // still fits. Width is not checked.
  if (h > a.top - a.bottom && !pi.flags.max_page_area) return std::nullopt;
  const bool vertical = mode == css::box::writing_mode::vertical;
  return placement{{a.left, a.top}, vertical ? zelvar::util::size{h, w} : zelvar::util::size{w, h}, h};
}

std::pair<block::bcontent_res, areas::area> packed_as(box_content content, const areas::area& a, double h) {
  block::bcontent_res_alt::packed_main m;
  m.content = std::move(content);
  m.rest = block::all_packed<prepack::bcontent>{block::less_cookie_alt::no_break_avail{}};
  // With a top of 700 and a height of 50, the edges are 700 and 650 and the next content starts at
  // 650. An overflowing picture leaves the top below the area's bottom.
  m.edges = {a.top, a.top - h};
  areas::area after = a;
  after.top = a.top - h;
  return {std::move(m), after};
}

// Only the presence of the tagged PDF setting counts here, not its value.
pdf::content_item::content_item item_for(const page_info& pi) {
  return pdf::content_item::new_content_item(pi.general->generate_tagged_pdf.has_value());
}

}  // namespace

namespace image {

std::pair<block::bcontent_res, areas::area> pack_image(css::box::writing_mode mode,
                                                       const used_style::used_style& used, const page_info& pi,
                                                       const areas::area& a, const images::image_id& id) {
  const std::optional<placement> p = place("pack_image", mode, used, pi, a);
  if (!p) return {block::bcontent_res_alt::none{}, a};
  imagebox ib{id, p->pos, p->size, item_for(pi)};
  return packed_as(box_content_alt::image{shared<imagebox>(std::move(ib))}, a, p->h);
}

}  // namespace image

namespace svg {

std::pair<block::bcontent_res, areas::area> pack_svg(css::box::writing_mode mode,
                                                     const used_style::used_style& used, const page_info& pi,
                                                     const areas::area& a, const held<images::svg_image_info>& info,
                                                     const std::optional<zelvar::util::ud>& ud,
                                                     images::svg_image_embed_mode mode_of_embedding) {
  const std::optional<placement> p = place("pack_svg", mode, used, pi, a);
  if (!p) return {block::bcontent_res_alt::none{}, a};
  svgbox sb{info, mode_of_embedding, p->pos, p->size, ud, item_for(pi)};
  return packed_as(box_content_alt::svg{shared<svgbox>(std::move(sb))}, a, p->h);
}

}  // namespace svg
}  // namespace zelvar::pack
