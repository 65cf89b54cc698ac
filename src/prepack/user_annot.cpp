/*
 * Reads the annotation properties of a computed style and builds one specification from them. The
 * type decides first: none ends the work, a markup type picks its kind and default colour from a
 * small table, and what is left becomes a text note. Strings and dates are then filled in
 * independently, so an unusable date costs that one field and a log line, not the annotation.
 */
#include "prepack/user_annot.h"

#include "css/style/style.h"
#include "log/log.h"

namespace zelvar::prepack::user_annot {

namespace {

namespace ua = zelvar::user_annot;
namespace ap = css::annot_props;

std::optional<std::string> text_of(const ap::zelvar_pdf_annotation_string& v) {
  if (auto* s = std::get_if<ap::as::string>(&v.v)) return s->text;
  return std::nullopt;
}

// An absent string gives no date silently; only text that fails to parse is logged. `what` is put
// straight before that text, so it must bring its own trailing separator.
std::optional<isodate::date> date_of(const log::log& g, const ap::zelvar_pdf_annotation_string& v,
                                     const char* what) {
  std::optional<std::string> text = text_of(v);
  if (!text) return std::nullopt;
  auto parsed = isodate::parse_date_string(*text);
  if (parsed.ok()) return *parsed;
  log::warning(g, log::internal{}, std::string(what) + *text);
  return std::nullopt;
}

css::color::color rgb(double r, double g, double b) { return css::color::color{css::color::computed::rgb{r, g, b}}; }

}  // namespace

std::optional<ua::user_annot_spec> user_annot_spec(const log::log& g, const css::style::style& s) {
  const auto& a = css::style::annot_props(s);
  using type = ap::zelvar_pdf_annotation_type;
  type t = a.au_zelvar_pdf_annotation_type;
  // Leaving here, before the dates are read, means a style without an annotation logs no date
  // warnings.
  if (t == type::none) return std::nullopt;
  ua::user_annot_spec spec;
  // Each markup with the colour it gets when none is given.
  struct markup_row {
    type t;
    ua::text_markup markup;
    css::color::color colour;
  };
  // A type without a row here keeps the note and the yellow set before the loop, so a new markup
  // type needs a row.
  const markup_row markups[] = {{type::highlight, ua::text_markup::highlight, rgb(1, 1, 0)},
                                {type::underline, ua::text_markup::underline, rgb(0, 1, 0)},
                                {type::wavy, ua::text_markup::squiggly, rgb(0, 1, 0)},
                                {type::line_through, ua::text_markup::strikeout, rgb(1, 0, 0)}};
  css::color::color default_color = rgb(1, 1, 0);
  spec.user_annot_type = ua::type_alt::user_annot_text{a.au_zelvar_pdf_annotation_position};
  for (const markup_row& m : markups) {
    if (m.t != t) continue;
    spec.user_annot_type = ua::type_alt::user_annot_text_markup{m.markup};
    default_color = m.colour;
  }
  // A given colour wins over the table: underline with no colour comes out as (0, 1, 0), with one
  // as that colour.
  const auto* explicit_color = std::get_if<ap::ac::color>(&a.au_zelvar_pdf_annotation_color.v);
  spec.user_annot_color = explicit_color ? explicit_color->value : default_color;
  spec.user_annot_author = text_of(a.au_zelvar_pdf_annotation_author);
  spec.user_annot_title = text_of(a.au_zelvar_pdf_annotation_title);
  spec.user_annot_contents = a.au_zelvar_pdf_annotation_contents;
  spec.user_annot_createdate = date_of(g, a.au_zelvar_pdf_annotation_createdate, "invalid annotation creation date: ");
  spec.user_annot_modifydate =
      date_of(g, a.au_zelvar_pdf_annotation_modifydate, "invalid annotation modification date: ");
  spec.user_annot_icon = css::style::zelvar_pdf_annotation_icon(s);
  return spec;
}

}  // namespace zelvar::prepack::user_annot
