#pragma once
// Form controls in block layout: the content width a control takes when
// its style leaves the width open, and the placeholder box it packs into,
// as high as the control and aligned on text where the control shows text.
// The placeholder keeps the control's kind, so that page assembly can make
// its field record, with the text the field shows laid out. Fields are not
// written into the PDF yet: the page shows the control's box, and a
// document's first control says so in the log.
//
// A control is one unbreakable piece: one that does not fit moves on, and
// on a page whose area is already the largest it overflows instead.
#include "pack/block/records.h"  // first: see there
#include <utility>

#include <optional>

#include "css/style/style.h"
#include "geom/matrix.h"
#include "pack/block/block.h"
#include "pack/block/form_model.h"
#include "pack/paginator/annot_records.h"
#include "prepack/forms.h"
#include "prepack/links.h"
#include "textbreak/lang_ranges.h"

namespace zelvar::fonts {
struct fonts;
struct font_req;
}  // namespace zelvar::fonts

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

// What making a field reads besides its element: the fonts its text is laid
// out in, the loader of installation data (line-break rules, the language
// ranges of editable fields) and the pass's language-range table, loaded on
// first use; without a table a field maps printable ASCII.
struct field_env {
  const log::log& log;
  const resource::loader::loader& loader;
  const zelvar::fonts::fonts& fonts;
  lang_ranges::lang_ranges* ranges = nullptr;
};

// The field record of a placeholder, from its element: name, title, form,
// whether it is enabled and exported, its rectangle mapped through the
// transform, and by kind the values, options and the text it shows, laid
// out in the control's font. Every character an editable field may be
// given later is mapped in that font, so that the embedded font can show
// it. None for a hidden input named "_charset_" without a value, which a
// form fills in itself.
std::optional<zelvar::forms::form_control> make_form_control(const field_env& env, const dom::element_ref& e,
                                                             const style_ref& s,
                                                             const used_style::used_style_ptr& used,
                                                             const control_place& where,
                                                             const prepack::forms::form_control_block_info& kind);

// A text as it shows in a field of that style: bidi levels resolved by the
// style's direction and unicode-bidi, each stretch of one direction a run
// of graphemes in visual order, placed at the font size.
zelvar::forms::text_run_tree text_run_tree(const field_env& env, const css::style::style& s,
                                           const zelvar::fonts::font_req& req, std::string_view text);

}  // namespace zelvar::pack::forms
