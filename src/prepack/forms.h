#pragma once
// What a form-control block draws, and whether a control becomes an
// interactive PDF field under the job's PDF profile.
//
// Number attributes (size, cols, rows) count when, trimmed of white space,
// they read as a base-10 integer of at least 1; otherwise the default
// holds. An image input whose image cannot be loaded becomes a submit
// button labelled with its alt text. Nothing here fails.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "image/images.h"
#include "log/log.h"
#include "pdf/profile.h"
#include "prepack/form_kinds.h"
#include "prepack/shared.h"
#include "resource/loader.h"

namespace zelvar::prepack::forms {

using zelvar::forms::button_action;
using zelvar::forms::form_control_element_type;
using zelvar::forms::num_selectable;
using zelvar::forms::select_option;
using zelvar::forms::text_input_subtype;

// An image as the cache knows it. Only bitmaps load for now: SVG images
// are not prepared yet, and an SVG source counts as unloadable.
namespace image_info0_alt {
struct bitmap_image {
  images::image_id id{};
  ZELVAR_PREPACK_ORDER(bitmap_image)
};
}  // namespace image_info0_alt
using image_info0 = std::variant<image_info0_alt::bitmap_image>;

struct text_button_block_info {
  std::string label{};
  button_action text_button_action = button_action::no_action;
  ZELVAR_PREPACK_ORDER(text_button_block_info)
};
struct image_button_block_info {
  images::image_canon_location image_location{};
  image_info0 image{};
  ZELVAR_PREPACK_ORDER(image_button_block_info)
};
struct text_input_block_info {
  zelvar::forms::text_input_subtype text_input_subtype = zelvar::forms::text_input_subtype::single_line_generic;
  std::int64_t size = 20;
  ZELVAR_PREPACK_ORDER(text_input_block_info)
};
struct textarea_block_info {
  std::int64_t cols = 20, rows = 2;
  ZELVAR_PREPACK_ORDER(textarea_block_info)
};

namespace select_block_info_alt {
struct dropdown_block_info {
  std::vector<select_option> dropdown_options{};
  ZELVAR_PREPACK_ORDER(dropdown_block_info)
};
struct listbox_block_info {
  std::vector<select_option> listbox_option{};
  num_selectable listbox_num_selectablex = num_selectable::single_selection;
  std::int64_t listbox_rows = 4;
  ZELVAR_PREPACK_ORDER(listbox_block_info)
};
}  // namespace select_block_info_alt
using select_block_info =
    std::variant<select_block_info_alt::dropdown_block_info, select_block_info_alt::listbox_block_info>;

namespace form_control_block_info_alt {
#define ZELVAR_FORMS_EMPTY(T) \
  struct T {                  \
    ZELVAR_PREPACK_ORDER(T)   \
  };
ZELVAR_FORMS_EMPTY(checkbox)
ZELVAR_FORMS_EMPTY(radio)
struct text_button {
  text_button_block_info value{};
  ZELVAR_PREPACK_ORDER(text_button)
};
struct image_button {
  image_button_block_info value{};
  ZELVAR_PREPACK_ORDER(image_button)
};
struct text_input {
  text_input_block_info value{};
  ZELVAR_PREPACK_ORDER(text_input)
};
struct textarea {
  textarea_block_info value{};
  ZELVAR_PREPACK_ORDER(textarea)
};
struct select {
  select_block_info value{};
  ZELVAR_PREPACK_ORDER(select)
};
ZELVAR_FORMS_EMPTY(hidden_input)
#undef ZELVAR_FORMS_EMPTY
}  // namespace form_control_block_info_alt

struct form_control_block_info
    : std::variant<form_control_block_info_alt::checkbox, form_control_block_info_alt::radio,
                   form_control_block_info_alt::text_button, form_control_block_info_alt::image_button,
                   form_control_block_info_alt::text_input, form_control_block_info_alt::textarea,
                   form_control_block_info_alt::select, form_control_block_info_alt::hidden_input> {
  using variant::variant;
};

// The attribute as a number of at least 1, or none.
std::optional<std::int64_t> number_attribute(const dom::element_ref& e, xmlname::xmlname name);

std::pair<form_control_block_info, images::images> make_form_control_block_info(
    const log::log& g, const resource::loader::loader& l, const dom::element_ref& e,
    const form_control_element_type& type, images::images cache);
bool generate_form_control(const std::optional<pdf::profile::pdf_profile>& profile,
                           const form_control_element_type& type, const css::style::style& s);
// Every control but an image button has a size of its own.
bool has_control_size(const form_control_block_info& info);

}  // namespace zelvar::prepack::forms
