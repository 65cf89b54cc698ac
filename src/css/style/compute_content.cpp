/*
 * Turns specified content, counters, strings, links and background images into computed values,
 * mostly by sorting a variant into an already computed value, a form with parts still to compute,
 * or an attr() reference. A reference is tried against the attribute first; when that gives
 * nothing, the function calls itself on the reference's fallback, until a usable attribute or a
 * value that needs none ends the chain. Text pieces go through compute_text_content, shared by
 * content, string-set, bookmark labels and tooltips. Locators come from compute_target for targets
 * and from link_locator for links and bookmark targets. Nothing is kept between calls.
 */
#include "css/style/compute_content.h"

#include <cmath>

#include "css/style/compute_colors.h"
#include "css/style/compute_lengths.h"

namespace zelvar::css::style::compute_vals {
namespace {

namespace ct = content;

// Keeps just the locator case of a computed target. Any other outcome becomes nothing, which
// callers turn into an empty text or into the rest of a content value.
std::optional<resource::locator::locator> target_locator(const context& ctx, const ct::spec_target& s) {
  const auto target = compute_target(ctx, s);
  if (auto t = std::get_if<ct::target_locator>(&target.v)) return t->loc;
  return std::nullopt;
}

// The result has one entry for each item, in order. A piece whose target does not resolve stays in
// the list as an empty text rather than being dropped.
std::vector<ct::text_content> text_contents(const context& ctx, const std::vector<ct::spec_text_content>& items) {
  std::vector<ct::text_content> out;
  out.reserve(items.size());
  for (const auto& i : items) out.push_back(compute_text_content(ctx, i));
  return out;
}

// The text of an attr() reference of type string; nothing for other types.
template <class S>
std::optional<std::string> string_of(const context& ctx, const box::expr_alt<S>& e) {
  // A reference of another type is left to the caller: compute_content_item tries it as a locator
  // next, the others go to the fallback.
  if (!std::holds_alternative<attr_types::string>(e.value.attr_type)) return std::nullopt;
  return attr_string(ctx, e.value.attr_name);
}

// A one-string property: a computed value is copied, an attr() of type string
// gives `make` of the text, any other reference its fallback.
template <class T, class S, class Make>
T single_string(const context& ctx, const S& s, Make make) {
  // The chain of fallbacks ends here, as each fallback is again an S holding either a computed
  // value or a further reference.
  if (auto c = std::get_if<typename S::computed>(&s.v)) return c->value;
  const auto& e = std::get<typename S::expr>(s.v);
  if (auto text = string_of(ctx, e)) return make(std::move(*text));
  // T appears only in the return type, so it cannot be deduced and has to be repeated. The
  // fallback is dereferenced without a test: a reference must carry one by the time it gets here.
  return single_string<T>(ctx, *e.value.attr_fallback, make);
}

// A calc() that fails, or that yields anything but a length, gives no width, just as a leader
// written without one. A calc() length is raised to 0, so calc(2pt - 5pt) gives 0 and not -3.
std::optional<double> leader_width(const context& ctx, const ct::spec_content0_length& w, double font_size) {
  if (auto l = std::get_if<box::spec_length>(&w.v)) return to_points(ctx, l->value, font_size);
  auto r = eval_calc(ctx, std::get<box::calc_alt>(w.v).value, font_size);
  if (!r) return std::nullopt;
  if (auto d = std::get_if<results::dimension>(&r->v))
    if (auto p = std::get_if<dims::points>(&d->dim)) return std::max(p->value, 0.0);
  return std::nullopt;
}

// The locator of an attribute holding a link: for web and file links the
// text stands on its own when there is no base.
std::optional<resource::locator::locator> link_locator(const context& ctx, const attr_type& type, xmlname::xmlname name,
                                                       const link_props::zelvar_pdf_link_type& pdf_link_type) {
  const bool idref = std::holds_alternative<attr_types::idref>(type);
  // Only idref and url attributes can name a link. For any other type the caller goes on to its
  // fallback.
  if (!idref && !std::holds_alternative<attr_types::url>(type)) return std::nullopt;
  // With auto_ the work is left to attr_locator. The other link types continue below, where the
  // raw attribute text is read and may stand without a base.
  if (pdf_link_type.link_type == link_props::zelvar_pdf_link_type0::auto_) return attr_locator(ctx, name, type);
  auto text = lookup_attr(ctx, name);
  if (!text) return std::nullopt;
  // An idref holds a bare id, so it is made a fragment before it is resolved like a URL: chapter2
  // becomes #chapter2.
  const std::string ref = idref ? "#" + std::string(*text) : std::string(*text);
  if (ctx.context_base) return resource::locator::resolve(*ctx.context_base, ref);
  // With no base there is nothing to resolve against, so the reference is parsed by itself, with
  // the document as its origin.
  return resource::locator::parse_url_or_path(ref, resource::locator::path_or_url::url_strict, std::nullopt,
                                              resource::locator::locator_origin::document_origin);
}

// An angle is the one calc() result accepted, so the font size handed to the evaluation is just 0.
// calc(45deg * 2) gives 90 degrees; a failed calc() or a result of another kind gives 0 degrees.
box::gradient_angle gradient_angle_of(const context& ctx, const box::spec_gradient_angle& a) {
  if (auto c = std::get_if<box::spec_gradient_angle::computed>(&a.v)) return c->value;
  auto r = eval_calc(ctx, std::get<box::calc_alt>(a.v).value, 0);
  if (r)
    if (auto d = std::get_if<results::dimension>(&r->v))
      if (auto deg = std::get_if<dims::degrees>(&d->dim)) return box::gradient_degrees{deg->value};
  return box::gradient_degrees{0};
}

box::gradient_size gradient_size_of(const context& ctx, const box::spec_gradient_size& s, double fs) {
  return std::visit(
      [&](const auto& x) -> box::gradient_size {
        using X = std::decay_t<decltype(x)>;
        // Sizes given as lengths, two or a single radius, are computed with the font size. The
        // remaining alternatives hold nothing to compute and convert to the computed type
        // unchanged.
        if constexpr (std::is_same_v<X, box::gradient_two<box::spec_bg_length>>)
          return box::gradient_two<box::bg_length>{compute_bg_length(ctx, x.horizontal, fs),
                                                   compute_bg_length(ctx, x.vertical, fs)};
        else if constexpr (std::is_same_v<X, box::gradient_one<box::spec_bg_length>>)
          return box::gradient_one<box::bg_length>{compute_bg_length(ctx, x.radius, fs)};
        else return x;
      },
      s);
}

// Background layers, each computed on its own, in order.
template <class T, class S, class F>
std::vector<T> map_layers(const std::vector<S>& layers, F compute) {
  // Each layer gives exactly one result. Background lists are matched by position, so dropping a
  // layer would pair later images with the wrong sizes and positions.
  std::vector<T> out;
  out.reserve(layers.size());
  for (const auto& layer : layers) out.push_back(compute(layer));
  return out;
}

}  // namespace

// ---- Generated content ----

ct::target compute_target(const context& ctx, const ct::spec_target& s) {
  // An attribute that yields a locator wins over the fallback. The fallback is itself a target, so
  // the chain can end in a computed target that is no locator, which target_locator then reports
  // as nothing.
  if (auto c = std::get_if<ct::spec_target::computed>(&s.v)) return c->value;
  const auto& ref = std::get<ct::spec_target::expr>(s.v).value;
  if (auto loc = attr_locator(ctx, ref.attr_name, ref.attr_type)) return ct::target_locator{std::move(*loc)};
  return compute_target(ctx, *ref.attr_fallback);
}

// Arguments of a script function are computed through text_contents, which calls back here, so
// functions nested inside arguments are computed too, at whatever depth they stand.
ct::text_content compute_text_content(const context& ctx, const ct::spec_text_content& s) {
  return std::visit(
      [&](const auto& x) -> ct::text_content {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, ct::spec_text_content::computed>) return x.value;
        else if constexpr (std::is_same_v<X, ct::stc::spec_target_counter>) {
          auto loc = target_locator(ctx, x.target);
          if (!loc) return ct::tc::text{};
          // Only the place to look is worked out here. The counter's name, its style and the join
          // setting are carried along, and no counter value is read.
          return ct::tc::target_counter{std::move(*loc), x.counter_name, x.style, x.join_counters};
        } else if constexpr (std::is_same_v<X, ct::stc::spec_target_content>) {
          auto loc = target_locator(ctx, x.target);
          if (!loc) return ct::tc::text{};
          return ct::tc::target_content{std::move(*loc)};
        } else if constexpr (std::is_same_v<X, ct::stc::spec_script_func>)
          return ct::tc::script_func{x.name, text_contents(ctx, x.args)};
        else {
          // What is left is an attr() reference. Only type string gives text here, so a reference
          // of type url goes straight to its fallback, whatever the attribute holds.
          if (auto text = string_of(ctx, x)) return ct::tc::text{std::move(*text)};
          return compute_text_content(ctx, *x.value.attr_fallback);
        }
      },
      s.v);
}

// The font size is used for leader widths alone, yet it has to travel through the fallback call as
// well, because the fallback of a reference may be a leader.
ct::content0 compute_content_item(const context& ctx, const ct::spec_content0& s, double font_size) {
  return std::visit(
      [&](const auto& x) -> ct::content0 {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, ct::spec_content0::computed>) return x.value;
        else if constexpr (std::is_same_v<X, ct::sc0::spec_text_content>)
          return ct::c0::text_content{compute_text_content(ctx, x.item)};
        else if constexpr (std::is_same_v<X, ct::sc0::spec_expansion_text>)
          return ct::c0::expansion_text{compute_text_content(ctx, x.text), text_contents(ctx, x.expansion)};
        else if constexpr (std::is_same_v<X, ct::sc0::spec_leader>) {
          std::optional<double> width;
          // A width that was not written and a calc() that gives no length both end as no width,
          // which stays distinct from a width of 0.
          if (x.width) width = leader_width(ctx, *x.width, font_size);
          return ct::c0::leader{x.pattern, width};
        } else if constexpr (std::is_same_v<X, ct::sc0::spec_glyph_index>) {
          // A written index is taken as it is. calc_to_integer returns a plain integer, so unlike
          // a leader width there is no failed case to pass on.
          if (auto i = std::get_if<ct::spec_content0_number::int_>(&x.index.v)) return ct::c0::glyph_index{i->value};
          return ct::c0::glyph_index{calc_to_integer(ctx, std::get<box::calc_alt>(x.index.v).value)};
        } else {
          const auto& ref = x.value;
          // The order decides the kind of item: a string reference becomes text, a reference that
          // gives a locator becomes a URL item, and only when both come to nothing is the fallback
          // computed.
          if (auto text = string_of(ctx, x)) return ct::c0::text_content{ct::tc::text{std::move(*text)}};
          if (auto loc = attr_locator(ctx, ref.attr_name, ref.attr_type)) return ct::c0::url{std::move(*loc)};
          return compute_content_item(ctx, *ref.attr_fallback, font_size);
        }
      },
      s.v);
}

// A content value may start with targets, each holding the remaining value in `rest`. The
// recursion goes down that chain to the list of items or the computed value at its end.
ct::content compute_content(const context& ctx, const ct::spec_content& s, double font_size) {
  return std::visit(
      [&](const auto& x) -> ct::content {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, ct::spec_content::computed>) return x.value;
        else if constexpr (std::is_same_v<X, ct::spec_content::contents>) {
          ct::ct::contents out;
          out.items.reserve(x.items.size());
          for (const auto& i : x.items) out.items.push_back(compute_content_item(ctx, i, font_size));
          return out;
        } else {
          // The rest is needed either way: wrapped behind a target that resolves, or returned
          // alone when the target gives no locator. With three targets of which the middle one
          // does not resolve, the result is two nested fallbacks around the contents.
          auto rest = compute_content(ctx, *x.rest, font_size);
          // `rest` is moved from only in the branch that returns, so the next line still finds it
          // whole.
          if (auto loc = target_locator(ctx, x.target)) return ct::ct::fallback{std::move(*loc), std::move(rest)};
          return rest;
        }
      },
      s.v);
}

// ---- Counters and strings ----

std::int64_t compute_counter_entry(const context& ctx, const counter_props::spec_counter_reset_or_increment_value& s) {
  using S = counter_props::spec_counter_reset_or_increment_value;
  if (auto c = std::get_if<S::computed>(&s.v)) return c->value;
  if (auto c = std::get_if<S::calc_expr>(&s.v)) return calc_to_integer(ctx, c->value);
  const auto& ref = std::get<S::expr>(s.v).value;
  // The test is for a value being there, not for its being nonzero: an attribute reading 0 or -2
  // gives 0 or -2, and the fallback is left for attributes that give no integer.
  if (auto n = attr_integer(ctx, ref.attr_name, ref.attr_type)) return *n;
  return compute_counter_entry(ctx, *ref.attr_fallback);
}

counter_props::counter_reset_or_increment compute_counters(const context& ctx,
                                                           const counter_props::spec_counter_reset_or_increment& s) {
  using S = counter_props::spec_counter_reset_or_increment;
  if (auto c = std::get_if<S::computed>(&s.v)) return c->value;
  counter_props::counter_reset_or_increment out;
  // Order and repeated names are kept. A list of a 1 a 2 stays two entries; nothing is added up
  // here.
  for (const auto& [name, value] : std::get<S::to_compute>(s.v).value)
    out.emplace_back(name, compute_counter_entry(ctx, value));
  return out;
}

// Only the pieces need computing. An entry whose pieces all come out as empty texts is still
// returned with its name.
std::pair<std::string, std::vector<ct::text_content>> compute_string_set_entry(
    const context& ctx, const std::pair<std::string, std::vector<ct::spec_text_content>>& s) {
  return {s.first, text_contents(ctx, s.second)};
}

ct::string_set compute_string_set(const context& ctx, const ct::spec_string_set& s) {
  if (auto c = std::get_if<ct::spec_string_set::computed>(&s.v)) return c->value;
  ct::string_set out;
  // Entries stay in the order written, and a name set twice appears twice.
  for (const auto& entry : std::get<ct::spec_string_set::to_compute>(s.v).value)
    out.push_back(compute_string_set_entry(ctx, entry));
  return out;
}

bookmark_props::bookmark_label compute_bookmark_label(const context& ctx,
                                                      const bookmark_props::spec_bookmark_label& s) {
  using S = bookmark_props::spec_bookmark_label;
  if (auto c = std::get_if<S::computed>(&s.v)) return c->value;
  // Pieces are kept even when all of them are empty texts; the test compute_tooltip makes is not
  // applied to labels.
  return bookmark_props::blab::contents{text_contents(ctx, std::get<S::contents>(s.v).value)};
}

// An item that is not plain text, such as a target counter, counts as content, since its text is
// not known at this point. Two empty texts give false, an empty text followed by a target counter
// gives true, and an empty list gives false.
bool has_nonempty_item(const std::vector<ct::text_content>& items) {
  for (const auto& i : items) {
    auto t = std::get_if<ct::tc::text>(&i.v);
    if (!t || !t->value.empty()) return true;
  }
  return false;
}

tooltip_props::zelvar_tooltip compute_tooltip(const context& ctx, const tooltip_props::spec_zelvar_tooltip& s) {
  using S = tooltip_props::spec_zelvar_tooltip;
  if (auto c = std::get_if<S::computed>(&s.v)) return c->value;
  // The items have to be computed before the test, because whether an attr() piece is empty shows
  // only once the attribute has been read.
  auto items = text_contents(ctx, std::get<S::contents>(s.v).pieces);
  if (!has_nonempty_item(items)) return tooltip_props::tooltip_none{};
  return tooltip_props::tooltip_contents{std::move(items)};
}

// ---- Single strings ----

dest_props::zelvar_pdf_destination compute_pdf_destination(const context& ctx,
                                                           const dest_props::spec_zelvar_pdf_destination& s) {
  // Attribute text is used whole and never parsed as a property value, so an attribute reading
  // none gives a destination string none, not a keyword. The same holds for the other callers of
  // single_string below.
  return single_string<dest_props::zelvar_pdf_destination>(
      ctx, s, [](std::string t) { return dest_props::dest::string{std::move(t)}; });
}

structure_tree_props::zelvar_expansion_text compute_expansion_text(
    const context& ctx, const structure_tree_props::spec_zelvar_expansion_text& s) {
  // The wrapping function runs once at most, at the first level of the fallback chain where an
  // attribute gives text; a chain that ends in a computed value does not use it.
  return single_string<structure_tree_props::zelvar_expansion_text>(
      ctx, s, [](std::string t) { return structure_tree_props::expansion_text{std::move(t)}; });
}

structure_tree_props::zelvar_alt_text compute_alt_text(const context& ctx,
                                                       const structure_tree_props::spec_zelvar_alt_text& s) {
  return single_string<structure_tree_props::zelvar_alt_text>(
      ctx, s, [](std::string t) { return structure_tree_props::alt_text{std::move(t)}; });
}

// The title, author and date functions below forward here, so a change to this function changes
// all of them.
annot_props::zelvar_pdf_annotation_string compute_annotation_string(
    const context& ctx, const annot_props::spec_zelvar_pdf_annotation_string& s) {
  return single_string<annot_props::zelvar_pdf_annotation_string>(
      ctx, s, [](std::string t) { return annot_props::as::string{std::move(t)}; });
}
annot_props::zelvar_pdf_annotation_string compute_annotation_title(
    const context& ctx, const annot_props::spec_zelvar_pdf_annotation_string& s) {
  return compute_annotation_string(ctx, s);
}
annot_props::zelvar_pdf_annotation_string compute_annotation_author(
    const context& ctx, const annot_props::spec_zelvar_pdf_annotation_string& s) {
  return compute_annotation_string(ctx, s);
}
// The date is handled as plain text: it is neither parsed nor checked here, and the attribute's
// text is passed on as it stands.
annot_props::zelvar_pdf_annotation_string compute_annotation_createdate(
    const context& ctx, const annot_props::spec_zelvar_pdf_annotation_string& s) {
  return compute_annotation_string(ctx, s);
}
annot_props::zelvar_pdf_annotation_string compute_annotation_modifydate(
    const context& ctx, const annot_props::spec_zelvar_pdf_annotation_string& s) {
  return compute_annotation_string(ctx, s);
}

// Gives a bare string, as the annotation's contents are a list of plain strings. The chain of
// fallbacks ends at a literal string or at the first string attribute that gives text.
std::string compute_annotation_content_item(const context& ctx,
                                            const annot_props::spec_zelvar_pdf_annotation_content0& s) {
  using S = annot_props::spec_zelvar_pdf_annotation_content0;
  if (auto t = std::get_if<S::string>(&s.v)) return t->text;
  const auto& e = std::get<S::expr>(s.v);
  if (auto text = string_of(ctx, e)) return *text;
  return compute_annotation_content_item(ctx, *e.value.attr_fallback);
}

annot_props::zelvar_pdf_annotation_contents compute_annotation_contents(
    const context& ctx, const annot_props::spec_zelvar_pdf_annotation_contents& s) {
  using S = annot_props::spec_zelvar_pdf_annotation_contents;
  if (auto c = std::get_if<S::computed>(&s.v)) return c->value;
  annot_props::zelvar_pdf_annotation_contents out;
  // Each item adds one string, in order, and an empty string is kept as an entry.
  for (const auto& item : std::get<S::contents>(s.v).value) out.push_back(compute_annotation_content_item(ctx, item));
  return out;
}

// ---- Links ----

link_props::link_type compute_link(const context& ctx, const link_props::spec_link_type& s,
                                   const link_props::link_type& parent_link,
                                   const link_props::zelvar_pdf_link_type& pdf_link_type) {
  // This has to come before the element's own value is looked at: with a parent linked to one page
  // and an own value naming another, the parent's link is returned. A parent value that is no URL
  // leaves the decision to the element.
  if (std::holds_alternative<link_props::link_url>(parent_link.v)) return parent_link;
  if (auto c = std::get_if<link_props::spec_link_type::computed>(&s.v)) return c->value;
  const auto& ref = std::get<link_props::spec_link_type::expr>(s.v).value;
  if (auto loc = link_locator(ctx, ref.attr_type, ref.attr_name, pdf_link_type))
    return link_props::link_url{std::move(*loc)};
  // The parent's link is known to be no URL by now, so the test at the top cannot succeed in the
  // nested call; the argument is only handed through.
  return compute_link(ctx, *ref.attr_fallback, parent_link, pdf_link_type);
}

// Follows the path of compute_link without the rule about the parent, so the element's own value
// decides even inside a link.
bookmark_props::bookmark_target compute_bookmark_target(const context& ctx,
                                                        const bookmark_props::spec_bookmark_target& s,
                                                        const link_props::zelvar_pdf_link_type& pdf_link_type) {
  if (auto c = std::get_if<bookmark_props::spec_bookmark_target::computed>(&s.v)) return c->value;
  const auto& ref = std::get<bookmark_props::spec_bookmark_target::expr>(s.v).value;
  if (auto loc = link_locator(ctx, ref.attr_type, ref.attr_name, pdf_link_type))
    return bookmark_props::bt::url{std::move(*loc)};
  return compute_bookmark_target(ctx, *ref.attr_fallback, pdf_link_type);
}

// ---- Background images ----

box::background_image0 compute_background_image(const context& ctx, const box::spec_background_image0& s,
                                                double font_size, const color::color& current) {
  return std::visit(
      [&](const auto& x) -> box::background_image0 {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, box::spec_background_image0::computed>) return x.value;
        else if constexpr (std::is_same_v<X, box::spec_background_image0::gradient>) {
          box::gradient_of<box::css_gradient_type, box::color_stop> g;
          g.repeating = x.repeating;
          if (auto lin = std::get_if<box::gradient_linear<box::spec_gradient_angle>>(&x.type))
            g.type = box::gradient_linear<box::gradient_angle>{gradient_angle_of(ctx, lin->angle)};
          else {
            const auto& rad = std::get<box::gradient_radial<box::spec_gradient_size, box::spec_background_position0>>(
                x.type);
            // The shape carries over as it is. Size and position hold lengths that may depend on
            // the font size, which a linear gradient needs only for its stops.
            g.type = box::gradient_radial<box::gradient_size, box::background_position0>{
                rad.shape, gradient_size_of(ctx, rad.size, font_size),
                compute_background_position(ctx, rad.position, font_size)};
          }
          // Stops keep their number and order; they are not sorted or spaced out here. A stop
          // written as currentcolor takes `current`.
          for (const auto& stop : x.stops)
            g.stops.push_back(box::color_stop{compute_maybe_bg_length(ctx, stop.position, font_size),
                                              compute_color(ctx, current, stop.color)});
          return g;
        } else {
          const auto& ref = x.value;
          // An attribute can supply only an image URL. A gradient can be reached through the
          // fallback, but not from attribute text.
          if (auto loc = attr_locator(ctx, ref.attr_name, ref.attr_type)) return box::image_url{std::move(*loc)};
          return compute_background_image(ctx, *ref.attr_fallback, font_size, current);
        }
      },
      s.v);
}

box::background_image compute_background_images(const context& ctx, const box::spec_background_image& s,
                                                 double font_size, const color::color& current) {
  // The lambda holds references to the arguments, which is enough because map_layers has made all
  // its calls before it returns.
  return map_layers<box::background_image0>(
      s, [&](const auto& layer) { return compute_background_image(ctx, layer, font_size, current); });
}

box::background_size compute_background_sizes(const context& ctx, const box::spec_background_size& s,
                                              double font_size) {
  // The list keeps the length it was written with; it is not repeated or cut to the number of
  // images here.
  return map_layers<box::background_size0>(
      s, [&](const auto& layer) { return compute_background_size(ctx, layer, font_size); });
}

box::background_position compute_background_positions(const context& ctx, const box::spec_background_position& s,
                                                      double font_size) {
  // compute_background_position also computes the centres of radial gradients, so a change to it
  // reaches both uses.
  return map_layers<box::background_position0>(
      s, [&](const auto& layer) { return compute_background_position(ctx, layer, font_size); });
}

}  // namespace zelvar::css::style::compute_vals
