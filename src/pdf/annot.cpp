/*
 * Builds the dictionary of one annotation in a single pass. Keys common to the kinds come first
 * (rectangle, border, quadrilateral, contents, appearance, structure parent), then a visit over
 * the subtype variant appends the keys of that kind. The profile is consulted only for the "F"
 * flags, and an absent profile counts as not PDF/A. Objects named here, such as pop-ups, parents
 * and hide targets, are only referred to by reference, so the caller has to write them itself.
 */
#include "pdf/annot.h"

namespace zelvar::pdf::annot {

// The field number makes the field name, so 7 gives "fld7"; callers need a different number per
// tooltip to keep the names distinct. 65536 is 1 << 16, the push-button bit of "Ff", and the text
// the viewer shows goes in "TU".
dict tooltip_field_entries(std::int64_t field, const std::string& tooltip) {
  return {{name{"FT"}, name_obj("Btn")},
          {name{"Ff"}, int_obj(65536)},
          {name{"T"}, ascii_obj("fld" + std::to_string(field))},
          {name{"TU"}, text_string(tooltip)}};
}

// 28 is 4 + 8 + 16: print, no zoom, no rotate. The caller takes 0 as a reason to leave "F" out.
std::int64_t text_annot_flags(const std::optional<profile::pdf_profile>& p) {
  return p && profile::is_pdfa(*p) ? 28 : 0;
}

namespace {

const char* highlight_name(annot_highlight h) {
  switch (h) {
    case annot_highlight::highlight_none: return "N";
    case annot_highlight::highlight_invert: return "I";
    case annot_highlight::highlight_outline: return "O";
    case annot_highlight::highlight_push: return "P";
  }
  // Reached only by a value outside the enumerators, which then gets no highlighting.
  return "N";
}

const char* icon_name(annot_icon i) {
  // Indexed by the enumerator's value, so the order must match annot_icon exactly, and a new icon
  // needs its name at the same position.
  static const char* const names[] = {"Comment", "Key", "Note", "Help", "NewParagraph", "Paragraph", "Insert"};
  return names[static_cast<int>(i)];
}

// One action serves both ways: "H" true hides the target annotation, false shows it again.
object hide_action(ref target, bool hide) {
  return dict{{name{"Type"}, name_obj("Action")},
              {name{"S"}, name_obj("Hide")},
              {name{"H"}, bool_obj(hide)},
              {name{"T"}, target}};
}

}  // namespace

object annot_to_object(const std::optional<profile::pdf_profile>& profile, const common::rect& rect,
                       const std::optional<common::quad>& quad, const std::optional<border::border>& border,
                       const annot_subtype& subtype, const std::optional<std::string>& contents,
                       const std::optional<ref>& appearance, const std::optional<std::int64_t>& struct_parent) {
  // Room for the entries at once: a link has nine at most (Type, Rect,
  // Border, QuadPoints, Contents, StructParent, Subtype, its Dest or A, and
  // F), and growing the list an entry at a time moved its objects over and
  // over, for every link of every page.
  dict d;
  d.reserve(9);
  d.emplace_back(name{"Type"}, name_obj("Annot"));
  common::rect r = rect;
  if (quad) {
    // Widened so that the rectangle strictly contains the quadrilateral.
    r = common::make_rect(number_to_float(rect.left) - 0.0001, number_to_float(rect.bottom) - 0.0001,
                          number_to_float(rect.right) + 0.0001, number_to_float(rect.top) + 0.0001);
  }
  d.emplace_back(name{"Rect"}, common::rect_object(r));
  bool label = std::holds_alternative<tooltip_label>(subtype);
  // The third number is the border width: 0 draws none, and only a tooltip label gets a line of
  // width 1.
  d.emplace_back(name{"Border"}, array{int_obj(0), int_obj(0), int_obj(label ? 1 : 0)});
  if (quad) d.emplace_back(name{"QuadPoints"}, common::quad_elements(*quad));
  if (contents) d.emplace_back(name{"Contents"}, text_string(*contents));
  if (appearance) d.emplace_back(name{"AP"}, dict{{name{"N"}, *appearance}});
  if (border) d.emplace_back(name{"BS"}, border::border_to_object(*border));
  // Tests presence, not value, so a structure parent of 0 is written too.
  if (struct_parent) d.emplace_back(name{"StructParent"}, int_obj(*struct_parent));
  bool pdfa = profile && profile::is_pdfa(*profile);
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, link_dest> || std::is_same_v<T, link_action>) {
          d.emplace_back(name{"Subtype"}, name_obj("Link"));
          if constexpr (std::is_same_v<T, link_dest>)
            d.emplace_back(name{"Dest"}, dest::dest_to_object(x.dest));
          else
            d.emplace_back(name{"A"}, action::action_to_object(x.action));
          // Flag 4 is the print bit. Links get it only under PDF/A; otherwise the key is absent.
          if (pdfa) d.emplace_back(name{"F"}, int_obj(4));
        } else if constexpr (std::is_same_v<T, native_tooltip>) {
          d.emplace_back(name{"Subtype"}, name_obj("Widget"));
          // "N" turns off the viewer's highlight on a click, as the field exists only to carry its
          // tooltip.
          d.emplace_back(name{"H"}, name_obj("N"));
          for (auto& e : tooltip_field_entries(x.field, x.tooltip)) d.push_back(std::move(e));
        } else if constexpr (std::is_same_v<T, hover_rect>) {
          d.emplace_back(name{"Subtype"}, name_obj("Widget"));
          // "E" fires when the pointer enters the rectangle and "X" when it leaves, so the target
          // shows only while the pointer is over it.
          d.emplace_back(name{"AA"},
                         dict{{name{"E"}, hide_action(x.target, false)}, {name{"X"}, hide_action(x.target, true)}});
          d.emplace_back(name{"FT"}, name_obj("Btn"));
          d.emplace_back(name{"Ff"}, int_obj(65536));
        } else if constexpr (std::is_same_v<T, tooltip_label>) {
          // 24 is 8 + 16, no zoom and no rotate, and it does not depend on the profile.
          d.emplace_back(name{"F"}, int_obj(24));
          d.emplace_back(name{"Subtype"}, name_obj("FreeText"));
          d.emplace_back(name{"DA"}, string_obj(""));
          d.emplace_back(name{"Contents"}, text_string(x.label));
        } else if constexpr (std::is_same_v<T, widget>) {
          d.emplace_back(name{"Subtype"}, name_obj("Widget"));
          d.emplace_back(name{"H"}, name_obj(highlight_name(x.highlight)));
          // The caller's entries follow in their own order, with keys given without the slash.
          for (const auto& [k, v] : x.entries) d.emplace_back(name{k}, v);
        } else if constexpr (std::is_same_v<T, popup>) {
          d.emplace_back(name{"Subtype"}, name_obj("Popup"));
          d.emplace_back(name{"Parent"}, x.parent);
          d.emplace_back(name{"Open"}, bool_obj(x.open));
          // Pop-ups have a profile test of their own, separate from the PDF/A one used for links
          // and notes.
          if (profile && profile::requires_popup_print_flag(*profile)) d.emplace_back(name{"F"}, int_obj(4));
        } else {
          d.emplace_back(name{"Subtype"}, name_obj("Text"));
          d.emplace_back(name{"T"}, text_string(x.title));
          d.emplace_back(name{"Subj"}, text_string(x.subject));
          d.emplace_back(name{"Contents"}, text_string(x.contents));
          // A result of 0 is false here, so the key is skipped outside PDF/A.
          if (auto f = text_annot_flags(profile)) d.emplace_back(name{"F"}, int_obj(f));
          if (x.popup) d.emplace_back(name{"Popup"}, *x.popup);
          if (x.icon) d.emplace_back(name{"Name"}, name_obj(icon_name(*x.icon)));
        }
      },
      subtype);
  return d;
}

}  // namespace zelvar::pdf::annot
