#pragma once
// Generated boxes: the content of ::before and ::after, list markers,
// footnote calls and footnote markers turned into things, the element
// record and background layers every element and pseudo-element carries,
// and the things of "content" items (text, expansion texts, leaders,
// images, glyph indexes) that page margin boxes use as well.
//
// The text of each item comes from generated.h; this part decides which
// content applies and wraps the result the way the pseudo-element's style
// and position ask. Images go through the job's image cache, which is
// threaded through every call and handed back.
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "css/props/content.h"
#include "image/images.h"
#include "prepack/generated.h"
#include "prepack/prepack.h"
#include "prepack/thing.h"

namespace zelvar::prepack::generated {

// Text things as things: texts as text, deferred items as spans.
thing::things text_things_to_things(const text_things& list);

struct element_stuff_result {
  shared<prepack::element_stuff> stuff{};
  list_of<bg> backgrounds{};
};
// Background images are loaded into `cache` in place: most elements have
// none, and the cache is not moved for them.
element_stuff_result element_stuff(const thing::walk_env& env, element_info info, const set_strings& values,
                                   bool deferred, maybe_form_control form_control, images::images& cache);

struct things_result {
  thing::things things{};
  images::images cache{};
};
// The things of content items evaluated at `context`; `style` is the style
// whose zelvar-image-magic and anonymous box style images take.
things_result content_things(const thing::walk_env& env, const content_context& context,
                             const css::style::style_ptr& style, const std::vector<css::content::content0>& items,
                             images::images cache);
// One image in an anonymous wrapper, or nothing when it cannot be loaded
// (the image cache reports why).
things_result image_things(const thing::walk_env& env, const css::style::style_ptr& style,
                           const resource::locator::locator& url, images::svg_image_embed_mode mode,
                           images::images cache);

// ::before or ::after: the things of its content, wrapped by its display.
thing::by_display pseudo_content_things(const thing::walk_env& env, bool deferred,
                                        const shared<pseudo_element_info>& pseudo, const set_strings& values,
                                        thing::static_flows flows, images::images cache);
thing::by_display finish_pseudo_things(const thing::walk_env& env, bool deferred,
                                       const shared<pseudo_element_info>& pseudo, const set_strings& values,
                                       thing::static_flows flows, thing::things content, images::images cache);

// A marker's result.
namespace marker_res_alt {
struct marker_none {
  friend auto operator<=>(const marker_none&, const marker_none&) = default;
};
struct outside {
  shared<block> value{};
  ZELVAR_PREPACK_ORDER(outside)
};
struct inside {
  thing::things value{};
  ZELVAR_PREPACK_ORDER(inside)
};
}  // namespace marker_res_alt
using marker_res = std::variant<marker_res_alt::marker_none, marker_res_alt::outside, marker_res_alt::inside>;

struct marker_result {
  marker_res marker{};
  thing::static_flows flows{};
  images::images cache{};
};

struct block_result {
  block value{};
  images::images cache{};
};
// The block of an outside marker.
block_result marker_block(const thing::walk_env& env, bool deferred, const shared<pseudo_element_info>& pseudo,
                          const set_strings& values, thing::things content, images::images cache);

// The things of a list marker that shows its "list-item" counter in
// `style` and the style's suffix, made at once: what content_things gives
// for those two items when the counter is in the marker's scopes, nothing
// when it is not. list_marker takes them for its usual content.
std::optional<thing::things> usual_marker_things(const shared<pseudo_element_info>& marker,
                                                const css::counter_styles::counter_style& style);

// The ::marker of a list item whose style is `item_style`.
marker_result list_marker(const thing::walk_env& env, bool deferred, const css::style::style_ptr& item_style,
                          const shared<pseudo_element_info>& marker, const set_strings& values,
                          thing::static_flows flows, images::images cache);
// The ::footnote-marker of a footnote; an inline footnote has it inside.
marker_result footnote_marker(const thing::walk_env& env, bool deferred, const css::style::style_ptr& footnote_style,
                              bool inline_footnote, const shared<pseudo_element_info>& marker,
                              const set_strings& values, thing::static_flows flows, images::images cache);

struct call_result {
  std::optional<span> call{};
  images::images cache{};
};
// The ::footnote-call left in the text; none for content none.
call_result footnote_call(const thing::walk_env& env, bool deferred, const shared<pseudo_element_info>& call,
                          const set_strings& values, images::images cache);

}  // namespace zelvar::prepack::generated
