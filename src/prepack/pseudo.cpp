#include "prepack/pseudo.h"

#include <algorithm>
#include <array>
#include <utility>

#include "css/props/list_props.h"
#include "log/log.h"
#include "prepack/bg.h"
#include "prepack/bookmarks.h"
#include "prepack/user_annot.h"
#include "textbreak/thai_break.h"

namespace zelvar::prepack::generated {

namespace {

namespace cc = css::content;
namespace cs = css::counter_styles;
using css::style::style_ptr;

content_context context_of(bool deferred, const shared<pseudo_element_info>& pseudo, const set_strings& values) {
  return element_content_context{element_info_alt::pseudo_element{pseudo}, deferred, values};
}

const style_ptr& style_of(const shared<pseudo_element_info>& pseudo) {
  return pseudo->pseudo_element_style.ptr();
}

// The single replaced item the things are, if they are one.
const thing::thing_alt::inline_block_strippable_thing* lone_replaced(const thing::things& list) {
  if (list.size() != 1) return nullptr;
  return std::get_if<thing::thing_alt::inline_block_strippable_thing>(&list.front());
}

// A replaced item's wrapper taken over by the pseudo-element that holds it
// alone.
block restyled(const block& wrapper, const style_ptr& style, const element_stuff_result& stuff) {
  block b{};
  b.block_content = wrapper.block_content;
  b.block_style = style;
  b.block_element_origin = element_origin_alt::element_origin{stuff.stuff};
  b.block_type = element_type_alt::original{};
  b.block_bg = shared_layers(stuff.backgrounds);
  return b;
}

// Which content a marker or call shows: nothing, the things of a loaded
// image, a marker's text made at once, or items to evaluate.
struct chosen_content {
  // things: a loaded image; made: the marker's text, made at once from
  // its items (usual_marker_things); items: to evaluate.
  enum class kind { none, things, made, items } what = kind::none;
  thing::things image{};  // the image's or made things
  std::vector<cc::content0> items{};
  images::images cache{};
};

// Follows fall-back chains and "normal" (through `normal`, which gives the
// items or an image of its own) to the content that applies.
template <class Normal>
chosen_content choose_content(const thing::walk_env& env, const style_ptr& style, images::images cache,
                              Normal&& normal) {
  const cc::content* c = &css::style::content(*style);
  // The chain's length is bounded where "content" is parsed.
  while (const auto* fb = std::get_if<cc::ct::fallback>(&c->v)) {
    things_result r = image_things(env, style, fb->target, images::svg_image_embed_mode::svg_image_embed_by_other,
                                   std::move(cache));
    cache = std::move(r.cache);
    if (!r.things.empty()) return {chosen_content::kind::things, {r.things.front()}, {}, std::move(cache)};
    c = &*fb->rest;
  }
  if (const auto* list = std::get_if<cc::ct::contents>(&c->v))
    return {chosen_content::kind::items, {}, list->items, std::move(cache)};
  if (std::holds_alternative<cc::ct::normal>(c->v)) return normal(std::move(cache));
  return {chosen_content::kind::none, {}, {}, std::move(cache)};
}

cc::content0 counter_item(std::string name, const cs::counter_style& style) {
  // Built from a named item: GCC 12 takes the moved temporary for an
  // uninitialised expansion list and warns.
  const cc::text_content item{cc::tc::counter{std::move(name), style, cc::page_policy::page_policy_first}};
  return cc::c0::text_content{item};
}
cc::content0 text_item(std::string text) { return cc::c0::text_content{cc::tc::text{std::move(text)}}; }

// The things a marker shows, before they are placed.
things_result marker_things(const thing::walk_env& env, bool deferred, const shared<pseudo_element_info>& marker,
                            const set_strings& values, chosen_content chosen) {
  if (chosen.what == chosen_content::kind::things || chosen.what == chosen_content::kind::made)
    return {std::move(chosen.image), std::move(chosen.cache)};
  return content_things(env, context_of(deferred, marker, values), style_of(marker), chosen.items,
                        std::move(chosen.cache));
}

marker_result place_marker(const thing::walk_env& env, bool deferred, const shared<pseudo_element_info>& marker,
                           const set_strings& values, bool outside, chosen_content chosen, thing::static_flows flows) {
  if (chosen.what == chosen_content::kind::none)
    return {marker_res_alt::marker_none{}, std::move(flows), std::move(chosen.cache)};
  const bool image = chosen.what == chosen_content::kind::things;
  things_result content = marker_things(env, deferred, marker, values, std::move(chosen));
  if (outside) {
    block_result b = marker_block(env, deferred, marker, values, std::move(content.things), std::move(content.cache));
    return {marker_res_alt::outside{shared<block>(std::move(b.value))}, std::move(flows), std::move(b.cache)};
  }
  if (image) return {marker_res_alt::inside{std::move(content.things)}, std::move(flows), std::move(content.cache)};
  thing::by_display done =
      finish_pseudo_things(env, deferred, marker, values, std::move(flows), std::move(content.things),
                           std::move(content.cache));
  return {marker_res_alt::inside{std::move(done.things)}, std::move(done.static_flows), std::move(done.image_cache)};
}

// The content of an outside marker's block. Markers of one style and one
// text repeat down a list, and their content depends on nothing else: the
// thread keeps the last few, so that such a marker's paragraph is made once.
// Thai text is left out, since its word breaking may log.
bcontent marker_content(const thing::walk_env& env, const style_ptr& style, thing::things content) {
  const auto* text = content.size() == 1 ? std::get_if<thing::thing_alt::text_thing>(&content.front()) : nullptr;
  const auto chars = text != nullptr ? text->value.chars() : std::span<const codepoint::unicode>{};
  if (text == nullptr || thai_break::has_thai(chars))
    return thing::container_content(env.g, env.loader, style, std::move(content));
  struct entry {
    style_ptr style;
    codepoint::unicodes text;
    bcontent made;
  };
  thread_local std::array<entry, 8> memo;
  thread_local std::size_t next = 0;
  for (const entry& e : memo)
    if (e.style == style && std::ranges::equal(e.text, chars)) return e.made;
  entry fresh{style, codepoint::unicodes(chars.begin(), chars.end()), {}};
  fresh.made = thing::container_content(env.g, env.loader, style, std::move(content));
  memo[next] = std::move(fresh);
  next = (next + 1) % memo.size();
  return memo[(next + memo.size() - 1) % memo.size()].made;
}

}  // namespace

namespace {

// text_things_to_things, with the things made at the end of `out`.
void append_text_things(const text_things& list, thing::things& out) {
  // Only a list of its own is sized here: one filled item after item grows as usual.
  if (out.empty()) out.reserve(list.size());
  for (const text_thing& t : list) {
    if (const auto* text = std::get_if<text_thing_alt::text>(&t)) {
      out.emplace_back(std::in_place_type<thing::thing_alt::text_thing>, text->value);
    } else if (const auto* g = std::get_if<text_thing_alt::gen_content>(&t)) {
      out.emplace_back(std::in_place_type<thing::thing_alt::span_thing>, span(*g));
    } else {
      out.emplace_back(std::in_place_type<thing::thing_alt::span_thing>,
                       span(std::get<text_thing_alt::script_func>(t)));
    }
  }
}

}  // namespace

thing::things text_things_to_things(const text_things& list) {
  thing::things out;
  append_text_things(list, out);
  return out;
}

element_stuff_result element_stuff(const thing::walk_env& env, element_info from, const set_strings& values,
                                   bool deferred, maybe_form_control form_control, images::images& cache) {
  // Built where it is kept: the record is large, and every element has one.
  // The element or pseudo-element is moved in, and read there.
  auto made = make_record<prepack::element_stuff>();
  prepack::element_stuff& stuff = *made;
  stuff.element_info = std::move(from);
  const element_info& info = stuff.element_info;
  const style_ptr style = element_info_style(info);
  stuff.text_values = values;
  const eval_env e{env.loader, env.g, env.host, env.docs};
  // The label converter reaches all it reads through one pointer, so that
  // the function object holding it stays within its inline room and no
  // element pays an allocation for it.
  struct label_source {
    const eval_env& e;
    const element_info& info;
    bool deferred;
    const set_strings& values;
  } const source{e, info, deferred, values};
  // Labels are fixed at the element as far as they can be; page-dependent
  // parts wait for the page the element lands on.
  if (auto b = bookmarks::make_bookmark_stuff(*style, [src = &source](const std::vector<css::content::text_content>& label) {
        return eval_text_contents(src->e, element_content_context{src->info, src->deferred, src->values}, label);
      }))
    stuff.extras.edit().bookmark_stuff =
        opaque<bookmarks::bookmark_stuff>::make(std::make_shared<const bookmarks::bookmark_stuff>(std::move(*b)));
  const auto& tooltip = css::style::zelvar_tooltip(*style);
  if (std::holds_alternative<css::tooltip_props::tooltip_none>(tooltip.v)) {
    stuff.extras.edit().tooltip = text_things{text_thing(text_thing_alt::text{})};
  } else if (const auto* pieces = std::get_if<css::tooltip_props::tooltip_contents>(&tooltip.v)) {
    stuff.extras.edit().tooltip = eval_text_contents(e, element_content_context{info, deferred, values}, pieces->pieces);
  }
  if (auto spec = user_annot::user_annot_spec(env.g, *style))
    stuff.extras.edit().user_annot = opaque<zelvar::user_annot::user_annot_spec>::make(
        std::make_shared<const zelvar::user_annot::user_annot_spec>(std::move(*spec)));
  if (std::holds_alternative<maybe_form_control_alt::do_generate_form_control>(form_control))
    stuff.extras.edit().form_control = std::move(form_control);
  element_stuff_result out;
  out.stuff = shared<prepack::element_stuff>::adopt(std::move(made));
  out.backgrounds = make_shared_bg_layers(env.g, env.loader, env.fonts, env.docs, *style, cache);
  return out;
}

things_result image_things(const thing::walk_env& env, const style_ptr& style, const resource::locator::locator& url,
                           images::svg_image_embed_mode, images::images cache) {
  auto [id, next] = images::load_image_info_from_locator(env.g, env.loader, url,
                                                         cache_magic(css::style::zelvar_image_magic(*style)),
                                                         std::move(cache));
  // The cache holds bitmaps: an SVG file is one it cannot show (until SVG
  // images are prepared), and like any image that fails it has been
  // reported there and gives nothing here.
  if (!id) return {{}, std::move(next)};
  block b{};
  b.block_content = bcontent_alt::image{*id};
  b.block_style = css::style::anonymous_box_style(style);
  b.block_element_origin = element_origin_alt::image_wrapper{};
  b.block_type = element_type_alt::original{};
  return {{thing::thing_alt::inline_block_strippable_thing{shared<block>(std::move(b))}}, std::move(next)};
}

things_result content_things(const thing::walk_env& env, const content_context& context, const style_ptr& style,
                             const std::vector<cc::content0>& items, images::images cache) {
  const eval_env e{env.loader, env.g, env.host, env.docs};
  thing::things out;
  auto add = [&](thing::things more) {
    out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  };
  for (const cc::content0& item : items) {
    if (const auto* t = std::get_if<cc::c0::text_content>(&item.v)) {
      // Made where they stay: a marker's few items each go straight into
      // the list, without a list of their own on the way.
      append_text_things(eval_text_content(e, context, t->item), out);
    } else if (const auto* x = std::get_if<cc::c0::expansion_text>(&item.v)) {
      thing::things shown;
      for (const auto& i : x->expansion) append_text_things(eval_text_content(e, context, i), shown);
      out.push_back(thing::thing_alt::expansion_text_thing{eval_text_content(e, context, x->text),
                                                           list_of<thing::thing>(std::move(shown))});
    } else if (const auto* leader = std::get_if<cc::c0::leader>(&item.v)) {
      std::optional<geom::real> length;
      if (leader->width) length = static_cast<geom::real>(*leader->width);
      out.push_back(thing::thing_alt::span_thing{span(span_alt::leader{textbuf::from_string(leader->pattern), length})});
    } else if (const auto* url = std::get_if<cc::c0::url>(&item.v)) {
      things_result r = image_things(env, style, url->loc, images::svg_image_embed_mode::svg_image_embed_by_other,
                                     std::move(cache));
      cache = std::move(r.cache);
      add(std::move(r.things));
    } else {
      out.push_back(thing::thing_alt::glyph_index_thing{std::get<cc::c0::glyph_index>(item.v).value});
    }
  }
  return {thing::merge_text_things(std::move(out)), std::move(cache)};
}

thing::by_display pseudo_content_things(const thing::walk_env& env, bool deferred,
                                        const shared<pseudo_element_info>& pseudo, const set_strings& values,
                                        thing::static_flows flows, images::images cache) {
  const style_ptr& style = style_of(pseudo);
  chosen_content chosen = choose_content(env, style, std::move(cache), [](images::images c) {
    return chosen_content{chosen_content::kind::none, {}, {}, std::move(c)};
  });
  things_result content{chosen.image, std::move(chosen.cache)};
  if (chosen.what == chosen_content::kind::items)
    content = content_things(env, context_of(deferred, pseudo, values), style, chosen.items, std::move(content.cache));
  return finish_pseudo_things(env, deferred, pseudo, values, std::move(flows), std::move(content.things),
                              std::move(content.cache));
}

thing::by_display finish_pseudo_things(const thing::walk_env& env, bool deferred,
                                       const shared<pseudo_element_info>& pseudo, const set_strings& values,
                                       thing::static_flows flows, thing::things content, images::images cache) {
  const style_ptr& style = style_of(pseudo);
  element_stuff_result stuff = element_stuff(env, element_info_alt::pseudo_element{pseudo}, values, deferred,
                                             maybe_form_control_alt::do_not_generate_form_control{}, cache);
  if (const auto* replaced = lone_replaced(content)) {
    shared<block> b(restyled(*replaced->block, style, stuff));
    thing::thing t = style->display.kind == css::box::display_kind::block
                         ? thing::thing(thing::thing_alt::block_thing{b})
                         : thing::thing(thing::thing_alt::inline_block_thing{b});
    return {std::move(flows), {std::move(t)}, std::move(cache)};
  }
  return thing::things_by_display(env, deferred, std::move(stuff.stuff),
                                  stuff.backgrounds, std::move(flows), std::move(content), std::move(cache));
}

block_result marker_block(const thing::walk_env& env, bool deferred, const shared<pseudo_element_info>& pseudo,
                          const set_strings& values, thing::things content, images::images cache) {
  const style_ptr& style = style_of(pseudo);
  element_stuff_result stuff = element_stuff(env, element_info_alt::pseudo_element{pseudo}, values, deferred,
                                             maybe_form_control_alt::do_not_generate_form_control{}, cache);
  if (const auto* replaced = lone_replaced(content))
    return {restyled(*replaced->block, style, stuff), std::move(cache)};
  const element_origin origin = element_origin_alt::element_origin{stuff.stuff};
  return {thing::container_block_of(marker_content(env, style, std::move(content)), style, origin,
                                    element_type_alt::original{}, stuff.backgrounds),
          std::move(cache)};
}

std::optional<thing::things> usual_marker_things(const shared<pseudo_element_info>& marker,
                                                const cs::counter_style& style) {
  // Beside the general path: content_things over counter_item("list-item",
  // style) and text_item(marker_suffix(style)) gives one text of the same
  // characters (the two texts joined), and a counter out of scope is left
  // to that path, which defers it to the page.
  const std::optional<std::int64_t> value = innermost_counter_value(marker->pseudo_element_counter_scopes, "list-item");
  if (!value) return std::nullopt;
  codepoint::unicodes text = cs::format_counter(style, *value);
  const textbuf::textbuf suffix = textbuf::from_string(cs::marker_suffix(style));
  text.insert(text.end(), suffix.tb.begin(), suffix.tb.end());
  thing::things out;
  out.emplace_back(std::in_place_type<thing::thing_alt::text_thing>, textbuf::textbuf{std::move(text)});
  return out;
}

marker_result list_marker(const thing::walk_env& env, bool deferred, const style_ptr& item_style,
                          const shared<pseudo_element_info>& marker, const set_strings& values,
                          thing::static_flows flows, images::images cache) {
  chosen_content chosen = choose_content(env, style_of(marker), std::move(cache), [&](images::images c) {
    if (const auto* url = std::get_if<css::list_props::list_image_url>(&css::style::list_style_image(*item_style).v)) {
      things_result r = image_things(env, style_of(marker), url->loc,
                                     images::svg_image_embed_mode::svg_image_embed_by_other, std::move(c));
      c = std::move(r.cache);
      if (!r.things.empty()) return chosen_content{chosen_content::kind::things, {r.things.front()}, {}, std::move(c)};
    }
    const auto* type = std::get_if<css::list_props::list_marker>(&css::style::list_style_type(*item_style).v);
    if (!type) return chosen_content{chosen_content::kind::none, {}, {}, std::move(c)};
    if (auto made = usual_marker_things(marker, type->style))
      return chosen_content{chosen_content::kind::made, std::move(*made), {}, std::move(c)};
    return chosen_content{chosen_content::kind::items,
                          {},
                          {counter_item("list-item", type->style), text_item(cs::marker_suffix(type->style))},
                          std::move(c)};
  });
  const bool outside =
      css::style::list_style_position(*item_style) == css::list_props::list_style_position::outside;
  return place_marker(env, deferred, marker, values, outside, std::move(chosen), std::move(flows));
}

marker_result footnote_marker(const thing::walk_env& env, bool deferred, const style_ptr& footnote_style,
                              bool inline_footnote, const shared<pseudo_element_info>& marker,
                              const set_strings& values, thing::static_flows flows, images::images cache) {
  chosen_content chosen = choose_content(env, style_of(marker), std::move(cache), [](images::images c) {
    return chosen_content{chosen_content::kind::items,
                          {},
                          {counter_item("footnote", cs::decimal_style()), text_item(".\u00A0")},
                          std::move(c)};
  });
  const bool outside = !inline_footnote && css::style::footnote_style_position(*footnote_style) ==
                                               css::list_props::list_style_position::outside;
  return place_marker(env, deferred, marker, values, outside, std::move(chosen), std::move(flows));
}

call_result footnote_call(const thing::walk_env& env, bool deferred, const shared<pseudo_element_info>& call,
                          const set_strings& values, images::images cache) {
  const style_ptr& style = style_of(call);
  chosen_content chosen = choose_content(env, style, std::move(cache), [](images::images c) {
    return chosen_content{chosen_content::kind::items, {}, {counter_item("footnote", cs::decimal_style())},
                          std::move(c)};
  });
  if (chosen.what == chosen_content::kind::none) return {std::nullopt, std::move(chosen.cache)};
  things_result content = marker_things(env, deferred, call, values, std::move(chosen));
  element_stuff_result stuff = element_stuff(env, element_info_alt::pseudo_element{call}, values, deferred,
                                             maybe_form_control_alt::do_not_generate_form_control{}, content.cache);
  if (const auto* replaced = lone_replaced(content.things))
    return {span(span_alt::inline_block{shared<block>(restyled(*replaced->block, style, stuff))}),
            std::move(content.cache)};
  nested_span s{};
  auto [first, rest] = thing::inline_runs(env.g, env.loader, style, std::move(content.things));
  if (const auto* run = std::get_if<thing::spans_blocks_alt::spans>(&first)) s.span_content = spans(run->value);
  s.span_style = style;
  s.span_element_origin = element_origin_alt::element_origin{std::move(stuff.stuff)};
  s.span_type = element_type_alt::original{};
  s.span_bg = shared_layers(stuff.backgrounds);
  return {span(std::move(s)), std::move(content.cache)};
}

}  // namespace zelvar::prepack::generated
