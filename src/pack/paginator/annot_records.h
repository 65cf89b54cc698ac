#pragma once
// The user-annotation and form-control records a page carries. The
// annotation and form models own these records and fill in what they draw
// from; layout makes them with the fields it knows and changes only their
// places: position, size, rotation, matrix scale and boxes. Immutable
// values, ordered field by field.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/util.h"
#include "geom/matrix.h"
#include "pack/paginator/shared.h"
#include "prepack/annot_common.h"
#include "prepack/links.h"
#include "prepack/origin.h"
#include "prepack/used_style.h"
#include "prepack/user_annot.h"

namespace zelvar::forms {
struct form_control_type;  // the field by kind, from block layout's form model
}

namespace zelvar::user_annot {

// A rectangle by its left-top corner and size.
struct user_annot_box {
  util::pos pos;
  util::size size;
  friend bool operator==(const user_annot_box&, const user_annot_box&) = default;
  friend auto operator<=>(const user_annot_box&, const user_annot_box&) = default;
};

struct user_annot {
  std::uint64_t user_annot_id = 0;
  zelvar::user_annot::user_annot_spec user_annot_spec;
  links::link_anchor_location user_annot_anchor = links::link_anchor_location::link_anchor_page_body;
  annot_common::annot_rotation user_annot_rotation = annot_common::annot_rotation::annot_rotate_0;
  matrix::matrix user_annot_matrix;
  zelvar::user_annot::user_annot_box user_annot_box;
  // The further pieces of one element's mark (a highlight wrapping over
  // lines), in the order they were met.
  std::vector<zelvar::user_annot::user_annot_box> user_annot_boxes;
  prepack::element_info user_annot_origin;
  friend bool operator==(const user_annot&, const user_annot&) = default;
  friend auto operator<=>(const user_annot&, const user_annot&) = default;
};

}  // namespace zelvar::user_annot

namespace zelvar::forms {

using form_control_type_ref = pack::held<form_control_type>;  // by identity

struct form_control {
  std::uint64_t form_control_id = 0;
  prepack::element_key form_control_element;
  prepack::style_ref form_control_style;
  prepack::shared<used_style::used_style> form_control_used_style;
  form_control_type_ref form_control_type;
  std::optional<std::string> form_control_name;
  std::optional<std::string> form_control_alt_name;
  std::optional<std::string> form_control_mapping_name;
  std::optional<std::string> form_control_export;
  bool form_control_enabled = true;
  std::optional<std::string> form_control_assoc_form;
  links::link_anchor_location form_control_anchor_location = links::link_anchor_location::link_anchor_page_body;
  annot_common::annot_rotation form_control_rotation = annot_common::annot_rotation::annot_rotate_0;
  std::optional<matrix::matrix> form_control_matrix;
  util::pos form_control_pos;
  util::size form_control_size;
  bool form_control_rotate_content = false;
  double form_control_shrink_to_fit_scale = 1;
  friend bool operator==(const form_control&, const form_control&) = default;
  friend auto operator<=>(const form_control&, const form_control&) = default;
};

}  // namespace zelvar::forms
