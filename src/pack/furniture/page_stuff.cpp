/*
 * Turns the links and tooltips of laid-out boxes into page annotations in two steps. While boxes
 * are walked, clips and transforms are worked out and box_link_and_tooltip adds unfinished records
 * to one shared list, relying on a box's content having been handled before the box itself.
 * finish_page_annots later resolves link targets and generates tooltip texts, which need the
 * target page numbers and the page total, and drops records that come to nothing. Positions are
 * top left corners with y growing upwards, so a box reaches from pos.y down to pos.y - size.h.
 */
#include "pack/furniture/page_stuff.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "base/misc_util.h"
#include "base/utf8.h"
#include "css/style/queries.h"
#include "css/style/style.h"
#include "pdf/profile.h"
#include "xml/dom.h"
#include "xml/xmlname.h"

namespace zelvar::pack::page_stuff {

// Only PDF named actions are put to `allow`; every other target passes. An empty `allow` refuses
// all named actions.
bool link_target_allowed(const allow_named_action& allow, const links::link_target& target) {
  const auto* ext = std::get_if<links::external>(&target);
  if (!ext) return true;
  const auto* action = std::get_if<resource::locator::pdf_named_action>(&ext->locator.locator_url);
  return !action || (allow && allow(action->name));
}

// Gives none, and so no annotation, when the name is not a locator, when the locator resolves to
// nothing or when the target is refused. The geometry is carried over unchanged, since it was
// already clipped and transformed when the record was made.
std::optional<links::link> resolve_link(const resource::loader::loader& loader,
                                        const prepack::targets::target_page_nums& targets,
                                        const allow_named_action& allow, const link0& l) {
  const auto* named = std::get_if<prepack::link_name_alt::link_locator>(&l.link0_name);
  if (!named) return std::nullopt;
  const auto target = prepack::targets::resolve_link_target(loader, targets, named->locator);
  if (!target || !link_target_allowed(allow, *target)) return std::nullopt;
  return links::link{l.link0_id,   *target,     l.link0_type,     l.link0_altdesc, l.link0_anchor_location,
                     l.link0_pos, l.link0_size, l.link0_quad_ccw, l.link0_origin};
}

namespace {
bool clips_overflow(const css::style::style& s);
}  // namespace

// The text is generated against the page counters stored in the record, so counters in it read as
// they stood on the tooltip's own page, while the total and targets come from the finished
// document.
std::optional<links::tooltip_info> finish_tooltip(const prepack::targets::document_table& docs,
                                                  const prepack::page_values& values,
                                                  const prepack::targets::target_page_nums& targets,
                                                  prepack::generated::pages_total total, const tooltip_info0& t) {
  const prepack::generated::page_env env{docs, values, t.tooltip0_page_context_counters, targets, total};
  const textbuf::textbuf text = prepack::generated::text_things_to_text(env, t.tooltip0_text_things);
  std::u32string chars(text.tb.begin(), text.tb.end());
  // Zero width spaces go before the normalizing, so that spaces they kept apart are normalized
  // together and a text made of nothing else counts as empty.
  std::erase(chars, U'\u200B');
  chars = misc_util::normalize_space(chars);
  if (chars.empty()) return std::nullopt;
  std::string utf8;
  for (char32_t c : chars) utf8::append_encoded(utf8, c);
  return links::tooltip_info{t.tooltip0_id, t.tooltip0_anchor_location, t.tooltip0_hover_rect_pieces, std::move(utf8)};
}

// Records keep their order; a link or tooltip that cannot be finished is left out without a
// placeholder, so indexes in the result need not match those in the input.
packed_page_annots finish_page_annots(const finish_env& env, const packed_page_annots0& annots) {
  packed_page_annots out;
  for (const link0& l : *annots.links)
    if (auto done = resolve_link(env.loader, env.targets, env.allow, l)) out.page_links.push_back(std::move(*done));
  for (const tooltip_info0& t : *annots.tooltips)
    if (auto done = finish_tooltip(env.docs, env.values, env.targets, env.total, t))
      out.tooltips.push_back(std::move(*done));
  // The page keeps value-ordered handles; the writer takes the records.
  for (const auto& u : *annots.user_annots) out.user_annots.push_back(u.ptr());
  for (const auto& f : *annots.form_controls) out.form_controls.push_back(f.ptr());
  return out;
}

namespace {

// Smallest width and height a rectangle may have after cutting; exactly 0.125 is still kept.
constexpr double sliver = 0.125;

// The element an origin belongs to (a pseudo-element's own element).
dom::element_ref element_of(const prepack::element_origin& o) {
  // Null when the origin has no element information or belongs to neither an element nor a
  // pseudo-element; alt_description then finds no `a` and skips its title and text.
  const prepack::element_stuff* st = prepack::origin_stuff(o);
  if (!st) return nullptr;
  if (const auto* e = std::get_if<prepack::element_info_alt::element>(&st->element_info)) return e->value.element;
  if (const auto* p = std::get_if<prepack::element_info_alt::pseudo_element>(&st->element_info))
    return p->value->pseudo_element_parent.element;
  return nullptr;
}

std::string trimmed(std::string s) {
  // Taking the character as unsigned char keeps bytes of multi-byte UTF-8 characters from
  // matching; only ASCII white space is trimmed, so a no-break space stays.
  const auto space = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (!s.empty() && space(s.back())) s.pop_back();
  std::size_t i = 0;
  while (i < s.size() && space(s[i])) ++i;
  return s.substr(i);
}

// The link's description: the nearest enclosing `a` element's title; for
// accessible PDF its text, or else the address.
std::optional<std::string> alt_description(const prepack::element_origin& o, const pdf::profile::pdf_profile* profile,
                                           const resource::locator::locator& target) {
  // The search starts at the origin's own element and stops at the first `a`, matched by local
  // name in whatever namespace. If that one has no title, an outer `a` is not tried.
  dom::element_ref a;
  for (dom::element_ref e = element_of(o); e;) {
    if (xmlname::local_name(dom::element_name(e)) == "a") {
      a = e;
      break;
    }
    const auto parent = dom::element_parent(e);
    const auto* up = std::get_if<dom::element_ref>(&parent);
    e = up ? *up : nullptr;
  }
  if (a)
    if (auto title = dom::get_attribute(a, xmlname::xmlname_title)) return title;
  // Past this point a description is made only for PDF/UA; other output goes without one when
  // there is no title.
  if (!profile || !pdf::profile::includes_pdfua(*profile)) return std::nullopt;
  if (a)
    if (std::string text = trimmed(dom::text_content(a)); !text.empty()) return text;
  return resource::locator::url_display_string(target.locator_url);
}

// The rectangle cut to the clip; none when a side gets thinner than a
// sliver.
std::optional<std::pair<util::pos, util::size>> cut(const std::optional<flt_rect::flt_rect>& clip, util::pos p,
                                                    util::size z) {
  // Without a clip the rectangle is returned as it is, even when thinner than a sliver.
  if (!clip) return std::pair{p, z};
  const double left = std::max<double>(clip->x_min, p.x);
  const double width = std::min<double>(clip->x_max, p.x + z.w) - left;
  // The top is the larger y, hence min for the top and max for the bottom. With a clip of 0 to 100
  // both ways, a 20 by 10 rectangle at (90, 50) keeps its position and becomes 10 by 10. A
  // rectangle wholly outside gets a negative side and fails the sliver test.
  const double top = std::min<double>(clip->y_max, p.y);
  const double height = top - std::max<double>(clip->y_min, p.y - z.h);
  if (width < sliver || height < sliver) return std::nullopt;
  return std::pair{util::pos{left, top}, util::size{width, height}};
}

bool inside(const link0& l, util::pos p, util::size z) {
  // Tolerance for rounding, so that a link exactly as large as the box counts as inside it.
  constexpr double eps = 1e-6;
  return l.link0_pos.x >= p.x - eps && l.link0_pos.y <= p.y + eps && l.link0_pos.x + l.link0_size.w <= p.x + z.w + eps &&
         l.link0_pos.y - l.link0_size.h >= p.y - z.h - eps;
}

bool clips_overflow(const css::style::style& s) {
  const auto o = css::style::overflow(s);
  return o == css::box::overflow::hidden || o == css::box::overflow::clip;
}

}  // namespace

// `own` bounds the box itself and `content` what it holds. A clip rectangle narrows both, but
// overflow narrows only `content`, so the box's borders stay within its own clip.
box_clips clips_of(const css::style::style& s, const used_style::used_style_ptr& used, util::pos pos, util::size size,
                   const std::optional<flt_rect::flt_rect>& enclosing) {
  // The overlap of two clips, where no clip means unbounded. Disjoint clips give a minimum above
  // the maximum, which `cut` turns into none.
  const auto meet = [](const std::optional<flt_rect::flt_rect>& a, const flt_rect::flt_rect& b) {
    if (!a) return b;
    return flt_rect::flt_rect{std::max(a->x_min, b.x_min), std::max(a->y_min, b.y_min), std::min(a->x_max, b.x_max),
                              std::min(a->y_max, b.y_max)};
  };
  box_clips out{enclosing, enclosing};
  const auto* r = std::get_if<css::box::clip_rect>(&css::style::clip(s));
  if (r && css::box::is_absolutely_positioned(s.position)) {
    // An edge that is not a length falls back to the box's own edge. Right and bottom count from
    // the left and top edges: for a 100 by 50 box at (10, 200) with top 5, right 60 and the others
    // not lengths, the clip runs from x 10 to 70 and y 150 to 195.
    const auto edge = [](const css::box::offset& o) -> std::optional<double> {
      const auto* l = std::get_if<css::box::offset_length>(&o);
      return l ? std::optional<double>(l->value) : std::nullopt;
    };
    const double left = pos.x + edge(r->rect_left).value_or(0);
    const double right = edge(r->rect_right) ? pos.x + *edge(r->rect_right) : pos.x + size.w;
    const double top = pos.y - edge(r->rect_top).value_or(0);
    const double bottom = edge(r->rect_bottom) ? pos.y - *edge(r->rect_bottom) : pos.y - size.h;
    out.own = out.content = meet(enclosing, {left, bottom, right, top});
  }
  if (clips_overflow(s)) {
    // A box without used style is treated as having no borders.
    const used_style::used_style& u = used ? *used : *used_style::zero_used_style();
    // Only the borders are taken off, so content may still show in the padding. Meeting
    // `out.content` rather than `enclosing` keeps a clip rectangle set above in force.
    out.content = meet(out.content, {pos.x + used_style::border_left_width(u), pos.y - size.h + used_style::border_bottom_width(u),
                                     pos.x + size.w - used_style::border_right_width(u),
                                     pos.y - used_style::border_top_width(u)});
  }
  return out;
}

// The order in the list matters, as matrix products do not commute: the box's own matrix comes
// first, then the enclosing one.
matrix::matrix compose_transform(const matrix::matrix& own, const std::optional<matrix::matrix>& enclosing) {
  return enclosing ? matrix::multiply_list({own, *enclosing}) : own;
}

// Gives the upright rectangle around the transformed corners, plus the corners themselves when
// that rectangle alone would not describe the shape. A quarter turn (x, y) to (-y, x) takes a 20
// by 10 rectangle at (0, 10) to a 10 by 20 one at (-10, 20), without a quad.
transformed_rect transform_rect(const std::optional<matrix::matrix>& m, util::pos pos, util::size size) {
  if (!m) return {pos, size, std::nullopt};
  const auto c = matrix::transform_rect_corners(*m, {pos.x, pos.y - size.h}, {pos.x + size.w, pos.y});
  double x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (const auto& p : c) x0 = std::min<double>(x0, p.x), x1 = std::max<double>(x1, p.x), y0 = std::min<double>(y0, p.y), y1 = std::max<double>(y1, p.y);
  transformed_rect out{{x0, y1}, {x1 - x0, y1 - y0}, std::nullopt};
  const auto tiny = [](double v) { return std::abs(v) <= 1e-10; };
  // Sides stay parallel to the axes when b and c vanish (scaling, mirroring) or a and d do
  // (quarter turns). The tolerance absorbs the tiny remainders that computed sines and cosines
  // leave.
  const bool aligned = (tiny(m->b) && tiny(m->c)) || (tiny(m->a) && tiny(m->d));
  if (!aligned) {
    annot_common::annot_quad q;
    for (std::size_t i = 0; i < 4; ++i) q[i] = {c[i].x, c[i].y};
    out.quad = q;
  }
  return out;
}

// Call this after the box's content has added its records: entries from `links_from` and
// `tooltips_from` on are taken as the content's, so both must be the list sizes from before the
// content.
void box_link_and_tooltip(links::identities& ids, const prepack::targets::page_num& page,
                          const pdf::profile::pdf_profile* profile, const css::style::style& s,
                          links::link_anchor_location anchor, const std::optional<flt_rect::flt_rect>& clip,
                          const std::optional<matrix::matrix>& transform, util::pos pos, util::size size,
                          const prepack::element_origin& origin, found_annots& found, std::size_t links_from,
                          std::size_t tooltips_from) {
  // The box's own link, then the content's that are not inside it.
  auto target = css::style::queries::visible_link(s);
  // When nothing visible is left of the box, no link is made and the content's links are left
  // alone.
  const auto rect = target ? cut(clip, pos, size) : std::nullopt;
  if (rect) {
    std::vector<link0>& links = found.links;
    const auto first = links.begin() + static_cast<std::ptrdiff_t>(links_from);
    if (clips_overflow(s))
      links.erase(first, links.end());
    else
      links.erase(std::remove_if(first, links.end(), [&](const link0& c) { return inside(c, pos, size); }),
                  links.end());
    const transformed_rect t = transform_rect(transform, rect->first, rect->second);
    link0 l;
    l.link0_id = ids.new_link_id();
    l.link0_altdesc = alt_description(origin, profile, *target);
    // This moves the target away, so the description has to be read from it beforehand.
    l.link0_name = prepack::link_name_alt::link_locator{std::move(*target)};
    l.link0_type = css::style::zelvar_pdf_link_type(s);
    l.link0_anchor_location = anchor;
    l.link0_pos = t.pos;
    l.link0_size = t.size;
    l.link0_quad_ccw = t.quad;
    l.link0_origin = origin;
    // A link record is some 400 bytes: growing the list from one by doubling
    // asks the allocator for a large block at the first, second, fourth and
    // eighth link, each of which makes it sweep its caches of small freed
    // blocks first. One room for sixteen, a page's usual count, instead; the
    // walk's end hands the page a list of its exact size.
    constexpr std::size_t page_links_room = 16;
    if (links.capacity() == 0) links.reserve(page_links_room);
    // The box's link goes ahead of the content's remaining ones. The position is computed afresh
    // because erasing and reserving invalidate `first`.
    links.insert(links.begin() + static_cast<std::ptrdiff_t>(links_from), std::move(l));
  }

  // The box's tooltip, with holes where the content shows other text.
  const prepack::element_stuff* st = prepack::origin_stuff(origin);
  const bool visible = css::style::visibility(s) == css::box::visibility::visible;
  if (st && st->extras->tooltip && visible) {
    const transformed_rect b = transform_rect(transform, pos, size);
    if (const auto r = cut(clip, b.pos, b.size)) {
      const flt_rect::flt_rect full{r->first.x, r->first.y - r->second.h, r->first.x + r->second.w, r->first.y};
      flt_rect::flt_rects holes;
      // Content tooltips with the same text make no hole, so the box's area simply runs across
      // them.
      for (std::size_t i = tooltips_from; i < found.tooltips.size(); ++i)
        if (found.tooltips[i].tooltip.tooltip0_text_things != *st->extras->tooltip) holes.push_back(found.tooltips[i].full);
      // A 100 by 20 box around a 30 wide, full height child with another text keeps an area 70
      // wide in all. If the holes cover everything, no tooltip is made and no id is used up.
      flt_rect::flt_rects pieces = flt_rect::subtract_rects(full, holes);
      if (!pieces.empty()) {
        tooltip_info0 t;
        t.tooltip0_id = ids.new_tooltip_id();
        t.tooltip0_anchor_location = anchor;
        t.tooltip0_hover_rect_pieces = std::move(pieces);
        t.tooltip0_text_things = *st->extras->tooltip;
        // Kept for finish_tooltip, which runs when this page is no longer at hand.
        t.tooltip0_page_context_counters = page.page_context_counters;
        t.tooltip0_origin = st->element_info;
        // The uncut rectangle `full` is stored beside the pieces, so an enclosing box leaves out
        // this whole area and not just the pieces.
        found.tooltips.insert(found.tooltips.begin() + static_cast<std::ptrdiff_t>(tooltips_from),
                              found_tooltip{std::move(t), full});
      }
    }
  }
}

}  // namespace zelvar::pack::page_stuff
