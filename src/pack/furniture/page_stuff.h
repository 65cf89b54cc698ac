#pragma once
// Finishing the links layout found on a page once every target's page is
// known: a link to its own element leads nowhere and goes, a link whose
// target does not resolve goes, and a link to a PDF named action stays only
// when the job allows that action.
#include <functional>
#include <optional>
#include <string>

#include <vector>

#include "geom/flt_rect.h"
#include "prepack/generated.h"
#include "prepack/used_style.h"
#include "geom/matrix.h"
#include "pack/paginator/pack.h"
#include "prepack/targets.h"

namespace zelvar::resource::loader {
struct loader;
}
namespace zelvar::pdf::profile {
struct pdf_profile;
}
namespace zelvar::css::style {
struct style;
}

namespace zelvar::pack::page_stuff {

// Whether a link may run the PDF named action of that name.
using allow_named_action = std::function<bool(const std::string& action)>;

// Whether a resolved target may stay: anything but a refused named action.
bool link_target_allowed(const allow_named_action& allow, const links::link_target& target);

// The finished link, or none when it is dropped.
std::optional<links::link> resolve_link(const resource::loader::loader& loader,
                                        const prepack::targets::target_page_nums& targets,
                                        const allow_named_action& allow, const link0& l);

// A tooltip's text evaluated with the counters of its page, white space
// collapsed and zero-width spaces removed; none (the tooltip is dropped)
// when nothing is left.
std::optional<links::tooltip_info> finish_tooltip(const prepack::targets::document_table& docs,
                                                  const prepack::page_values& values,
                                                  const prepack::targets::target_page_nums& targets,
                                                  prepack::generated::pages_total total, const tooltip_info0& t);

// What finishing a page's annotations reads: the laid-out documents, their
// page values and targets, the page total and the named-action rule.
struct finish_env {
  const resource::loader::loader& loader;
  const prepack::targets::document_table& docs;
  const prepack::page_values& values;
  const prepack::targets::target_page_nums& targets;
  prepack::generated::pages_total total = 0;
  allow_named_action allow;
};
// A page's links resolved and tooltips evaluated, dropped ones left out;
// user annotations and form controls as they are.
packed_page_annots finish_page_annots(const finish_env& env, const packed_page_annots0& annots);

// ---- Values a page carries on ----

// From (name, values newest first) pairs, the newest value of each name
// that has one, in the same order.
template <class V>
std::vector<std::pair<std::string, V>> newest_page_values(const std::vector<std::pair<std::string, std::vector<V>>>& l) {
  std::vector<std::pair<std::string, V>> out;
  for (const auto& [name, values] : l)
    if (!values.empty()) out.emplace_back(name, values.front());
  return out;
}
// The pairs whose second member is present, in order.
template <class A, class B>
std::vector<std::pair<A, B>> present_pairs(const std::vector<std::pair<A, std::optional<B>>>& l) {
  std::vector<std::pair<A, B>> out;
  for (const auto& [a, b] : l)
    if (b) out.emplace_back(a, *b);
  return out;
}

// A box's own matrix applied first, then the enclosing transform.
matrix::matrix compose_transform(const matrix::matrix& own, const std::optional<matrix::matrix>& enclosing);

// The clips a box walk uses: the one its own link and tooltip are cut to
// (the enclosing clip, narrowed by the box's `clip` rectangle when the box
// is absolutely positioned) and the one its content is cut to (that, also
// narrowed to the padding box when the box clips its overflow).
struct box_clips {
  std::optional<flt_rect::flt_rect> own;
  std::optional<flt_rect::flt_rect> content;
};
box_clips clips_of(const css::style::style& s, const used_style::used_style_ptr& used, util::pos pos, util::size size,
                   const std::optional<flt_rect::flt_rect>& enclosing);

// ---- Links and tooltips of boxes ----

// A tooltip found in a box, with the whole rectangle it was made from:
// enclosing tooltips cut their holes with it.
struct found_tooltip {
  tooltip_info0 tooltip;
  flt_rect::flt_rect full;
};
struct found_annots {
  std::vector<link0> links;
  std::vector<found_tooltip> tooltips;
};

// The links and tooltips of one box over those of its content, which the
// walk has put at the end of `found` (from `links_from` and
// `tooltips_from` on): the box's own link (cut to the clip, and through the
// transform) goes in front of the content's, and of those only the ones
// that do not lie inside the box stay (none when the box clips its
// overflow); the box's tooltip, with holes where the content has tooltips
// of other text, goes in front of the content's tooltips. A link or
// tooltip the clip cuts thinner than 0.125 points is left out. What comes
// before the content's stays as it is, so that one list serves a whole
// walk and a box without a link or tooltip costs nothing here.
// New links and tooltips draw their identities from `ids`.
void box_link_and_tooltip(links::identities& ids, const prepack::targets::page_num& page,
                          const pdf::profile::pdf_profile* profile, const css::style::style& s,
                          links::link_anchor_location anchor, const std::optional<flt_rect::flt_rect>& clip,
                          const std::optional<matrix::matrix>& transform, util::pos pos, util::size size,
                          const prepack::element_origin& origin, found_annots& found, std::size_t links_from,
                          std::size_t tooltips_from);

// A rectangle through a transform: the bounding position and size, and the
// corners counter-clockwise when the transform turns or skews it.
struct transformed_rect {
  util::pos pos;
  util::size size;
  std::optional<annot_common::annot_quad> quad;
};
transformed_rect transform_rect(const std::optional<matrix::matrix>& m, util::pos pos, util::size size);

}  // namespace zelvar::pack::page_stuff
