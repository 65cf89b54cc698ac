#include "prepack/embedded.h"

#include <algorithm>
#include <cmath>

#include "base/abort.h"
#include "log/log.h"
#include "prepack/prepare.h"
#include "prepack/thing.h"

namespace zelvar::prepack::thing {

namespace {

// CSS pixels per point.
constexpr double px_per_pt = 96.0 / 72.0;

std::string without_fragment(std::string url) {
  if (auto hash = url.find('#'); hash != std::string::npos) url.erase(hash);
  return url;
}

log::log_context document_context(const std::string& url) { return log::file{log::filename{url}}; }

// Names the embedding document in the log when there is one, otherwise logs as internal.
void warn_in(const walk_env& env, const std::string& message) {
  log::warning(env.g, env.embedded ? document_context(env.embedded->document_url()) : log::log_context{log::internal{}},
               message);
}

void placeholder_warning(const walk_env& env, std::string_view warning) {
  if (env.embedded != nullptr)
    env.embedded->warn_once(env.g, warning);
  else
    log::warning(env.g, log::internal{}, std::string(warning));
}

// A non-null result implies that env.embedded is non-null too, which the callers rely on when they
// use it unchecked.
const embed_hooks* hooks_of(const walk_env& env) {
  return env.embedded != nullptr ? env.embedded->hooks() : nullptr;
}

css::style::style_ptr wrapper_style(const dom::element_ref& e) {
  return css::style::anonymous_box_style(dom::element_style(e));
}

prepack::block wrapper(const dom::element_ref& e, bcontent content, element_origin origin) {
  return prepack::block{std::move(content), wrapper_style(e), std::move(origin), element_type_alt::original{}, {},
                        block_size_info::no_info{}};
}

std::vector<thing> one(prepack::block b) { return {thing_alt::inline_block_strippable_thing{std::move(b)}}; }

bool is_math(const dom::element_ref& e) {
  const auto name = dom::element_name(e);
  return xmlname::namespace_of(name) == xmlname::xmlns_mathml && xmlname::local_name(name) == "math";
}

std::vector<thing> svg_things(const walk_env& env, const dom::element_ref& e, walk_values& values) {
  // Set before the hook runs, so the drawing code can find the counters on the elements below.
  set_subtree_counter_scopes(e, values.counter_scopes);
  opaque<images::svg_image_info> info;
  const embed_hooks* hooks = hooks_of(env);
  if (hooks != nullptr && hooks->inline_svg) {
    // The cache is moved into the hook and comes back with the drawing; leaving out the assignment
    // below would lose the images cached so far.
    auto [made, cache] = hooks->inline_svg(env, e, svg_root_location(env.loader, e), std::move(values.image_cache));
    info = std::move(made);
    values.image_cache = std::move(cache);
  } else {
    // An empty drawing keeps the element's place in the flow of boxes.
    placeholder_warning(env, svg_placeholder_warning);
  }
  return one(wrapper(e, bcontent_alt::svg{info, std::nullopt, images::svg_image_embed_mode::svg_image_embed_by_svg_svg},
                     element_origin_alt::image_wrapper{}));
}

std::optional<std::vector<thing>> math_things(const walk_env& env, const dom::element_ref& e, walk_values& values) {
  const embed_hooks* hooks = hooks_of(env);
  if (hooks == nullptr || !hooks->layout_formula || !hooks->formula_drawing || !hooks->load_math_tables) {
    // The formula's text still shows, as ordinary content.
    placeholder_warning(env, math_placeholder_warning);
    return std::nullopt;
  }
  set_subtree_counter_scopes(e, values.counter_scopes);
  // The loaded flag lives in the embedding but the tables live in values, so the same values must
  // be carried on to later formulas, which do not load them again.
  if (!env.embedded->math_loaded()) {
    math_tables loaded = hooks->load_math_tables(env);
    values.op_table = std::move(loaded.op_table);
    values.mglyphs = std::move(loaded.mglyphs);
    env.embedded->math_loaded() = true;
  }
  auto f = hooks->layout_formula(env, e, math_tables{values.op_table, values.mglyphs});
  if (!f) return std::nullopt;
  auto info = hooks->formula_drawing(*f, frame_of(*f));
  return one(wrapper(e,
                     bcontent_alt::svg{std::move(info), std::make_pair(geom::real(f->ascent), geom::real(f->descent)),
                                       images::svg_image_embed_mode::svg_image_embed_by_other},
                     element_origin_alt::image_wrapper{}));
}

std::vector<thing> iframe_things(const walk_env& env, const dom::element_ref& e, walk_values& values) {
  const auto failed = [&] { return one(failed_iframe_block(e)); };
  if (!env.iframes) return failed();
  const auto src = dom::attribute_locator(e, xmlname::xmlname_src);
  const auto* url = std::get_if<dom::url_attr>(&src);
  if (url == nullptr || !url->url) return failed();
  // An iframe showing the document it sits in shows nothing.
  const auto base = dom::element_base_locator(e);
  // Compares whole URLs, fragment included. An address that differs just by its fragment gets past
  // this test and is left to the chain test below, which strips fragments.
  if (base && resource::locator::url_string(*url->url) == resource::locator::url_string(*base)) return failed();
  const embed_hooks* hooks = hooks_of(env);
  if (hooks == nullptr || !hooks->load_document) {
    placeholder_warning(env, iframe_placeholder_warning);
    return failed();
  }
  const std::string name = without_fragment(resource::locator::url_string(*url->url));
  // Holds the embedders and then this document, so a document that embeds itself through others is
  // found at any distance.
  std::vector<std::string> chain = env.embedded->chain_below();
  if (std::find(chain.begin(), chain.end(), name) != chain.end()) {
    warn_in(env, "iframe not loaded: " + name + " is already being embedded");
    return failed();
  }
  // The length of the chain is the depth the new document would have: 1 for an iframe in a
  // document that has no embedders.
  if (chain.size() > max_iframe_depth) {
    warn_in(env, "iframe not loaded: " + name + " is nested more than " + std::to_string(max_iframe_depth) +
                     " documents deep");
    return failed();
  }
  auto doc = hooks->load_document(env, *url->url);
  if (!doc) return failed();
  prepare_env inner{env.g, env.loader, env.fonts, html_options::html_options{true}, env.pdf_options, env.host,
                    hooks, std::move(chain)};
  prepared p = prepare_documents(inner, {*doc}, std::move(values.image_cache));
  // Taken back before the block count is tested, so that an iframe rejected below still leaves the
  // cache usable.
  values.image_cache = std::move(p.image_cache);
  // These pointers refer to blocks owned by p, so the one that is shown is copied out before p
  // goes away.
  std::vector<const prepack::block*> all;
  for (const auto& d : p.documents)
    for (const auto& sec : d.pack_doc_content)
      for (const auto& b : sec.content) all.push_back(&b);
  if (all.size() != 1) {
    warn_in(env, "iframe not shown: " + name + " makes " + std::to_string(all.size()) +
                     " blocks where one box can show only one");
    return failed();
  }
  prepack::block b = *all.front();
  // The box takes the iframe's place in the outer document, so it gets a style derived from the
  // iframe element instead of its own.
  b.block_style = wrapper_style(e);
  return one(std::move(b));
}

}  // namespace

// Visits in document order without recursion, leaving out top itself. With top holding a and c,
// and b inside a, the calls are a, b, c: after b the inner loop climbs to a and finds its sibling
// c, and after c it climbs to top, which ends the walk.
void for_each_descendant(const dom::element_ref& top, const std::function<void(const dom::element_ref&)>& f) {
  dom::maybe_element cur = dom::first_element_child(top);
  while (cur) {
    f(cur);
    if (auto down = dom::first_element_child(cur)) {
      cur = down;
      continue;
    }
    while (cur && cur != top) {
      if (auto next = dom::next_element_sibling(cur)) {
        cur = next;
        break;
      }
      const auto up = dom::element_parent(cur);
      const auto* pe = std::get_if<dom::element_ref>(&up);
      cur = pe != nullptr ? *pe : nullptr;
    }
    if (cur == top) break;
  }
}

void set_subtree_counter_scopes(const dom::element_ref& top, const counter_scopes& scopes) {
  // Empty scopes at the front are dropped, so [{}, {}, {x}] is stored as [{x}]; empty scopes
  // further out stay. All descendants then share one cell, and top itself is not set.
  counter_scopes trimmed = scopes;
  while (!trimmed.empty() && trimmed.front().empty()) trimmed = trimmed.pop_front();
  const auto cell = trimmed.cell();
  for_each_descendant(top, [&](const dom::element_ref& e) { dom::set_element_counter_scopes(e, cell); });
}

// A width of 72, an ascent of 30 and a descent of 6 give a height of 36, pixel sizes of 96 by 48
// and a ratio of 2. A formula without height gets ratio 0 to avoid dividing by zero.
formula_frame frame_of(const formula& f) {
  const double h = f.ascent + f.descent;
  return formula_frame{f.width, h, f.width * px_per_pt, h * px_per_pt, h != 0 ? f.width / h : 0};
}

std::optional<svg_location> svg_root_location(const resource::loader::loader& l, const dom::element_ref& svg) {
  const dom::document_ref doc = dom::document_of_element(svg);
  // Only an svg that is the root of its document has a location; one inside another document has
  // none.
  if (dom::maybe_document_element(doc) != svg) return std::nullopt;
  const auto url = dom::document_url(doc);
  if (!url) return std::nullopt;
  return svg_location{*url, images::canonical_location(l, *url).first};
}

std::vector<std::string> embedding::chain_below() const {
  std::vector<std::string> out = embedders_;
  out.push_back(without_fragment(url_));
  return out;
}

void embedding::warn_once(const log::log& g, std::string_view warning) {
  if (std::find(warned_.begin(), warned_.end(), warning) != warned_.end()) return;
  warned_.push_back(warning);
  log::warning(g, document_context(url_), warning);
}

prepack::block failed_iframe_block(const dom::element_ref& iframe) {
  return wrapper(iframe, bcontent_alt::blocks{}, element_origin_alt::failed_iframe{});
}

// An empty result leaves the element to be handled as ordinary content, while a failed iframe
// still returns a block.
std::optional<std::vector<thing>> embedded_things(const walk_env& env, const dom::element_ref& e,
                                                  walk_values& values) {
  if (const auto* canvas = std::get_if<dom::canvas_element>(&dom::special_element_data(e))) {
    // Until a script draws, a canvas has no context and shows its fallback.
    if (canvas->context && canvas->context->context)
      throw abort::program_error("canvas drawing is not built yet");
    return std::nullopt;
  }
  const auto name = dom::element_name(e);
  if (name == xmlname::xmlname_svg_svg) return svg_things(env, e, values);
  if (is_math(e)) return math_things(env, e, values);
  if (name == xmlname::xmlname_html_iframe) return iframe_things(env, e, values);
  return std::nullopt;
}

// Places the whole image, scaled so that the source part lands exactly on the destination box. For
// a 100 by 50 image with source (10, 10, 20, 20) and destination (0, 0, 40, 40), the scale is 2,
// the image goes to (-20, -20) at 200 by 100, and the clip is the destination box.
std::optional<image_rect> image_rect_of(const std::optional<source_rect>& source, std::optional<double> dest_width,
                                        std::optional<double> dest_height, bool clip, double origin_x,
                                        double origin_y, double image_width, double image_height, double dest_x,
                                        double dest_y) {
  // Written as a negated test so that NaN is rejected along with zero and negative sizes.
  if (!(image_width > 0) || !(image_height > 0)) return std::nullopt;
  source_rect s = source ? *source : source_rect{origin_x, origin_y, image_width, image_height};
  // Without a clip, the image outside the source part would show around the destination.
  if (source) clip = true;
  const double sw = std::fabs(s.width), sh = std::fabs(s.height);
  if (!(sw > 0) || !(sh > 0)) return std::nullopt;
  // Negative sizes name the same box from its other corner.
  if (s.width < 0) s.x += s.width;
  if (s.height < 0) s.y += s.height;
  double dw = dest_width.value_or(sw), dh = dest_height.value_or(sh);
  // A width of -20 at x 50 becomes a width of 20 at x 30; the box is moved, and the image is not
  // mirrored.
  if (dw < 0) {
    dest_x += dw;
    dw = -dw;
  }
  if (dh < 0) {
    dest_y += dh;
    dh = -dh;
  }
  const double kx = dw / sw, ky = dh / sh;
  image_rect r{dest_x - s.x * kx, dest_y - s.y * ky, image_width * kx, image_height * ky, std::nullopt};
  if (clip) r.clip = std::array<double, 4>{dest_x, dest_y, dw, dh};
  return r;
}

// Returns the left end of the text on its alphabetic baseline. Start and end swap sides for
// right-to-left text, while left and right do not. With x 100 and width 40, center gives 80, and
// start gives 100, or 60 for right-to-left.
std::pair<double, double> canvas_text_origin(double x, double y, double width, bool rtl, canvas_text_align align,
                                             canvas_text_baseline baseline, double ascent, double descent) {
  switch (align) {
    case canvas_text_align::start:
      if (rtl) x -= width;
      break;
    case canvas_text_align::end:
      if (!rtl) x -= width;
      break;
    case canvas_text_align::left:
      break;
    case canvas_text_align::right:
      x -= width;
      break;
    case canvas_text_align::center:
      x -= width * 0.5;
      break;
  }
  switch (baseline) {
    case canvas_text_baseline::top:
      y += ascent;
      break;
    case canvas_text_baseline::hanging:
      y += 0.8 * ascent;
      break;
    case canvas_text_baseline::middle:
      // The line midway between ascent and descent comes to y: ascent 8 and descent 2 move the
      // baseline down by 3.
      y += (ascent - descent) * 0.5;
      break;
    case canvas_text_baseline::alphabetic:
      break;
    case canvas_text_baseline::ideographic:
    case canvas_text_baseline::bottom:
      y -= descent;
      break;
  }
  return {x, y};
}

}  // namespace zelvar::prepack::thing
