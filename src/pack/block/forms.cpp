#include "pack/block/forms.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "base/abort.h"
#include "base/utf8.h"
#include "fonts/font_context.h"
#include "fonts/glyph_mapping.h"
#include "fonts/glyphs.h"
#include "log/log.h"
#include "pack/block/stages.h"
#include "pack/block/transform.h"
#include "prepack/form_kinds.h"
#include "xml/dom.h"

namespace zelvar::pack::forms {
namespace {

namespace fk = prepack::forms::form_control_block_info_alt;
namespace sk = prepack::forms::select_block_info_alt;

// The advance of a text in the style's font at its size, without letter
// spacing: characters no font has are reported and replaced as anywhere.
double advance(const page_info& pi, const css::style::style& s, std::string_view text) {
  const auto& f = pi.general->fonts.ptr();
  if (!f) abort::abort("intrinsic_width: no font context");
  const fonts::font_req_ref req = fonts::font_request::get_font_req(*f, *s.font_props, s.zelvar_lang_value);
  const utf8::unicodes cps = utf8::string_to_list(text);
  double w = 0;
  for (const auto& run : fonts::glyph_mapping::map_text(page_log_context(pi), *f, *req, false,
                                                        std::u32string_view(cps.data(), cps.size())))
    w += fonts::graphemes_width(false, run, s.font_size.value);
  return w;
}

const std::vector<zelvar::forms::select_option>& options_of(const prepack::forms::select_block_info& s) {
  if (const auto* d = std::get_if<sk::dropdown_block_info>(&s)) return d->dropdown_options;
  return std::get<sk::listbox_block_info>(s).listbox_option;
}

const std::string& display_text(const zelvar::forms::select_option& o) {
  return o.select_option_display_name ? *o.select_option_display_name : o.select_option_export_value;
}

bool shows_text_line(const prepack::forms::form_control_block_info& kind) {
  if (const auto* b = std::get_if<fk::text_button>(&kind)) return !b->value.label.empty();
  if (const auto* sel = std::get_if<fk::select>(&kind))
    return std::holds_alternative<sk::dropdown_block_info>(sel->value);
  return std::holds_alternative<fk::text_input>(kind) || std::holds_alternative<fk::checkbox>(kind) ||
         std::holds_alternative<fk::radio>(kind);
}

double default_height(const css::style::style& s, const prepack::forms::form_control_block_info& kind) {
  const double size = s.font_size.value;
  if (std::holds_alternative<fk::text_button>(kind) || std::holds_alternative<fk::text_input>(kind))
    return 1.2 * size;
  if (const auto* t = std::get_if<fk::textarea>(&kind)) return static_cast<double>(t->value.rows) * 1.1 * size;
  if (const auto* sel = std::get_if<fk::select>(&kind)) {
    const auto* l = std::get_if<sk::listbox_block_info>(&sel->value);
    return static_cast<double>(l ? l->listbox_rows : 1) * 1.1 * size;
  }
  if (std::holds_alternative<fk::checkbox>(kind) || std::holds_alternative<fk::radio>(kind)) return size;
  if (std::holds_alternative<fk::hidden_input>(kind)) return 0;
  abort::abort("pack_form_control: content height expected.");
}

// Fields are not written yet, so a document's controls show as empty boxes:
// its first control says so, once, and marks the job's output as missing
// content. Documents are told apart by identity; a key whose document is
// gone no longer counts, so a later document at the same address is new.
void note_fields_not_built(const page_info& pi) {
  static std::mutex lock;
  static std::set<std::weak_ptr<const void>, std::owner_less<>> seen;
  const general& g = *pi.general;
  const std::shared_ptr<const void> key =
      g.doc.ptr() ? std::shared_ptr<const void>(g.doc.ptr()) : std::shared_ptr<const void>(g.log.ptr());
  {
    const std::lock_guard<std::mutex> hold(lock);
    std::erase_if(seen, [](const std::weak_ptr<const void>& w) { return w.expired(); });
    if (!seen.insert(key).second) return;
  }
  log::log_message(*g.log.ptr(), log::level::warning, page_log_context(pi),
                   "form fields are not built yet: form controls are left empty");
  log::note_failure(*g.log.ptr(), log::fail_type::dropped_content_fail);
}

}  // namespace

double intrinsic_width(const page_info& pi, const css::style::style& s,
                       const prepack::forms::form_control_block_info& kind) {
  if (const auto* t = std::get_if<fk::text_input>(&kind))
    return std::ceil(static_cast<double>(t->value.size) * advance(pi, s, "0"));
  if (const auto* t = std::get_if<fk::textarea>(&kind))
    return std::ceil(static_cast<double>(t->value.cols) * advance(pi, s, "0"));
  if (const auto* sel = std::get_if<fk::select>(&kind)) {
    double widest = 0;
    for (const auto& o : options_of(sel->value)) widest = std::max(widest, advance(pi, s, display_text(o) + " "));
    return std::ceil(widest);
  }
  if (const auto* b = std::get_if<fk::text_button>(&kind)) return advance(pi, s, b->value.label);
  if (std::holds_alternative<fk::hidden_input>(kind)) return 0;
  return s.font_size.value;  // check boxes, radio buttons, image buttons
}

std::pair<block::bcontent_res, areas::area> pack_form_control(
    const css::style::style& s, const used_style::used_style& used, const page_info& pi, const areas::area& a,
    const held<prepack::forms::form_control_block_info>& kind) {
  const prepack::forms::form_control_block_info& k = *kind.ptr();
  const double h = used.used_height ? *used.used_height : default_height(s, k);
  if (h > a.top - a.bottom && !pi.flags.max_page_area) return {block::bcontent_res_alt::none{}, a};
  std::optional<real> base;
  if (shows_text_line(k)) {
    const auto& strut_baseline = stages::stages().strut_baseline;
    if (!strut_baseline) stages::not_built("aligning form controls on text (line breaking)");
    base = strut_baseline(pi, s, a.top);
  }
  note_fields_not_built(pi);
  block::bcontent_res_alt::packed_main m;
  m.content = box_content_alt::form_control_placeholder{shared<formcontrolbox>(formcontrolbox{base, kind})};
  m.rest = block::all_packed<prepack::bcontent>{block::less_cookie_alt::no_break_avail{}};
  m.edges = {a.top, a.top - h};
  areas::area after = a;
  after.top = a.top - h;
  return {std::move(m), after};
}

std::optional<zelvar::forms::form_control> make_form_control(const dom::element_ref& e, const style_ref& s,
                                                             const used_style::used_style_ptr& used,
                                                             const control_place& where,
                                                             const prepack::forms::form_control_block_info& kind) {
  const auto type = zelvar::forms::element_form_control_type(e);
  if (!type) abort::abort("make_form_control: not a form control");
  const auto text = [&](const char* name) -> std::optional<std::string> {
    auto v = dom::get_attribute(e, xmlname::make_name(name));
    if (v && v->empty()) return std::nullopt;
    return v;
  };
  std::optional<std::string> name = text("name");
  if (name == "isindex") name.reset();
  if (std::holds_alternative<fk::hidden_input>(kind) && name == "_charset_" &&
      !dom::has_attribute(e, xmlname::xmlname_value))
    return std::nullopt;
  static std::atomic<std::uint64_t> next_id{1};
  zelvar::forms::form_control out;
  out.form_control_id = next_id.fetch_add(1, std::memory_order_relaxed);
  out.form_control_element = prepack::element_key{e};
  out.form_control_style = s;
  out.form_control_used_style = prepack::shared<used_style::used_style>(*used);
  out.form_control_type =
      prepack::opaque<zelvar::forms::form_control_element_type>::make(
          std::make_shared<const zelvar::forms::form_control_element_type>(*type));
  out.form_control_name = name;
  out.form_control_mapping_name = name;
  out.form_control_alt_name = text("title");
  out.form_control_assoc_form = text("form");
  out.form_control_enabled = !dom::has_attribute(e, xmlname::xmlname_disabled);
  // Only an enabled control with a name is exported with a form.
  if (out.form_control_enabled) out.form_control_export = name;
  out.form_control_anchor_location = where.anchor;
  out.form_control_matrix = where.matrix;
  const auto [rect, corners] = transform::maybe_transform_rect(where.matrix, where.pos, where.size);
  out.form_control_pos = rect.first;
  out.form_control_size = rect.second;
  out.form_control_rotate_content = where.rotate_content;
  return out;
}

}  // namespace zelvar::pack::forms
