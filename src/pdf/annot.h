#pragma once
// The dictionary of one annotation: links, tooltip widgets and labels, text
// notes and their pop-ups, and widgets whose field entries the caller
// supplies. The profile decides the print flags. Nothing is written here.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "pdf/action.h"
#include "pdf/border.h"
#include "pdf/common.h"
#include "pdf/dest.h"
#include "pdf/profile.h"

namespace zelvar::pdf::annot {

enum class annot_highlight : std::uint8_t { highlight_none, highlight_invert, highlight_outline, highlight_push };
enum class annot_icon : std::uint8_t {
  icon_comment, icon_key, icon_note, icon_help, icon_new_paragraph, icon_paragraph, icon_insert,
};

struct text {
  std::string title, subject, contents;
  std::optional<annot_icon> icon;
  std::optional<ref> popup;
  friend auto operator<=>(const text&, const text&) = default;
};
struct link_dest {
  dest::dest dest;
  friend bool operator==(const link_dest&, const link_dest&) = default;
  friend std::partial_ordering operator<=>(const link_dest&, const link_dest&) = default;
};
struct link_action {
  action::action action;
  friend bool operator==(const link_action&, const link_action&) = default;
  friend std::partial_ordering operator<=>(const link_action&, const link_action&) = default;
};
struct native_tooltip {
  std::int64_t field = 0;
  std::string tooltip;
  friend auto operator<=>(const native_tooltip&, const native_tooltip&) = default;
};
struct hover_rect {
  ref target;
  friend auto operator<=>(const hover_rect&, const hover_rect&) = default;
};
struct tooltip_label {
  std::string label;
  friend auto operator<=>(const tooltip_label&, const tooltip_label&) = default;
};
struct widget {
  annot_highlight highlight = annot_highlight::highlight_none;
  std::vector<std::pair<std::string, object>> entries;
  friend bool operator==(const widget&, const widget&) = default;
};
struct popup {
  bool open = false;
  ref parent;
  friend auto operator<=>(const popup&, const popup&) = default;
};
using annot_subtype = std::variant<text, link_dest, link_action, native_tooltip, hover_rect, tooltip_label, widget, popup>;

object annot_to_object(const std::optional<profile::pdf_profile>& profile, const common::rect& rect,
                       const std::optional<common::quad>& quad, const std::optional<border::border>& border,
                       const annot_subtype& subtype, const std::optional<std::string>& contents,
                       const std::optional<ref>& appearance, const std::optional<std::int64_t>& struct_parent);

// FT, Ff, T ("fld" and the number) and TU of a tooltip push-button field.
dict tooltip_field_entries(std::int64_t field, const std::string& tooltip);
// 0 (no "F" key), or 28 under any PDF/A profile.
std::int64_t text_annot_flags(const std::optional<profile::pdf_profile>& profile);

}  // namespace zelvar::pdf::annot
