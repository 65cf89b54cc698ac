#pragma once
// Form controls in block layout: the content width a control takes when
// its style leaves the width open, and the placeholder box it packs into,
// as high as the control and aligned on text where the control shows text.
// The placeholder keeps the control's kind, so that page assembly can turn
// it into a field once form fields are built; until then the page shows
// the control's box, and a document's first control says so in the log.
//
// A control is one unbreakable piece: one that does not fit moves on, and
// on a page whose area is already the largest it overflows instead.
#include "pack/block/records.h"  // first: see there
#include <utility>

#include <optional>

#include "css/style/style.h"
#include "geom/matrix.h"
#include "pack/block/block.h"
#include "pack/paginator/annot_records.h"
#include "prepack/forms.h"
#include "prepack/links.h"

namespace zelvar::pack::forms {

// The content width, measured in the style's font at its size.
double intrinsic_width(const page_info& pi, const css::style::style& s,
                       const prepack::forms::form_control_block_info& kind);

// The placeholder at the top of the area, and the area below it.
std::pair<block::bcontent_res, areas::area> pack_form_control(
    const css::style::style& s, const used_style::used_style& used, const page_info& pi, const areas::area& a,
    const held<prepack::forms::form_control_block_info>& kind);

// Where a control's placeholder lies on its page, as page assembly knows it.
struct control_place {
  links::link_anchor_location anchor = links::link_anchor_location::link_anchor_page_body;
  std::optional<matrix::matrix> matrix;  // the box's transform, when it has one
  zelvar::util::pos pos;
  zelvar::util::size size;
  bool rotate_content = false;
};

// The field record of a placeholder, from its element: name, title, form,
// whether it is enabled and exported, and its rectangle mapped through the
// transform. None for a hidden input named "_charset_" without a value,
// which a form fills in itself. The record carries what the element says of
// the field; the values, options and appearance text of each kind are the
// form model's to add once fields are written.
std::optional<zelvar::forms::form_control> make_form_control(const dom::element_ref& e, const style_ref& s,
                                                             const used_style::used_style_ptr& used,
                                                             const control_place& where,
                                                             const prepack::forms::form_control_block_info& kind);

}  // namespace zelvar::pack::forms
